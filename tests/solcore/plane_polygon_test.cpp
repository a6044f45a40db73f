// The even-odd point-in-polygon test: convex and concave polygons either way round, rays through
// corners and along sides, and polygons too small to hold a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solcore/plane_polygon.hxx"

namespace {

struct polygon_case {
    const char* name;
    std::vector<par_pos> corners;
    std::vector<par_pos> inside, outside;
};

// An L of two unit squares' width: (0, 0) to (2, 0) to (2, 1) to (1, 1) to (1, 2) to (0, 2).
const std::vector<par_pos> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// A diamond whose corners lie on the rays of points level with them.
const std::vector<par_pos> diamond = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

TEST(PlanePolygon, PointsInsideAndOutsideByTheEvenOddRule) {
    const polygon_case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.5, 0.5}, {0.01, 0.99}}, {{1.5, 0.5}, {-0.5, 0.5}, {0.5, 1.01}}},
        // In the notch of the L the ray crosses two sides: outside.
        {"concave L", ell, {{0.5, 1.5}, {1.5, 0.5}, {0.5, 0.5}}, {{1.5, 1.5}, {2.5, 0.5}, {0.5, 2.5}}},
        // Rays through the diamond's left and right corners (v = 0) and a point level with its
        // top corner beside it: each corner is counted once.
        {"diamond", diamond, {{0, 0}, {-0.9, 0}, {0.2, 0.5}}, {{-1.5, 0}, {1.5, 0}, {-0.5, 1}, {0.5, -1}}},
        // Rays along the L's level sides (v = 0 at its bottom, v = 1 at its step).
        {"L, rays along its sides", ell, {{0.5, 1}, {0.5, 0.001}}, {{-1, 1}, {-1, 0}, {3, 1}}},
    };
    for (const polygon_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<par_pos> reversed = c.corners;
        std::reverse(reversed.begin(), reversed.end());
        for (const std::vector<par_pos>* corners : {&c.corners, static_cast<const std::vector<par_pos>*>(&reversed)}) {
            for (const par_pos& p : c.inside) EXPECT_TRUE(point_in_polygon(p, *corners)) << p.u << " " << p.v;
            for (const par_pos& p : c.outside) EXPECT_FALSE(point_in_polygon(p, *corners)) << p.u << " " << p.v;
        }
    }
}

TEST(PlanePolygon, FewerThanThreeCornersHoldNoPoint) {
    EXPECT_FALSE(point_in_polygon(par_pos(0, 0), {}));
    EXPECT_FALSE(point_in_polygon(par_pos(0, 0), {{-1, -1}}));
    EXPECT_FALSE(point_in_polygon(par_pos(0, 0), {{-1, -1}, {1, 1}}));
}

}  // namespace
