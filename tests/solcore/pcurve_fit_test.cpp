// Parameter curves: on a parameter spline, fitted to a curve on a cylinder within tolerance,
// and negated, shifted, reparameterised and split without changing their points.
#include <gtest/gtest.h>

#include "curvix.hxx"
#include "geometry_test_support.hxx"

namespace {

using geometry_test::pi;

TEST(PcurveFit, CircleOnACylinderIsFittedWithinTolerance) {
    cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    // A circle round the cylinder at height 1.5, and an ellipse cut by a slanted plane.
    ellipse ring(position(0, 0, 1.5), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    ellipse slant(position(0, 0, 0), unit_vector(0.3, 0, 1), vector(2, 0, -0.6), 1 / std::sqrt(1.09));
    for (const ellipse* c : {&ring, &slant}) {
        for (double tol : {1e-3, 1e-6}) {
            pcurve pc(*c, interval(-pi, pi), cylinder, tol);
            EXPECT_LE(pc.fitol(), tol);
            double worst = 0;
            for (int i = 0; i <= 1000; ++i) {
                double t = -pi + 2 * pi * i / 1000;
                worst = std::max(worst, geometry_test::distance(pc.eval_model(t), c->eval_position(t)));
            }
            EXPECT_LT(worst, tol);
        }
    }
    // A curve that leaves the surface cannot be fitted within a small tolerance.
    ellipse off(position(0, 0, 1), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    try {
        pcurve bad(off, interval(-pi, pi), cylinder, 1e-4);
        ADD_FAILURE() << "an off-surface curve was fitted";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_FIT_FAILED));
    }
}

// A meridian from pole to pole along a side of a spline fitted to a half sphere: at the poles
// the longitude is free, and the pcurve keeps the meridian's own instead of jumping to another.
TEST(PcurveFit, MeridianIntoThePolesKeepsItsLongitude) {
    const sphere ball(position(0, 0, 0), 1.5);
    bs3_surface net = bs3_surface_make_sur(ball, par_box(interval(-pi / 2, pi / 2), interval(0.0, pi)), 0.0);
    ASSERT_NE(net, nullptr);
    const spline fitted(net);
    // The meridian at longitude pi (the spline's high v side), from the south pole up.
    const unit_vector along(-1.0, 0.0, 0.0);
    const ellipse meridian(position(0, 0, 0), unit_vector(along * unit_vector(0, 0, 1)), vector(0, 0, -1.5), 1.0);
    const position south = meridian.eval_position(0.0), north = meridian.eval_position(pi);
    ASSERT_NEAR(south.z(), -1.5, 1e-12);
    ASSERT_NEAR(north.z(), 1.5, 1e-12);
    const pcurve pc(meridian, interval(0.0, pi), fitted, 1e-5);
    EXPECT_LE(pc.fitol(), 1e-5);
    for (double t : {pi / 4, pi / 2, 3 * pi / 4}) EXPECT_NEAR(pc.eval_position(t).v, pi, 1e-3) << t;
}

TEST(PcurveChange, NegateShiftReparamAndSplitKeepThePoints) {
    plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    par_pos pts[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    pcurve pc(bs2_curve_interp(4, pts, nullptr, nullptr), 0.0, flat);
    interval r = pc.param_range();
    pcurve neg(pc);
    neg.negate();
    EXPECT_EQ(neg.param_range(), -r);
    for (double f : {0.0, 0.3, 0.8}) {
        double t = r.interpolate(f);
        EXPECT_LT((neg.eval_position(-t) - pc.eval_position(t)).len(), 1e-13);
        EXPECT_LT((neg.eval_deriv(-t) + pc.eval_deriv(t)).len(), 1e-12);
    }
    pcurve moved(pc);
    moved.shift(par_vec(2 * pi, 0));
    EXPECT_LT((moved.eval_position(r.mid_pt()) - (pc.eval_position(r.mid_pt()) + par_vec(2 * pi, 0))).len(), 1e-13);
    pcurve re(pc);
    re.reparam(0.0, 1.0);
    EXPECT_LT((re.eval_position(0.5) - pc.eval_position(r.mid_pt())).len(), 1e-13);
    pcurve low(pc);
    pcurve high = low.split(r.interpolate(0.6));
    ASSERT_FALSE(high.empty());
    EXPECT_EQ(low.param_range().end_pt(), r.interpolate(0.6));
    EXPECT_LT((high.eval_position(r.interpolate(0.8)) - pc.eval_position(r.interpolate(0.8))).len(), 1e-13);
    EXPECT_TRUE(low.split(r.end_pt() + 1).empty());
    EXPECT_TRUE(pcurve(pc).equal(pc));
    EXPECT_FALSE(moved.equal(pc, 1e-9));
}

TEST(PcurveFromIntcurve, MissingIndexRaisesItsError) {
    intcurve ic(bs3_curve_make_line(position(0, 0, 0), position(1, 0, 0)));
    try {
        pcurve p(ic, 2);
        ADD_FAILURE() << "made a pcurve the intcurve does not have";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_NO_PCURVE));
    }
}

}  // namespace
