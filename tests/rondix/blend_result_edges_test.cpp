// The blend's check of the edges it made: a new edge on a broken intersection curve is refused
// with the kernel's failure, naming the fault, and so is a face given a new loop inside one of
// its holes; sound new edges and faces, and the edges and faces as they were before the blend,
// are let through.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "body_volume.hxx"
#include "broken_curves.hxx"
#include "faceting_checks.hxx"
#include "crossor/face_loops.hxx"
#include "driver/blend_result_edges.hxx"
#include "makrin/primitives.hxx"
#include "solcore/copy.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology_queries.hxx"
#include "test_models.hxx"

namespace {

// A cylinder of radius r and length 4 centred on the origin, its axis along z turned by `turn`.
BODY* cylinder(double r, const transf& turn = transf()) {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_frustum(4, r, r, r, body).ok());
    EXPECT_TRUE(api_apply_transf(body, turn).ok());
    return body;
}

TEST(blend_result_edges, a_new_edge_on_a_broken_intersection_curve_is_refused) {
    started_blending started;
    BODY* body = cylinder(1);
    const blend_result_edges before(body);
    // New intersection edges: a crossing cylinder united with the body.
    BODY* rod = cylinder(0.4, rotate_transf(std::numbers::pi / 2, vector(0, 1, 0)));
    ASSERT_TRUE(api_boolean(rod, body, bool_unite).ok());
    EDGE* edge = first_intcurve_edge(body);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(catch_error([&] { before.check_new_edges(body); }), 0);
    bend_intcurve_spline(edge, vector(0, 0, 0.05));
    const std::string fault = intcurve_edge_fault(edge);
    ASSERT_NE(fault, "");
    std::string detail;
    EXPECT_EQ(catch_error([&] { before.check_new_edges(body); }, &detail), kernel_api_errmod.message_code(0));
    EXPECT_EQ(detail, "blend result: " + fault);
    // The same edge held before the blend is not the blend's to answer for.
    const blend_result_edges now(body);
    EXPECT_EQ(catch_error([&] { now.check_new_edges(body); }), 0);
    body->lose();
}

