// Capping-body topology on a block and on fresh capping bodies: splitting a coedge's edge
// (its partner ring, loops and edge-face records follow), and the capping edge of one trace
// without crossings, closed on itself, and ending inside an edge.
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_imprints.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Every coedge of the body's loops is its next's previous, and lies in its loop.
bool loops_consistent(BODY* b) {
    ENTITY_LIST coedges;
    get_coedges(b, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        if (c->next() == nullptr || c->next()->previous() != c || c->next()->owner() != c->owner()) return false;
        if (c->next()->start() != c->end()) return false;
    }
    return true;
}

// A capping body of one face without surface or loops.
BODY* empty_capping_body(FACE*& face) {
    face = new FACE();
    return new BODY(new LUMP(new SHELL(face)));
}

}  // namespace

TEST(CappingEdges, SplittingAnEdgeCarriesItsRingLoopsAndRecords) {
    block_model block;
    block_model other;
    FACE* far_face = other.face_towards(vector(1, 0, 0));
    auto* edge = static_cast<EDGE*>(block.top_edges()[0]);
    COEDGE* c = edge->coedge();
    COEDGE* partner = c->partner();
    edge_face_int* at_start = cap_add_efint(edge, 1, far_face, curve_unknown, curve_unknown);
    edge_face_int* at_end = cap_add_efint(edge, 0, far_face, curve_unknown, curve_unknown);
    position mid = edge->mid_pos();
    position c_end = c->end_pos();
    COEDGE* s = cap_split_coedge(c, mid, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(count_body(block.body) == (body_counts{6, 13, 9}));
    EXPECT_TRUE(loops_consistent(block.body));
    EXPECT_EQ(c->next(), s);
    EXPECT_LT((s->start_pos() - mid).len(), resabs);
    EXPECT_LT((s->end_pos() - c_end).len(), resabs);
    EXPECT_EQ(s->partner()->partner(), s);
    EXPECT_EQ(s->partner()->owner(), partner->owner());
    EXPECT_EQ(s->partner()->next(), partner);
    EXPECT_NEAR(edge_length(edge), 5.0, 1e-9);
    EXPECT_NEAR(edge_length(s->edge()), 5.0, 1e-9);
    // The record at the far end went with the new edge; the other stayed.
    ATTRIB_EFINT* kept = find_efint(edge, far_face);
    ATTRIB_EFINT* moved = find_efint(s->edge(), far_face);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(moved, nullptr);
    edge_face_int* beyond = c->sense() == FORWARD ? at_end : at_start;
    edge_face_int* before = beyond == at_end ? at_start : at_end;
    EXPECT_EQ(moved->int_list(), beyond);
    EXPECT_EQ(beyond->edge, s->edge());
    EXPECT_EQ(kept->int_list(), before);
    EXPECT_EQ(before->next, nullptr);
    init_attrib_efint_list(1);
}

TEST(CappingEdges, ATraceWithoutCrossingsStartsALoopAndAClosedOneAFace) {
    FACE* face = nullptr;
    BODY* body = empty_capping_body(face);
    surf_surf_int line(new straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    COEDGE* L = cap_build_edge(position(0, 0, 0), position(3, 0, 0), nullptr, nullptr, face, &line, 1, 1, 1);
    ASSERT_NE(L, nullptr);
    COEDGE* q = L->partner();
    EXPECT_EQ(L->sense(), FORWARD);
    EXPECT_EQ(L->next(), q);
    EXPECT_EQ(q->next(), L);
    EXPECT_EQ(face->loop()->start(), q);
    EXPECT_NEAR(L->end_pos().x(), 3.0, 1e-12);
    EXPECT_NEAR(edge_length(L->edge()), 3.0, 1e-9);
    EXPECT_TRUE(loops_consistent(body));
    EXPECT_EQ(body->lump()->shell()->first_face()->next_face(), nullptr);
    // Against the acwise sense the coedge on that side is the reversed one.
    COEDGE* back = cap_build_edge(position(0, 1, 0), position(3, 1, 0), nullptr, nullptr, face, &line, -1, 0, 1);
    EXPECT_EQ(back->sense(), REVERSED);
    EXPECT_EQ(back->edge()->sense(), REVERSED);
    delete_body(body);

    FACE* ring_face = nullptr;
    BODY* ring = empty_capping_body(ring_face);
    surf_surf_int circle(new ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0));
    COEDGE* round = cap_build_edge(position(2, 0, 0), position(2, 0, 0), nullptr, nullptr, ring_face, &circle, 1, 1, 1);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->next(), round);
    EXPECT_EQ(round->partner()->next(), round->partner());
    EXPECT_EQ(round->start(), round->end());
    // The closed loop got a face of its own at the front of the shell.
    FACE* first = ring->lump()->shell()->first_face();
    EXPECT_NE(first, ring_face);
    EXPECT_EQ(round->loop()->face(), first);
    EXPECT_EQ(first->geometry(), nullptr);
    EXPECT_EQ(first->next_face(), ring_face);
    delete_body(ring);
    flush_lost_entities();
}

TEST(CappingEdges, ATraceEndingInsideAnEdgeSplitsItAndLinksIn) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    COEDGE* c = top->loop()->start();
    position mid = c->edge()->mid_pos();
    face_face_int end(0.0, nullptr, c, cont_in, 1);
    end.coedge1 = end.coedge2 = c;
    end.int_point = mid;
    FACE* face = nullptr;
    BODY* body = empty_capping_body(face);
    // From the top face's middle straight to the edge's middle.
    position from(0, 0, 5);
    surf_surf_int line(new straight(from, normalise(mid - from)));
    COEDGE* L = cap_build_edge(from, mid, nullptr, &end, face, &line, 1, 1, 1);
    ASSERT_NE(L, nullptr);
    COEDGE* s = end.coedge2;
    EXPECT_NE(s, c);
    EXPECT_EQ(c->next(), L->partner());
    EXPECT_EQ(L->partner()->next(), L);
    EXPECT_EQ(L->next(), s);
    EXPECT_EQ(L->end(), s->start());
    EXPECT_EQ(c->end(), s->start());
    EXPECT_LT((s->start_pos() - mid).len(), resabs);
    EXPECT_TRUE(count_body(block.body) == (body_counts{6, 14, 10}));
    // The loop of the top face now holds the spur; the capping body gave it no face.
    L->partner()->set_owner(top->loop());
    L->set_owner(top->loop());
    face->loop()->set_start(nullptr);
    EXPECT_TRUE(loops_consistent(block.body));
    delete_body(body);
}
