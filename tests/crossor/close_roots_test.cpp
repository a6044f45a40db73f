// Lines and circles against every surface kind where they pass just inside the surface: the two
// meeting points close together are both found, at the places the exact formulas give, and a
// pass just outside finds nothing (or a touch within resabs).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crossor/intersections.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "ssi_test_support.hxx"

namespace {

std::vector<curve_surf_int*> as_vector(curve_surf_int* head) {
    std::vector<curve_surf_int*> v;
    for (; head != nullptr; head = head->next) v.push_back(head);
    return v;
}

struct list_owner {
    curve_surf_int* head;
    ~list_owner() { delete_curve_surf_ints(head); }
};

// A curve that dips `depth` into a surface (negative: passes that far outside) at the point
// where the exact answer has two roots `t` apart, half-width `half` in the curve's parameter.
struct close_case {
    std::string name;
    std::function<std::unique_ptr<curve>(double depth)> curve_at;
    std::function<std::unique_ptr<surface>()> surf;
    double t0, t1;
    // The exact half-distance between the two roots for a dip of `depth`, and their middle.
    std::function<double(double depth)> half_gap;
    double middle;
};

std::unique_ptr<curve> line(position root, vector dir) { return std::make_unique<straight>(root, normalise(dir)); }

// The elliptic cylinder x^2 + (y / 0.5)^2 = 4 about z.
std::unique_ptr<surface> elliptic_cylinder() {
    return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.0, 1.0);
}
// The circular cone of half-angle 45 degrees with radius 1 at z = 0, apex at z = -1.
std::unique_ptr<surface> cone45() {
    return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, std::sqrt(0.5),
                                  std::sqrt(0.5));
}

const std::vector<close_case>& cases() {
    static const std::vector<close_case> list = {
        // Lines along x at height y = R - depth across circles of radius R: half-gap
        // sqrt(R^2 - (R - depth)^2).
        {"line_sphere", [](double d) { return line({-3, 1.0 - d, 0}, {1, 0, 0}); },
         [] { return std::make_unique<sphere>(position(0, 0, 0), 1.0); }, 0, 6,
         [](double d) { return std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); }, 3.0},
        {"line_cylinder", [](double d) { return line({-3, 1.0 - d, 0.7}, {1, 0, 0}); },
         [] { return std::make_unique<cone>(); }, 0, 6,
         [](double d) { return std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); }, 3.0},
        // Across the cone at z = 1 (radius 2): a circle of radius 2 in that plane.
        {"line_cone", [](double d) { return line({-3, 2.0 - d, 1.0}, {1, 0, 0}); }, cone45, 0, 6,
         [](double d) { return std::sqrt(4.0 - (2.0 - d) * (2.0 - d)); }, 3.0},
        // Along y across the elliptic cylinder near its minor vertex (0, 1): x = 2 sqrt(1 - y^2).
        {"line_elliptic_cylinder", [](double d) { return line({-3, 1.0 - d, 0.3}, {1, 0, 0}); }, elliptic_cylinder,
         0, 6, [](double d) { return 2.0 * std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); }, 3.0},
        // Across the outer equator of the torus (3, 1) in its mid plane: the circle of radius 4.
        {"line_torus_outer", [](double d) { return line({-6, 4.0 - d, 0}, {1, 0, 0}); },
         [] { return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0); }, 0, 12,
         [](double d) { return std::sqrt(16.0 - (4.0 - d) * (4.0 - d)); }, 6.0},
        // A line along x at height 1 - depth grazes the top of the tube near x = 3, where
        // (x - 3)^2 + z^2 = 1.
        {"line_torus_top", [](double d) { return line({0, 0, 1.0 - d}, {1, 0, 0}); },
         [] { return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0); }, 1.5, 4.5,
         [](double d) { return std::sqrt(1.0 - (1.0 - d) * (1.0 - d)); }, 3.0},
        // A circle of radius 1 standing on the unit sphere, its lowest point inside.
        {"circle_sphere", [](double d) {
             return std::make_unique<ellipse>(position(0, 0, 2.0 - d), unit_vector(0, 1, 0), vector(1, 0, 0), 1.0);
         },
         [] { return std::make_unique<sphere>(position(0, 0, 0), 1.0); }, -M_PI, M_PI, nullptr, 0.0},
        // A circle standing on the top of the tube of the torus (3, 1), its lowest point inside.
        {"circle_torus", [](double d) {
             return std::make_unique<ellipse>(position(3, 0, 2.0 - d), unit_vector(0, 1, 0), vector(1, 0, 0), 1.0);
         },
         [] { return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0); }, -M_PI, M_PI,
         nullptr, 0.0},
    };
    return list;
}

class close_roots : public ::testing::TestWithParam<close_case> {};

