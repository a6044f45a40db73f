// Linking a new graph edge into the intersection graph at its vertices: chains, closed edges
// meeting nothing, and dummy edges of isolated points replaced by the new edge.
#include "setrix_test_support.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/straight.hxx"
#include "graph_edge_making.hxx"
#include "graph_edge_walk.hxx"

namespace {

// Hand-builds small pieces of intersection graph, runs link_graph_edge on a new edge, and checks
// coedge order and wires. Tests create vertices and edges with make(), put any existing edge into
// a wire with wire_of(), and name it as start_edge in the span. The blank ring and the tool ring
// are linked alike, but only the blank ring belongs to a wire; the tool ring is reached through
// the edge's ATTRIB_INTEDGE.
class GraphEdgeLinking : public ::testing::Test {
protected:
    void TearDown() override { flush_lost_entities(); }
    VERTEX* vertex(double x, double y) { return new VERTEX(new APOINT(x, y, 0)); }
    // A graph edge with its blank ring (forward, reversed) and its tool ring held by its
    // ATTRIB_INTEDGE; a null end makes a closed edge without curve.
    struct graph_edge {
        EDGE* edge;
        COEDGE *bf, *br, *tf, *tr;
    };
    graph_edge make(VERTEX* a, VERTEX* b, bool with_attrib = true) {
        CURVE* geometry = nullptr;
        // A closed edge has no direction to normalise and gets no curve. Two different vertices
        // must also differ in position, or the direction would be the zero vector.
        if (a != b) {
            position p = a->geometry()->coords();
            geometry = make_curve(straight(p, normalise(b->geometry()->coords() - p)));
        }
        graph_edge g{new EDGE(a, b, geometry), nullptr, nullptr, nullptr, nullptr};
        g.bf = new COEDGE(g.edge, FORWARD);
        g.br = new COEDGE(g.edge, REVERSED);
        // The tool coedges are built without an edge and given it afterwards, which keeps them out
        // of the blank partner ring; their own ring of two is then closed by hand.
        g.tf = new COEDGE(nullptr, FORWARD);
        g.tr = new COEDGE(nullptr, REVERSED);
        for (COEDGE* c : {g.tf, g.tr}) c->set_edge(g.edge);
        g.tf->set_partner(g.tr);
        g.tr->set_partner(g.tf);
        if (with_attrib) (new ATTRIB_INTEDGE(g.edge))->set_tool_coedge(g.tf);
        // Every coedge is recorded as lying on a face. One that lies along a body edge tells a
        // real closed edge from a dummy.
        for (COEDGE* c : {g.bf, g.br, g.tf, g.tr}) new ATTRIB_INTCOED(c, face);
        return g;
    }
    // Links each ring of the edge as a chain on its own (free ends link to the partner).
    static void chain(COEDGE* f, COEDGE* r) {
        f->set_next(r);
        r->set_previous(f);
        r->set_next(f);
        f->set_previous(r);
    }
    WIRE* wire_of(const graph_edge& g) {
        chain(g.bf, g.br);
        chain(g.tf, g.tr);
        // The new wire takes the old first wire as its next and becomes the head of the graph's
        // list.
        auto* w = new WIRE(g.bf, graph->wire());
        graph->set_wire(w);
        w->set_body(graph);
        return w;
    }
    span_info span() { return span_info(&ssi, face, identity, face, identity); }
    // The order matters: m comes before graph and face, whose initialisers call it.
    attrib_models m;
    BODY* graph = m.body();
    FACE* face = m.face();
    transf identity;
    surf_surf_int ssi{nullptr};
};

// With no edge at either end, each coedge is linked to itself and a new wire goes in front of the
// one already there.
TEST_F(GraphEdgeLinking, ClosedEdgeMeetingNothingBecomesAWireOfItsOwn) {
    VERTEX* v = vertex(0, 0);
    graph_edge g = make(v, v);
    WIRE* before = m.keep(new WIRE());
    graph->set_wire(before);
    span_info s = span();
    link_graph_edge(g.edge, v, v, s, graph);
    for (COEDGE* c : {g.bf, g.br, g.tf, g.tr}) {
        EXPECT_EQ(c->next(), c);
        EXPECT_EQ(c->previous(), c);
    }
    WIRE* w = g.bf->wire();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(graph->wire(), w);
    EXPECT_EQ(w->next(), before);
    EXPECT_EQ(w->body(), graph);
    EXPECT_EQ(g.br->wire(), w);
    // The models keep this wire on its own account, so it is taken out of the graph's list before
    // they clean up.
    before->set_owner(nullptr);
    w->set_next(nullptr);
}

TEST_F(GraphEdgeLinking, NewEdgeJoinsTheWireOfTheEdgeAtItsStart) {
    VERTEX* v0 = vertex(0, 0);
    VERTEX* v1 = vertex(1, 0);
    VERTEX* v2 = vertex(1, 1);
    graph_edge e0 = make(v0, v1);
    WIRE* w0 = wire_of(e0);
    graph_edge g = make(v1, v2);
    span_info s = span();
    s.start_edge = e0.edge;
    link_graph_edge(g.edge, v1, v2, s, graph);
    // The path runs out along e0.bf and g.bf and returns along g.br and e0.br; the tool ring
    // follows the same course.
    EXPECT_EQ(e0.bf->next(), g.bf);
    EXPECT_EQ(g.br->next(), e0.br);
    EXPECT_EQ(e0.tf->next(), g.tf);
    EXPECT_EQ(g.tr->next(), e0.tr);
    EXPECT_EQ(g.bf->wire(), w0);
    EXPECT_EQ(g.br->wire(), w0);
    EXPECT_EQ(graph->wire(), w0);
    EXPECT_EQ(w0->next(), nullptr);
}

// A dummy is a closed edge whose coedges all lie on faces, standing for an isolated point. The new
// edge takes its place and gets a wire of its own, leaving the dummy's wire empty.
TEST_F(GraphEdgeLinking, DummyEdgeAtTheStartIsReplacedByTheNewEdge) {
    VERTEX* v1 = vertex(1, 0);
    VERTEX* v2 = vertex(1, 1);
    graph_edge dummy = make(v1, v1);
    WIRE* wd = wire_of(dummy);
    graph_edge g = make(v1, v2);
    span_info s = span();
    s.start_edge = dummy.edge;
    s.end_edge = nullptr;
    link_graph_edge(g.edge, v1, v2, s, graph);
    EXPECT_TRUE(dummy.edge->is_lost());
    EXPECT_TRUE(dummy.bf->is_lost());
    EXPECT_TRUE(dummy.tf->is_lost());
    // The span is cleared too, so that it does not go on naming a lost edge.
    EXPECT_EQ(s.start_edge, nullptr);
    // The vertex is shared with the new edge and must outlive the dummy.
    EXPECT_FALSE(v1->is_lost());
    EXPECT_TRUE(v1->edge_linked(g.edge));
    EXPECT_FALSE(v1->edge_linked(dummy.edge));
    EXPECT_EQ(wd->coedge(), nullptr);
    WIRE* w = g.bf->wire();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w, wd);
    EXPECT_EQ(graph->wire(), w);
}

