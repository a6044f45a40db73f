// Relinking hand-made graph edges into the top face of a block: a cut between two corners or two
// edge middles splits the loop, a fan of spokes at one corner and a branch inside the face cut
// it in three, a closed graph wire becomes two loops, a graph edge along a body edge hands its
// attributes to the body, and bad graphs raise the Boolean module's errors.
#include "setrix.hxx"

#include "failing_frame.hxx"
#include "block_splitting.hxx"
#include "setrix_test_support.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include "non_zero_genus.hxx"

namespace {

ATTRIB_INTCOED* intcoed(const COEDGE* c) { return find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); }
ATTRIB_INTEDGE* intedge(const EDGE* e) { return find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE); }
ATTRIB_INTVERT* intvert(const VERTEX* v) { return find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE); }

std::vector<LOOP*> loops_of(FACE* f) {
    std::vector<LOOP*> loops;
    for (LOOP* l = f->loop(); l != nullptr && loops.size() < 100; l = l->next()) loops.push_back(l);
    return loops;
}

// A graph vertex at a body vertex (or inside the face when there is none).
struct graph_point {
    VERTEX* graph;
    VERTEX* body;
};

class EdgeRelinking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        top = find_face(block, unit_vector(0, 0, 1));
        ASSERT_NE(top, nullptr);
        imprint_split_list = &split;
    }
    void TearDown() override {
        imprint_split_list = nullptr;
        delete_body(block);
        // Graph entities that relinking did not take into the body (or that a test left
        // before relinking) go with the block.
        for (ENTITY* e : made)
            if (!e->is_lost()) e->lose();
        flush_lost_entities();
        terminate_booleans();
    }

    // The body vertex of the top face at (x, y).
    VERTEX* corner(double x, double y) const {
        for (LOOP* l : loops_of(top))
            for (COEDGE* c : loop_ring(l)) {
                position p = c->start_pos();
                if (std::abs(p.x() - x) < 1e-9 && std::abs(p.y() - y) < 1e-9) return c->start();
            }
        return nullptr;
    }
    // The top face's coedge that starts at the body vertex.
    COEDGE* top_coedge_from(VERTEX* v) const {
        for (LOOP* l : loops_of(top))
            for (COEDGE* c : loop_ring(l))
                if (c->start() == v) return c;
        return nullptr;
    }
    graph_point at_body(VERTEX* body) {
        VERTEX* g = keep(new VERTEX(new APOINT(body->geometry()->coords())));
        new ATTRIB_INTVERT(g, body);
        return {g, body};
    }
    graph_point inside(double x, double y) {
        VERTEX* g = keep(new VERTEX(new APOINT(position(x, y, 1))));
        new ATTRIB_INTVERT(g);
        return {g, nullptr};
    }
    // A straight graph edge on the top face from a to b; returns its leaving coedge at a (its
    // partner leaves b). A coedge starting at a body vertex names the top coedge there.
    COEDGE* graph_edge(const graph_point& a, const graph_point& b) {
        EDGE* e = keep(new EDGE(a.graph, b.graph,
                           line(a.graph->geometry()->coords(), b.graph->geometry()->coords()), FORWARD));
        COEDGE* out = keep(new COEDGE(e, FORWARD, nullptr, nullptr));
        COEDGE* back = keep(new COEDGE(e, REVERSED, nullptr, nullptr));
        new ATTRIB_INTCOED(out, top, face_inside, a.body ? top_coedge_from(a.body) : nullptr);
        new ATTRIB_INTCOED(back, top, face_outside, b.body ? top_coedge_from(b.body) : nullptr);
        ATTRIB_INTEDGE* along = new ATTRIB_INTEDGE(e);
        along->set_this_body(top, 0);
        return out;
    }
    // Links the spokes (leaving coedges) round their common start vertex in the given order.
    static void link_round(const std::vector<COEDGE*>& leaving) {
        for (size_t i = 0; i < leaving.size(); ++i) {
            COEDGE* arriving = leaving[i]->partner();
            COEDGE* next = leaving[(i + 1) % leaving.size()];
            arriving->set_next(next);
            next->set_previous(arriving);
        }
    }

    // A graph edge from a to b with no other spoke at either end.
    COEDGE* lone_cut(const graph_point& a, const graph_point& b) {
        COEDGE* out = graph_edge(a, b);
        link_round({out});
        link_round({out->partner()});
        return out;
    }
    // The side list of the graph vertices, in the order given.
    static ENTITY_LIST side_of(std::initializer_list<graph_point> points) {
        ENTITY_LIST side;
        for (const graph_point& p : points) side.add(p.graph);
        return side;
    }

    // A graph wire of one edge in the face (or in none): on a closed curve each coedge is its
    // own next, otherwise the two make one open chain. The wire holds the first coedge only,
    // as the imprinting's wires do once their coedges have left them.
    struct one_edge_wire {
        WIRE* wire;
        COEDGE* out;
        COEDGE* back;
    };
    one_edge_wire graph_wire(EDGE* e, FACE* face) {
        keep(e);
        keep(e->start());
        keep(e->end());
        COEDGE* out = keep(new COEDGE(e, FORWARD, nullptr, nullptr));
        COEDGE* back = keep(new COEDGE(e, REVERSED, nullptr, nullptr));
        if (e->start() == e->end()) {
            for (COEDGE* x : {out, back}) {
                x->set_next(x);
                x->set_previous(x);
            }
        } else {
            out->set_next(back);
            back->set_previous(out);
        }
        new ATTRIB_INTCOED(out, face, face_inside);
        new ATTRIB_INTCOED(back, face, face_outside);
        WIRE* wire = keep(new WIRE());
        wire->set_coedge(out);
        return {wire, out, back};
    }
    static EDGE* circle_in_top() {
        return make_edge_ellipse(position(0, 0, 1), unit_vector(0, 0, 1), vector(0.5, 0, 0), 1.0, 0.0, 2 * M_PI);
    }

    // Every loop of the top face is closed, owned and joined end to start; every edge in them
    // has two coedges of opposite sense. Returns the sorted loop sizes.
    std::vector<size_t> checked_loop_sizes() const {
        std::vector<size_t> sizes;
        for (LOOP* l : loops_of(top)) {
            EXPECT_EQ(l->face(), top);
            std::vector<COEDGE*> ring;
            COEDGE* c = l->start();
            do {
                ring.push_back(c);
                EXPECT_EQ(c->owner(), l);
                EXPECT_EQ(c->next()->previous(), c);
                EXPECT_EQ(c->end(), c->next()->start());
                EXPECT_FALSE(c->start()->is_lost());
                c = c->next();
            } while (c != nullptr && c != l->start() && ring.size() < 100);
            EXPECT_EQ(c, l->start()) << "loop does not close";
            for (COEDGE* x : ring) {
                COEDGE* other = x->partner();
                EXPECT_NE(other, nullptr);
                if (other == nullptr) continue;
                EXPECT_EQ(other->partner(), x);
                EXPECT_NE(other->sense(), x->sense());
            }
            sizes.push_back(ring.size());
        }
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }

    // Keeps an entity the test makes outside the block, to be lost with it.
    template <class T>
    T* keep(T* e) {
        made.push_back(e);
        return e;
    }

    BODY* block = nullptr;
    FACE* top = nullptr;
    ENTITY_LIST split;
    std::vector<ENTITY*> made;
};

