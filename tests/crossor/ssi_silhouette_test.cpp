// Silhouettes for perspective and parallel views: exact outlines of spheres and cylinders,
// traced outlines of tori and cones, and the facing relations on either side.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "crossor/silhouette.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "ssi_test_support.hxx"

namespace {

// The largest |silhouette value| along every curve, relative to the distance to the eye for
// perspective views (a sine), and the largest distance from the surface.
void check_outline(const ssi_list& list, const surface& s, const view_spec& view, double sine_tol) {
    for (surf_surf_int* r : list.records()) {
        ASSERT_NE(r->cur, nullptr);
        for (int i = 0; i <= 200; ++i) {
            position p;
            r->cur->eval(r->start_param + (r->end_param - r->start_param) * i / 200, p);
            EXPECT_LE(distance_to(s, p), resabs);
            unit_vector n = s.point_normal(p);
            double scale = view.parallel_view() ? 1.0 : (p - view.reference_point()).len();
            EXPECT_LE(std::fabs(view.silhouette_value(p, n)) / scale, sine_tol);
        }
        // One side faces the viewer and the other away.
        EXPECT_EQ(r->left_rel[0] + r->right_rel[0], 3);
    }
}

TEST(silhouettes, SphereOutlineIsTheTangentCircle) {
    sphere ball(position(0, 0, 0), 1.0);
    view_spec eye(position(0, 0, 4));
    ssi_list list(make_sil(ball, eye));
    ASSERT_EQ(list.count(), 1);
    const auto& circle = static_cast<const ellipse&>(*list.head->cur);
    EXPECT_NEAR(circle.centre().z(), 0.25, 1e-12);
    EXPECT_NEAR(circle.major_radius(), std::sqrt(1.0 - 1.0 / 16.0), 1e-12);
    check_outline(list, ball, eye, 1e-12);

    view_spec inside(position(0, 0, 0.5));
    ssi_list none(make_sil(ball, inside));
    EXPECT_EQ(none.count(), 0);
}

TEST(silhouettes, CylinderOutlinesAreTwoGenerators) {
    cone cyl(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    box region(position(-3, -3, -3), position(3, 3, 3));
    const view_spec views[] = {view_spec::parallel(unit_vector(1, 0, 0.5)), view_spec(position(3, 1, 0))};
    for (const view_spec& v : views) {
        ssi_list list(make_sil(cyl, v, &region));
        ASSERT_EQ(list.count(), 2);
        for (surf_surf_int* r : list.records()) EXPECT_EQ(r->cur->type(), straight_type);
        check_outline(list, cyl, v, 1e-12);
    }
    ssi_list along(make_sil(cyl, view_spec::parallel(unit_vector(0, 0, 1)), &region));
    EXPECT_EQ(along.count(), 0);
}

TEST(silhouettes, TracedOutlinesOfTorusAndCone) {
    // Seen along its axis a torus shows its outer and inner equators; a cone seen from the side
    // shows two generator pieces.
    torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 2.0, 0.5);
    view_spec above = view_spec::parallel(unit_vector(0, 0, 1));
    ssi_list rings(make_sil(ring, above));
    ASSERT_EQ(rings.count(), 2);
    check_outline(rings, ring, above, 1e-3);
    for (surf_surf_int* r : rings.records()) {
        position a, b;
        r->cur->eval(r->start_param, a);
        r->cur->eval(r->end_param, b);
        EXPECT_LE((a - b).len(), 1e-6);  // closed round the axis
    }

    cone c(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, std::sqrt(0.5), std::sqrt(0.5));
    box region(position(-3, -3, -0.9), position(3, 3, 2));
    view_spec side = view_spec::parallel(unit_vector(1, 0, 0));
    ssi_list lines(make_sil(c, side, &region));
    EXPECT_EQ(lines.count(), 2);
    check_outline(lines, c, side, 1e-3);
}

TEST(silhouettes, PlanesHaveNone) {
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    ssi_list list(make_sil(p, view_spec(position(0, 0, 5))));
    EXPECT_EQ(list.count(), 0);
}

}  // namespace
