// Radius curves and the radius API: the cubic through radius points, its slopes at extremes and
// on straight runs, sorting, periodic curves, the spline re-packing, and the public makers'
// checks and refusals.
#include "rondext_models.hxx"
#include "curvix/bs_arrays.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/var_radius_forms.hxx"

#include <memory>
#include <vector>

namespace {

struct curve_arrays {
    int n = 0, knots = 0;
    std::vector<double> x, k;
    explicit curve_arrays(bs2_curve c) {
        const bs_curve_arrays a = bs2_curve_arrays(c);
        n = a.count;
        knots = a.knot_count;
        for (int i = 0; i < n; ++i) x.push_back(a.points[i].x());
        k.assign(a.knots.get(), a.knots.get() + knots);
    }
};

double radius_at(bs2_curve c, double t) { return bs2_curve_position(t, c).u; }
double slope_at(bs2_curve c, double t) { return bs2_curve_deriv(t, c).du; }

}  // namespace

// Two points (0, 1), (3, 4): one span, its inner values at the thirds of the line.
TEST(RadiusFunctions, TwoPointsGiveOneStraightSpan) {
    double t[] = {0.0, 3.0}, r[] = {1.0, 4.0};
    bs2_curve c = rad_fcn_from_params(2, t, r);
    ASSERT_NE(c, nullptr);
    const curve_arrays a(c);
    ASSERT_EQ(a.n, 4);
    const double values[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a.x[i], values[i], 1e-12);
    // The spline layer gives the knots without the end ones: 0, 0, 0, 3, 3, 3 of the full
    // 0, 0, 0, 0, 3, 3, 3, 3.
    ASSERT_EQ(a.knots, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.k[i], i < 3 ? 0.0 : 3.0);
    EXPECT_NEAR(radius_at(c, 1.5), 2.5, 1e-12);
    bs2_curve_delete(c);
}

TEST(RadiusFunctions, SlopesFollowTheRadiusPoints) {
    struct {
        std::vector<double> t, r;
        double at, slope, value;
    } cases[] = {
        // A peak: the slope there is 0 and the curve does not overshoot it.
        {{0, 1, 2}, {1, 3, 1}, 1.0, 0.0, 3.0},
        // A straight run with unequal spacing: the chord slope, reproducing the line.
        {{0, 1, 3}, {1, 2, 4}, 2.0, 1.0, 3.0},
        // Steps whose product is below resfit: a flat interior slope.
        {{0, 1, 2}, {1, 1 + 1e-6, 1 + 2e-6}, 1.0, 0.0, 1 + 1e-6},
    };
    for (auto& c : cases) {
        bs2_curve f = rad_fcn_from_params(3, c.t.data(), c.r.data());
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(slope_at(f, c.at), c.slope, 1e-9);
        EXPECT_NEAR(radius_at(f, c.at), c.value, 1e-9);
        if (c.slope == 0.0 && c.r[1] > c.r[0] + 1e-3) {
            for (double s = 0.0; s <= 2.0; s += 0.05) EXPECT_LE(radius_at(f, s), c.value + 1e-12);
        }
        bs2_curve_delete(f);
    }
}

TEST(RadiusFunctions, UnsortedPointsGiveTheSameCurveAndStayAsGiven) {
    double t[] = {3.0, 0.0, 1.0}, r[] = {4.0, 1.0, 3.0};
    double ts[] = {0.0, 1.0, 3.0}, rs[] = {1.0, 3.0, 4.0};
    bs2_curve a = rad_fcn_from_params(3, t, r);
    bs2_curve b = rad_fcn_from_params(3, ts, rs);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(bs2_curve_same(a, b, 1e-12));
    EXPECT_EQ(t[0], 3.0);
    EXPECT_EQ(r[0], 4.0);
    bs2_curve_delete(a);
    bs2_curve_delete(b);
}

TEST(RadiusFunctions, CoincidentParametersKeepTheFirstOfARun) {
    double t[] = {0.0, 1.0, 1.0 + resabs / 4, 1.0 + resabs / 2, 2.0}, r[] = {1, 2, 3, 4, 5};
    int n = 5;
    drop_coincident_params(n, t, r);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(r[1], 2.0);
    EXPECT_EQ(t[2], 2.0);
}

// A circle of radius 1 over [-pi, pi]: points at parameters -2.5 (radius 2) and 1 (radius 3).
// The first lies nearer its end of the range, so the seam takes radius 2 and the curve closes
// with matching slopes.
TEST(RadiusFunctions, PositionsOnAPeriodicCurveGetSeamPoints) {
    blend_models m;
    CURVE* def = m.keep(make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0)));
    position pts[] = {position(std::cos(-2.5), std::sin(-2.5), 0), position(std::cos(1.0), std::sin(1.0), 0)};
    double r[] = {2.0, 3.0};
    bs2_curve f = rad_fcn_from_positions(def, 2, pts, r);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(bs2_curve_periodic(f));
    EXPECT_NEAR(radius_at(f, -M_PI), 2.0, 1e-9);
    EXPECT_NEAR(radius_at(f, M_PI), 2.0, 1e-9);
    EXPECT_NEAR(radius_at(f, 1.0), 3.0, 1e-9);
    EXPECT_NEAR(radius_at(f, -2.5), 2.0, 1e-9);
    EXPECT_NEAR(slope_at(f, -M_PI), slope_at(f, M_PI), 1e-9);
    bs2_curve_delete(f);
}