TEST_F(EdgeRelinking, DiagonalBetweenCornersSplitsTheLoop) {
    graph_point a = at_body(corner(-1, -1)), c = at_body(corner(1, 1));
    COEDGE* out = lone_cut(a, c);
    EDGE* cut = out->edge();
    ENTITY_LIST side = side_of({a, c});
    ENTITY_LIST result;
    relink_edges(side, result);

    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{3, 3}));
    EXPECT_EQ(cut->start(), a.body);
    EXPECT_EQ(cut->end(), c.body);
    EXPECT_TRUE(a.graph->is_lost());
    EXPECT_TRUE(c.graph->is_lost());
    // The vertex attributes moved onto the body vertices; the top face is to be split.
    EXPECT_NE(intvert(a.body), nullptr);
    EXPECT_NE(intvert(c.body), nullptr);
    EXPECT_EQ(split.iteration_count(), 1);
    EXPECT_EQ(split.lookup(top), 0);
    EXPECT_EQ(result.iteration_count(), 0);
    // Only the first coedge of a run names a body coedge, and relinking cleared it.
    for (COEDGE* x : {out, out->partner()}) EXPECT_EQ(intcoed(x)->body_coedge(), nullptr);
}

TEST_F(EdgeRelinking, TraceShowsTheRelinkingFromLevelThirty) {
    FILE* previous = debug_file_ptr;
    auto relink_at = [&](int level) {
        graph_point a = at_body(corner(-1, -1)), c = at_body(corner(1, 1));
        lone_cut(a, c);
        ENTITY_LIST side = side_of({a, c});
        return printed([&](FILE* fp) {
            set_debug_file(fp);
            bool2_module_header.set_level(level);
            relink_edges(side, NULL_REF);
            bool2_module_header.set_level(0);
            set_debug_file(previous);
        });
    };
    EXPECT_EQ(relink_at(29), "");
    // The same cut across the bottom face, at the level that shows it.
    top = find_face(block, unit_vector(0, 0, -1));
    const std::string text = relink_at(30);
    for (const char* line : {"Relink vertex ", "\tfirst coedge ", "Reconnect batch: first ", "\tscan forward...\n",
                             "\t\tsplitting body loop: new loop ", "\tSetting loop "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(EdgeRelinking, CutBetweenTwoEdgeMiddlesSplitsTheLoop) {
    // The body edges are split at the graph vertices first, as imprinting does.
    VERTEX* left = nullptr;
    VERTEX* right = nullptr;
    for (COEDGE* c : loop_ring(top->loop())) {
        position m = c->edge()->mid_pos();
        if (std::abs(m.x() + 1) < 1e-9) left = split_in_the_middle(c->edge());
        else if (std::abs(m.x() - 1) < 1e-9) right = split_in_the_middle(c->edge());
    }
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    graph_point l = at_body(left), r = at_body(right);
    COEDGE* out = lone_cut(l, r);
    ENTITY_LIST side = side_of({r, l});
    relink_edges(side, NULL_REF);

    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4, 4}));
    EXPECT_EQ(out->edge()->start(), left);
    EXPECT_EQ(out->edge()->end(), right);
    EXPECT_EQ(split.lookup(top), 0);
}

