// The blend's check of the edges it made: a new edge on a broken intersection curve is refused
// with the kernel's failure, naming the fault, and so is a face given a new loop inside one of
// its holes; sound new edges and faces, and the edges and faces as they were before the blend,
// are let through.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "blend_test_support.hxx"
#include "broken_curves.hxx"
#include "crossor/face_loops.hxx"
#include "driver/blend_result_edges.hxx"
#include "makrin/primitives.hxx"
#include "solcore/copy.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_errors.hxx"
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
        body->lose();
    }
}

}  // namespace
