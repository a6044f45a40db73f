// Save and restore of every spline kind through an in-memory stream, and refusal of damaged
// streams.
#include <gtest/gtest.h>

#include <stdexcept>

#include "spline_fixtures.hxx"

namespace {

// A stream of numbers; reading past the end throws as a save file's reader would.
class memory_stream : public bs_writer, public bs_reader {
public:
    // Integers and reals share one array of doubles, which holds each int exactly, so an index
    // into data counts the values written, whatever their kind.
    void write_int(int v) override { data.push_back(v); }
    void write_real(double v) override { data.push_back(v); }
    // The cast needs a value within int range. The damaged count of 2e8 used below still fits a
    // 32-bit int, so it reaches the restore code unchanged.
    int read_int() override { return static_cast<int>(next()); }
    double read_real() override { return next(); }
    std::vector<double> data;
    std::size_t at = 0;

private:
    double next() {
        if (at >= data.size()) throw std::runtime_error("end of stream");
        return data[at++];
    }
};

TEST(SplineIo, EveryKindRoundTrips) {
    bs3_curve circle = rational_circle(3.0);
    circle->fitol = 1e-4;
    bs3_curve wavy = bs3_curve_interp(4, std::vector<position>{{0, 0, 0}, {1, 1, 1}, {2, 0, 3}, {4, 1, 0}}.data(),
                                      nullptr, nullptr);
    bs2_curve line = bs2_curve_make_line(par_pos(0, 1), par_pos(2, 3));
    bs2_curve_set_periodic(line);
    bs3_surface sphere = rational_sphere(2.0);
    bs3_surface wiggle = bs3_surface_wiggle(2, 3, 1, 1, 0, -1, 2);
    // Five records follow one another in one stream, and the restores below must run in the same
    // order as the saves, since each starts at the number where the one before stopped.
    memory_stream s;
    bs3_curve_save(circle, s);
    bs3_curve_save(wavy, s);
    bs2_curve_save(line, s);
    bs3_surface_save(sphere, s);
    bs3_surface_save(wiggle, s);
    bs3_curve c1 = bs3_curve_restore(s);
    bs3_curve c2 = bs3_curve_restore(s);
    bs2_curve l = bs2_curve_restore(s);
    bs3_surface s1 = bs3_surface_restore(s);
    bs3_surface s2 = bs3_surface_restore(s);
    // Comparing the results would not show a last restore that stops early; this does, as every
    // number written must have been read.
    EXPECT_EQ(s.at, s.data.size());
    EXPECT_TRUE(bs3_curve_same(c1, circle));
    EXPECT_EQ(c1->fitol, 1e-4);
    EXPECT_TRUE(bs3_curve_periodic(c1));
    EXPECT_TRUE(bs3_curve_same(c2, wavy));
    EXPECT_TRUE(bs2_curve_same(l, line));
    EXPECT_TRUE(bs2_curve_periodic(l));
    EXPECT_TRUE(bs3_surface_same(s1, sphere));
    EXPECT_EQ(s1->data.pole_u, 3);
    EXPECT_TRUE(bs3_surface_periodic_v(s1));
    EXPECT_TRUE(bs3_surface_same(s2, wiggle));
    for (bs3_curve c : {circle, wavy, c1, c2}) delete c;
    for (bs2_curve c : {line, l}) delete c;
    for (bs3_surface x : {sphere, wiggle, s1, s2}) delete x;
}

TEST(SplineIo, DamagedStreamsAreRefused) {
    bs3_curve wavy = bs3_curve_interp(4, std::vector<position>{{0, 0, 0}, {1, 1, 1}, {2, 0, 3}, {4, 1, 0}}.data(),
                                      nullptr, nullptr);
    memory_stream good;
    bs3_curve_save(wavy, good);
    struct damage {
        std::size_t index;
        double value;
        bs_error_code expected;
    } cases[] = {
        {0, 0, bs_bad_counts},         // degree 0
        {0, 99, bs_bad_counts},        // degree too high
        {3, 2e8, bs_bad_counts},       // absurd control point count
        {2, 7, bs_bad_counts},         // unknown form
        {5, -100, bs_bad_knots},       // knots out of order
    };
    for (const auto& d : cases) {
        // Each case damages its own copy, so only one number is wrong at a time. Reading starts at
        // 0 because good itself is never read.
        memory_stream bad = good;
        bad.data[d.index] = d.value;
        EXPECT_EQ(bs3_curve_restore(bad), nullptr) << d.index;
        EXPECT_EQ(bs_last_error(), d.expected) << d.index;
    }
    memory_stream shortened = good;
    // Indices 0 to 5 survive, so the seventh read throws. The stream's exception must pass through
    // the restore instead of becoming a null result.
    shortened.data.resize(6);
    EXPECT_THROW(bs3_curve_restore(shortened), std::runtime_error);
    bs3_curve_delete(wavy);
}

}  // namespace
