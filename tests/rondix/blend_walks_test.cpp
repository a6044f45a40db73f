// Walks of the blend sheet helpers on damaged topology: a partner ring broken so that the walk
// round a block corner never comes back raises BL_NON_MAN_EDVERT from every walk, and a segment
// chain that loops back to a later piece does too; none of them hangs or answers as if the
// ring had closed.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <cstdio>

#include "solcore/bounded_walks.hxx"

namespace {

std::string ident_of(const char* name, const std::function<void()>& body) {
    outcome got = api_frame(name, body);
    return got.ok() ? "" : got.error_ident();
}

// A block whose ring round one corner is broken: the third coedge's neighbour points back at
// the second coedge, so the walk cycles without returning to the first edge. Mended again
// before the block is lost.
struct broken_corner {
    block_model block;
    VERTEX* corner = nullptr;
    COEDGE* damaged = nullptr;
    COEDGE* saved = nullptr;
    broken_corner() {
        ENTITY_LIST vertices;
        get_vertices(block.body, vertices);
        corner = static_cast<VERTEX*>(vertices[0]);
        COEDGE* first = corner->edge(0)->coedge();
        COEDGE* neighbour = nullptr;
        COEDGE* second = step_round_vertex(first, corner, neighbour);
        COEDGE* third = step_round_vertex(second, corner, neighbour);
        step_round_vertex(third, corner, damaged);
        saved = damaged->partner();
        damaged->set_partner(second);
    }
    ~broken_corner() { damaged->set_partner(saved); }
};

TEST(BlendWalks, BrokenRingRaisesFromEveryWalkRoundAVertex) {
    broken_corner model;
    VERTEX* v = model.corner;
    EXPECT_EQ(ident_of("num_edges", [&] { num_edges_at_vertex(v); }), "BL_NON_MAN_EDVERT");
    EXPECT_EQ(ident_of("sheet_v", [&] { sheet_v(v); }), "BL_NON_MAN_EDVERT");
    EXPECT_EQ(ident_of("cuspate", [&] { cuspate(v); }), "BL_NON_MAN_EDVERT");
    EXPECT_EQ(ident_of("gather",
                       [&] {
                           ENTITY_LIST edges;
                           int non_manifold = 0, sheet_edge = 0;
                           gather_edges_at_vertex(v, edges, non_manifold, sheet_edge);
                       }),
              "BL_NON_MAN_EDVERT");
}

TEST(BlendWalks, SoundCornersStillAnswer) {
    broken_corner model;
    // The far corner's ring is whole.
    ENTITY_LIST vertices;
    get_vertices(model.block.body, vertices);
    auto* far = static_cast<VERTEX*>(vertices[vertices.count() - 1]);
    EXPECT_EQ(num_edges_at_vertex(far), 3);
    EXPECT_FALSE(sheet_v(far));
    EXPECT_FALSE(cuspate(far));
}

TEST(BlendWalks, ChainPrintLoopingToALaterPieceRaises) {
    auto* a = new ffsegment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* b = new ffsegment(a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    a->next = b;
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    b->next = a; // a closed chain prints each piece once
    EXPECT_EQ(ident_of("closed_chain", [&] { debug_ffseg_chain(a, sink); }), "");
    b->next = b; // loops back to a later piece
    EXPECT_EQ(ident_of("looping_chain", [&] { debug_ffseg_chain(a, sink); }), "BL_NON_MAN_EDVERT");
    std::fclose(sink);
    delete a;
    delete b;
}

} // namespace
