// Chamfers of circular edges through the public functions: a cylinder's top and bottom edges
// (the plane inside the circle), a hole's rim (the plane outside it) and a boss's foot (a
// concave circle). Each removes (or adds) the triangle of legs d, whose centroid lies d/3 from
// the wall, swept round the axis (Pappus): 2 pi (R -+ d/3) d^2 / 2. The chamfer's cone once
// faced into the body (its side taken from the springs' directions rather than the way the
// chamfer plane between straight springs faces), and every such chamfer was refused by the
// blend's check of loops ("a face with a loop outside its outer loop").
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "setrix/boolean_driver.hxx"

namespace {

struct circular_chamfer_case {
    const char* what;
    // z of the circle and its radius; the body's volume before and the sign of the change
    // (-1 material taken away), and whether the plane face lies outside the circle.
    double z, radius;
    int sign;
    bool plane_outside;
    BODY* (*make)();
    double volume_before;
};

BODY* cylinder() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(10, 3, 3, 3, b).ok());
    return b;
}
// The 10-block about the origin with a cylinder of radius 2 and height `h` about the z axis,
// centred at height `z`, taken away or added.
BODY* block_with_cylinder(double h, double z, bool add) {
    BODY* b = nullptr;
    BODY* cylinder = nullptr;
    EXPECT_TRUE(api_make_cuboid(10, 10, 10, b).ok());
    EXPECT_TRUE(api_make_frustum(h, 2, 2, 2, cylinder).ok());
    EXPECT_TRUE(api_apply_transf(cylinder, translate_transf(vector(0, 0, z))).ok());
    EXPECT_TRUE((add ? api_unite(cylinder, b) : api_subtract(cylinder, b)).ok());
    return b;
}
// Blind, 3 deep: a hole through would give the body a genus the body check does not take.
BODY* block_with_hole() { return block_with_cylinder(6, 5, false); }
BODY* block_with_boss() { return block_with_cylinder(2, 6, true); }

const circular_chamfer_case cases[] = {
    {"cylinder top edge", 5, 3, -1, false, cylinder, 90 * M_PI},
    {"cylinder bottom edge", -5, 3, -1, false, cylinder, 90 * M_PI},
    {"hole rim", 5, 2, -1, true, block_with_hole, 1000 - 12 * M_PI},
    {"boss foot", 5, 2, +1, true, block_with_boss, 1000 + 8 * M_PI},
};

TEST(circular_chamfers, take_away_or_add_the_swept_triangle_and_face_out_of_the_body) {
    started_blending blending;
    const double d = 0.5;
    for (const circular_chamfer_case& c : cases) {
        BODY* body = c.make();
        ASSERT_NE(body, nullptr) << c.what;
        ENTITY_LIST all, edge;
        get_edges(body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            const position m = e->mid_pos();
            if (std::fabs(m.z() - c.z) < 1e-9 && std::fabs(std::hypot(m.x(), m.y()) - c.radius) < 1e-9) edge.add(e);
        }
        ASSERT_EQ(edge.count(), 1) << c.what;
        const outcome got = api_chamfer_edges(edge, d);
        EXPECT_TRUE(got.ok()) << c.what << ": " << got.error_ident() << " " << got.detail();
        const double centroid = c.radius + (c.plane_outside ? d / 3 : -d / 3);
        if (got.ok()) expect_blended(body, c.volume_before + c.sign * 2 * M_PI * centroid * d * d / 2, c.what, 1e-6);
        body->lose();
        flush_lost_entities();
    }
}

}  // namespace
