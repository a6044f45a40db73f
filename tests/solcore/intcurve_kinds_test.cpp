// Intcurves: exact and parameter-curve kinds against closed forms, reversal, splitting,
// extension, transformation, point inversion and curves made by interpolation.
#include <gtest/gtest.h>

#include <memory>

#include "curvix.hxx"
#include "geometry_test_support.hxx"

namespace {

using geometry_test::pi;

// The circle of radius r about the z axis, an exact rational spline over [0, 4].
bs3_curve circle_spline(double r) {
    double w = std::sqrt(0.5);
    position pts[9] = {{r, 0, 0}, {r, r, 0}, {0, r, 0}, {-r, r, 0}, {-r, 0, 0},
                       {-r, -r, 0}, {0, -r, 0}, {r, -r, 0}, {r, 0, 0}};
    double weights[9] = {1, w, 1, w, 1, w, 1, w, 1};
    double knots[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    return bs3_curve_from_ctrlpts(2, 1, 1, 1, 9, pts, weights, 1e-9, 10, knots, 1e-12);
}

TEST(IntcurveExact, EvaluatesReversesAndInvertsAsItsSpline) {
    intcurve ic(circle_spline(2.0));
    EXPECT_EQ(ic.type(), intcurve_type);
    EXPECT_EQ(ic.param_range(), interval(0, 4));
    EXPECT_TRUE(ic.periodic());
    EXPECT_DOUBLE_EQ(ic.param_period(), 4.0);
    EXPECT_FALSE(ic.pcur_present(1));
    std::unique_ptr<curve> rev(ic.make_copy());
    rev->negate();
    EXPECT_EQ(rev->param_range(), interval(-4, 0));
    EXPECT_FALSE(rev->equal(ic));
    for (double t : {0.3, 1.0, 2.7}) {
        EXPECT_LT(geometry_test::distance(rev->eval_position(-t), ic.eval_position(t)), 1e-14);
        EXPECT_LT(geometry_test::distance(rev->eval_deriv(-t), -ic.eval_deriv(t)), 1e-12);
    }
    position foot;
    unit_vector tan;
    double t = -1;
    ic.point_perp(position(0, 5, 1), foot, tan, nullptr, &t);
    EXPECT_LT(geometry_test::distance(foot, position(0, 2, 0)), 1e-10);
    EXPECT_NEAR(t, 1.0, 1e-9);
    box b = ic.bound();
    EXPECT_TRUE(b.contains(position(0, -2, 0), 1e-12));
    EXPECT_FALSE(b.contains(position(0, 2.5, 0)));
}

TEST(IntcurveExact, SplitLimitsAndExtendKeepTheShape) {
    position pts[5] = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 1}, {3, -0.5, 1}, {4, 0, 0}};
    intcurve whole(bs3_curve_interp(5, pts, nullptr, nullptr));
    interval r = whole.param_range();
    intcurve ic(whole);
    curve* pieces[2] = {nullptr, nullptr};
    double t = r.interpolate(0.4);
    ic.split(t, nullptr, pieces);
    std::unique_ptr<curve> low(pieces[0]);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->param_range(), interval(r.start_pt(), t));
    EXPECT_EQ(ic.param_range(), interval(t, r.end_pt()));
    EXPECT_LT(geometry_test::distance(low->eval_position(0.5 * t), whole.eval_position(0.5 * t)), 1e-14);
    // Extension continues the end spans and keeps the inside.
    intcurve ext(whole);
    ext.extend(interval(r.start_pt() - 1, r.end_pt() + 2));
    EXPECT_EQ(ext.natural_range(), interval(r.start_pt() - 1, r.end_pt() + 2));
    EXPECT_LT(geometry_test::distance(ext.eval_position(r.mid_pt()), whole.eval_position(r.mid_pt())), 1e-12);
    EXPECT_LT(geometry_test::distance(ext.eval_deriv(r.end_pt()), whole.eval_deriv(r.end_pt())), 1e-9);
    // Transforming moves every point.
    transf move = rotate_transf(1.1, vector(0, 0, 1)) * translate_transf(vector(3, 0, -1));
    intcurve moved(whole);
    moved *= move;
    EXPECT_LT(geometry_test::distance(moved.eval_position(r.mid_pt()), whole.eval_position(r.mid_pt()) * move), 1e-12);
}

TEST(IntcurveExact, SafeRangeIsTheRangeBeforeExtension) {
    position pts[5] = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 1}, {3, -0.5, 1}, {4, 0, 0}};
    intcurve ic(bs3_curve_interp(5, pts, nullptr, nullptr));
    interval r = ic.natural_range();
    EXPECT_EQ(ic.safe_range(), r);
    ic.extend(interval(r.start_pt() - 1, r.end_pt() + 2));
    ic.extend(interval(r.start_pt() - 3, r.end_pt() + 2));  // a second extension keeps the first range
    EXPECT_EQ(ic.safe_range(), r);
    intcurve copy(ic);
    EXPECT_EQ(copy.safe_range(), r);
    copy.negate();
    EXPECT_EQ(copy.safe_range(), -r);
    // A reparameterised curve counts as its own over its whole new range.
    ASSERT_TRUE(ic.reparam(0.0, 1.0));
    EXPECT_EQ(ic.safe_range(), interval(0.0, 1.0));
}

