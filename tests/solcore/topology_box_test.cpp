// Topology links of a hand-made box: every constructor links what it is given, partner rings
// pair the coedges of each edge, vertices list their edges, and losing the body loses all.
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each test gets its own unit box without geometry, and teardown proves that nothing of it stays
// alive. A test that builds further entities must lose them itself, since teardown loses only
// `box_`.
class HandMadeBox : public ::testing::Test {
protected:
    void TearDown() override {
        // The null check covers a test that has already flushed its body: it clears the pointer,
        // because asking a deleted body whether it is lost would read freed memory.
        if (box_.body != nullptr && !box_.body->is_lost()) box_.body->lose();
        flush_lost_entities();
        EXPECT_EQ(live_entity_count(), live_at_start_);
    }
    // Must stay declared before `box_`: members are initialised in order, so this count is taken
    // before the box's entities exist.
    long live_at_start_ = live_entity_count();
    hand_made_box box_;
};

TEST_F(HandMadeBox, WalkDownFromTheBody) {
    BODY* body = box_.body;
    LUMP* lump = body->lump();
    ASSERT_NE(lump, nullptr);
    EXPECT_EQ(lump->next(), nullptr);
    EXPECT_EQ(lump->body(), body);
    SHELL* shell = lump->shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->lump(), lump);
    EXPECT_EQ(shell->next(), nullptr);

    // Sets, because the walk meets shared entities repeatedly: the 24 coedges reach each edge
    // twice (24 / 2 = 12) and start at each corner three times (24 / 3 = 8).
    std::set<EDGE*> edges;
    std::set<VERTEX*> vertices;
    int faces = 0, coedges = 0;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        ++faces;
        EXPECT_EQ(f->shell(), shell);
        EXPECT_EQ(f->owner(), shell);
        LOOP* loop = f->loop();
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->face(), f);
        EXPECT_EQ(loop->next(), nullptr);
        int in_loop = 0;
        COEDGE* c = loop->start();
        do {
            ++in_loop;
            EXPECT_EQ(c->loop(), loop);
            EXPECT_EQ(c->wire(), nullptr);
            EXPECT_EQ(c->next()->previous(), c);
            EXPECT_EQ(c->end(), c->next()->start()) << "loop is not closed head to tail";
            edges.insert(c->edge());
            vertices.insert(c->start());
            c = c->next();
        } while (c != loop->start() && in_loop < 100);
        EXPECT_EQ(in_loop, 4);
        coedges += in_loop;
    }
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(coedges, 24);
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(vertices.size(), 8u);
}

// The fixture passes no partners, so the pairing checked here comes from building the second
// coedge on an edge. Edge 0-1, for example, is walked 1 to 0 by face 0 and 0 to 1 by face 2, hence
// the opposite senses.
TEST_F(HandMadeBox, EachEdgeHasTwoOppositeCoedges) {
    for (auto& [key, edge] : box_.edges) {
        COEDGE* c = edge->coedge();
        ASSERT_NE(c, nullptr);
        COEDGE* p = c->partner();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->partner(), c);
        EXPECT_NE(c->sense(), p->sense());
        EXPECT_NE(c->loop()->face(), p->loop()->face());
        EXPECT_EQ(edge->coedge_count(), 2);
        EXPECT_EQ(c->edge(), edge);
        EXPECT_EQ(edge->start(), box_.vertices[key.first]);
        EXPECT_EQ(edge->end(), box_.vertices[key.second]);
        EXPECT_EQ(edge->owner(), c);
    }
}

// Three edges meet at each corner, yet the vertex holds a single entry, and asking for the next
// index gives null.
TEST_F(HandMadeBox, VerticesListOneEdgeOfTheirGroup) {
    for (VERTEX* v : box_.vertices) {
        EXPECT_EQ(v->count_edges(), 1);
        EDGE* e = v->edge(0);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->start() == v || e->end() == v);
        EXPECT_TRUE(v->edge_linked(e));
        EXPECT_EQ(v->edge(1), nullptr);
        EXPECT_EQ(v->owner(), e);
    }
}

TEST_F(HandMadeBox, PositionsFollowTheCoedgeSense) {
    hand_made_box sized(2.0, 3.0, 4.0);
    EDGE* e = sized.edge(0, 1);   // along x
    COEDGE* c = e->coedge();
    // Either coedge may be the edge's first, so the reversed one is picked by sense. It starts at
    // corner 1 (x = 2) and ends at corner 0.
    COEDGE* reversed = c->sense() == REVERSED ? c : c->partner();
    EXPECT_EQ(reversed->start_pos().x(), 2.0);
    EXPECT_EQ(reversed->end_pos().x(), 0.0);
    EXPECT_EQ(e->mid_pos().x(), 1.0);
    // Only marks the second box as lost; the flush in teardown deletes it before the live count is
    // compared.
    sized.body->lose();
}

TEST_F(HandMadeBox, LosingAFaceKeepsEdgesSharedWithOtherFaces) {
    FACE* top = box_.faces[1];
    SHELL* shell = box_.body->lump()->shell();
    // Unlink the top face from the shell's list, then lose it.
    FACE* before = nullptr;
    // `before` can't stay null, since the top is the second face in the list.
    for (FACE* f = shell->face(); f != top; f = f->next()) before = f;
    before->set_next(top->next());
    top->lose();
    // Edge 4-5 is shared by the top and face 2, so only face 2's coedge remains, without a
    // partner.
    EDGE* top_edge = box_.edge(4, 5);
    EXPECT_FALSE(top_edge->is_lost());
    EXPECT_EQ(top_edge->coedge_count(), 1);
    EXPECT_EQ(top_edge->coedge()->partner(), nullptr);
    EXPECT_EQ(top_edge->coedge()->loop()->face(), box_.faces[2]);
    for (VERTEX* v : box_.vertices) EXPECT_FALSE(v->is_lost());
    flush_lost_entities();
    int faces = 0;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) ++faces;
    EXPECT_EQ(faces, 5);
}

TEST_F(HandMadeBox, LosingTheBodyLosesEverything) {
    long live_with_box = live_entity_count();
    // 1 body, 1 lump, 1 shell, 6 faces, 6 loops, 24 coedges, 12 edges, 8 vertices, 8 points.
    EXPECT_EQ(live_with_box - live_at_start_, 67);
    box_.body->lose();
    // Losing marks entities without deleting them, so the vertices and points can still be queried
    // until the flush.
    EXPECT_EQ(lost_entity_count(), 67);
    for (VERTEX* v : box_.vertices) {
        EXPECT_TRUE(v->is_lost());
        EXPECT_TRUE(v->geometry()->is_lost());
    }
    flush_lost_entities();
    box_.body = nullptr;   // deleted
    EXPECT_EQ(live_entity_count(), live_at_start_);
}

}  // namespace
