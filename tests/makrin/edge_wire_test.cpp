// Free edges and edge wires: end vertices of the edge makers, and make_ewire's orientation,
// joining, closing and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

constexpr double pi = std::numbers::pi;

// These tests make loose edges and feed them to api_make_ewire. After a success the edges hang
// under the body, so losing the body is enough; after a refusal, or with edges that never went
// into a wire, the test loses each edge itself.
class EdgeWires : public ConstructorsTest {};

EDGE* line(double x0, double y0, double x1, double y1) { return make_edge_line(position(x0, y0, 0), position(x1, y1, 0)); }

// An edge with a start vertex only.
EDGE* half_edge(double x, double y) {
    // Both the end vertex and the curve are null, which the wire maker must report as an unbounded
    // edge.
    return new EDGE(new VERTEX(new APOINT(position(x, y, 0))), nullptr, nullptr, FORWARD);
}

// A ratio of 1 and a full turn give a closed edge, whose start and end are one vertex.
EDGE* unit_circle() { return make_edge_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0, 2 * pi); }

// The wire of a wire body, wherever it hangs.
WIRE* wire_of(BODY* body) {
    // Which of the two places is used depends on the new_dangling_wires option, so the other tests
    // look here and need not know its setting.
    if (body->wire()) return body->wire();
    return body->lump()->shell()->wire();
}

err_mess_type ewire_code(makrin_ewire_error e) { return makrin_ewire_errmod.message_code(e); }

TEST_F(EdgeWires, EllipseEndsAtPolarAngles) {
    // The major radius is 2 and the ratio 0.5, so the minor radius is 1 and the quarter ends at
    // (0, 1).
    EDGE* quarter = make_edge_ellipse(position(), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0, pi / 2);
    ASSERT_NE(quarter, nullptr);
    EXPECT_TRUE(same_point(vertex_at(quarter->start()), position(2, 0, 0)));
    EXPECT_TRUE(same_point(vertex_at(quarter->end()), position(0, 1, 0)));
    // At 45° the point lies on the diagonal, not at the ellipse's own parameter π/4.
    EDGE* diagonal = make_edge_ellipse(position(), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0, pi / 4);
    position p = vertex_at(diagonal->end());
    // On the ellipse x squared / 4 + y squared = 1 the diagonal point has x = y = sqrt(0.8), about
    // 0.894. The ellipse parameter of pi / 4 would give (1.414, 0.707) instead.
    EXPECT_NEAR(p.x(), p.y(), 1e-12);
    EXPECT_NEAR(p.x() * p.x() / 4 + p.y() * p.y(), 1.0, 1e-12);
    EDGE* full = unit_circle();
    EXPECT_EQ(full->start(), full->end());
    // The major axis (1, 0, 1) is not perpendicular to the normal along z, so no edge is made and
    // null comes back.
    EXPECT_EQ(make_edge_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 1), 1.0, 0, 1), nullptr);
    quarter->lose();
    diagonal->lose();
    full->lose();
}

TEST_F(EdgeWires, LineOfEqualEndsHasTwoVertices) {
    EDGE* e = make_edge_line(position(1, 2, 3), position(1, 2, 3));
    // Equal positions alone do not make the edge closed; unlike the full circle above, it keeps
    // two separate vertices at one place.
    EXPECT_NE(e->start(), e->end());
    EXPECT_TRUE(same_point(vertex_at(e->start()), vertex_at(e->end())));
    e->lose();
}

