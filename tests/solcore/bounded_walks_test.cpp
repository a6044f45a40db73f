// Bounded walks round vertices, along loops, partner rings and chains: closed rings, open fans
// at a free boundary, and broken rings that never close, which must raise the caller's error.
#include "solcore/bounded_walks.hxx"
#include "solcore/kernel_errors.hxx"
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

err_mess_type walk_error() { return kernel_api_errmod.message_code(0); }

err_mess_type code_raised(const std::function<void()>& body) {
    try {
        body();
    } catch (const error_exception& error) {
        return error.code();
    }
    return 0;
}

class BoundedWalks : public ::testing::Test {
  protected:
    void TearDown() override {
        box_.body->lose();
        flush_lost_entities();
        EXPECT_EQ(live_entity_count(), live_at_start_);
    }
    // The coedge of edge (a, b) that lies in face f.
    COEDGE* coedge_in(int a, int b, int f) const {
        EDGE* e = box_.edge(a, b);
        COEDGE* c = e->coedge();
        return c->loop()->face() == box_.faces[f] ? c : c->partner();
    }
    long live_at_start_ = live_entity_count();
    hand_made_box box_;
};

TEST_F(BoundedWalks, CoedgeBoundIsTheBodysCoedgeCount) {
    EXPECT_EQ(coedge_walk_bound(box_.edge(0, 1)->coedge()), 24);
    EXPECT_EQ(coedge_walk_bound(nullptr), 0);
}

TEST_F(BoundedWalks, RoundABoxCornerCloses) {
    std::vector<EDGE*> met;
    vertex_walk w = walk_round_vertex(box_.edge(0, 1)->coedge(), box_.vertices[0], walk_error(), [&](COEDGE* x) {
        met.push_back(x->edge());
        return true;
    });
    EXPECT_EQ(w.end, walk_end::closed);
    ASSERT_EQ(met.size(), 3u);
    EXPECT_NE(met[0], met[1]);
    EXPECT_NE(met[1], met[2]);
    EXPECT_NE(met[0], met[2]);
}

// Links only: a front face A -> V -> B -> A, a top face A -> B -> V, round the closed edge
// V -> V, V -> A, and a wall face whose one loop is the closed edge the other way (a boss's base
// circle touching the front top edge at V). Four coedges leave V.
TEST(BoundedWalksClosedEdge, AWalkStepsOnFromAClosedEdgeAndClosesOnItsFirstCoedge) {
    long live_at_start = live_entity_count();
    {
        auto* a = new VERTEX(new APOINT(-1, 0, 0));
        auto* v = new VERTEX(new APOINT(0, 0, 0));
        auto* b = new VERTEX(new APOINT(1, 0, 0));
        auto* left = new EDGE(a, v, nullptr);
        auto* right = new EDGE(v, b, nullptr);
        auto* back = new EDGE(b, a, nullptr);
        auto* top_back = new EDGE(a, b, nullptr);
        auto* circle = new EDGE(v, v, nullptr);
        auto loop_of = [](std::initializer_list<std::pair<EDGE*, REVBIT>> sides) {
            COEDGE* first = nullptr;
            COEDGE* last = nullptr;
            for (auto [e, sense] : sides) {
                last = new COEDGE(e, sense, last, nullptr);
                if (first == nullptr) first = last;
            }
            last->set_next(first);
            first->set_previous(last);
            return first;
        };
        COEDGE* front_right = loop_of({{left, FORWARD}, {right, FORWARD}, {back, FORWARD}})->next();
        COEDGE* top = loop_of({{top_back, FORWARD}, {right, REVERSED}, {circle, FORWARD}, {left, REVERSED}});
        COEDGE* wall = loop_of({{circle, REVERSED}});
        auto* front_face = new FACE(new LOOP(front_right), nullptr, nullptr);
        auto* top_face = new FACE(new LOOP(top), front_face, nullptr);
        auto* wall_face = new FACE(new LOOP(wall), top_face, nullptr);
        auto* body = new BODY(new LUMP(new SHELL(wall_face)));
        ASSERT_EQ(front_right->edge(), right);
        COEDGE* top_circle = top->next()->next();
        ASSERT_EQ(top_circle->edge(), circle);
        // The coedges a closed walk from `from` visits, each once.
        auto closed_walk = [&](COEDGE* from) {
            std::vector<COEDGE*> met;
            vertex_walk w = walk_round_vertex(from, v, walk_error(), [&](COEDGE* x) {
                met.push_back(x);
                return true;
            });
            EXPECT_EQ(w.end, walk_end::closed);
            EXPECT_EQ(std::set<COEDGE*>(met.begin(), met.end()).size(), met.size());
            return met;
        };
        // From the front face's coedge, from the closed edge's coedge in the top face and from
        // its coedge in the wall: every walk visits the four leaving coedges and closes on its
        // first coedge (not halfway, on meeting the first coedge's edge again).
        for (COEDGE* from : {front_right, top_circle, wall}) {
            SCOPED_TRACE(from == front_right ? "front" : from == wall ? "wall" : "top");
            std::vector<COEDGE*> met = closed_walk(from);
            ASSERT_EQ(met.size(), 4u);
            EXPECT_EQ(met.front(), from);
            int closed = 0;
            for (COEDGE* x : met) {
                EXPECT_EQ(x->start(), v);
                closed += x->edge() == circle;
            }
            EXPECT_EQ(closed, 2);
        }
        // From a coedge arriving at v the walk visits arriving coedges, the closed edge's two
        // among them.
        std::vector<COEDGE*> arriving = closed_walk(front_right->previous());
        ASSERT_EQ(arriving.size(), 4u);
        for (COEDGE* x : arriving) EXPECT_EQ(x->end(), v);
        body->lose();
    }
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live_at_start);
}