TEST_F(EdgeRelinking, FanOfSpokesAtOneCornerCutsTheFaceInThree) {
    VERTEX* b_c = nullptr;
    VERTEX* c_d = nullptr;
    for (COEDGE* c : loop_ring(top->loop())) {
        position m = c->edge()->mid_pos();
        if (std::abs(m.x() - 1) < 1e-9) b_c = split_in_the_middle(c->edge());
        else if (std::abs(m.y() - 1) < 1e-9) c_d = split_in_the_middle(c->edge());
    }
    graph_point a = at_body(corner(-1, -1)), m1 = at_body(b_c), m2 = at_body(c_d);
    COEDGE* to_m1 = graph_edge(a, m1);
    COEDGE* to_m2 = graph_edge(a, m2);
    // Both spokes enter the face beside one body coedge; ordering them is relinking's job.
    intcoed(to_m2)->set_body_coedge(intcoed(to_m1)->body_coedge());
    link_round({to_m2, to_m1});
    link_round({to_m1->partner()});
    link_round({to_m2->partner()});
    ENTITY_LIST side = side_of({a, m1, m2});
    relink_edges(side, NULL_REF);

    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{3, 3, 4}));
    for (COEDGE* x : {to_m1, to_m2}) EXPECT_EQ(x->start(), a.body);
}