TEST_F(EdgeWires, ChainTurnsBackwardEdges) {
    // A→B, C→B, C→D: forward, reversed, forward; open.
    EDGE* edges[3] = {line(0, 0, 1, 0), line(1, 1, 1, 0), line(1, 1, 2, 1)};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(3, edges, body).ok());
    COEDGE* first = wire_of(body)->coedge();
    ASSERT_NE(first, nullptr);
    COEDGE* second = first->next();
    COEDGE* third = second->next();
    EXPECT_EQ(first->edge(), edges[0]);
    EXPECT_EQ(first->sense(), FORWARD);
    // The second edge was drawn from C to B, so its coedge runs against it to carry on from B to
    // C.
    EXPECT_EQ(second->sense(), REVERSED);
    EXPECT_EQ(third->sense(), FORWARD);
    // An open wire has no null links: at either end the coedge points to itself.
    EXPECT_EQ(first->previous(), first);
    EXPECT_EQ(third->next(), third);
    // Joined ends share one vertex.
    EXPECT_EQ(first->end(), second->start());
    EXPECT_EQ(second->end(), third->start());
    body->lose();
}

TEST_F(EdgeWires, FirstEdgeTurnsTowardsTheSecond) {
    // The first edge meets the second with its start at (1, 0), not its end, so it has to be
    // turned round before the chain can go on.
    EDGE* edges[2] = {line(1, 0, 0, 0), line(1, 0, 1, 1)};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(2, edges, body).ok());
    COEDGE* first = wire_of(body)->coedge();
    EXPECT_EQ(first->sense(), REVERSED);
    EXPECT_EQ(first->next()->sense(), FORWARD);
    body->lose();
}

TEST_F(EdgeWires, SquareClosesAndMergesItsLastVertex) {
    EDGE* edges[4] = {line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0)};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(4, edges, body).ok());
    COEDGE* first = wire_of(body)->coedge();
    std::vector<COEDGE*> ring;
    // The limit of 10 stops the walk if the links never come back to the first coedge; the size
    // check then fails instead of the test hanging.
    for (COEDGE* c = first; ring.size() < 10; c = c->next()) {
        ring.push_back(c);
        if (c->next() == first) break;
    }
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(first->previous(), ring.back());
    ENTITY_LIST vertices;
    for (COEDGE* c : ring) {
        vertices.add(c->start());
        vertices.add(c->end());
        EXPECT_EQ(c->end(), c->next()->start());
    }
    // Eight vertices are added, a start and an end for each coedge, but the list holds each one
    // once. Four remain only if the last end was merged with the first start.
    EXPECT_EQ(vertices.iteration_count(), 4);
    body->lose();
}

TEST_F(EdgeWires, SharedVerticesStayInUse) {
    VERTEX* a = new VERTEX(new APOINT(position(0, 0, 0)));
    VERTEX* b = new VERTEX(new APOINT(position(1, 0, 0)));
    VERTEX* c = new VERTEX(new APOINT(position(1, 1, 0)));
    // Both edges already use b, so there is nothing to merge at the joint; discarding one of two
    // equal vertices here would take away the one both edges need.
    EDGE* e0 = new EDGE(a, b, new STRAIGHT(straight(position(0, 0, 0), unit_vector(1, 0, 0))), FORWARD);
    EDGE* e1 = new EDGE(b, c, new STRAIGHT(straight(position(1, 0, 0), unit_vector(0, 1, 0))), FORWARD);
    EDGE* edges[2] = {e0, e1};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(2, edges, body).ok());
    EXPECT_EQ(e0->end(), b);
    EXPECT_EQ(e1->start(), b);
    EXPECT_TRUE(same_point(vertex_at(b), position(1, 0, 0)));
    body->lose();
}

TEST_F(EdgeWires, OneClosedEdgeMakesAClosedWire) {
    EDGE* edges[1] = {unit_circle()};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(1, edges, body).ok());
    COEDGE* c = wire_of(body)->coedge();
    // A closed edge forms a ring of one, so both links lead back to the same coedge.
    EXPECT_EQ(c->next(), c);
    EXPECT_EQ(c->previous(), c);
    body->lose();
}

struct ewire_error_case {
    const char* name;
    // The edges are built by a function because the table is set up before any test runs, while
    // the constructors are started only in SetUp.
    std::function<std::vector<EDGE*>()> edges;
    makrin_ewire_error expected;
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const ewire_error_case& c, std::ostream* os) { *os << c.name; }