TEST_P(close_roots, BothRootsOfAShallowDipAreFound) {
    const close_case& c = GetParam();
    std::unique_ptr<surface> s = c.surf();
    for (double depth : {1e-2, 1e-4, 1e-5}) {
        SCOPED_TRACE(depth);
        std::unique_ptr<curve> k = c.curve_at(depth);
        list_owner found{int_cur_sur(*k, *s, curve_bounds(false, position(), c.t0, false, position(), c.t1))};
        std::vector<curve_surf_int*> v = as_vector(found.head);
        ASSERT_GE(v.size(), 2u);
        for (curve_surf_int* r : v) {
            EXPECT_LE(distance_to(*s, r->int_point), resabs);
            EXPECT_FALSE(r->low_rel == r->high_rel) << "a crossing, not a touch";
        }
        if (c.half_gap) {
            ASSERT_EQ(v.size(), 2u);
            const double h = c.half_gap(depth);
            EXPECT_NEAR(v[0]->param, c.middle - h, 1e-9);
            EXPECT_NEAR(v[1]->param, c.middle + h, 1e-9);
        }
    }
}

TEST_P(close_roots, APassJustOutsideMeetsNothing) {
    const close_case& c = GetParam();
    std::unique_ptr<surface> s = c.surf();
    std::unique_ptr<curve> k = c.curve_at(-1e-4);
    list_owner found{int_cur_sur(*k, *s, curve_bounds(false, position(), c.t0, false, position(), c.t1))};
    EXPECT_EQ(found.head, nullptr);
}

TEST_P(close_roots, APassWithinResabsIsOneTouch) {
    const close_case& c = GetParam();
    std::unique_ptr<surface> s = c.surf();
    std::unique_ptr<curve> k = c.curve_at(-0.5 * resabs);
    list_owner found{int_cur_sur(*k, *s, curve_bounds(false, position(), c.t0, false, position(), c.t1))};
    std::vector<curve_surf_int*> v = as_vector(found.head);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->low_rel, curve_out_tangent);
    EXPECT_EQ(v[0]->high_rel, curve_out_tangent);
}

INSTANTIATE_TEST_SUITE_P(kinds, close_roots, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A line across a torus in general position: every point the quartic gives lies on the torus,
// and the count is that of an exact sampling along the line at a fine step.
TEST(line_torus, GeneralLinesMatchADenseSignCount) {
    torus t(position(0.1, -0.2, 0.3), normalise(vector(0.2, 0.3, 1)), 2.0, 0.7);
    for (int i = 0; i < 40; ++i) {
        const double a = 0.37 * i, b = 0.23 * i;
        position root(3.0 * std::cos(a), 3.0 * std::sin(a), 0.5 * std::sin(b));
        vector dir(-std::cos(a + 0.3 * std::sin(b)), -std::sin(a + 0.2), 0.2 * std::cos(b));
        straight l(root, normalise(dir));
        list_owner found{int_cur_sur(l, t, curve_bounds(false, position(), -1.0, false, position(), 7.0))};
        int sign_changes = 0;
        auto inside = [&](double s) {
            const vector w = l.eval_position(s) - t.centre();
            const double z = w % t.normal();
            const double rho = std::sqrt(std::max(0.0, w.len_sq() - z * z));
            return std::hypot(rho - 2.0, z) < 0.7;
        };
        for (int k = 0; k < 80000; ++k) sign_changes += inside(-1.0 + 8.0 * k / 80000) != inside(-1.0 + 8.0 * (k + 1) / 80000);
        std::vector<curve_surf_int*> v = as_vector(found.head);
        EXPECT_EQ(static_cast<int>(v.size()), sign_changes) << i;
        for (curve_surf_int* r : v) EXPECT_LE(distance_to(t, r->int_point), resabs) << i;
    }
}

// A line along x just below the top of the spline hill meets it twice, close together, and
// just above not at all.
TEST(close_roots_spline, LineUnderTheTopOfASplineHillMeetsItTwice) {
    std::shared_ptr<spline> hill_ptr = make_hill();
    const spline& hill = *hill_ptr;
    position top_foot;
    hill.point_perp(position(0, 0, 1), top_foot);
    const double top = top_foot.z();
    for (double depth : {1e-2, 1e-4, 1e-5}) {
        SCOPED_TRACE(depth);
        straight l(position(-1.5, 0, top - depth), unit_vector(1, 0, 0));
        list_owner found{int_cur_sur(l, hill, curve_bounds(false, position(), 0.0, false, position(), 3.0))};
        std::vector<curve_surf_int*> v = as_vector(found.head);
        ASSERT_EQ(v.size(), 2u);
        for (curve_surf_int* r : v) EXPECT_LE(distance_to(hill, r->int_point), resabs);
        EXPECT_LT(v[0]->int_point.x(), v[1]->int_point.x());
    }
    straight above(position(-1.5, 0, top + 1e-4), unit_vector(1, 0, 0));
    list_owner none{int_cur_sur(above, hill, curve_bounds(false, position(), 0.0, false, position(), 3.0))};
    EXPECT_EQ(none.head, nullptr);
}

}  // namespace