TEST_F(EdgeRelinking, BranchInsideTheFaceCutsItInThree) {
    graph_point a = at_body(corner(-1, -1)), b = at_body(corner(1, -1)), c = at_body(corner(1, 1));
    graph_point hub = inside(0, 0);
    std::vector<COEDGE*> from_hub;
    for (const graph_point& p : {a, b, c}) from_hub.push_back(graph_edge(hub, p));
    // Round the hub in an order the relinking has to correct.
    link_round({from_hub[0], from_hub[1], from_hub[2]});
    for (COEDGE* x : from_hub) link_round({x->partner()});
    ENTITY_LIST side = side_of({a, b, c});
    relink_edges(side, NULL_REF);

    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{3, 3, 4}));
    EXPECT_FALSE(hub.graph->is_lost());
    for (COEDGE* x : from_hub) EXPECT_EQ(x->start(), hub.graph);
}

TEST_F(EdgeRelinking, SpokeToAPointLoopReplacesItsCoedge) {
    VERTEX* point = keep(new VERTEX(new APOINT(position(0, 0, 1))));
    EDGE* point_edge = keep(new EDGE(point, point, nullptr));
    LOOP* point_loop = add_one_edge_loop(top, point_edge);
    COEDGE* point_coedge = point_loop->start();
    graph_point a = at_body(corner(-1, -1)), p = at_body(point);
    COEDGE* out = lone_cut(a, p);
    ENTITY_LIST side = side_of({a, p});
    relink_edges(side, NULL_REF);

    // The slit from the corner to the point joins the point into the outer loop.
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{6}));
    EXPECT_TRUE(point_coedge->is_lost());
    EXPECT_TRUE(point_edge->is_lost());
    EXPECT_FALSE(point->is_lost());
    EXPECT_TRUE(point->edge_linked(out->edge()));
    EXPECT_EQ(out->end(), point);
}

TEST_F(EdgeRelinking, PointEdgeInNoFaceGoesWithoutItsVertex) {
    graph_point a = at_body(corner(-1, -1));
    EDGE* point = keep(new EDGE(a.graph, a.graph, nullptr));
    COEDGE* forward = keep(new COEDGE(point, FORWARD, nullptr, nullptr));
    COEDGE* reversed = keep(new COEDGE(point, REVERSED, nullptr, nullptr));
    forward->set_next(reversed);
    reversed->set_previous(forward);
    reversed->set_next(forward);
    forward->set_previous(reversed);
    for (COEDGE* x : {forward, reversed}) new ATTRIB_INTCOED(x);
    relink_isolated_vertex(forward);
    EXPECT_TRUE(forward->is_lost());
    EXPECT_TRUE(reversed->is_lost());
    EXPECT_TRUE(point->is_lost());
    // The graph vertex keeps its record for the move onto the body vertex.
    EXPECT_FALSE(a.graph->is_lost());
    EXPECT_NE(intvert(a.graph), nullptr);
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
}

TEST_F(EdgeRelinking, ClosedGraphWireInsideTheFaceBecomesTwoLoops) {
    EDGE* circle = circle_in_top();
    ASSERT_EQ(circle->start(), circle->end());
    new ATTRIB_INTVERT(circle->start());
    auto [wire, out, back] = graph_wire(circle, top);
    ENTITY_LIST side;
    side.add(wire);
    relink_edges(side, NULL_REF);

    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{1, 1, 4}));
    ASSERT_NE(out->loop(), nullptr);
    ASSERT_NE(back->loop(), nullptr);
    EXPECT_NE(out->loop(), back->loop());
    EXPECT_EQ(split.lookup(top), 0);
}

// Replaces the edge's own vertices by the graph vertices.
void end_at(EDGE* e, VERTEX* start, VERTEX* end) {
    VERTEX* own[2] = {e->start(), e->end()};
    e->set_start(start);
    e->set_end(end);
    for (VERTEX* v : own)
        if (v != start && v != end) v->lose();
    for (VERTEX* v : {start, end})
        if (v->count_edges() == 0) v->add_edge(e);
}

