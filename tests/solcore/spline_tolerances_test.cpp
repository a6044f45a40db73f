// The spline layer follows the kernel's point and fit tolerances when they are set.
#include <gtest/gtest.h>

#include <cmath>

#include "curvix.hxx"
#include "solcore/tolerance.hxx"

namespace {

TEST(SplineTolerances, SettingTheKernelsTolerancesSetsTheSplineLayers) {
    double old_abs = get_resabs(), old_fit = get_resfit();
    double old_layer_fit = bs_default_fit_tolerance();
    // Points 5e-6 apart: distinct at a point tolerance of 1e-6, one point at 1e-5.
    position pts[3] = {{0, 0, 0}, {5e-6, 0, 0}, {1, 1, 0}};
    set_resabs(1e-5);
    EXPECT_EQ(bs_point_tolerance(), 1e-5);
    EXPECT_EQ(bs_default_fit_tolerance(), old_layer_fit);  // the fit tolerance is not touched
    EXPECT_EQ(bs3_curve_interp(3, pts, nullptr, nullptr), nullptr);
    EXPECT_EQ(bs_last_error(), bs_coincident_points);
    set_resfit(2e-4);
    EXPECT_EQ(bs_default_fit_tolerance(), 2e-4);
    EXPECT_EQ(bs_point_tolerance(), 1e-5);
    // Refused values change neither layer.
    set_resabs(-1.0);
    set_resfit(std::nan(""));
    EXPECT_EQ(bs_point_tolerance(), 1e-5);
    EXPECT_EQ(bs_default_fit_tolerance(), 2e-4);
    set_resabs(1e-6);
    bs3_curve c = bs3_curve_interp(3, pts, nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    bs3_curve_delete(c);
    set_resabs(old_abs);
    set_resfit(old_fit);
    bs_set_tolerances(old_abs, old_layer_fit);
}

}  // namespace
