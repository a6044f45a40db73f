// The sweep of a wire's coedge chain along a vector: one face per edge, side edges shared
// between neighbours, the wire gone from its body; forms not built are refused unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "glidex.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// A wire body of the polyline through the points (closed when the last equals the first).
BODY* polyline_wire(std::initializer_list<position> points) {
    const bool closed = (*points.begin() - *(points.end() - 1)).len() < 1e-12;
    std::vector<VERTEX*> vertices;
    for (const position& p : points)
        vertices.push_back(closed && vertices.size() + 1 == points.size() ? vertices.front()
                                                                        : new VERTEX(new APOINT(p)));
    COEDGE* first = nullptr;
    COEDGE* previous = nullptr;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const position a = vertices[i]->geometry()->coords(), b = vertices[i + 1]->geometry()->coords();
        auto* e = new EDGE(vertices[i], vertices[i + 1], make_curve(straight(a, unit_vector(b - a), (b - a).len())));
        auto* c = new COEDGE(e, FORWARD, previous, nullptr);
        if (!first) first = c;
        previous = c;
    }
    if (closed) {
        previous->set_next(first);
        first->set_previous(previous);
    }
    return new BODY(new WIRE(first));
}

int count_of(BODY* b, void (*get)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    get(b, list);
    return list.count();
}

}  // namespace

TEST(SweepChain, OpenPolylineGivesOneFacePerEdgeSharingTheSides) {
    BODY* b = polyline_wire({position(0, 0, 0), position(4, 0, 0), position(4, 3, 0)});
    ASSERT_EQ(zq_sw_chain_vec(b->wire()->coedge(), 0, vector(0, 0, 2), 0.0, 0, 1), 1);
    EXPECT_EQ(b->wire(), nullptr);
    ASSERT_NE(b->lump(), nullptr);
    EXPECT_EQ(count_of(b, [](ENTITY* e, ENTITY_LIST& l) { get_faces(e, l); }), 2);
    // Two bottom, two top and three side edges.
    EXPECT_EQ(count_of(b, [](ENTITY* e, ENTITY_LIST& l) { get_edges(e, l); }), 7);
    EXPECT_EQ(count_of(b, [](ENTITY* e, ENTITY_LIST& l) { get_vertices(e, l); }), 6);
    int shared = 0;
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
        if (c && c->partner()) ++shared;
    }
    EXPECT_EQ(shared, 1);
    // The faces are planes through their edges and the sweep: x z and y z walls.
    for (FACE* f = b->lump()->shell()->face(); f; f = f->next()) {
        const surface& s = f->geometry()->equation();
        EXPECT_EQ(s.type(), plane_type);
        const unit_vector n = s.point_normal(position(4, 0, 1));
        EXPECT_NEAR(n.z(), 0.0, 1e-12);
    }
    b->lose();
    flush_lost_entities();
}

TEST(SweepChain, ClosedSquareSharesEverySide) {
    BODY* b = polyline_wire({position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0),
                             position(0, 0, 0)});
    ASSERT_EQ(zq_sw_chain_vec(b->wire()->coedge(), 0, vector(0, 0, 1), 0.0, 0, 1), 1);
    EXPECT_EQ(count_of(b, [](ENTITY* e, ENTITY_LIST& l) { get_faces(e, l); }), 4);
    EXPECT_EQ(count_of(b, [](ENTITY* e, ENTITY_LIST& l) { get_edges(e, l); }), 12);
    b->lose();
    flush_lost_entities();
}

TEST(SweepChain, FormsNotBuiltAndAZeroPathChangeNothing) {
    BODY* b = polyline_wire({position(0, 0, 0), position(4, 0, 0)});
    COEDGE* c = b->wire()->coedge();
    EXPECT_EQ(zq_sw_chain_vec(c, 1, vector(0, 0, 2), 0.0, 0, 1), 0);
    EXPECT_EQ(zq_sw_chain_vec(c, 0, vector(0, 0, 2), 0.1, 0, 1), 0);
    EXPECT_EQ(zq_sw_chain_vec(c, 0, vector(0, 0, 0), 0.0, 0, 1), 0);
    // Along the edge itself no face can be made.
    EXPECT_EQ(zq_sw_chain_vec(c, 0, vector(1, 0, 0), 0.0, 0, 1), 0);
    EXPECT_NE(b->wire(), nullptr);
    EXPECT_EQ(b->lump(), nullptr);
    b->lose();
    flush_lost_entities();
}
