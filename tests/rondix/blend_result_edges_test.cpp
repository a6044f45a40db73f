// The blend's check of the edges it made: a new edge on a broken intersection curve is refused
// with the kernel's failure, naming the fault; sound new edges and the edges that were there
// before the blend are let through.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "blend_test_support.hxx"
#include "broken_curves.hxx"
#include "driver/blend_result_edges.hxx"
#include "makrin/primitives.hxx"
#include "solcore/copy.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_errors.hxx"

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

}  // namespace