TEST_F(EdgeRelinking, ThetaWireInsideTheFaceGivesThreeLoops) {
    // Two graph vertices inside the face joined by a straight edge and two half circles; the
    // links round each vertex are in no particular order.
    graph_point p = inside(-0.5, 0), q = inside(0.5, 0);
    const position centre(0, 0, 1);
    EDGE* middle = make_edge_line(position(-0.5, 0, 1), position(0.5, 0, 1));
    EDGE* upper = make_edge_ellipse(centre, unit_vector(0, 0, -1), vector(-0.5, 0, 0), 1.0, 0.0, M_PI);
    EDGE* lower = make_edge_ellipse(centre, unit_vector(0, 0, 1), vector(-0.5, 0, 0), 1.0, 0.0, M_PI);
    std::vector<COEDGE*> out;
    for (EDGE* e : {middle, upper, lower}) {
        end_at(keep(e), p.graph, q.graph);
        COEDGE* forward = keep(new COEDGE(e, FORWARD, nullptr, nullptr));
        COEDGE* reversed = keep(new COEDGE(e, REVERSED, nullptr, nullptr));
        new ATTRIB_INTCOED(forward, top, face_inside);
        new ATTRIB_INTCOED(reversed, top, face_outside);
        out.push_back(forward);
    }
    link_round({out[0], out[1], out[2]});
    link_round({out[0]->partner(), out[1]->partner(), out[2]->partner()});
    WIRE* wire = keep(new WIRE());
    wire->set_coedge(out[0]);
    ENTITY_LIST side;
    side.add(wire);
    relink_edges(side, NULL_REF);

    // Round the outside of the theta, and round each half disc.
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{2, 2, 2, 4}));
    for (COEDGE* x : out) {
        EXPECT_NE(x->loop(), nullptr);
        EXPECT_NE(x->partner()->loop(), nullptr);
    }
    EXPECT_EQ(split.lookup(top), 0);
}

TEST_F(EdgeRelinking, GraphWireInNoFaceIsRemoved) {
    auto [wire, out, back] = graph_wire(circle_in_top(), nullptr);
    ENTITY_LIST side;
    side.add(wire);
    relink_edges(side, NULL_REF);
    EXPECT_TRUE(out->is_lost());
    EXPECT_EQ(back->owner(), nullptr);
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
    EXPECT_EQ(split.iteration_count(), 0);
}

TEST_F(EdgeRelinking, GraphEdgeAlongABodyEdgeHandsItsAttributesToTheBody) {
    VERTEX* a_body = corner(-1, -1);
    VERTEX* b_body = corner(1, -1);
    COEDGE* body_top = top_coedge_from(a_body);
    ASSERT_EQ(body_top->end(), b_body);
    EDGE* body_edge = body_top->edge();
    COEDGE* body_side = body_top->partner();
    graph_point a = at_body(a_body), b = at_body(b_body);
    COEDGE* out = graph_edge(a, b);
    COEDGE* back = out->partner();
    intcoed(out)->set_type(coedge_edge);
    intcoed(out)->set_body_coedge(body_top);
    intcoed(back)->set_type(coedge_edge);
    intcoed(back)->set_body_coedge(body_side);
    ATTRIB_INTEDGE* along = intedge(out->edge());
    along->set_this_body(body_edge, body_edge->sense());
    link_round({out});
    link_round({back});
    ENTITY_LIST side = side_of({a, b});
    ENTITY_LIST result;
    relink_edges(side, result);

    EXPECT_EQ(along->entity(), body_edge);
    // The spoke discarded at the second vertex did not take that vertex's record with it.
    EXPECT_NE(intvert(a_body), nullptr);
    EXPECT_NE(intvert(b_body), nullptr);
    EXPECT_NE(intcoed(body_top), nullptr);
    EXPECT_NE(intcoed(body_side), nullptr);
    EXPECT_EQ(result.iteration_count(), 1);
    EXPECT_EQ(result.lookup(body_edge), 0);
    EXPECT_TRUE(out->is_lost());
    EXPECT_TRUE(back->is_lost());
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
    EXPECT_EQ(split.iteration_count(), 0);
}