// In the gap case the second line starts 2 * resabs past the end of the first, just too far to
// count as joined. The last case joins its first two edges properly, so the break must be found
// further along the chain.
const ewire_error_case ewire_errors[] = {
    {"no edges", [] { return std::vector<EDGE*>{}; }, EMPTY_EDGE_LIST},
    {"circle among two", [] { return std::vector<EDGE*>{line(1, 0, 2, 0), unit_circle()}; }, CLOSED_EDGE},
    {"circle first", [] { return std::vector<EDGE*>{unit_circle(), line(1, 0, 2, 0)}; }, CLOSED_EDGE},
    {"no end vertex", [] { return std::vector<EDGE*>{half_edge(0, 0)}; }, UNBOUNDED_EDGE},
    {"second without end vertex", [] { return std::vector<EDGE*>{line(0, 0, 1, 0), half_edge(1, 0)}; },
     UNBOUNDED_EDGE},
    {"point edge",
     [] {
         // Both ends are the same vertex, as in a closed edge, but there is no curve, so the
         // expected entry is the unbounded one.
         VERTEX* v = new VERTEX(new APOINT(position(0, 0, 0)));
         return std::vector<EDGE*>{new EDGE(v, v, nullptr, FORWARD)};
     },
     UNBOUNDED_EDGE},
    {"gap of two resabs",
     [] { return std::vector<EDGE*>{line(0, 0, 1, 0), line(1 + 2 * resabs, 0, 2, 0)}; }, DISCONNECTED_WIRE},
    {"third apart",
     [] { return std::vector<EDGE*>{line(0, 0, 1, 0), line(1, 0, 2, 0), line(5, 5, 6, 6)}; }, DISCONNECTED_WIRE},
};

class EwireErrors : public EdgeWires, public ::testing::WithParamInterface<ewire_error_case> {};

TEST_P(EwireErrors, RaisesItsEntryAndMakesNoBody) {
    std::vector<EDGE*> edges = GetParam().edges();
    // The pointer starts at a made-up address that is never read through; finding null afterwards
    // shows that the call cleared it.
    BODY* body = reinterpret_cast<BODY*>(0x10);
    EDGE* none[1] = {nullptr};
    // An empty vector may return a null data pointer, so the empty case passes a real array with a
    // count of 0 and tests the count alone.
    outcome result = edges.empty() ? api_make_ewire(0, none, body)
                                   : api_make_ewire(static_cast<int>(edges.size()), edges.data(), body);
    EXPECT_EQ(result.error_number(), ewire_code(GetParam().expected)) << result.error_ident();
    EXPECT_EQ(body, nullptr);
    for (EDGE* e : edges) e->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryError, EwireErrors, ::testing::ValuesIn(ewire_errors));

TEST_F(EdgeWires, DanglingWireOptionDecidesWhereTheWireHangs) {
    option_header* existing = find_option("new_dangling_wires");
    std::unique_ptr<option_header> local;
    // The option may not be registered yet. In that case a local one is made under the same name
    // and lives until the end of the test.
    if (!existing) {
        local = std::make_unique<option_header>("new_dangling_wires", 1);
        existing = local.get();
    }
    for (int on : {1, 0}) {
        existing->set(on);
        EDGE* edges[1] = {line(0, 0, 1, 0)};
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_ewire(1, edges, body).ok());
        if (on) {
            // With the option on the wire hangs from a shell inside a lump, with it off directly
            // from the body, and the other place must stay empty.
            EXPECT_EQ(body->wire(), nullptr);
            ASSERT_NE(body->lump(), nullptr);
            EXPECT_NE(body->lump()->shell()->wire(), nullptr);
        } else {
            EXPECT_EQ(body->lump(), nullptr);
            EXPECT_NE(body->wire(), nullptr);
        }
        body->lose();
    }
    // The option outlives the loop, so it is put back before the later tests make their wires.
    existing->reset();
}

}  // namespace