// The spline (0, 1, 0)-(10, 2, 0): x is the parameter, y the radius.
TEST(RadiusFunctions, ModelSpaceSplineIsRepackedAsARadiusCurve) {
    position ends[] = {position(0, 1, 0), position(10, 2, 0)};
    double knots[] = {0.0, 0.0, 1.0, 1.0};
    bs3_curve b3 = bs3_curve_from_ctrlpts(1, 0, 0, 0, 2, ends, nullptr, 0.0, 4, knots, 0.0);
    ASSERT_NE(b3, nullptr);
    bs2_curve f = rad_fcn_from_bs3_curve(b3, nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(radius_at(f, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(radius_at(f, 5.0), 1.5, 1e-12);
    EXPECT_NEAR(radius_at(f, 10.0), 2.0, 1e-12);
    bs2_curve_delete(f);
    bs3_curve_delete(b3);
}

TEST(RadiusApi, MakersCheckTheirNumbersAndRefuseWithoutACurve) {
    blend_models m;
    var_radius* r = nullptr;
    ASSERT_TRUE(api_make_radius_constant(0.0, r).ok());
    std::unique_ptr<var_radius> zero(r);
    ASSERT_EQ(zero->form(), VAR_RAD_TWO_ENDS);
    EXPECT_EQ(zero->start_rad(), 0.0);
    EXPECT_TRUE(zero->is_zero(resabs));

    r = nullptr;
    EXPECT_FALSE(api_make_radius_two_ends(-1.0, 2.0, r).ok());
    EXPECT_EQ(r, nullptr);

    // Fewer than two fixes, or no spline: no radius curve, nothing made, the generic failure.
    double t[] = {0.0}, radii[] = {1.0};
    outcome one = api_make_radius_param_rads(1, t, radii, r);
    EXPECT_FALSE(one.ok());
    EXPECT_EQ(one.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(r, nullptr);
    outcome none = api_make_radius_spline_rad(nullptr, r);
    EXPECT_EQ(none.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(r, nullptr);
    position p[] = {position(0, 0, 0)};
    EXPECT_FALSE(api_make_radius_pos_rads(m.edge(), 1, p, radii, r).ok());
    EXPECT_EQ(r, nullptr);

    var_radius* left = nullptr;
    var_radius* right = nullptr;
    ASSERT_TRUE(api_make_radius_rnd_chamfer(1, 1, 1, 1, left, right).ok());
    std::unique_ptr<var_radius> l(left), rr(right);
    EXPECT_NE(left, right);
    EXPECT_TRUE(*left == *right);

    ASSERT_TRUE(api_make_radius_fixed_width(3.0, r).ok());
    std::unique_ptr<var_radius> width(r);
    EXPECT_EQ(width->form(), VAR_RAD_FIXED_WIDTH);
    EXPECT_EQ(static_cast<var_rad_fixed_width*>(r)->width(), 3.0);
    ASSERT_TRUE(api_make_radius_rot_ellipse(2, 3, 1, 1, 0, 0, 1, r).ok());
    std::unique_ptr<var_radius> ell(r);
    EXPECT_EQ(ell->form(), VAR_RAD_ELLIPTICAL);
    EXPECT_FALSE(api_make_radius_rot_ellipse(2, 3, -1, 1, 0, 0, 1, r).ok());
}

// With argument checking off, a negative radius is not refused.
TEST(RadiusApi, UncheckedNegativeRadiusIsMade) {
    option_header* checks = find_option("api_check");
    ASSERT_NE(checks, nullptr);
    checks->push(0);
    var_radius* r = nullptr;
    const outcome made = api_make_radius_constant(-1.0, r);
    checks->pop();
    EXPECT_TRUE(made.ok());
    std::unique_ptr<var_radius> held(r);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start_rad(), -1.0);
}

TEST(RadiusForms, EllipseAndFixedWidthValuesAndReversal) {
    var_rad_rot_ellipse e(2.0, 4.0, 1.0, 1.0, 0.0, 0.5, 1);
    e.set_param_range(0.0, 10.0);
    EXPECT_NEAR(e.radius(5.0), 3.0, 1e-12);
    EXPECT_NEAR(e.minor(5.0), 1.0, 1e-12);
    EXPECT_FALSE(e.is_constant());
    std::unique_ptr<var_radius> copy(e.copy());
    // Reversed, the value at -v is the old value at v.
    e.reverse();
    EXPECT_NEAR(e.radius(-10.0), 4.0, 1e-12);
    EXPECT_NEAR(e.radius(-2.0), 2.4, 1e-12);
    e.reverse();
    EXPECT_TRUE(e == *copy);
    // A circle of one radius is constant.
    var_rad_rot_ellipse circle(1.5, 1.5, 1.5, 1.5);
    double r = 0.0;
    EXPECT_TRUE(circle.is_constant(&r));
    EXPECT_EQ(r, 1.5);
    var_rad_fixed_width w(2.0);
    EXPECT_FALSE(w.is_constant());
    w.transform(scale_transf(2.0));
    EXPECT_EQ(w.width(), 4.0);
}