TEST(IntcurveParametric, TrueCurveIsTheSurfaceAtTheParameterCurve) {
    // A helix-like path on a sphere: the parameter line u = 0.7 on a rational sphere.
    double w = std::sqrt(0.5);
    position half[5] = {{0, 0, -1}, {1, 0, -1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    double hw[5] = {1, w, 1, w, 1};
    position circ[9] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}};
    double cw[9] = {1, w, 1, w, 1, w, 1, w, 1};
    std::vector<position> net;
    std::vector<double> weights;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 9; ++j) {
            net.emplace_back(half[i].x() * circ[j].x(), half[i].x() * circ[j].y(), half[i].z());
            weights.push_back(hw[i] * cw[j]);
        }
    double uk[6] = {0, 0, 1, 1, 2, 2}, vk[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    int pu = 0, pv = 0;
    spline sphere(bs3_surface_from_ctrlpts(2, 1, 0, pu, 5, 2, 1, 2, pv, 9, net.data(), weights.data(), 1e-9, 6, uk, 10, vk, 1e-12));
    // A slanted parameter line from (0.3, 0) to (1.6, 4); the spline approximates it to 1e-3
    // only, so evaluation must come from the surface.
    bs2_curve p = bs2_curve_make_line(par_pos(0.3, 0), par_pos(1.6, 4));
    bs2_curve_reparam(p, 0.0, 1.0);
    auto on_sphere = [](double t, const void* s) {
        return static_cast<const spline*>(s)->eval_position(par_pos(0.3 + 1.3 * t, 4 * t));
    };
    double reached = 0;
    bs3_curve rough = bs3_curve_approximate(on_sphere, &sphere, 0.0, 1.0, 1e-3, &reached, 2);
    EXPECT_GT(reached, 1e-6);
    intcurve ic(new par_int_cur(rough, 1e-3, sphere, p));
    // Parameters clear of the ends and of the sphere's double knots, for finite differences.
    for (int i = 0; i < 10; ++i) {
        double t = 0.03 + 0.1 * i;
        position q = ic.eval_position(t);
        EXPECT_NEAR((q - position(0, 0, 0)).len(), 1.0, 1e-13);
        EXPECT_LT(geometry_test::distance(q, sphere.eval_position(par_pos(0.3 + 1.3 * t, 4 * t))), 1e-13);
        double h = 1e-5;
        position q0, q1;
        vector d1, d2, e1, f1;
        ic.eval(t, q0, &d1, &d2);
        ic.eval(t + h, q1, &e1);
        ic.eval(t - h, q1, &f1);
        EXPECT_LT(geometry_test::distance((ic.eval_position(t + h) - ic.eval_position(t - h)) / (2 * h), d1), 1e-6);
        EXPECT_LT(geometry_test::distance((e1 - f1) / (2 * h), d2), 1e-4);
    }
    // The foot of a point is on the true curve, not on the chord that approximates it.
    // (From outside the sphere, the nearest point of a curve on it lies on the same ray.)
    position target = sphere.eval_position(par_pos(0.3 + 1.3 * 0.45, 4 * 0.45));
    double t = -1;
    position foot;
    ic.point_perp(position(0, 0, 0) + 1.5 * (target - position(0, 0, 0)), foot, nullptr, &t);
    EXPECT_LT(geometry_test::distance(foot, target), 1e-8);
    EXPECT_NEAR(t, 0.45, 1e-7);
    // Its parameter curve is there as a pcurve of index 1.
    EXPECT_TRUE(ic.pcur_present(1));
    pcurve pc(ic, 1);
    EXPECT_LT((pc.eval_position(0.5) - par_pos(0.95, 2.0)).len(), 1e-13);
}

class unit_circle_interp : public curve_interp {
public:
    unit_circle_interp(int n, const position* pts, double tol) : curve_interp(n, pts, nullptr, tol, 0) {}
    void true_point(double, point_data& pt) const override {
        vector r = pt.pos[0] - position(0, 0, 0);
        pt.pos[0] = position(0, 0, 0) + unit_vector(r);
        pt.tan[0] = unit_vector(vector(0, 0, 1) * r);
    }
};

TEST(IntcurveInterp, MadeFromAnInterpolatorWithinItsTolerance) {
    std::vector<position> pts;
    for (int i = 0; i < 6; ++i) pts.emplace_back(std::cos(2 * pi * i / 6), std::sin(2 * pi * i / 6), 0);
    unit_circle_interp fit(-6, pts.data(), 1e-6);
    intcurve ic(fit);
    EXPECT_TRUE(ic.periodic());
    EXPECT_LE(ic.fitol(), 1e-6);
    interval r = ic.param_range();
    for (int i = 0; i <= 500; ++i) EXPECT_NEAR((ic.eval_position(r.interpolate(i / 500.0)) - position(0, 0, 0)).len(), 1.0, 2e-6);
}

TEST(IntcurveErrors, MissingSplineRaisesItsError) {
    try {
        intcurve bad(static_cast<bs3_curve>(nullptr));
        FAIL() << "no error raised";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_NO_SPLINE));
    }
}

}  // namespace
