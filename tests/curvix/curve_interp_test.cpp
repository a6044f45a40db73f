// The simultaneous curve interpolator: a helix and its shadow in a parameter plane, corrected
// by a derived class that knows the true curves.
#include <gtest/gtest.h>

#include "spline_fixtures.hxx"

namespace {

// The helix (cos s, sin s, s / 4) by the angle s; model curve 1 is its projection to z = 0,
// parameter curve 0 is (s, s / 4) in a cylinder's parameter plane.
class helix_interp : public curve_interp {
public:
    helix_interp(int n, const position* pts, const vector* dirs, const position* shadow, const par_pos* uv,
                 double tol)
        : curve_interp(n, tol, 2, 1) {
        set_obj(0, pts, dirs);
        set_obj(1, shadow, nullptr);
        set_par(0, nullptr, uv, nullptr);
    }
    void true_point(double, point_data& pt) const override {
        ++calls;
        // The angle of the approximate point fixes the true one; its height picks the turn.
        double s = nearest_turn(std::atan2(pt.pos[0].y(), pt.pos[0].x()), pt.pos[0].z() * 4.0);
        pt.pos[0] = position(std::cos(s), std::sin(s), s / 4);
        pt.tan[0] = unit_vector(-std::sin(s), std::cos(s), 0.25);
        pt.pos[1] = position(std::cos(s), std::sin(s), 0);
        pt.tan[1] = unit_vector(-std::sin(s), std::cos(s), 0);
        pt.uv[0] = par_pos(s, s / 4);
        pt.duv[0] = par_vec(1, 0.25);
    }
    mutable int calls = 0;

private:
    // Picks the angle congruent to s nearest to the height estimate.
    static double nearest_turn(double s, double estimate) {
        while (s < estimate - pi_value) s += 2 * pi_value;
        while (s > estimate + pi_value) s -= 2 * pi_value;
        return s;
    }
};

TEST(CurveInterp, RefinesUntilEveryCurveIsWithinTolerance) {
    const int n = 5;
    std::vector<position> pts, shadow;
    std::vector<vector> dirs;
    std::vector<par_pos> uv;
    for (int i = 0; i < n; ++i) {
        double s = 2 * pi_value * i / (n - 1);
        pts.emplace_back(std::cos(s), std::sin(s), s / 4);
        dirs.emplace_back(-std::sin(s), std::cos(s), 0.25);
        shadow.emplace_back(std::cos(s), std::sin(s), 0);
        uv.emplace_back(s, s / 4);
    }
    double tol = 1e-5;
    helix_interp fit(n, pts.data(), dirs.data(), shadow.data(), uv.data(), tol);
    ASSERT_TRUE(fit.fit());
    EXPECT_GT(fit.calls, 0);
    EXPECT_GT(fit.params().size(), std::size_t(n));
    bs3_curve helix = fit.obj_bs(0);
    bs3_curve flat = fit.obj_bs(1);
    bs2_curve par = fit.par_bs(0);
    ASSERT_NE(helix, nullptr);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(fit.obj_bs(0), nullptr);  // handed over once
    EXPECT_LE(fit.obj_fitol(0), tol);
    // Dense sampling: every curve lies on its true locus.
    interval r = bs3_curve_range(helix);
    for (int i = 0; i <= 400; ++i) {
        double t = r.interpolate(i / 400.0);
        position p = bs3_curve_position(t, helix);
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 1.0, 2 * tol);
        position q = bs3_curve_position(t, flat);
        EXPECT_NEAR(std::hypot(q.x(), q.y()), 1.0, 2 * tol);
        par_pos w = bs2_curve_position(t, par);
        EXPECT_NEAR(w.v, w.u / 4, 2 * tol);
    }
    bs3_curve_delete(helix);
    bs3_curve_delete(flat);
    bs2_curve_delete(par);
}

TEST(CurveInterp, NegativeCountMakesAPeriodicFit) {
    const int n = 8;
    std::vector<position> pts;
    for (int i = 0; i < n; ++i) {
        double a = 2 * pi_value * i / n;
        pts.emplace_back(2 * std::cos(a), 2 * std::sin(a), 0);
    }
    curve_interp fit(-n, pts.data(), nullptr, 1e-3, 0);
    EXPECT_TRUE(fit.periodic());
    EXPECT_TRUE(fit.fit());  // the base keeps every point, so nothing is refined
    bs3_curve c = fit.obj_bs(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(bs3_curve_periodic(c));
    interval r = bs3_curve_range(c);
    EXPECT_LT((bs3_curve_position(r.start_pt(), c) - bs3_curve_position(r.end_pt(), c)).len(), 1e-12);
    EXPECT_LT((bs3_curve_deriv(r.start_pt(), c) - bs3_curve_deriv(r.end_pt(), c)).len(), 1e-12);
    for (const position& p : pts) EXPECT_LT((bs3_curve_position(bs3_curve_invert(p, c), c) - p).len(), 1e-10);
    bs3_curve_delete(c);
    curve_interp none(1, pts.data(), nullptr, 1e-3, 0);
    EXPECT_FALSE(none.fit());
    EXPECT_EQ(bs_last_error(), bs_too_few_points);
}

}  // namespace
