// Regularisation sweeps and the small-face triangulators.
#include <gtest/gtest.h>

#include "meshor.hxx"
#include "solcore/options.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_triangulate.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

// The two sweep directions. In the frame of upward() a reflex minimum, a notch open from above,
// gets its edge downward; the tests that need the opposite sweep pass downward().
const YF_PAR_TRANS* upward() { return yf_frame_trans(0); }
const YF_PAR_TRANS* downward() { return yf_frame_trans(1); }

// Runs one half sweep over a single face and answers the number of edges it added. The faces are
// cut in place, so a caller that wants the resulting loops has to collect them from the set again.
int regularise(YF_VU_SET& set, YF_VU_NODE* loop, const YF_PAR_TRANS* frame) {
    YF_VU_ARRAY faces;
    faces.add(loop);
    const int added = yf_vu_half_regularize_individual_faces(&set, &faces, frame);
    yf_vutri_free_storage();
    return added;
}

// The total area of the set's interior faces, each checked to be a positive triangle.
double triangles_area(YF_VU_SET& set, int& count) {
    // EXPECT does not stop the helper, so a loop that fails a check still counts in the total and
    // in count.
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(&set, &loops, 1, 1, 1);
    count = loops.count();
    double total = 0.0;
    for (int i = 0; i < loops.count(); ++i) {
        void* item = nullptr;
        loops.read(i, item);
        auto* loop = static_cast<YF_VU_NODE*>(item);
        EXPECT_EQ(yf_vu_face_loop_size(loop), 3);
        EXPECT_GT(area(loop), 0.0);
        total += area(loop);
    }
    return total;
}

int live_interior_loops(YF_VU_SET& set) {
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(&set, &loops, 1, 1, 1);
    return loops.count();
}

// No corner of the hexagon is reflex, so neither sweep has a notch to join. The second call starts
// from the same loop node, which works because the first leaves the face whole.
TEST(MeshTriangulateTest, ConvexFaceNeedsNoEdgeInEitherFrame) {
    YF_VU_SET set;
    vu_polygon hexagon = make_vu_polygon(set, {{0, 0}, {2, -1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}}, true, false);
    EXPECT_EQ(regularise(set, hexagon.inside[0], upward()), 0);
    EXPECT_EQ(regularise(set, hexagon.inside[0], downward()), 0);
    EXPECT_EQ(live_interior_loops(set), 1);
}

// One edge from (2, 1) cuts the pentagon in two. Both lower corners lie at v = 0, so height alone
// does not choose between them; the test expects the one at u = 4.
TEST(MeshTriangulateTest, NotchFromAboveIsJoinedDownToTheHighestNodeOfItsGap) {
    YF_VU_SET set;
    // (2, 1) is a reflex minimum; below it the gap is bounded by (0, 0)-(0, 3) and (4, 0)-(4, 3).
    vu_polygon notched = make_vu_polygon(set, {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}}, true, false);
    EXPECT_EQ(regularise(set, notched.inside[0], upward()), 1);
    YF_VU_NODE* notch = notched.inside[3];
    bool joined_to_corner = false;
    // vsucc() steps through the uses of the notch's vertex, and fsucc() of a use is the far end of
    // its edge. The boundary neighbours of (2, 1) are (4, 3) and (0, 3), so an edge ending at (4,
    // 0) can only be the added one.
    for (YF_VU_NODE* u = notch->vsucc(); u != notch; u = u->vsucc()) {
        const YF_VU_NODE* far_end = u->fsucc();
        if (far_end->u() == 4 && far_end->v() == 0) joined_to_corner = true;
    }
    EXPECT_TRUE(joined_to_corner);
    EXPECT_EQ(live_interior_loops(set), 2);
}

TEST(MeshTriangulateTest, WithoutCommonFacetEdgesNotchTopsAreNeverJoinedAcrossTheBoundary) {
    option_header* option = find_option("common_facet_edge");
    ASSERT_NE(option, nullptr);
    // Two notches from below, topped at (1.5, 2) and (3.5, 2), and between them a notch from
    // above whose bottom (2.5, 1) lies below the line joining the tops.
    YF_VU_SET set;
    // At v = 2 the notch from above is open from about u = 2.467 to 2.533, so a straight edge from
    // (1.5, 2) to (3.5, 2) would leave the face there.
    vu_polygon face = make_vu_polygon(set,
                                      {{0, 0}, {1, 0}, {1.5, 2}, {2, 0}, {3, 0}, {3.5, 2}, {4, 0}, {5, 0}, {5, 4},
                                       {2.6, 4}, {2.5, 1}, {2.4, 4}, {0, 4}},
                                      true, false);
    // The option is looked up by name and outlives this test, so it is 0 just for the sweep and
    // set to 1 straight after it.
    option->set(0);
    EXPECT_EQ(regularise(set, face.inside[0], upward()), 1);
    option->set(1);
    // The notch from above is joined down; the tops are not joined through it.
    EXPECT_EQ(live_interior_loops(set), 2);
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(&set, &loops, 1, 1, 1);
    for (int i = 0; i < loops.count(); ++i) {
        void* item = nullptr;
        loops.read(i, item);
        EXPECT_GT(area(static_cast<YF_VU_NODE*>(item)), 0.0);
    }
}

