// Surfaces that meet along a curve where the marcher's usual guides fail: a spline trough
// resting on a plane along its bottom line (one tangent curve, flat or tight), and a plane
// touching a patch along a line where the patch nearly folds (one curve, found fast); and the
// start-point search's sample budget, which raises when reached.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/errors.hxx"
#include "ssi_test_support.hxx"
#include "surf_surf/ssi_internal.hxx"

namespace {

const box region(position(-3, -3, -3), position(3, 3, 3));

// The trough z = c x^2 over [-1, 1] x [-2, 2], interpolated on an n by n grid.
std::shared_ptr<spline> make_trough(double c, int n = 17) {
    std::vector<position> pts;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double x = -1.0 + 2.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
            pts.emplace_back(x, y, c * x * x);
        }
    return std::make_shared<spline>(bs3_surface_intp(n, n, pts.data(), nullptr, nullptr, nullptr, nullptr));
}

// Expects the list to be one curve lying on both surfaces and running from coordinate
// `axis` = -reach to +reach (either way), so the whole contact line and nothing beside it.
void expect_one_curve_across(const ssi_list& list, const surface& s1, const surface& s2, int axis, double reach) {
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    ASSERT_NE(r.cur, nullptr);
    position a, b;
    r.cur->eval(r.start_param, a);
    r.cur->eval(r.end_param, b);
    EXPECT_NEAR(std::fabs(a.coordinate(axis)), reach, 1e-6);
    EXPECT_NEAR(std::fabs(b.coordinate(axis)), reach, 1e-6);
    EXPECT_LT(a.coordinate(axis) * b.coordinate(axis), 0.0);
    EXPECT_LE(worst_distance(list, s1, s2), resabs);
}

TEST(ssi_tangency, a_trough_resting_on_a_plane_touches_it_along_one_line) {
    // Flat and tight troughs alike: one tangent curve along the bottom line, from the patch's
    // edge y = -2 to its edge y = 2 (the interpolant's bottom may stray from x = 0 by the fit).
    for (double c : {0.25, 5.0}) {
        SCOPED_TRACE(c);
        auto trough = make_trough(c);
        plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
        ssi_list list(int_surf_surf(*trough, nullptr, nullptr, floor, nullptr, nullptr, region));
        expect_one_curve_across(list, *trough, floor, 1, 2.0);
        if (list.head != nullptr) {
            EXPECT_TRUE(list.head->tangent);
        }
    }
}

// A Bezier patch over x in [-1, 1], cubic across (v in [-1, 1]): y = v^2, z = v^3 + eps v. Along
// its middle line v = 0, the line y = z = 0, its cross derivative is (0, 0, eps), so the plane
// y = 0 touches it along that line, where the patch nearly folds to an edge (as a vertex
// patch does along a side where its cross derivative vanishes).
std::shared_ptr<spline> make_pinched_trough(double eps) {
    const double yz[4][2] = {{1, -1 - eps}, {-1.0 / 3, 1 - eps / 3}, {-1.0 / 3, -1 + eps / 3}, {1, 1 + eps}};
    std::vector<position> net;
    for (double x : {-1.0, 1.0})
        for (const auto& p : yz) net.emplace_back(x, p[0], p[1]);
    const double u_knots[] = {0, 1};
    const double v_knots[] = {0, 0, 0, 1, 1, 1};
    int u_pole = 0, v_pole = 0;
    bs3_surface s = bs3_surface_from_ctrlpts(1, 0, 0, u_pole, 2, 3, 0, 0, v_pole, 4, net.data(), nullptr, 0, 2,
                                             u_knots, 6, v_knots, 0);
    return s != nullptr ? std::make_shared<spline>(s) : nullptr;
}

TEST(ssi_tangency, a_plane_touching_a_nearly_folded_patch_along_a_line_is_one_curve) {
    // The patch's curvature near the line is noise of order 1 / eps^2: bounding the start
    // search's leaves and the march's steps by it halved cells and took steps down to resabs,
    // for minutes. One curve along the whole line, on both surfaces.
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    for (double eps : {1e-5, 1e-3}) {
        SCOPED_TRACE(eps);
        auto patch = make_pinched_trough(eps);
        ASSERT_NE(patch, nullptr);
        ssi_list list(int_surf_surf(*patch, nullptr, nullptr, wall, nullptr, nullptr, region));
        expect_one_curve_across(list, *patch, wall, 0, 1.0);
    }
}

TEST(ssi_tangency, a_start_search_that_reaches_its_sample_budget_raises) {
    // The hill against a plane through it needs some hundreds of samples: with the budget
    // lowered below that, the search raises SSI_BUDGET_EXHAUSTED rather than returning what
    // the part it covered holds.
    auto hill = make_hill();
    plane cut(position(0, 0, 0.2), unit_vector(0, 0, 1));
    const long kept = ssi_scan_sample_budget();
    ssi_scan_sample_budget() = 100;
    err_mess_type code = 0;
    try {
        ssi_list list(int_surf_surf(*hill, nullptr, nullptr, cut, nullptr, nullptr, region));
    } catch (const error_exception& e) {
        code = e.code();
    }
    ssi_scan_sample_budget() = kept;
    EXPECT_EQ(code, surf_surf_errmod.message_code(3));
    ssi_list again(int_surf_surf(*hill, nullptr, nullptr, cut, nullptr, nullptr, region));
    EXPECT_EQ(again.count(), 1);
}

}  // namespace
