// Surfaces that touch along a curve rather than cross: a spline trough resting on a plane
// along its bottom line is one tangent curve, whether the trough is flat or tight.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "ssi_test_support.hxx"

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

TEST(ssi_tangency, a_trough_resting_on_a_plane_touches_it_along_one_line) {
    // Flat and tight troughs alike: one tangent curve along the bottom line, from the patch's
    // edge y = -2 to its edge y = 2 (the interpolant's bottom may stray from x = 0 by the fit).
    for (double c : {0.25, 5.0}) {
        SCOPED_TRACE(c);
        auto trough = make_trough(c);
        plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
        ssi_list list(int_surf_surf(*trough, nullptr, nullptr, floor, nullptr, nullptr, region));
        ASSERT_EQ(list.count(), 1);
        const surf_surf_int& r = *list.head;
        ASSERT_NE(r.cur, nullptr);
        EXPECT_TRUE(r.tangent);
        position a, b;
        r.cur->eval(r.start_param, a);
        r.cur->eval(r.end_param, b);
        EXPECT_NEAR(std::fabs(a.y()), 2.0, 1e-6);
        EXPECT_NEAR(std::fabs(b.y()), 2.0, 1e-6);
        EXPECT_LT(a.y() * b.y(), 0.0);
        EXPECT_LE(worst_distance(list, *trough, floor), resabs);
    }
}

}  // namespace
