// The intersectors on spline kinds: B-spline fits of a circle and of a sphere patch against
// analytic partners, compared in model space with the analytic answers within the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "crossor/intersections.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/straight.hxx"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double fit = 1e-6;

class SplineIntersections : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override { terminate_kernel(); }
};

std::vector<curve_surf_int*> as_vector(curve_surf_int* head) {
    std::vector<curve_surf_int*> v;
    for (; head != nullptr; head = head->next) v.push_back(head);
    return v;
}

TEST_F(SplineIntersections, FittedCircleCrossesPlane) {
    const ellipse circle({0, 0, 0}, unit_vector(0, 0, 1), {2, 0, 0}, 1.0);
    intcurve ic(bs3_curve_make_cur(circle, -pi, pi, fit));
    ASSERT_EQ(ic.type(), intcurve_type);
    const plane p({1, 0, 0}, unit_vector(1, 0, 0));
    const interval r = ic.param_range();
    curve_surf_int* list = int_cur_sur(ic, p, curve_bounds(false, position(), r.start_pt(), false, position(), r.end_pt()));
    const auto got = as_vector(list);
    ASSERT_EQ(got.size(), 2u);
    // x = 1 on the circle of radius 2: y = -sqrt(3) going out, +sqrt(3) coming back.
    EXPECT_LT((got[0]->int_point - position(1, -std::sqrt(3.0), 0)).len(), 10 * fit);
    EXPECT_EQ(got[0]->low_rel, curve_in);
    EXPECT_EQ(got[0]->high_rel, curve_out);
    EXPECT_LT((got[1]->int_point - position(1, std::sqrt(3.0), 0)).len(), 10 * fit);
    EXPECT_EQ(got[1]->low_rel, curve_out);
    EXPECT_EQ(got[1]->high_rel, curve_in);
    delete_curve_surf_ints(list);
}

TEST_F(SplineIntersections, LineThroughFittedSpherePatch) {
    const sphere s({0, 0, 0}, 1.0);
    // The patch around the equator facing +x: latitude and longitude within 60 degrees.
    spline patch(bs3_surface_make_sur(s, par_box(par_pos(-pi / 3, -pi / 3), par_pos(pi / 3, pi / 3)), fit));
    const straight through({-3, 0.1, 0.2}, unit_vector(1, 0, 0));
    curve_surf_int* list = int_cur_sur(through, patch, curve_bounds(false, position(), 0, false, position(), 6));
    const auto got = as_vector(list);
    // Only the +x side of the sphere is in the patch.
    ASSERT_EQ(got.size(), 1u);
    const double x = std::sqrt(1 - 0.01 - 0.04);
    EXPECT_LT((got[0]->int_point - position(x, 0.1, 0.2)).len(), 10 * fit);
    const bool normal_out = (patch.eval_normal(got[0]->surf_uv) % vector(1, 0, 0)) > 0;
    EXPECT_EQ(got[0]->low_rel, normal_out ? curve_in : curve_out);
    EXPECT_EQ(got[0]->high_rel, normal_out ? curve_out : curve_in);
    delete_curve_surf_ints(list);
    // A line passing beside the patch (it would meet the whole sphere) meets nothing.
    const straight beside({-3, 0, -0.95}, unit_vector(1, 0, 0));
    EXPECT_EQ(int_cur_sur(beside, patch, curve_bounds(false, position(), 0, false, position(), 6)), nullptr);
}

TEST_F(SplineIntersections, FittedCurvesAgainstCurves) {
    // A fitted circle of radius 2 crossed by the segment y = 1 from x = -3 to 3.
    const ellipse circle({0, 0, 0}, unit_vector(0, 0, 1), {2, 0, 0}, 1.0);
    intcurve ic(bs3_curve_make_cur(circle, -pi, pi, fit));
    straight across({-3, 1, 0}, unit_vector(1, 0, 0));
    across.limit(interval(0.0, 6.0));
    curve_curve_int* list = intersect_bcrv_bcrv(across, ic, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->next, nullptr);
    EXPECT_NEAR(list->param1, 3 - std::sqrt(3.0), 10 * fit);
    EXPECT_NEAR(list->next->param1, 3 + std::sqrt(3.0), 10 * fit);
    EXPECT_EQ(list->low_rel, cur_cur_normal);
    EXPECT_LT((ic.eval_position(list->param2) - list->int_point).len(), 10 * fit);
    delete_curve_curve_ints(list);
    // An exact spline line over part of a straight runs along it: one overlap stretch.
    const straight axis({0, 0, 0}, unit_vector(1, 0, 0));
    intcurve piece(bs3_curve_make_str(axis, 1.0, 3.0));
    curve_curve_int* overlap = int_cur_cur(piece, axis);
    ASSERT_NE(overlap, nullptr);
    ASSERT_NE(overlap->next, nullptr);
    EXPECT_EQ(overlap->high_rel, cur_cur_coincident);
    EXPECT_EQ(overlap->next->low_rel, cur_cur_coincident);
    EXPECT_NEAR(overlap->param2, 1.0, 1e-6);
    EXPECT_NEAR(overlap->next->param2, 3.0, 1e-6);
    delete_curve_curve_ints(overlap);
}

}  // namespace
