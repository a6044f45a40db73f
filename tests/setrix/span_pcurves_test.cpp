// The parameter curves of spans of a closed intersection curve: the curve's one-period pcurve
// moved by whole periods, and joined to itself where a span runs across its end.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "curvix/bs2_curve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/torus.hxx"
#include "span_pcurves.hxx"

namespace {

constexpr double two_pi = 2 * std::numbers::pi;

const torus& ring() {
    static const torus t(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0);
    return t;
}

// A square loop closed in the torus's parameter plane, of period 4 in its own parameter.
pcurve square_loop() {
    const position corners[5] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}};
    const double knots[5] = {0, 1, 2, 3, 4};
    return pcurve(bs2_curve_from_ctrlpts(1, 0, 1, 0, 5, corners, nullptr, 1e-9, 5, knots, 1e-9), 0.0, ring());
}

// A line once round the torus's v period: u fixed, v = t over [0, 2 pi].
pcurve winding_line() {
    pcurve line(bs2_curve_make_line(par_pos(1, 0), par_pos(1, two_pi)), 0.0, ring());
    line.reparam(0.0, two_pi);
    return line;
}

}  // namespace

TEST(SpanPcurves, SpanWithinThePeriodKeepsThePcurve) {
    EXPECT_FALSE(pcurve_over_span(square_loop(), 4.0, 0.5, 3.5).has_value());
    EXPECT_FALSE(pcurve_over_span(winding_line(), two_pi, 0.0, two_pi).has_value());
}

// A span across the loop's end runs on into its next turn: the square's points at t - 4 there.
TEST(SpanPcurves, SpanAcrossTheEndOfAClosedLoopContinuesItsNextTurn) {
    const pcurve loop = square_loop();
    const std::optional<pcurve> span = pcurve_over_span(loop, 4.0, 2.5, 5.5);
    ASSERT_TRUE(span.has_value());
    EXPECT_NEAR(span->param_range().start_pt(), 2.5, 1e-12);
    EXPECT_NEAR(span->param_range().end_pt(), 5.5, 1e-12);
    for (double t : {2.5, 3.2, 4.0, 4.5, 5.5}) {
        const par_pos want = loop.eval_position(t > 4.0 ? t - 4.0 : t), got = span->eval_position(t);
        EXPECT_NEAR(got.u, want.u, 1e-12) << t;
        EXPECT_NEAR(got.v, want.v, 1e-12) << t;
        const par_pos guess = pcurve_point_at(loop, 4.0, t);
        EXPECT_NEAR(guess.u, want.u, 1e-12) << t;
        EXPECT_NEAR(guess.v, want.v, 1e-12) << t;
    }
}

// A span of a curve winding round the torus, in a later turn and across a turn's end: the
// parameter point moves on by a whole period of v each turn.
TEST(SpanPcurves, SpanOfAWindingCurveMovesByTheSurfacePeriod) {
    const pcurve line = winding_line();
    for (double start : {5.0, 8.0}) {
        const std::optional<pcurve> span = pcurve_over_span(line, two_pi, start, start + 4.0);
        ASSERT_TRUE(span.has_value()) << start;
        for (double f : {0.0, 0.3, 0.7, 1.0}) {
            const double t = start + 4.0 * f;
            EXPECT_NEAR(span->eval_position(t).u, 1.0, 1e-12) << t;
            EXPECT_NEAR(span->eval_position(t).v, t, 1e-9) << t;
            EXPECT_NEAR(pcurve_point_at(line, two_pi, t).v, t, 1e-9) << t;
        }
    }
}
