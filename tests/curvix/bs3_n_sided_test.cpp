// N-sided patches over rings of curves: every ring curve lies on the patch within the fit
// tolerance, and rings that are not closed or too short are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spline_fixtures.hxx"

namespace {

// Distance from the patch to the farthest of 21 samples along the curve.
double farthest_from_patch(bs3_curve c, bs3_surface s) {
    interval r = bs3_curve_range(c);
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i) {
        position p = bs3_curve_position(r.start_pt() + r.length() * i / 20.0, c);
        position foot;
        unit_vector normal;
        par_pos uv;
        bs3_surface_perp(p, s, foot, normal, uv);
        worst = std::max(worst, (foot - p).len());
    }
    return worst;
}

// A ring of straight sides through the corners, with every other corner lifted out of the
// plane z = 0 so that the ring is not planar.
std::vector<bs3_curve> polygon_ring(int n, double lift) {
    std::vector<position> corners;
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n;
        corners.emplace_back(std::cos(a), std::sin(a), i % 2 ? lift : 0.0);
    }
    std::vector<bs3_curve> ring;
    for (int i = 0; i < n; ++i) ring.push_back(bs3_curve_make_line(corners[i], corners[(i + 1) % n]));
    return ring;
}

TEST(Bs3SurfaceNSided, EveryRingCurveLiesOnThePatch) {
    const double tol = 1e-3;
    for (int n : {3, 4, 5, 6, 7}) {
        SCOPED_TRACE(n);
        std::vector<bs3_curve> ring = polygon_ring(n, 0.3);
        double reached = -1.0;
        bs3_surface s = bs3_surface_ncrv(n, ring.data(), tol, &reached);
        ASSERT_NE(s, nullptr);
        EXPECT_LE(reached, tol);
        for (bs3_curve c : ring) EXPECT_LT(farthest_from_patch(c, s), tol);
        // The patch spans the ring: its middle is inside the ring's hull, not at a corner.
        position middle = bs3_surface_position(par_pos(0.5, 0.5), s);
        EXPECT_LT(std::hypot(middle.x(), middle.y()), 0.6);
        for (bs3_curve c : ring) bs3_curve_delete(c);
        bs3_surface_delete(s);
    }
}

TEST(Bs3SurfaceNSided, CurvedSidesLieOnThePatch) {
    // Five sides: two arcs of a circle bulging out and three straight lines, not planar.
    std::vector<position> corners = {{0, 0, 0}, {2, 0, 0.5}, {2, 2, 0}, {1, 3, 0.4}, {0, 2, 0}};
    std::vector<bs3_curve> ring;
    for (int i = 0; i < 5; ++i) {
        position a = corners[i], b = corners[(i + 1) % 5];
        if (i % 2 == 0) {
            position mid = interpolate(0.5, a, b) + vector(0.0, 0.0, 0.3);
            position pts[3] = {a, mid, b};
            ring.push_back(bs3_curve_interp(3, pts, nullptr, nullptr));
        } else {
            ring.push_back(bs3_curve_make_line(a, b));
        }
        ASSERT_NE(ring.back(), nullptr);
    }
    const double tol = 1e-3;
    bs3_surface s = bs3_surface_ncrv(5, ring.data(), tol);
    ASSERT_NE(s, nullptr);
    for (bs3_curve c : ring) EXPECT_LT(farthest_from_patch(c, s), tol);
    for (bs3_curve c : ring) bs3_curve_delete(c);
    bs3_surface_delete(s);
}

TEST(Bs3SurfaceNSided, RefusesOpenRingsAndTooFewCurves) {
    std::vector<bs3_curve> ring = polygon_ring(4, 0.0);
    EXPECT_EQ(bs3_surface_ncrv(2, ring.data()), nullptr);
    EXPECT_EQ(bs_last_error(), bs_bad_argument);
    // Leaving out the last side leaves the ring open between corners 3 and 0.
    EXPECT_EQ(bs3_surface_ncrv(3, ring.data()), nullptr);
    EXPECT_EQ(bs_last_error(), bs_not_connected);
    bs3_curve with_gap[4] = {ring[0], ring[1], nullptr, ring[3]};
    EXPECT_EQ(bs3_surface_ncrv(4, with_gap), nullptr);
    for (bs3_curve c : ring) bs3_curve_delete(c);
}

}  // namespace
