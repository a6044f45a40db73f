// The stand-alone capping helpers: convexity bits, a direction against a face corner, the
// angle comparison and the open-boundary test of a boundary crossing.
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_utilities.hxx"
#include "solcore/topology_differentials.hxx"

TEST(CappingUtilities, ConvexityBits) {
    // The bits add up: 1 is convex, 2 concave, 4 smooth and 8 a cusp. A concave cusp is thus 2 | 8
    // = 10, a plain smooth edge has neither side's bit, and undefined has none at all.
    struct row {
        bl_ed_convexity convexity;
        int bits;
    } rows[] = {
        {bl_ed_undefined_cvxty, 0},           {bl_ed_convex, 1},       {bl_ed_concave, 2},
        {bl_ed_convex_smooth, 1 | 4},         {bl_ed_concave_smooth, 2 | 4}, {bl_ed_smooth, 4},
        {bl_ed_convex_cusp, 1 | 8},           {bl_ed_concave_cusp, 2 | 8},   {bl_ed_cusp, 8},
    };
    for (const row& r : rows) EXPECT_EQ(cap_convexity_bits_of(r.convexity), r.bits) << r.convexity;
    block_model block;
    EXPECT_EQ(cap_edge_convexity(static_cast<EDGE*>(block.top_edges()[0])), 1);
}

TEST(CappingUtilities, DirectionAgainstAFaceCorner) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    COEDGE* c = top->loop()->start();
    unit_vector along = coedge_start_dir(c);
    // The previous coedge ends at this corner, so its end direction is negated to point away from
    // the vertex, as the other one does.
    unit_vector back = -coedge_end_dir(c->previous());
    // Both directions leave the vertex, and a block's corner is a right angle, so their sum is not
    // zero and halves the corner inside the face. Its negative lies outside.
    unit_vector inside = normalise(along + back);
    unit_vector outside = -inside;
    EXPECT_EQ(cap_dir_compute_face_containment(along, c, resnor), cap_dir_along_coedge);
    EXPECT_EQ(cap_dir_compute_face_containment(inside, c, resnor), cap_dir_into_face);
    EXPECT_EQ(cap_dir_compute_face_containment(outside, c, resnor), cap_dir_out_of_face);
    EXPECT_EQ(cap_dir_compute_face_containment(back, c, resnor), cap_dir_along_previous);
    // Along the coedge at a parameter: across into the face, out of it, or along.
    double t = 0.5 * (coedge_start_param(c) + coedge_end_param(c));
    if (c->sense() == REVERSED) t = -t;
    unit_vector n = coedge_param_norm(c, t);
    unit_vector d = coedge_param_dir(c, t);
    // The face lies to the left of its coedge, seen against the normal, and normal cross direction
    // points there: with the normal along z and the coedge along x it gives y. Swapping the
    // operands turns it round, out of the face.
    EXPECT_EQ(cap_dir_compute_face_containment(normalise(n * d), c, t, resnor), cap_dir_into_face);
    EXPECT_EQ(cap_dir_compute_face_containment(normalise(d * n), c, t, resnor), cap_dir_out_of_face);
    EXPECT_EQ(cap_dir_compute_face_containment(d, c, t, resnor), cap_dir_along_coedge);
}

TEST(CappingUtilities, AngleComparison) {
    const double s = std::sqrt(0.5);
    // Each angle is given by its cosine and sine and ranked over a full turn from 0 degrees. The
    // sine's sign decides the half: (s, -s) has the same cosine as 45 degrees but counts as 315,
    // above 180. Within the lower half a larger cosine means a larger angle, so 270 stays below
    // 315.
    struct row {
        double c1, s1, c2, s2;
        int expected;
    } rows[] = {
        {1, 0, 1, 0, 0},        // equal
        {s, s, 0, 1, -1},       // 45 degrees below 90
        {0, 1, s, s, 1},        // 90 above 45
        {-s, s, 0, 1, 1},       // 135 above 90
        {s, -s, -1, 0, 1},      // 315 above 180
        {-1, 0, s, -s, -1},     // 180 below 315
        {0, -1, s, -s, -1},     // 270 below 315
    };
    for (const row& r : rows)
        EXPECT_EQ(cap_compare_angles(r.c1, r.s1, r.c2, r.s2, resnor), r.expected) << r.c1 << " " << r.s1;
}

TEST(CappingUtilities, OpenBoundaryOfACrossing) {
    EXPECT_EQ(cap_ff_int_on_open_boundary(nullptr), 0);
    block_model block;
    COEDGE* c = block.face_towards(vector(0, 0, 1))->loop()->start();
    face_face_int inside_edge(0.0, nullptr, c, cont_unknown, 1);
    // The same coedge on both sides stands for a crossing within an edge; two different ones, as
    // in the next case, for a crossing at the vertex between them.
    inside_edge.coedge1 = inside_edge.coedge2 = c;
    inside_edge.edge_param = inside_edge.edge_param2 = 0.25;
    EXPECT_EQ(cap_ff_int_on_open_boundary(&inside_edge), 0);  // a solid: every coedge has a partner
    face_face_int at_vertex(0.0, nullptr, c, cont_unknown, 1);
    at_vertex.coedge1 = c->previous();
    at_vertex.coedge2 = c;
    EXPECT_EQ(cap_ff_int_on_open_boundary(&at_vertex), 0);
    // A sheet made from the face: its edges have one coedge each, the crossing is open.
    BODY* sheet = sheet_from_face(block.face_towards(vector(0, 0, 1)));
    COEDGE* free_coedge = sheet->lump()->shell()->first_face()->loop()->start();
    face_face_int on_free(0.0, nullptr, free_coedge, cont_unknown, 1);
    on_free.coedge1 = on_free.coedge2 = free_coedge;
    EXPECT_EQ(cap_ff_int_on_open_boundary(&on_free), 1);
    // At this vertex both neighbouring coedges are without partner, so the crossing is open here
    // too, unlike the same arrangement on the solid.
    on_free.coedge1 = free_coedge->previous();
    EXPECT_EQ(cap_ff_int_on_open_boundary(&on_free), 1);
    // The sheet is a body apart from the block, so the test disposes of it itself.
    sheet->lose();
}
