// Edge flipping by quality: the measures, and the pass on small triangle pairs.
#include <gtest/gtest.h>

#include <cmath>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

// A quadrilateral split by the diagonal from corner 0 to corner 2; returns the diagonal's
// interior-side nodes.
struct split_quad {
    vu_polygon quad;
    // The diagonal's two nodes are edge mates, one in each triangle; join fills them in.
    YF_VU_NODE* p = nullptr;
    YF_VU_NODE* q = nullptr;
};

split_quad make_split_quad(YF_VU_SET& set, const std::vector<PAR_POS>& corners) {
    split_quad out;
    // With the outside flagged exterior, the diagonal is the one edge that has an interior
    // triangle on both sides, so a pass can flip nothing else.
    out.quad = make_vu_polygon(set, corners, /*mark_exterior=*/true, /*cache_geometry=*/false);
    set.join(out.quad.inside[0], out.quad.inside[2], out.p, out.q);
    return out;
}

// Whether some live edge joins the two positions.
bool has_edge(const YF_VU_SET& set, const PAR_POS& a, const PAR_POS& b) {
    // The match is directed from a to b, following a node to its face successor. Callers that
    // don't care about direction test both orders.
    for (YF_VU_NODE* n : live_nodes(set)) {
        const PAR_POS s = n->get_par_pos();
        const PAR_POS e = n->fsucc()->get_par_pos();
        if (s.u == a.u && s.v == a.v && e.u == b.u && e.v == b.v) return true;
    }
    return false;
}

