// The flags and directions the blend builders set on analytic surfaces: a cone's u sense and
// its circular and hollow tests, a torus's origin direction and v sense, and an intcurve
// marked periodic again after a split.
#include <gtest/gtest.h>

#include <cmath>

#include "curvix/bs3_curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/torus.hxx"

namespace {

TEST(BlendSurfaceFlags, ConeCircularHollowAndUSense) {
    cone round(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    cone oval(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.0, 1.0);
    EXPECT_TRUE(round.circular());
    EXPECT_FALSE(oval.circular());
    EXPECT_FALSE(round.hollow());
    round.negate();
    EXPECT_TRUE(round.hollow());
    position before, after;
    round.eval(par_pos(1.0, 0.0), before);
    round.set_reverse_u(true);
    EXPECT_TRUE(round.reverse_u());
    round.eval(par_pos(1.0, 0.0), after);
    // u runs the other way along the axis (one radius per unit).
    EXPECT_NEAR(before.z(), 2.0, 1e-12);
    EXPECT_NEAR(after.z(), -2.0, 1e-12);
}

TEST(BlendSurfaceFlags, TorusOriginDirectionAndVSense) {
    torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    // Made perpendicular to the axis; a direction along the axis changes nothing.
    EXPECT_TRUE(ring.set_origin_dir(unit_vector(0, 1, 1)));
    EXPECT_NEAR((ring.origin_dir() - unit_vector(0, 1, 0)).len(), 0.0, 1e-12);
    EXPECT_FALSE(ring.set_origin_dir(unit_vector(0, 0, 1)));
    EXPECT_NEAR((ring.origin_dir() - unit_vector(0, 1, 0)).len(), 0.0, 1e-12);
    position zero, quarter, quarter_reversed;
    ring.eval(par_pos(0.0, 0.0), zero);
    EXPECT_NEAR((zero - position(0, 6, 0)).len(), 0.0, 1e-12);
    ring.eval(par_pos(0.0, M_PI / 2), quarter);
    ring.set_reverse_v(true);
    ring.eval(par_pos(0.0, M_PI / 2), quarter_reversed);
    EXPECT_NEAR((quarter - position(-quarter_reversed.x(), quarter_reversed.y(), 0)).len(), 0.0, 1e-9);
    EXPECT_GT(std::fabs(quarter.x()), 5.9);
}

TEST(BlendSurfaceFlags, SplitPeriodicIntcurveIsPeriodicAgain) {
    position pts[8];
    for (int i = 0; i < 8; ++i) pts[i] = position(3 * std::cos(i * M_PI / 4), 3 * std::sin(i * M_PI / 4), 0);
    intcurve loop(bs3_curve_interp_periodic(8, pts));
    ASSERT_TRUE(loop.periodic());
    const interval whole = loop.param_range();
    const double t = whole.start_pt() + 0.3 * whole.length();
    curve* pieces[2] = {nullptr, nullptr};
    loop.split(t, nullptr, pieces);
    delete pieces[0];
    EXPECT_TRUE(loop.set_periodic());
    EXPECT_TRUE(loop.periodic());
    EXPECT_NEAR(loop.param_range().start_pt(), t, 1e-12);
    // A piece shorter than the period is not made periodic.
    loop.limit(interval(t, t + 0.5 * whole.length()));
    EXPECT_FALSE(loop.set_periodic());
    EXPECT_FALSE(loop.periodic());
}

}  // namespace