// A plate's top face given a new hole inside its hole (as the top of a pit under a domed spline
// once kept the pit's rim as a second hole inside the contact circle's): the face has a new
// edge, and its loops lie wrongly, so the check refuses it, naming the fault. The same face
// given its new hole beside the first one passes, and a face faulty before the blend is not the
// blend's to answer for.
TEST(blend_result_edges, a_changed_face_with_a_loop_inside_its_hole_is_refused) {
    using namespace test_models;
    started_blending started;
    for (const bool nested : {true, false}) {
        SCOPED_TRACE(nested ? "new hole inside the hole" : "new hole beside the hole");
        LOOP* hole = new LOOP(self_linked(circle_edge(position(2, 2, 0), unit_vector(0, 0, 1), 1.0), REVERSED), nullptr);
        FACE* top = new FACE(polygon_loop({{0, 0, 0}, {8, 0, 0}, {8, 4, 0}, {0, 4, 0}}, hole), nullptr,
                             new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
        BODY* body = body_of(top);
        const blend_result_edges before(body);
        EXPECT_EQ(catch_error([&] { before.check_changed_faces(body); }), 0);
        const position centre = nested ? position(2.2, 2, 0) : position(6, 2, 0);
        LOOP* added = new LOOP(self_linked(circle_edge(centre, unit_vector(0, 0, 1), 0.5), REVERSED), top->loop());
        added->set_face(top);
        top->set_loop(added);
        std::string detail;
        const int refused = catch_error([&] { before.check_changed_faces(body); }, &detail);
        if (nested) {
            EXPECT_EQ(refused, kernel_api_errmod.message_code(0));
            EXPECT_EQ(detail, std::string("blend result: ") + face_loops_fault_text(face_loop_inside_hole));
            const blend_result_edges now(body);
            EXPECT_EQ(catch_error([&] { now.check_changed_faces(body); }), 0);
        } else {
            EXPECT_EQ(refused, 0) << detail;
        }
        delete_body(body);
        flush_lost_entities();
    }
}

// A block with a square pyramid standing on its top, its apex 2 above it, and a sheet reaching
// over the spike (only the sheet's box matters to the check). The spike's faces, discarded whole,
// must lie inside a result the blend added material to (a block reaching over the whole spike)
// and outside one it took material from. The block alone, as if the spike lay inside it (as
// the blunt spike over a sphere's pole came out with the vertex rest's edge test off), leaves
// the spike's faces outside a blend that adds material; a block cutting across the spike leaves
// them partly outside and partly inside, refused whatever the side. A result that keeps the
// spike's faces is not the check's to answer for.
TEST(blend_result_edges, a_face_discarded_whole_on_the_wrong_side_of_the_result_is_refused) {
    started_blending started;
    using side = blend_discarded_faces::side;
    // Placed by their geometry, without transforms: the check compares surfaces as they stand.
    auto block = [](double height, double z) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, height, b).ok());
        EXPECT_TRUE(api_transform_entity(b, translate_transf(vector(0, 0, z))).ok());
        return b;
    };
    BODY* blank = block(10, 0);
    BODY* spike = nullptr;
    ASSERT_TRUE(api_make_pyramid(8, 1, 1, 0, 4, spike).ok());
    ASSERT_TRUE(api_transform_entity(spike, translate_transf(vector(0, 0, 3))).ok());
    ASSERT_TRUE(api_boolean(spike, blank, bool_unite).ok());
    BODY* sheet = block(4, 6);
    const std::string wrong_side = "blend result: a face the blend discarded lies on the wrong side of the result";
    struct result_case {
        const char* name;
        double height, z;  // the result: a block of 10 by 10 by height, centred at z
        side wanted;
        const char* refused;  // the error's text, or null where the result passes
    };
    const result_case cases[] = {
        {"material added over the whole spike", 20, 5, side::inside, nullptr},
        {"the same, side open", 20, 5, side::either, nullptr},
        {"the same, the blend taking material away", 20, 5, side::outside, wrong_side.c_str()},
        {"the spike cut off at the top", 10, 0, side::inside, wrong_side.c_str()},
        {"the spike cut across, side open", 11.3, 0.65, side::either, wrong_side.c_str()},
        {"material taken away under the spike", 10, -12, side::outside, nullptr},
    };
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.name);
        const blend_discarded_faces discarded(blank, sheet, c.wanted);
        BODY* result = block(c.height, c.z);
        std::string detail;
        const int refused = catch_error([&] { discarded.check(result); }, &detail);
        if (c.refused != nullptr) {
            EXPECT_EQ(refused, kernel_api_errmod.message_code(0));
            EXPECT_EQ(detail, c.refused);
        } else {
            EXPECT_EQ(refused, 0) << detail;
        }
        result->lose();
    }
    // The blank itself as the result: no face was discarded.
    const blend_discarded_faces discarded(blank, sheet, side::outside);
    EXPECT_EQ(catch_error([&] { discarded.check(blank); }), 0);
    sheet->lose();
    blank->lose();
}

}  // namespace

namespace {

// A block 10.26 x 10.30 x 4.09 with the four edges of its +x face rounded by 1.647; the edge
// along x at the foot of its +y face then ends where the bottom and the +y face run on
// tangentially into the rounds of the +x face.
struct rounded_end_block {
    BODY* body = nullptr;
    rounded_end_block() {
        EXPECT_TRUE(api_make_cuboid(10.2597, 10.2986, 4.09434, body).ok());
        ENTITY_LIST edges, around;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (std::fabs(e->start_pos().x() - 5.12985) < 1e-4 && std::fabs(e->end_pos().x() - 5.12985) < 1e-4) around.add(e);
        }
        EXPECT_EQ(around.count(), 4);
        const outcome made = api_blend_edges(around, 1.64705);
        EXPECT_TRUE(made.ok()) << made.error_ident() << " " << made.detail();
    }
    ~rounded_end_block() {
        if (body != nullptr) body->lose();
        flush_lost_entities();
    }
    EDGE* foot_of_the_y_face() const {
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            const position a = e->start_pos(), b = e->end_pos();
            if (std::fabs(a.y() - 5.1493) < 1e-3 && std::fabs(b.y() - 5.1493) < 1e-3 && std::fabs(a.z() + 2.04717) < 1e-4 &&
                std::fabs(b.z() + 2.04717) < 1e-4)
                return e;
        }
        return nullptr;
    }
};

}  // namespace

