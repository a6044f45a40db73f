// Blends resting on edges carried to the body: the block (0, 0, 0)-(10, 8, 10)'s two top edges
// (and one top edge with the face y = 8), constant and variable, convex and concave, with the
// help above and below the top. Each either gives the block with the circular segment between
// the blend's arc and the top taken away or added, or is refused with the body as it was.
#include "rondext_models.hxx"
#include "body_counts.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/var_radius_forms.hxx"

#include <cmath>

namespace {

enum class support_pair { edge_edge, edge_face };
enum class radius_kind { constant, variable };

struct blended_case {
    support_pair pair;
    radius_kind radius;
    bl_convexity convexity;
    double help_z;
};

straight top_line() {
    straight line(position(0, 4, 10), unit_vector(1, 0, 0), 1.0);
    line.limit(interval(0.0, 10.0));
    return line;
}

outcome request(block& b, const blended_case& c) {
    EDGE* front = b.edge_at(position(5, 0, 10));
    ENTITY* second = c.pair == support_pair::edge_edge ? static_cast<ENTITY*>(b.edge_at(position(5, 8, 10)))
                                                         : static_cast<ENTITY*>(b.face_at(position(5, 8, 5)));
    const position help(5, 4, c.help_z);
    if (c.radius == radius_kind::constant) return api_set_ee_cr_blend(b.body, front, second, c.convexity, help, 5.0);
    const straight def = top_line();
    return api_set_ee_vr_blend(b.body, front, second, c.convexity, help, def, new var_rad_two_ends(5.0, 6.0),
                               nullptr, nullptr);
}

}  // namespace

// The refusal's code, or the geometry's own error where the ball cannot be placed at all (the
// concave edge-face ball inside the block: the edge and the face are 8 apart, the radius 5; the
// variable form's slices fail, code 3 of the kernel's variable-blend module).
// Refused, the body keeps its six faces, its volume 800 (not the chip of 12.5 (t - sin t) 10 =
// 111.82, t = 2 asin(4/5), that the convex edge-edge blend with the help above once gave as
// success, 96.15 for the variable form of radius 5 to 6, nor the whole block the concave one
// gave) and its blend request.
TEST(EdgeSupportBlendedBodies, BlendsOnBlockEdgesAreRefusedWithTheBodyUnchanged) {
    const err_mess_type not_implemented = blending_error_code(BL_NOT_IMPLEM);
    const err_mess_type radius_small = abl_code(ABL_RADIUS_SMALL);
    const err_mess_type no_variable_geometry = kernel_vrbln_errmod.message_code(3);
    const struct {
        blended_case blend;
        err_mess_type error;
    } cases[] = {
        {{support_pair::edge_edge, radius_kind::constant, bl_convexity_convex, 20}, not_implemented},
        {{support_pair::edge_edge, radius_kind::constant, bl_convexity_convex, 0}, not_implemented},
        {{support_pair::edge_edge, radius_kind::constant, bl_convexity_concave, 20}, not_implemented},
        {{support_pair::edge_edge, radius_kind::constant, bl_convexity_concave, 0}, not_implemented},
        {{support_pair::edge_edge, radius_kind::variable, bl_convexity_convex, 20}, not_implemented},
        {{support_pair::edge_edge, radius_kind::variable, bl_convexity_convex, 0}, not_implemented},
        {{support_pair::edge_edge, radius_kind::variable, bl_convexity_concave, 20}, not_implemented},
        {{support_pair::edge_edge, radius_kind::variable, bl_convexity_concave, 0}, not_implemented},
        {{support_pair::edge_face, radius_kind::constant, bl_convexity_convex, 20}, not_implemented},
        {{support_pair::edge_face, radius_kind::constant, bl_convexity_convex, 6}, not_implemented},
        {{support_pair::edge_face, radius_kind::constant, bl_convexity_concave, 6}, radius_small},
        {{support_pair::edge_face, radius_kind::variable, bl_convexity_convex, 20}, not_implemented},
        {{support_pair::edge_face, radius_kind::variable, bl_convexity_convex, 6}, not_implemented},
        {{support_pair::edge_face, radius_kind::variable, bl_convexity_concave, 6}, no_variable_geometry},
    };
    const double arc = 2.0 * std::asin(0.8);
    const double chip = 12.5 * (arc - std::sin(arc)) * 10.0;
    EXPECT_NEAR(chip, 111.8238, 1e-4);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        block b(position(0, 0, 0), position(10, 8, 10));
        const body_counts before = count_body(b.body);
        ASSERT_TRUE(request(b, c.blend).ok());
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_FALSE(fixed.ok());
        EXPECT_EQ(fixed.error_number(), c.error) << fixed.error_ident();
        EXPECT_EQ(count_body(b.body), before);
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}

// A ball resting on a vertex takes the same refusal: the 10-cube's vertex (0, 0, 10) with its
// bottom face, radius 6 (the torus of centre (0, 0, 6) and major radius sqrt(20) is made; no face
// at the vertex says which side of the sheet the body keeps), the body as it was.
TEST(EdgeSupportBlendedBodies, BlendOnACubeVertexIsRefusedWithTheBodyUnchanged) {
    block cube;
    VERTEX* corner = nullptr;
    ENTITY_LIST vertices;
    get_vertices(cube.body, vertices);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        if ((v->geometry()->coords() - position(0, 0, 10)).len() < 1e-9) corner = v;
    }
    FACE* bottom = cube.face_at(position(5, 5, 0));
    ASSERT_TRUE(corner && bottom);
    ASSERT_TRUE(api_set_ee_cr_blend(cube.body, corner, bottom, bl_convexity_concave, position(1, 1, 6), 6.0).ok());
    const outcome fixed = fix_blends_of(cube.body);
    EXPECT_EQ(fixed.error_number(), blending_error_code(BL_NOT_IMPLEM)) << fixed.error_ident();
    EXPECT_EQ(count_body(cube.body), (body_counts{6, 12, 8}));
    EXPECT_NEAR(body_volume(cube.body), 1000.0, 1e-9);
}

// The tangent-edge blend (the top edge y = 0 as a coedge, with the face y = 8) rests on its
// coedge's face rather than on the bare edge; it is refused as well (its geometry is not built
// for the body), convex and concave, the body as it was.
TEST(EdgeSupportBlendedBodies, TangentEdgeBlendOnTheBlockIsRefusedWithTheBodyUnchanged) {
    for (double r : {5.0, 2.0})
        for (auto convexity : {bl_convexity_convex, bl_convexity_concave}) {
            SCOPED_TRACE(r);
            block b(position(0, 0, 0), position(10, 8, 10));
            EDGE* edge = b.edge_at(position(5, 0, 10));
            FACE* face = b.face_at(position(5, 8, 5));
            ASSERT_TRUE(edge && face);
            const straight def = top_line();
            ASSERT_TRUE(api_set_ee_vr_blend(b.body, edge->coedge(), face, convexity, position(5, 3, 6), def,
                                            new var_rad_two_ends(r, r), nullptr, nullptr)
                            .ok());
            const outcome fixed = fix_blends_of(b.body);
            EXPECT_EQ(fixed.error_number(), abl_code(ABL_GEOM_NOT_IMPL)) << fixed.error_ident();
            EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
            EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        }
}