TEST_F(EdgeRelinking, EntryOtherThanVertexOrWireIsRefusedBeforeAnyChange) {
    graph_point a = at_body(corner(-1, -1)), c = at_body(corner(1, 1));
    COEDGE* out = lone_cut(a, c);
    ENTITY_LIST side;
    side.add(a.graph);
    side.add(top);
    EXPECT_EQ(raised([&] { relink_edges(side, NULL_REF); }), boolean_error_code(BAD_RELINK_ENTITY));
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
    EXPECT_EQ(out->owner(), nullptr);
    EXPECT_EQ(out->edge()->start(), a.graph);
    EXPECT_NE(intvert(a.graph), nullptr);
}

TEST_F(EdgeRelinking, FailureInsideAFrameLeavesTheFaceAsItWas) {
    graph_point a = at_body(corner(-1, -1)), c = at_body(corner(1, 1));
    COEDGE* out = lone_cut(a, c);
    ENTITY_LIST side = side_of({a, c});
    LOOP* before = top->loop();
    run_and_fail([&] { relink_edges(side, NULL_REF); });
    EXPECT_EQ(top->loop(), before);
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
    EXPECT_EQ(out->owner(), nullptr);
    EXPECT_EQ(out->edge()->start(), a.graph);
}

// Graphs that relinking cannot give a right body from.
struct bad_graph_case {
    const char* name;
    boolean_boolean_error expected;
    void (*spoil)(COEDGE* out, FACE* top);
};

const bad_graph_case bad_graphs[] = {
    {"edge spoke on a face", INCONS_ATTRIB, [](COEDGE* out, FACE*) { intcoed(out)->set_type(coedge_edge); }},
    {"run without body coedge", BAD_BOUNDARY_COEDGE,
     [](COEDGE* out, FACE*) {
         intcoed(out)->set_body_coedge(nullptr);
         intcoed(out->partner())->set_body_coedge(nullptr);
     }},
    {"run ending in a loop of another face", INCONSISTENT_LOOPS,
     [](COEDGE* out, FACE* top) {
         FACE* other = top->next_face() != nullptr ? top->next_face() : top->shell()->face();
         out->partner()->set_loop(other->loop());
     }},
    {"edge without attribute", BAD_INT_EDGE,
     [](COEDGE* out, FACE*) {
         intcoed(out)->set_type(coedge_edge);
         intedge(out->edge())->lose();
     }},
};

void PrintTo(const bad_graph_case& k, std::ostream* os) { *os << k.name; }

class BadGraphs : public EdgeRelinking, public ::testing::WithParamInterface<bad_graph_case> {};

TEST_P(BadGraphs, RaiseTheBooleanModulesError) {
    graph_point a = at_body(corner(-1, -1)), c = at_body(corner(1, 1));
    COEDGE* out = lone_cut(a, c);
    GetParam().spoil(out, top);
    ENTITY_LIST side = side_of({a, c});
    EXPECT_EQ(raised([&] { relink_edges(side, NULL_REF); }), boolean_error_code(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadGraphs, ::testing::ValuesIn(bad_graphs),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(EdgeRelinking, OpenGraphWireIsRefused) {
    auto [wire, out, back] = graph_wire(make_edge_line(position(-0.5, 0, 1), position(0.5, 0, 1)), top);
    ENTITY_LIST side;
    side.add(wire);
    EXPECT_EQ(raised([&] { relink_edges(side, NULL_REF); }), boolean_error_code(INCOMPLETE_WIRE));
    EXPECT_EQ(checked_loop_sizes(), (std::vector<size_t>{4}));
}

TEST_F(EdgeRelinking, LosingALoopItsFaceDoesNotListRaises) {
    COEDGE* c = new COEDGE(nullptr);
    c->set_next(c);
    c->set_previous(c);
    LOOP* stray = new LOOP(c);
    stray->set_face(top);
    EXPECT_EQ(raised([&] { lose_loop(stray); }), boolean_error_code(INCONSISTENT_LOOPS));
    EXPECT_EQ(loops_of(top).size(), 1u);
    // A listed loop goes without its coedges, which other loops hold by then.
    stray->set_next(top->loop());
    top->set_loop(stray);
    lose_loop(stray);
    EXPECT_TRUE(stray->is_lost());
    EXPECT_FALSE(c->is_lost());
    EXPECT_EQ(loops_of(top).size(), 1u);
    c->lose();
}

}  // namespace
