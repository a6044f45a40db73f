// Empty bodies, edges copied into world space with their owner's transform, and the edges
// around a vertex.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "constructors_fixture.hxx"

namespace {

// Checks that bodies, edges and vertices can be queried and that edges can be copied out of their
// owner. Block and wire bodies are built first, their edges are collected through edges_of, and
// the answers are compared with the topology itself. Copies are detached from the body, so they
// are lost separately from it. The last test passes null and wrongly typed entities and expects
// named errors with the outputs left alone.
class TopologyQueries : public ConstructorsTest {};

// Null slots in the list are skipped, so the size of the result is the number of real edges.
std::vector<EDGE*> edges_of(ENTITY* owner) {
    ENTITY_LIST list;
    get_edges(owner, list);
    std::vector<EDGE*> edges;
    for (int i = 0; i < list.count(); ++i)
        if (list[i] != nullptr) edges.push_back(static_cast<EDGE*>(list[i]));
    return edges;
}

}  // namespace

TEST_F(TopologyQueries, EmptyBodyHasNoLumpWireOrTransform) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_body(body).ok());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->lump(), nullptr);
    EXPECT_EQ(body->wire(), nullptr);
    EXPECT_EQ(body->transform(), nullptr);
    body->lose();
}

TEST_F(TopologyQueries, EdgeCopiesCarryTheirOwnersTransform) {
    const transf shift = translate_transf(vector(10, -20, 30));
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 4, 6, block).ok());
    // The transform is set after the block is built, so its edges keep their local coordinates and
    // the placing has to be applied when they are copied.
    block->set_transform(new TRANSFORM(shift));
    EDGE* wire_edges[2] = {make_edge_line(position(0, 0, 0), position(1, 0, 0)),
                           make_edge_line(position(1, 0, 0), position(1, 1, 0))};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_ewire(2, wire_edges, wire).ok());
    // A quarter turn about z, which takes the wire's point (1, 0, 0) to (0, 1, 0); the block
    // covers a pure shift, this one a rotation.
    wire->set_transform(new TRANSFORM(rotate_transf(M_PI / 2, vector(0, 0, 1))));
    struct { const char* name; BODY* body; int edges; } cases[] = {{"block", block, 12}, {"wire", wire, 2}};
    for (const auto& c : cases) {
        const std::vector<EDGE*> edges = edges_of(c.body);
        ASSERT_EQ(static_cast<int>(edges.size()), c.edges) << c.name;
        const transf& placing = c.body->transform()->transform();
        for (EDGE* edge : edges) {
            EXPECT_EQ(zq_owning_body(edge), c.body) << c.name;
            EDGE* copy = nullptr;
            ASSERT_TRUE(api_edge(edge, copy).ok()) << c.name;
            // The copy belongs to no coedge and so has no owning body, although the edge it came
            // from has both.
            EXPECT_EQ(copy->coedge(), nullptr);
            EXPECT_EQ(zq_owning_body(copy), nullptr);
            // The original's positions are in body space, so they are multiplied by the body's
            // transform before comparing. A block corner at (1, 2, 3) must be copied to (11, -18,
            // 33).
            EXPECT_LT(distance(copy->start_pos(), edge->start_pos() * placing), 1e-9) << c.name;
            EXPECT_LT(distance(copy->end_pos(), edge->end_pos() * placing), 1e-9) << c.name;
            // The middle is checked as well as the ends, because right vertices alone would not
            // show that the curve moved with them.
            EXPECT_LT(distance(copy->mid_pos(), edge->mid_pos() * placing), 1e-9) << c.name;
            copy->lose();
        }
    }
    // A free edge has no owner and is copied where it stands.
    EDGE* free_edge = make_edge_line(position(1, 2, 3), position(3, 2, 1));
    EXPECT_EQ(zq_owning_body(free_edge), nullptr);
    EDGE* copy = nullptr;
    ASSERT_TRUE(api_edge(free_edge, copy).ok());
    EXPECT_LT(distance(copy->start_pos(), position(1, 2, 3)), 1e-15);
    EXPECT_LT(distance(copy->end_pos(), position(3, 2, 1)), 1e-15);
    for (ENTITY* e : std::initializer_list<ENTITY*>{free_edge, copy, block, wire}) e->lose();
}

TEST_F(TopologyQueries, EdgesAroundAVertexStartWithItsOwnEdge) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    // The two lines are made with separate vertices at (1, 0, 0). The wire must join them there,
    // which is why the joint case below expects two edges around one vertex.
    EDGE* wire_edges[2] = {make_edge_line(position(0, 0, 0), position(1, 0, 0)),
                           make_edge_line(position(1, 0, 0), position(1, 1, 0))};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_ewire(2, wire_edges, wire).ok());
    struct { const char* name; VERTEX* vertex; int edges; } cases[] = {
        {"block corner", edges_of(block)[0]->start(), 3},
        {"wire joint", wire_edges[0]->end(), 2},
        {"wire end", wire_edges[0]->start(), 1},
    };
    for (const auto& c : cases) {
        ENTITY_LIST around;
        ASSERT_TRUE(api_q_edges_around_vertex(c.vertex, &around).ok()) << c.name;
        ASSERT_EQ(around.count(), c.edges) << c.name;
        // The vertex's own first edge has to lead the list; the order of the rest is not checked.
        EXPECT_EQ(around[0], c.vertex->edge(0)) << c.name;
        std::set<ENTITY*> distinct;
        for (int i = 0; i < around.count(); ++i) {
            ASSERT_TRUE(is_EDGE(around[i]));
            EDGE* edge = static_cast<EDGE*>(around[i]);
            EXPECT_TRUE(edge->start() == c.vertex || edge->end() == c.vertex) << c.name;
            distinct.insert(edge);
        }
        // The set drops repeats, so a size equal to the count shows that no edge was listed twice.
        EXPECT_EQ(static_cast<int>(distinct.size()), c.edges) << c.name;
    }
    block->lose();
    wire->lose();
}

TEST_F(TopologyQueries, RefusalsNameTheirErrorAndAssignNothing) {
    // A marker address that is compared but never dereferenced; if copy still holds it, the
    // refused calls assigned nothing.
    EDGE* const untouched = reinterpret_cast<EDGE*>(0x10);
    EDGE* edge = make_edge_line(position(0, 0, 0), position(1, 0, 0));
    EDGE* copy = untouched;
    EXPECT_STREQ(find_err_ident(api_edge(nullptr, copy).error_number()), "NULL_ENTITY");
    // The cast hands over a live vertex under an edge's type, so the refusal has to come from the
    // entity's actual type.
    EXPECT_STREQ(find_err_ident(api_edge(reinterpret_cast<EDGE*>(edge->start()), copy).error_number()), "NOT_AN_EDGE");
    EXPECT_EQ(copy, untouched);
    ENTITY_LIST around;
    EXPECT_STREQ(find_err_ident(api_q_edges_around_vertex(nullptr, &around).error_number()), "NULL_ENTITY");
    EXPECT_STREQ(find_err_ident(api_q_edges_around_vertex(reinterpret_cast<VERTEX*>(edge), &around).error_number()),
                 "NOT_A_VERTEX");
    // Checked after both refusals, so neither may have added an entry before failing.
    EXPECT_EQ(around.count(), 0);
    EXPECT_STREQ(find_err_ident(api_q_edges_around_vertex(edge->start(), nullptr).error_number()), "NULL_ARRAY");
    edge->lose();
}