// The joined diagonal, corner 0 to corner 2, is 4 long here and the other one only 1. In the
// diamond both are 2.
const std::vector<PAR_POS> thin_rhombus{{-2, 0}, {0, -0.5}, {2, 0}, {0, 0.5}};
const std::vector<PAR_POS> diamond{{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

}  // namespace

TEST(VuFlip, QualityMeasures) {
    double aspect = 0;
    const double h = std::sqrt(3.0) / 2;
    EXPECT_NEAR(yf_triangle_quality({0, 0}, {1, 0}, {0.5, h}, &aspect), 1.0, 1e-8);
    EXPECT_NEAR(aspect, 1.0, 1e-12);
    // Swapping the last two corners turns the triangle clockwise, and the quality becomes
    // negative.
    EXPECT_LT(yf_triangle_quality({0, 0}, {0.5, h}, {1, 0}, &aspect), 0);
    double with_02 = 0, with_13 = 0;
    yf_quad_quality({0, 0}, {1, 0}, {1, 1}, {0, 1}, &with_02, &with_13);
    // Either diagonal leaves right triangles with sides 1, 1 and root 2. Twice the area over the
    // summed squared sides is 1 / 4 = 0.25, and the same ratio for the unit equilateral triangle
    // is 0.8660 / 3, about 0.288675.
    EXPECT_NEAR(with_02, 0.25 / 0.288675134, 1e-12);
    EXPECT_DOUBLE_EQ(with_02, with_13);
    yf_quad_quality({-2, 0}, {0, -0.5}, {2, 0}, {0, 0.5}, &with_02, &with_13);
    EXPECT_GT(with_13, with_02);
    yf_quad_quality({0, 0}, {1e-6, 0}, {1e-6, 1e-6}, {0, 1e-6}, &with_02, &with_13);
    EXPECT_EQ(with_02, 0.0);  // too small to judge
}

TEST(VuFlip, ThinRhombusTakesItsShortDiagonal) {
    YF_VU_SET set;
    split_quad sq = make_split_quad(set, thin_rhombus);
    ASSERT_TRUE(has_edge(set, {-2, 0}, {2, 0}));
    EXPECT_EQ(yf_flip_quads(&set, 0, -1), 1);
    EXPECT_FALSE(has_edge(set, {-2, 0}, {2, 0}));
    EXPECT_FALSE(has_edge(set, {2, 0}, {-2, 0}));
    EXPECT_TRUE(has_edge(set, {0, -0.5}, {0, 0.5}) || has_edge(set, {0, 0.5}, {0, -0.5}));
    // The nodes of the old diagonal are still usable after the flip and each lies on a triangle.
    EXPECT_EQ(yf_vu_face_loop_size(sq.p), 3);
    EXPECT_EQ(yf_vu_face_loop_size(sq.q), 3);
    for (YF_VU_NODE* n : live_nodes(set)) {
        EXPECT_EQ(n->edge_mate()->edge_mate(), n);
        EXPECT_EQ(n->fsucc()->fpred(), n);
        EXPECT_EQ(n->vsucc()->get_par_pos().u, n->get_par_pos().u);  // uses of a vertex stand at it
        EXPECT_EQ(n->vsucc()->get_par_pos().v, n->get_par_pos().v);
    }
    EXPECT_EQ(sq.p->get_exterior(), 0);
    EXPECT_EQ(yf_flip_quads(&set, 0, -1), 0);  // already the better diagonal
    // No pmark is left behind and the lock is free again.
    for (YF_VU_NODE* n : live_nodes(set)) EXPECT_EQ(n->get_pmark(), 0);
    // grab_lock returns 1 only for a lock that is not held, so this proves that the pass gave it
    // back.
    EXPECT_EQ(set.grab_lock(1), 1);
    set.free_lock(1);
}

TEST(VuFlip, EqualQualitiesAndFixedEdgesNeverFlip) {
    {
        YF_VU_SET set;
        make_split_quad(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // Both diagonals of a square score the same, and a tie keeps the present one. Otherwise
        // repeated passes could swap it back and forth.
        EXPECT_EQ(yf_flip_quads(&set, 0, -1), 0);
    }
    using setter = void (YF_VU_NODE::*)(unsigned);
    const setter fixes[] = {&YF_VU_NODE::set_seam, &YF_VU_NODE::set_silh, &YF_VU_NODE::set_back};
    for (setter fix : fixes) {
        YF_VU_SET set;
        split_quad sq = make_split_quad(set, thin_rhombus);
        (sq.q->*fix)(1);
        EXPECT_EQ(yf_flip_quads(&set, 0, -1), 0);
        // The flag sits on q while the flip is asked for through p, so a fixed mate must block the
        // edge as well.
        EXPECT_EQ(yf_flip_quad_edge(&set, sq.p, nullptr, 0, -1), 0);
    }
    YF_VU_SET grid;
    split_quad sq = make_split_quad(grid, thin_rhombus);
    sq.p->set_grid(1);
    // With the second argument at 1 a grid edge is kept, at 0 it may flip. The blocked pass comes
    // first because the other one changes the graph.
    EXPECT_EQ(yf_flip_quads(&grid, 1, -1), 0);
    EXPECT_EQ(yf_flip_quads(&grid, 0, -1), 1);
}

TEST(VuFlip, NonTriangularNeighboursAreLeftAlone) {
    YF_VU_SET set;
    vu_polygon pentagon =
        make_vu_polygon(set, {{-2, 0}, {0, -0.5}, {2, 0}, {1, 0.4}, {0, 0.5}}, /*mark_exterior=*/true, false);
    YF_VU_NODE *p = nullptr, *q = nullptr;
    // The cut leaves a triangle on corners 0, 1, 2 and a four-node loop on 2, 3, 4, 0. A flip
    // needs triangles on both sides.
    set.join(pentagon.inside[0], pentagon.inside[2], p, q);
    EXPECT_EQ(yf_flip_quads(&set, 0, -1), 0);
    YF_VU_SET empty;
    EXPECT_EQ(yf_flip_quads(&empty, 0, -1), 0);
}

// A square in the mesh frame that the slot's scale stretches into a thin rhombus.
TEST(VuFlip, QualityIsJudgedInTheNamedFrame) {
    YF_VU_SET set;
    make_split_quad(set, diamond);
    EXPECT_EQ(yf_flip_quads(&set, 0, 1), 0);  // empty slot: the mesh frame
    // The set owns the transform, hence the new. Seen through the slot, v is divided by 4: corners
    // (0, -1) and (0, 1) come to (0, -0.25) and (0, 0.25), so the diagonal between them measures
    // 0.5 against 2 and wins.
    set.set_transform(new YF_PAR_TRANS_SCALE(1, 4), 1);
    EXPECT_EQ(yf_flip_quads(&set, 0, 1), 1);
    EXPECT_TRUE(has_edge(set, {0, -1}, {0, 1}) || has_edge(set, {0, 1}, {0, -1}));
    yf_flip_free_storage();
}