// A round of 0.06 on that edge ends where its faces run on tangentially into the rounds of the
// +x face: its cylinder touches both there, and meets each in a loop round the cylinder from the
// corner. The cap runs round the front of the round to the mitre between the two rounds (it
// reaches x = 3.7234 there); it was taken round the back of the cylinder, leaving the round's face
// the unbounded rest of its cylinder. The round is made: a sound body whose volume falls by the
// round's section (r^2 (1 - pi / 4)) along the straight edge and by less than that section again
// along the tongue beyond it, faceted closed.
TEST(blend_result_edges, a_round_ending_where_its_faces_run_on_into_rounds_is_capped_round_its_front) {
    started_blending blending;
    rounded_end_block block;
    EDGE* edge = block.foot_of_the_y_face();
    ASSERT_NE(edge, nullptr);
    const double length = (edge->end_pos() - edge->start_pos()).len();
    double accuracy = 0.0;
    const double volume_before = body_volume_to(block.body, 1e-9, accuracy);
    ENTITY_LIST list;
    list.add(edge);
    const double r = 0.0603159;
    const outcome got = api_blend_edges(list, r);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(body_fault(block.body), "");
    ENTITY_LIST faces;
    get_faces(block.body, faces);
    double tongue = 0.0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        const box b = get_face_box(face);
        EXPECT_TRUE(b.finite()) << "face " << i;
        if (face->geometry()->equation().type() == cone_type && b.x_range().length() > 5.0) tongue = b.x_range().end_pt() - 3.4828;
    }
    EXPECT_NEAR(tongue, 3.7234 - 3.4828, 1e-3);
    const double section = r * r * (1.0 - std::numbers::pi / 4.0);
    const double removed = volume_before - body_volume_to(block.body, 1e-9, accuracy);
    EXPECT_GT(removed, section * length);
    EXPECT_LT(removed, section * (length + tongue));
    ASSERT_TRUE(api_initialize_faceter().ok());
    global_mesh_collector mesh;
    const outcome faceted = facet_with_refinement(block.body, 0.005, 0.0, mesh);
    ASSERT_TRUE(faceted.ok()) << faceted.error_ident() << " " << faceted.detail();
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
}

// A face whose loops do not bound it: a cylinder's wall with one rim is the unbounded half of
// the cylinder beyond it (as a cap taken round the back of a round's cylinder left a round's
// face). Every face the blend changes must be bounded; with both rims the wall passes.
TEST(blend_result_edges, a_changed_face_left_unbounded_by_its_loops_is_refused) {
    using namespace test_models;
    started_blending started;
    BODY* other = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, other).ok());
    const blend_result_edges before(other);  // every edge of the walls below is new to it
    for (const bool both_rims : {true, false}) {
        SCOPED_TRACE(both_rims ? "both rims" : "one rim");
        LOOP* loops = new LOOP(self_linked(circle_edge(position(0, 0, -1), unit_vector(0, 0, -1), 1.0), REVERSED), nullptr);
        if (both_rims)
            loops = new LOOP(self_linked(circle_edge(position(0, 0, 1), unit_vector(0, 0, 1), 1.0), REVERSED), loops);
        FACE* wall = new FACE(loops, nullptr, new CONE(cone(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0)),
                              FORWARD);
        BODY* body = body_of(wall);
        std::string detail;
        const int refused = catch_error([&] { before.check_changed_faces(body); }, &detail);
        if (both_rims) {
            EXPECT_EQ(refused, 0) << detail;
        } else {
            EXPECT_EQ(refused, kernel_api_errmod.message_code(0));
            EXPECT_EQ(detail, "blend result: a face its loops leave unbounded");
        }
        delete_body(body);
        flush_lost_entities();
    }
    other->lose();
}
