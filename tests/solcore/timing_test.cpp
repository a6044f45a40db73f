// The kernel's clock, the print of a span and the "timing" option; the length of a curve's first
// derivative.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solcore.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "solcore/timing.hxx"

TEST(kernel_clock, spans_do_not_run_backwards_and_print_in_seconds) {
    const abs_time first;
    volatile double sink = 0;
    for (int i = 0; i < 100000; ++i) sink = sink + i;
    const abs_time second;
    EXPECT_GE((second - first).seconds(), 0.0);
    std::FILE* fp = std::tmpfile();
    time_val(1.25).debug(fp);
    std::fflush(fp);
    std::rewind(fp);
    char text[64] = {};
    ASSERT_NE(std::fgets(text, sizeof text, fp), nullptr);
    EXPECT_EQ(std::string(text), "1.250 s");
    std::fclose(fp);
}

TEST(kernel_clock, the_timing_option_is_registered_off) {
    option_header* timing = find_option("timing");
    ASSERT_NE(timing, nullptr);
    EXPECT_EQ(timing, &timing_option);
    EXPECT_FALSE(timing->on());
}

TEST(curve_derivative_length, matches_the_closed_forms) {
    const straight line(position(0, 0, 0), unit_vector(0, 1, 0), 2.0);
    EXPECT_NEAR(line.eval_deriv_len(0.3, true), line.eval_deriv(0.3).len(), 1e-12);
    // A circle of radius 3 runs at speed 3 at every angle.
    const ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    for (double t : {0.0, 1.0, 2.5}) EXPECT_NEAR(circle.eval_deriv_len(t), 3.0, 1e-12);
}
