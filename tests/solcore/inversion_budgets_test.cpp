// The bounds of the inversions the intersectors lean on: an intcurve's foot refined on its true
// curve, and the spline layer's inversion of a point onto an exact spline surface. Reaching the
// bound records the geometry warning NO_CONVERGENCE rather than passing the last step off as the
// answer; with the bound restored the answer settles unreported.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curvix.hxx"
#include "geometry_test_support.hxx"
#include "spline/intcurve_internal.hxx"

namespace {

// A quarter of the unit circle in the xy plane, as a parameter curve on the plane (a rational
// quadratic in u, v) whose spline, the same quadratic without weights, lies up to 0.06 off it:
// the true curve is the plane's point at the parameter curve.
struct quarter_circle {
    plane flat;
    intcurve curve;
    static intcurve make(const plane& flat) {
        const double w = std::sqrt(0.5);
        const position arc[3] = {position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
        const double weights[3] = {1, w, 1};
        const double knots[4] = {0, 0, 1, 1};
        bs2_curve p = bs2_curve_from_ctrlpts(2, 1, 0, 0, 3, arc, weights, 1e-9, 4, knots, 1e-12);
        const position chord[3] = {position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
        bs3_curve rough = bs3_curve_from_ctrlpts(2, 0, 0, 0, 3, chord, nullptr, 1e-9, 4, knots, 1e-12);
        return intcurve(new par_int_cur(rough, 0.06, flat, p));
    }
    quarter_circle() : curve(make(flat)) {}
};

TEST(InversionBudgets, AnIntcurveFootThatReachesItsStepBoundIsReported) {
    quarter_circle q;
    const position from(1.5, 1.5, 0.2);  // nearest the circle at 45 degrees
    const position on_circle(std::sqrt(0.5), std::sqrt(0.5), 0);
    const int kept = intcurve_foot_step_budget();
    intcurve_foot_step_budget() = 0;
    init_warnings();
    position foot;
    q.curve.point_perp(from, foot);
    intcurve_foot_step_budget() = kept;
    ASSERT_EQ(get_warnings().size(), 1u);
    EXPECT_EQ(get_warnings().front(), geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    init_warnings();
    q.curve.point_perp(from, foot);
    EXPECT_TRUE(get_warnings().empty());
    EXPECT_LT(geometry_test::distance(foot, on_circle), 1e-9);
}

TEST(InversionBudgets, ASplineInversionThatReachesItsStepBoundIsReported) {
    // A bicubic hill z = cos(x) cos(y) / 2 over [-2, 2]^2 through a 9 x 9 grid.
    constexpr int n = 9;
    std::vector<position> grid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
            grid.emplace_back(x, y, 0.5 * std::cos(x) * std::cos(y));
        }
    spline hill(bs3_surface_intp(n, n, grid.data(), nullptr, nullptr, nullptr, nullptr));
    const position on_hill = hill.eval_position(par_pos(0.3, 0.6));
    const position above = on_hill + 0.3 * vector(hill.eval_normal(par_pos(0.3, 0.6)));
    const int kept = bs_inversion_newton_limit();
    bs_inversion_newton_limit() = 1;
    init_warnings();
    hill.param(above);
    bs_inversion_newton_limit() = kept;
    ASSERT_EQ(get_warnings().size(), 1u);
    EXPECT_EQ(get_warnings().front(), geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    init_warnings();
    position foot;
    hill.point_perp(above, foot);
    EXPECT_TRUE(get_warnings().empty());
    EXPECT_LT(geometry_test::distance(foot, on_hill), 1e-9);
}

}  // namespace
