// Variable-radius entity-entity blends resting on edges: the kernel surfaces with curve supports
// (edge-edge, edge-face, and the tangent-edge blend's coedge), the ball's centre slice by slice
// against the closed form, the side the help position picks, and the marched springs.
#include "rondext_models.hxx"
#include "owned_bodies.hxx"
#include "rondix/blending_api.hxx"
#include "makrin/construction_faces.hxx"
#include "solcore/attrib.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_radius_forms.hxx"

#include <cmath>
#include <cstring>

namespace {

ATT_BL_VR* vr_blend_on(BODY* b) {
    return static_cast<ATT_BL_VR*>(find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

// The line along x through (0, y, z), limited to x in [0, 10].
straight x_line(double y, double z) {
    straight line(position(0, y, z), unit_vector(1, 0, 0), 1.0);
    line.limit(interval(0.0, 10.0));
    return line;
}

// The blend's geometry made (no error), its kernel surface of the kind named.
void expect_geometry(ATT_BL_VR* att, const char* kind) {
    ASSERT_TRUE(is_ATT_BL_VR(att));
    const err_mess_type made = catch_error([&] { att->make_blend_geom(); });
    ASSERT_EQ(made, 0);
    ASSERT_NE(att->geometry(), nullptr);
    ASSERT_NE(att->blend_srf(), nullptr);
    EXPECT_STREQ(att->blend_srf()->type_name(), kind);
    ASSERT_NE(att->contact_list(), nullptr);
    EXPECT_GE(att->contact_list()->n_contacts(), 9);
}

}  // namespace

// The block (0, 0, 0)-(10, 8, 10) with its top edges y = 0 and y = 8 blended, the radius running
// from 5 at x = 0 to 6 at x = 10: the ball touches both lines, 4 from its centre's plane y = 4,
// so its centre lies sqrt(r^2 - 16) above the top for a help above it and as far below for one
// below (3 at r = 5). Each contact is the foot of the centre on its edge.
TEST(VarEdgeBlend, EdgeEdgeBallTouchesBothTopEdges) {
    for (double side : {+1.0, -1.0}) {
        block b(position(0, 0, 0), position(10, 8, 10));
        EDGE* near = b.edge_at(position(5, 0, 10));
        EDGE* far = b.edge_at(position(5, 8, 10));
        ASSERT_TRUE(near && far);
        const straight def = x_line(4, 10);
        ASSERT_TRUE(api_set_ee_vr_blend(b.body, near, far, bl_convexity_convex, position(5, 4, 10 + 10 * side), def,
                                        new var_rad_two_ends(5.0, 6.0), nullptr, nullptr)
                        .ok());
        ATT_BL_VR* att = vr_blend_on(b.body);
        expect_geometry(att, "crvcrvvblsur");
        for (const v_bl_contacts* s = att->contact_list()->beginning(); s; s = s->next) {
            const double r = 5.0 + s->v / 10.0;
            EXPECT_NEAR(s->centre.x(), s->v, 1e-9);
            EXPECT_NEAR(s->centre.y(), 4.0, 1e-9) << s->v;
            EXPECT_NEAR(s->centre.z(), 10.0 + side * std::sqrt(r * r - 16.0), 1e-9) << s->v;
            for (const position& contact : {s->left_pt, s->right_pt}) {
                EXPECT_NEAR(contact.z(), 10.0, 1e-9);
                EXPECT_NEAR(contact.x(), s->v, 1e-9);
                EXPECT_NEAR(std::fabs(contact.y() - 4.0), 4.0, 1e-9);
            }
        }
        // The springs are the two edges' lines.
        support_entity* L = att->left_support();
        support_entity* R = att->right_support();
        ASSERT_TRUE(L && R && L->spring_point_curve() && R->spring_point_curve());
        for (support_entity* s : {L, R}) {
            const position mid = s->spring_point_curve()->eval_position(5.0);
            EXPECT_NEAR(mid.z(), 10.0, 1e-4);
            EXPECT_NEAR(mid.x(), 5.0, 1e-4);
        }
        EXPECT_NEAR(std::fabs(L->spring_point_curve()->eval_position(5.0).y() -
                              R->spring_point_curve()->eval_position(5.0).y()),
                    8.0, 1e-4);
    }
}

// The same block's top edge y = 0 with its face y = 8, the ball inside: its centre lies r from
// the face (y = 8 - r) and r from the edge's line, so (8 - r)^2 + (z - 10)^2 = r^2 and z = 10 -
// sqrt(16 r - 64) (6 at r = 5); the face contact is its foot on y = 8.
// Edge and face in either order: the edge-face and the face-edge form are one kernel form.
TEST(VarEdgeBlend, EdgeFaceBallTouchesTheEdgeAndTheFace) {
    for (int edge_first : {1, 0}) {
        block b(position(0, 0, 0), position(10, 8, 10));
        EDGE* edge = b.edge_at(position(5, 0, 10));
        FACE* face = b.face_at(position(5, 8, 5));
        ASSERT_TRUE(edge && face);
        const straight def = x_line(3, 6);
        ENTITY* first = edge_first ? static_cast<ENTITY*>(edge) : face;
        ENTITY* second = edge_first ? static_cast<ENTITY*>(face) : edge;
        ASSERT_TRUE(api_set_ee_vr_blend(b.body, first, second, bl_convexity_convex, position(5, 3, 6), def,
                                        new var_rad_two_ends(5.0, 6.0), nullptr, nullptr)
                        .ok());
        ATT_BL_VR* att = vr_blend_on(b.body);
        expect_geometry(att, "crvsrfvblsur");
        for (const v_bl_contacts* s = att->contact_list()->beginning(); s; s = s->next) {
            const double r = 5.0 + s->v / 10.0;
            EXPECT_NEAR(s->centre.y(), 8.0 - r, 1e-9) << s->v;
            EXPECT_NEAR(s->centre.z(), 10.0 - std::sqrt(16.0 * r - 64.0), 1e-9) << s->v;
            const bool edge_left = att->left_support()->entity() == edge;
            const position& on_face = edge_left ? s->right_pt : s->left_pt;
            const position& on_edge = edge_left ? s->left_pt : s->right_pt;
            EXPECT_NEAR(on_face.y(), 8.0, 1e-9);
            EXPECT_NEAR(on_face.z(), s->centre.z(), 1e-9);
            EXPECT_NEAR(on_edge.y(), 0.0, 1e-9);
            EXPECT_NEAR(on_edge.z(), 10.0, 1e-9);
        }
    }
}

// A tangent-edge blend (a coedge with a face): the coedge's edge is a curve support on its own
// face, the face a surface the blend passes through; the ball rests on both as in the edge-face
// blend.
TEST(VarEdgeBlend, TangentEdgeBlendMakesItsCurveSurfaceForm) {
    block b(position(0, 0, 0), position(10, 8, 10));
    EDGE* edge = b.edge_at(position(5, 0, 10));
    FACE* face = b.face_at(position(5, 8, 5));
    ASSERT_TRUE(edge && face && edge->coedge());
    const straight def = x_line(3, 6);
    ASSERT_TRUE(api_set_ee_vr_blend(b.body, edge->coedge(), face, bl_convexity_convex, position(5, 3, 6), def,
                                    new var_rad_two_ends(5.0, 6.0), nullptr, nullptr)
                    .ok());
    ATT_BL_VR* att = vr_blend_on(b.body);
    ASSERT_TRUE(is_ATT_BL_TAN_ED(att));
    expect_geometry(att, "crvsrfvblsur");
    for (const v_bl_contacts* s = att->contact_list()->beginning(); s; s = s->next) {
        const double r = 5.0 + s->v / 10.0;
        EXPECT_NEAR(s->centre.y(), 8.0 - r, 1e-9) << s->v;
        EXPECT_NEAR(s->centre.z(), 10.0 - std::sqrt(16.0 * r - 64.0), 1e-9) << s->v;
    }
}

// Edges 2r or more apart cannot both be touched: the slice fails and the geometry is code 3 of
// the kernel's variable-blend module, nothing half made on the body.
TEST(VarEdgeBlend, EdgesTooFarApartGiveNoGeometry) {
    block b(position(0, 0, 0), position(10, 8, 10));
    EDGE* near = b.edge_at(position(5, 0, 10));
    EDGE* far = b.edge_at(position(5, 8, 10));
    const straight def = x_line(4, 10);
    ASSERT_TRUE(api_set_ee_vr_blend(b.body, near, far, bl_convexity_convex, position(5, 4, 20), def,
                                    new var_rad_two_ends(3.0, 3.5), nullptr, nullptr)
                    .ok());
    ATT_BL_VR* att = vr_blend_on(b.body);
    EXPECT_EQ(catch_error([&] { att->make_blend_geom(); }), kernel_vrbln_errmod.message_code(3));
    EXPECT_EQ(att->geometry(), nullptr);
}


// The cylinder of radius 5 from z = 0 to z = 4 with its two rims blended, radius 2.5: the ball
// touches both circles, its centre at z = 2 and 5 - sqrt(2.5^2 - 2^2) = 3.5 from the axis (help
// inside). The blend runs all round (the defining circle closes it, the march stops with the
// surface periodic): the rims' feet a period off the edges' ranges still count as on them, and
// the steps are bounded by the bending there (more than the eight of an unbent support).
TEST(VarEdgeBlend, CoaxialRimsCloseRoundAndStepByTheirCurvature) {
    block holder;  // starts the library
    owned_bodies kept;
    BODY* cyl = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 4), 5.0, 5.0, 5.0, nullptr, cyl).ok());
    kept.keep(cyl);
    change_body_trans(cyl, nullptr);
    EDGE* rims[2] = {nullptr, nullptr};
    ENTITY_LIST edges;
    get_edges(cyl, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry()->equation().type() != ellipse_type) continue;
        rims[e->start_pos().z() > 2.0 ? 1 : 0] = e;
    }
    ASSERT_TRUE(rims[0] && rims[1]);
    ellipse middle(position(0, 0, 2), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0);
    option_header* simple = find_option("blend_make_simple");
    ASSERT_NE(simple, nullptr);
    simple->push(0);  // keep the constant request variable
    const outcome set = api_set_ee_vr_blend(cyl, rims[0], rims[1], bl_convexity_convex, position(3.5, 0, 2), middle,
                                            new var_rad_two_ends(2.5, 2.5), nullptr, nullptr);
    simple->pop();
    ASSERT_TRUE(set.ok());
    ATT_BL_VR* att = vr_blend_on(cyl);
    expect_geometry(att, "crvcrvvblsur");
    EXPECT_GT(att->contact_list()->n_contacts(), 16);
    for (const v_bl_contacts* s = att->contact_list()->beginning(); s; s = s->next) {
        EXPECT_NEAR(s->centre.z(), 2.0, 1e-9) << s->v;
        EXPECT_NEAR(std::hypot(s->centre.x(), s->centre.y()), 3.5, 1e-9) << s->v;
    }
    EXPECT_TRUE(att->blend_srf()->periodic_v());
}