TEST_F(GraphEdgeLinking, ClosedEdgeAlongABodyEdgeIsNoDummy) {
    VERTEX* v1 = vertex(1, 0);
    VERTEX* v2 = vertex(1, 1);
    graph_edge closed = make(v1, v1);
    // One of the four coedges on a body edge is enough to make this closed edge real, so it is
    // kept and the new edge joins its wire.
    find_sys_attrib<ATTRIB_INTCOED>(closed.tr, ATTRIB_INTCOED_TYPE)->set_edge(m.edge());
    WIRE* wc = wire_of(closed);
    graph_edge g = make(v1, v2);
    span_info s = span();
    s.start_edge = closed.edge;
    link_graph_edge(g.edge, v1, v2, s, graph);
    EXPECT_FALSE(closed.edge->is_lost());
    EXPECT_EQ(s.start_edge, closed.edge);
    EXPECT_EQ(closed.bf->next(), g.bf);
    EXPECT_EQ(g.bf->wire(), wc);
}

TEST_F(GraphEdgeLinking, GraphEdgeWithoutItsAttributeRaises) {
    VERTEX* v1 = vertex(1, 0);
    VERTEX* v2 = vertex(1, 1);
    graph_edge g = make(v1, v2, false);
    span_info s = span();
    EXPECT_EQ(raised([&] { link_graph_edge(g.edge, v1, v2, s, graph); }), boolean_error_code(BAD_INT_EDGE));
    // The error is raised before the new edge is put into any wire.
    EXPECT_EQ(g.bf->wire(), nullptr);
    // Put into a wire so that the test's graph body loses it; its tool ring goes by hand.
    wire_of(g);
    g.tf->lose();
    g.tr->lose();
}

}  // namespace
