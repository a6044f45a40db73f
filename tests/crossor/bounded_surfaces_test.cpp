// Bounded surfaces and surface vectors over the marching intersector: the parameter box bounds
// a point by its model-space overshoot, and a near point of two offset planes lands on their
// meeting line with both vectors' parameters.
#include <gtest/gtest.h>

#include "crossor/bounded_surfaces.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"

namespace {

TEST(BoundedSurface, OutOfBoundsCountsTheOvershootInModelSpace) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    std::unique_ptr<BOUNDED_SURFACE> b(
        BSF_make_bounded_surface(&floor, par_box(interval(0.0, 10.0), interval(0.0, 10.0))));
    EXPECT_FALSE(b->out_of_bounds(par_pos(5.0, 5.0), resabs));
    // An overshoot of a tenth of resabs is within the tolerance passed in, so a point that
    // rounding has pushed just over the edge still counts as inside.
    EXPECT_FALSE(b->out_of_bounds(par_pos(10.0 + 0.1 * resabs, 5.0), resabs));
    EXPECT_TRUE(b->out_of_bounds(par_pos(-0.3, 5.0), resabs));
    SVEC v(b.get());
    EXPECT_TRUE(v.out_of_bounds(resabs));  // no parameters yet
    v.overwrite(par_pos(2.0, 3.0));
    EXPECT_FALSE(v.out_of_bounds(resabs));
}

TEST(BoundedSurface, NearPointOfOffsetPlanesLiesOnTheirMeeting) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    const box region(interval(-5, 5), interval(-5, 5), interval(-5, 5));
    SSI ssi(floor, wall, region, -1.0, resabs, 1, 0, 0, 1.0, 1.0);
    std::unique_ptr<BOUNDED_SURFACE> gf(BSF_make_bounded_surface(&floor, floor.param_range(&region)));
    std::unique_ptr<BOUNDED_SURFACE> gw(BSF_make_bounded_surface(&wall, wall.param_range(&region)));
    SVEC base(gf.get()), other(gw.get());
    ssi_fval f;
    f.base = &base;
    f.other = &other;
    // Each plane is offset by 1 along its normal, giving z = 1 and y = 1; these meet in the line y
    // = z = 1, parallel to x.
    f.offset[0] = f.offset[1] = 1.0;
    overwrite_svecs(f);
    EXPECT_TRUE(incomplete(f));
    // Neither vector has parameters yet, so nearpoint has nowhere to start and must report
    // failure.
    EXPECT_FALSE(nearpoint(ssi, f));
    // The starting feet offset to (2, 3, 1) and (2, 1, 3). Neither is on the meeting line, so
    // nearpoint has to move both vectors.
    base.overwrite(floor.param(position(2, 3, 0)));
    other.overwrite(wall.param(position(2, 0, 3)));
    overwrite_svecs(f);
    ASSERT_FALSE(incomplete(f));
    ASSERT_TRUE(nearpoint(ssi, f));
    EXPECT_NEAR(f.point.y(), 1.0, 1e-6);
    EXPECT_NEAR(f.point.z(), 1.0, 1e-6);
    // The base vector stays on the floor itself, directly below the offset point, hence z = 0. The
    // x is taken from the result because any point along the line would do.
    EXPECT_NEAR((base.P() - position(f.point.x(), 1, 0)).len(), 0.0, 1e-6);
}

}  // namespace

#include "crossor/offsetting.hxx"
#include "solcore/sphere.hxx"

namespace {

TEST(Offsetting, SphereOffsetByOneIsTheLargerSphereInTheRegion) {
    ASSERT_EQ(initialize_offsetting(), 1);
    sphere ball(position(0, 0, 0), 2.0);
    const box region(interval(-3, 3), interval(-3, 3), interval(-3, 3));
    std::unique_ptr<surface> grown(zq_offset_surface(ball, region, 1.0));
    ASSERT_NE(grown, nullptr);
    // Sampling at fractions of the result's own parameter range keeps the check independent of how
    // the grown surface is parametrised; each sample must lie 2 + 1 = 3 from the centre.
    const par_box r = grown->param_range();
    for (double s : {0.1, 0.5, 0.9}) {
        position p;
        grown->eval(par_pos(r.u_range().interpolate(s), r.v_range().interpolate(s)), p);
        EXPECT_NEAR((p - position(0, 0, 0)).len(), 3.0, resfit);
    }
    // Past the centre the offset folds over itself: none.
    EXPECT_EQ(zq_offset_surface(ball, region, -2.5), nullptr);
    EXPECT_EQ(terminate_offsetting(), 1);
    // The first terminate matched the one initialize above; a further call has nothing left to end
    // and returns 0.
    EXPECT_EQ(terminate_offsetting(), 0);
}

}  // namespace

#include "crossor/extension.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/intcurve.hxx"

namespace {

TEST(ExtendSplSur, RollingBallSurfaceGrowsAlongItsSpine) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    // The ball's centres lie 1 from both planes, so the spine is the straight line y = z = 1 from
    // x = 0 to 4.
    position pts[3] = {{0, 1, 1}, {2, 1, 1}, {4, 1, 1}};
    intcurve spine(bs3_curve_interp(3, pts, nullptr, nullptr));
    const interval r = spine.param_range();
    auto* def = new rb_blend_spl_sur(floor, wall, nullptr, nullptr, spine, r, 1.0, 1.0, 0, 0);
    ASSERT_TRUE(def->make_approximating_surface(-1.0, nullptr, r.mid_pt(), box::infinite()));
    spline s(def);
    // A quarter of the spine's range is added before its start, the end staying put. For even
    // speed along x that reaches x = -1, and the check below asks only for less than -0.5.
    const interval wanted(r.start_pt() - 0.25 * r.length(), r.end_pt());
    const par_box now = extend_spl_sur(s, par_box(s.param_range_u(), wanted));
    EXPECT_NEAR(now.v_range().start_pt(), wanted.start_pt(), 1e-9);
    position p;
    s.eval(par_pos(0.5, wanted.start_pt()), p);
    // Still the quarter round of radius 1 about the line y = z = 1, now before x = 0.
    EXPECT_LT(p.x(), -0.5);
    // Distance from the spine in the yz plane is the ball's radius, so this shows that the added
    // stretch keeps the round section.
    EXPECT_NEAR(std::hypot(p.y() - 1.0, p.z() - 1.0), 1.0, 1e-3);
}

}  // namespace