TEST_F(BoundedWalks, LoopAndPartnerRingClose) {
    int loop_count = 0, ring_count = 0;
    EXPECT_EQ(walk_loop(box_.edge(0, 1)->coedge(), walk_error(), [&](COEDGE*) { return ++loop_count, true; }),
              walk_end::closed);
    EXPECT_EQ(loop_count, 4);
    int backward_count = 0;
    EXPECT_EQ(walk_loop(
                  box_.edge(0, 1)->coedge(), walk_error(), [&](COEDGE*) { return ++backward_count, true; },
                  /*backward=*/true),
              walk_end::closed);
    EXPECT_EQ(backward_count, 4);
    EXPECT_EQ(walk_partner_ring(box_.edge(0, 1)->coedge(), walk_error(), [&](COEDGE*) { return ++ring_count, true; }),
              walk_end::closed);
    EXPECT_EQ(ring_count, 2);
}

TEST_F(BoundedWalks, VisitorCanStopTheWalk) {
    int count = 0;
    vertex_walk w = walk_round_vertex(box_.edge(0, 1)->coedge(), box_.vertices[0], walk_error(),
                                      [&](COEDGE*) { return ++count < 2; });
    EXPECT_EQ(w.end, walk_end::stopped);
    EXPECT_EQ(count, 2);
}

TEST_F(BoundedWalks, MissingPartnerIsAnOpenFanNamingTheNeighbour) {
    // Cut the partner link of edge (0, 2): the fan round corner 0 opens there.
    EDGE* cut = box_.edge(0, 2);
    COEDGE* a = cut->coedge();
    COEDGE* b = a->partner();
    a->set_partner(nullptr);
    b->set_partner(nullptr);
    int count = 0;
    vertex_walk w = walk_round_vertex(box_.edge(0, 1)->coedge(), box_.vertices[0], walk_error(),
                                      [&](COEDGE*) { return ++count, true; });
    EXPECT_EQ(w.end, walk_end::open);
    ASSERT_NE(w.neighbour, nullptr);
    EXPECT_EQ(w.neighbour->edge(), cut);
    EXPECT_LE(count, 3);
    a->set_partner(b);
    b->set_partner(a);
}

TEST_F(BoundedWalks, BrokenRingsRaiseTheCallersError) {
    // Round corner 0: from edge (0, 1) in face 0 the walk goes to edge (0, 2) and then (0, 4).
    // Point the neighbour at corner 0 of (0, 2)'s next coedge back into the cycle so that the
    // walk never returns to edge (0, 1).
    COEDGE* start = coedge_in(0, 1, 0);
    COEDGE* neighbour = nullptr;
    COEDGE* second = step_round_vertex(start, box_.vertices[0], neighbour);
    ASSERT_NE(second, nullptr);
    COEDGE* second_neighbour = nullptr;
    COEDGE* third = step_round_vertex(second, box_.vertices[0], second_neighbour);
    ASSERT_NE(third, nullptr);
    COEDGE* third_neighbour = nullptr;
    step_round_vertex(third, box_.vertices[0], third_neighbour);
    COEDGE* saved = third_neighbour->partner();
    third_neighbour->set_partner(second);
    EXPECT_EQ(
        code_raised([&] { walk_round_vertex(start, box_.vertices[0], walk_error(), [](COEDGE*) { return true; }); }),
        walk_error());
    third_neighbour->set_partner(saved);

    // A loop whose next links cycle past its first coedge.
    COEDGE* c0 = start;
    COEDGE* c1 = c0->next();
    COEDGE* c2 = c1->next();
    COEDGE* saved_next = c2->next();
    c2->set_next(c1);
    EXPECT_EQ(code_raised([&] { walk_loop(c0, walk_error(), [](COEDGE*) { return true; }); }), walk_error());
    c2->set_next(saved_next);
}

struct link {
    link* next = nullptr;
};

TEST(BoundedChains, ChainsEndAtNullOrTheirStartAndRaiseAtTheirBound) {
    link a, b, c;
    a.next = &b;
    b.next = &c;
    auto next = [](link* l) { return l->next; };
    int count = 0;
    auto visit = [&](link*) { return ++count, true; };
    EXPECT_EQ(walk_chain(&a, next, 3, walk_error(), visit), walk_end::open);
    EXPECT_EQ(count, 3);
    c.next = &a;
    EXPECT_EQ(walk_chain(&a, next, 3, walk_error(), visit), walk_end::closed);
    c.next = &b; // loops back to a later record
    EXPECT_EQ(distinct_chain_length(&a, next), 3);
    EXPECT_EQ(code_raised([&] { walk_chain(&a, next, distinct_chain_length(&a, next), walk_error(), visit); }),
              walk_error());
}

} // namespace
