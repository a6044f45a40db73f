// The stand-alone pieces of intercept capping: the region box of an attempt (its reach and
// the factor option, never below 1.0) and the tests of an intercept against a body edge and an
// open boundary.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/intercept_capping.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"

namespace {

// The section of a round of radius 1 along x: springs at (t, 1, 0) and (t, 0, 1).
box section_box(double t) {
    point_cur spine(straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    point_cur left(straight(position(0, 1, 0), unit_vector(1, 0, 0)));
    point_cur right(straight(position(0, 0, 1), unit_vector(1, 0, 0)));
    box b;
    add_cap_box_section(t, spine, left, right, 1, b);
    return b;
}

}  // namespace

TEST(InterceptCapping, BoxReachesTwiceTheFactorAlongTheTangent) {
    const double w = std::sqrt(2.0);
    box b = section_box(0.0);
    // Default factor 2: r = 2w, the tangent reach 2r = 4w; across and along the normal r = 2w.
    EXPECT_NEAR(b.x_range().start_pt(), -4 * w, 1e-9);
    EXPECT_NEAR(b.x_range().end_pt(), 4 * w, 1e-9);
    // Across (0, -1, 1)/w from (0, 1, 0) by 2w reaches y = -1 and z = 2; the normal (0, 1, 1)/w
    // from (0, 1, 0) reaches y = 3.
    EXPECT_NEAR(b.y_range().start_pt(), -2.0, 1e-9);
    EXPECT_NEAR(b.y_range().end_pt(), 3.0, 1e-9);
    EXPECT_NEAR(b.z_range().end_pt(), 3.0, 1e-9);
    for (double factor : {0.5, 1.0}) {
        bl_cap_box_factor_option.push(factor);
        box smaller = section_box(0.0);
        bl_cap_box_factor_option.pop();
        EXPECT_NEAR(smaller.x_range().start_pt(), -2 * w, 1e-9) << factor;
        EXPECT_NEAR(smaller.x_range().end_pt(), 2 * w, 1e-9) << factor;
    }
}

TEST(InterceptCapping, InterceptOnEdgeAndAtOpenBoundary) {
    block_model block;
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    double mid = 0.5 * (e->start_param() + e->end_param());
    EXPECT_TRUE(intercept_on_edge(e->mid_pos(), mid, e));
    // Outside the range but at a vertex: still on the edge.
    EXPECT_TRUE(intercept_on_edge(e->start_pos(), e->start_param() - 1.0, e));
    EXPECT_FALSE(intercept_on_edge(e->mid_pos(), e->end_param() + 1.0, e));
    intercept on_solid(e->coedge(), e->mid_pos(), mid, unit_vector(1, 0, 0));
    EXPECT_FALSE(intercept_at_open_boundary(on_solid));
    BODY* sheet = sheet_from_face(block.face_towards(vector(0, 0, 1)));
    COEDGE* free_coedge = sheet->lump()->shell()->first_face()->loop()->start();
    EDGE* free_edge = free_coedge->edge();
    intercept on_free(free_coedge, free_edge->mid_pos(), 0.5 * (free_edge->start_param() + free_edge->end_param()),
                      unit_vector(1, 0, 0));
    EXPECT_TRUE(intercept_at_open_boundary(on_free));
    intercept at_free_vertex = on_free;
    at_free_vertex.si_rel = si_at_vertex;
    at_free_vertex.pos = free_coedge->start()->geometry()->coords();
    EXPECT_TRUE(intercept_at_open_boundary(at_free_vertex));
    intercept in_face;
    EXPECT_FALSE(intercept_at_open_boundary(in_face));
    sheet->lose();
}
