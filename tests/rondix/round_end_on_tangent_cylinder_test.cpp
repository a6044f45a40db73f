// A round ending where a cylinder meets a face tangentially: a block with a half cylinder on its
// back face, whose wall runs on from the block's side faces without a crease. The round of a
// top side edge ends where the side face gives way to the cylinder; its end is cut by the
// cylinder, along a curve that starts at the point where the round's surface touches the
// cylinder.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "mass_checks.hxx"

namespace {

// The 10-block united with the upright cylinder of radius 5 about (0, 5): the cylinder's wall
// meets the side faces x = +-5 tangentially along the lines (+-5, 5, z).
struct d_block : owned_body {
    d_block() {
        BODY* cylinder = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, body).ok());
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, 5, -5), position(0, 5, 5), 5, 5, 5, nullptr, cylinder).ok());
        EXPECT_TRUE(api_unite(cylinder, body).ok());
    }
    // The top edge of the side face x = side (5, or its mirror -5).
    EDGE* top_side_edge(double side = 5.0) const {
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            const position a = e->start_pos(), b = e->end_pos();
            if (std::fabs(a.x() - side) < 1e-9 && std::fabs(b.x() - side) < 1e-9 && a.z() > 5.0 - 1e-9 && b.z() > 5.0 - 1e-9)
                return e;
        }
        return nullptr;
    }
};

// The material a round of radius r on that edge takes away. Along the side face, the corner's
// section (1 - pi/4) r^2 over the edge's length 10. Beyond it, at each y - 5 = s in the
// cylinder, the round's corner square [5 - r, 5]^2 less its quarter disc, cut at the wall
// x = X(s) = sqrt(25 - s^2): the area below is exact, and its integral over s (up to where the
// wall reaches the round's top spring, X = 5 - r) is taken by Simpson's rule.
double round_removes(double r) {
    const double c = 5.0 - r;
    auto cut_section = [&](double s) {
        const double w = std::min(std::sqrt(std::max(25.0 - s * s, 0.0)), 5.0) - c;
        if (w <= 0.0) return 0.0;
        const double u = std::min(w, r);
        const double under_arc = 0.5 * (u * std::sqrt(r * r - u * u) + r * r * std::asin(u / r));
        return w * r - under_arc;
    };
    const double reach = std::sqrt(25.0 - c * c);
    constexpr int steps = 20000;
    const double h = reach / steps;
    double sum = cut_section(0.0) + cut_section(reach);
    for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * cut_section(i * h);
    return (1.0 - M_PI / 4.0) * r * r * 10.0 + sum * h / 3.0;
}

// The face the round of radius r on the edge x = side makes: the cylinder whose points lie r
// from the round's axis, the line x = side (5 - r) / 5, z = 5 - r.
FACE* round_face(BODY* body, double side, double r) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry()->equation().type() != cone_type) continue;
        const position on_axis(side * (5.0 - r) / 5.0, 2.5, 5.0 - r);
        position foot;
        f->geometry()->equation().point_perp(on_axis, foot);
        if (std::fabs((foot - on_axis).len() - r) < 1e-9) return f;
    }
    return nullptr;
}

}  // namespace

TEST(round_end_on_tangent_cylinder, a_side_edge_round_ends_in_the_cylinder_that_runs_on_from_its_face) {
    // The curve where the round's cylinder cuts the big one is a loop from the point where the
    // two touch (on the round's side spring, at the tangent line) and back; the boundary list
    // holds that point at the loop's far end, whose branch runs away from the top corner. The
    // end is laid from the near end of the loop. On the mirror edge x = -5 the traced loop is
    // cut by the cylinder face's box a little beside the touch point, and the intersector takes
    // that end to the touch point. There the two branches of the intersection cross: the end
    // curve's last span once left the touch point along the other branch (across the round's
    // spring, 0.028 off the curve), and the body measured 7.6e-5 off at radius 2, 1.9e-4 at 3,
    // while on the edge x = 5 radius 3 was refused (BL_BAD_REVERSE). Both edges, each radius,
    // now give the same body up to the mirror: the round's face has one area on both, its end
    // curve lies on both surfaces all along, and the volumes meet the closed form.
    started_blending started;
    const double radii[] = {0.5, 1, 2, 3};
    for (double r : radii) {
        double round_area[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            const double side = k == 0 ? 5.0 : -5.0;
            SCOPED_TRACE(testing::Message() << "edge x = " << side << ", radius " << r);
            d_block m;
            const double before = body_volume(m.body);
            EXPECT_NEAR(before, 1000.0 + 12.5 * M_PI * 10.0, 1e-6);
            ASSERT_EQ(count_body(m.body), (body_counts{6, 12, 8}));
            ENTITY_LIST edges;
            edges.add(m.top_side_edge(side));
            ASSERT_NE(edges[0], nullptr);
            outcome made = api_blend_edges(edges, r);
            ASSERT_TRUE(made.ok()) << made.error_ident() << " " << made.detail();
            EXPECT_EQ(count_body(m.body), (body_counts{7, 15, 10}));
            expect_blended(m.body, before - round_removes(r), "round into the tangent cylinder", 5e-7);
            FACE* round = round_face(m.body, side, r);
            ASSERT_NE(round, nullptr);
            round_area[k] = entity_area(round);
            ENTITY_LIST round_edges;
            get_edges(round, round_edges);
            for (int i = 0; i < round_edges.count(); ++i)
                EXPECT_LT(edge_off_faces(static_cast<EDGE*>(round_edges[i])), 1e-8);
        }
        EXPECT_NEAR(round_area[0], round_area[1], 1e-6 * round_area[0]) << "radius " << r;
    }
}