// The hole is listed clockwise, against the outer square, so that the face lies on the inner side
// of both loops. They start as two loops, and one joining edge makes them one.
TEST(MeshTriangulateTest, HoleIsJoinedDownwardByTheWholeDomainSweep) {
    YF_VU_SET set;
    make_vu_polygon(set, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, false);
    make_vu_polygon(set, {{1, 1}, {1, 2}, {2.5, 2}, {2.5, 1}}, true, false);
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(&set, &loops, 1, 1, 1);
    ASSERT_EQ(loops.count(), 2);
    EXPECT_EQ(yf_vu_half_regularize_faces(&set, &loops, upward(), 1, nullptr, 0, 0), 1);
    yf_vutri_free_storage();
    yf_vu_collect_faces(&set, &loops, 1, 1, 1);
    ASSERT_EQ(loops.count(), 1);
    // The joining edge is walked once each way and adds no area: 4 x 3 for the outer loop less 1.5
    // x 1 for the hole gives 10.5.
    EXPECT_NEAR(area(&loops), 12.0 - 1.5, 1e-12);
}

// The corner (2, 1) is reflex. The diagonal from it to (2, 3) stays inside and gives two triangles
// of area 2, while the one from (0, 0) to (4, 0) would run outside.
TEST(MeshTriangulateTest, ArrowQuadrilateralFansFromItsReflexCorner) {
    YF_VU_SET set;
    vu_polygon arrow = make_vu_polygon(set, {{0, 0}, {2, 1}, {4, 0}, {2, 3}}, true, false);
    ASSERT_EQ(yf_vu_triangulate_simple_face(&set, arrow.inside[0]), 1);
    int count = 0;
    EXPECT_NEAR(triangles_area(set, count), 4.0, 1e-12);
    EXPECT_EQ(count, 2);
}

TEST(MeshTriangulateTest, SimpleFaceRefusesElevenNodesAndTwoReflexCorners) {
    YF_VU_SET set;
    std::vector<PAR_POS> eleven;
    // A step of 0.5712 is a full turn divided by eleven, so the polygon is convex and its node
    // count is the only ground for refusal.
    for (int i = 0; i < 11; ++i) eleven.push_back(PAR_POS(std::cos(i * 0.5712), std::sin(i * 0.5712)));
    vu_polygon big = make_vu_polygon(set, eleven, true, false);
    EXPECT_EQ(yf_vu_triangulate_simple_face(&set, big.inside[0]), 0);
    // Six nodes are few enough here; the reflex corners (2, 1) and (2, 3) cause the refusal. The
    // loop size checked afterwards shows that the face was not cut before being refused.
    vu_polygon bowtie = make_vu_polygon(set, {{0, 0}, {2, 1}, {4, 0}, {4, 4}, {2, 3}, {0, 4}}, true, false);
    EXPECT_EQ(yf_vu_triangulate_simple_face(&set, bowtie.inside[0]), 0);
    EXPECT_EQ(yf_vu_face_loop_size(bowtie.inside[0]), 6);
}

TEST(MeshTriangulateTest, RegularFacesBecomeTrianglesOfTheSameArea) {
    YF_VU_SET set;
    std::vector<PAR_POS> comb{{0, 0}, {5, 0}, {5, 2}, {4, 1}, {3, 2}, {2, 1}, {1, 2}, {0, 1}};
    vu_polygon face = make_vu_polygon(set, comb, true, false);
    YF_VU_ARRAY faces;
    faces.add(face.inside[0]);
    // Each half sweep deals with one direction, so both run before the faces are triangulated as
    // regular ones. Joining splits loops, so the array is collected anew after each sweep;
    // otherwise the next step would miss the new faces.
    yf_vu_half_regularize_individual_faces(&set, &faces, upward());
    yf_vu_collect_faces(&set, &faces, 1, 1, 1);
    yf_vu_half_regularize_individual_faces(&set, &faces, downward());
    yf_vu_collect_faces(&set, &faces, 1, 1, 1);
    yf_triangulate_regular_faces(&set, &faces, upward(), 1, 2);
    yf_vutri_free_storage();
    yf_flip_free_storage();
    int count = 0;
    EXPECT_NEAR(triangles_area(set, count), 7.5, 1e-12);
    // A simple polygon with n corners always gives n - 2 triangles, whichever diagonals are
    // chosen: 8 corners give 6. Flips therefore cannot change this count.
    EXPECT_EQ(count, static_cast<int>(comb.size()) - 2);
}

}  // namespace
