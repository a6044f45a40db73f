// Wires from points and curves: bulge profiles and their refusals, polylines, wires built from
// curves, point wires, where new wires go in their body, joined vertices, chain order, the
// lists of coedges and vertices, and counts below one.
#include <cmath>
#include <memory>
#include <numbers>

#include "constructors_fixture.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_counts.hxx"

namespace {

// Builds wire bodies from points, bulges and curves, then checks the resulting topology: coedge
// links, shared vertices, total length and the order in which a chain is listed. A wire can hang
// directly under its body or in a shell of a lump, so it is reached by trying the body first. The
// tests use both the api calls, which return an outcome, and the direct functions, which return
// pointers or throw. Bodies are given up with lose, and lists from the enlist calls are deleted by
// the caller. Where a join leaves a wire pointing at a lost or foreign coedge, that pointer is
// cleared before its body is lost.
WIRE* first_wire(BODY* body) { return body->wire() != nullptr ? body->wire() : body->lump()->shell()->wire(); }

// Copies the coedges out so that the list, which belongs to the caller, can be deleted at once.
// The loop relies on the list yielding null at the first index past its end.
std::vector<COEDGE*> wire_coedges(BODY* body) {
    ENTITY_LIST* list = enlist_coedges(body, 1, 0);
    std::vector<COEDGE*> out;
    for (int i = 0; (*list)[i] != nullptr; ++i) out.push_back(static_cast<COEDGE*>((*list)[i]));
    delete list;
    return out;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. If the call fails, the
// test is marked as failed and whatever length then holds, 0 at first, is returned.
double length_of(BODY* body) {
    double length = 0;
    EXPECT_TRUE(api_wire_len(body, length).ok());
    return length;
}

class Wires : public ConstructorsTest {};

}  // namespace

TEST_F(Wires, KwireRefusals) {
    const unit_vector z(0, 0, 1);
    // A wire of n points takes n - 1 bulges, one for each segment. A null ident marks the row that
    // must succeed: going to a second point and back with bulges of 1 encloses an area, whereas
    // the first row has just one distinct point. The chord (1, 0, 1) has a component of 1 along z
    // and so leaves the plane.
    struct {
        const char* name;
        std::vector<position> points;
        std::vector<double> bulges;
        const char* ident;
    } cases[] = {
        {"closed from two points", {{0, 0, 0}, {0, 0, 0}}, {0.5}, "LESS_3_PTS"},
        {"closed from two distinct points and a repeat", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {1, 1}, nullptr},
        {"chord out of the plane", {{0, 0, 0}, {1, 0, 1}}, {0}, "CHORD_NOT_PERP"},
        {"points too close", {{0, 0, 0}, {1e-8, 0, 0}, {1, 1, 0}}, {0, 0}, "ENDS_TOO_CLOSE"},
    };
    for (auto& c : cases) {
        BODY* wire = nullptr;
        outcome result = api_make_kwire(nullptr, z, static_cast<int>(c.points.size()), c.points.data(),
                                        c.bulges.data(), wire);
        if (c.ident == nullptr) {
            EXPECT_TRUE(result.ok()) << c.name << " " << result.error_ident();
        } else {
            EXPECT_STREQ(result.error_ident(), c.ident) << c.name;
            // A refusal must not hand out a half-built body.
            EXPECT_EQ(wire, nullptr) << c.name;
        }
    }
}

TEST_F(Wires, KwireBulgesMakeLinesAndArcsOnTheRightSide) {
    const unit_vector z(0, 0, 1);
    struct {
        double bulge;
        double length;
        double side;  // y of the segment's middle: + on the side of chord x normal (-y here)
    } cases[] = {{0.0, 2.0, 0.0}, {1e-8, 2.0, 0.0}, {1.0, std::numbers::pi, -1.0}, {-1.0, std::numbers::pi, 1.0}};
    // A chord of 2 with bulge 1 is the diameter of a semicircle: radius 1, length pi, middle one
    // unit off the chord. Changing the sign mirrors the arc. A bulge of 1e-8 is treated as zero
    // and gives a true straight instead of an arc of huge radius.
    for (const auto& c : cases) {
        position points[2] = {{0, 0, 0}, {2, 0, 0}};
        double bulges[1] = {c.bulge};
        BODY* wire = nullptr;
        ASSERT_TRUE(api_make_kwire(nullptr, z, 2, points, bulges, wire).ok()) << c.bulge;
        EXPECT_NEAR(length_of(wire), c.length, 1e-9) << c.bulge;
        EDGE* e = first_wire(wire)->coedge()->edge();
        EXPECT_NEAR(e->mid_pos().y(), c.side, 1e-9) << c.bulge;
        // The side is 0 just in the two rows that expect a straight, so it also selects the curve
        // type.
        EXPECT_EQ(e->geometry()->equation().type(), c.side == 0.0 ? straight_type : ellipse_type);
        wire->lose();
    }
}

TEST_F(Wires, KwireOfTwoSemicirclesIsAFullCircle) {
    // Both bulges have the same sign, yet the arcs do not fall on each other: the second chord
    // runs back, which turns its bulge side over. Together they form a circle of diameter 1, whose
    // circumference is pi.
    position points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    double bulges[2] = {1, 1};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_kwire(nullptr, unit_vector(0, 0, 1), 3, points, bulges, wire).ok());
    EXPECT_TRUE(api_closed_wire(wire).ok());
    EXPECT_NEAR(length_of(wire), std::numbers::pi, 1e-9);
    for (COEDGE* c : wire_coedges(wire)) {
        // The cast relies on a bulge of 1 making an ellipse curve. Comparing centre and radius
        // shows that the arcs belong to one circle, which the total length alone would not prove.
        const auto& arc = static_cast<const ellipse&>(c->edge()->geometry()->equation());
        EXPECT_LT(distance(arc.centre(), position(0.5, 0, 0)), 1e-12);
        EXPECT_NEAR(arc.major_axis().len(), 0.5, 1e-12);
    }
    EXPECT_EQ(wire_coedges(wire).size(), 2u);
    wire->lose();
}

TEST_F(Wires, PolylinesOpenAndClosed) {
    struct {
        const char* name;
        std::vector<position> points;
        bool closed;
        double length;
        int coedges;
    } cases[] = {
        {"open", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, false, 3.0, 2},
        {"closed square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, true, 4.0, 4},
    };
    for (auto& c : cases) {
        BODY* wire = nullptr;
        // The call has no flag for closing the wire; repeating the first point at the end is what
        // closes it.
        ASSERT_TRUE(api_make_wire(nullptr, static_cast<int>(c.points.size()), c.points.data(), wire).ok()) << c.name;
        EXPECT_EQ(api_closed_wire(wire).ok(), c.closed) << c.name;
        EXPECT_NEAR(length_of(wire), c.length, 1e-12) << c.name;
        EXPECT_EQ(static_cast<int>(wire_coedges(wire).size()), c.coedges) << c.name;
        ENTITY_LIST* vertices = enlist_vertices(wire, 1, 0);
        // In a closed wire the last edge ends at the first vertex, so there are as many vertices
        // as edges: the square's five points give four of each. The open wire's three points give
        // two edges and three vertices.
        EXPECT_EQ(vertices->count(), c.closed ? c.coedges : c.coedges + 1) << c.name;
        delete vertices;
        wire->lose();
    }
    position same[2] = {{1, 1, 1}, {1, 1, 1}};
    BODY* wire = nullptr;
    // Two equal points are refused rather than read as a closed wire, since the single edge
    // between them would have no length.
    EXPECT_STREQ(api_make_wire(nullptr, 2, same, wire).error_ident(), "ENDS_TOO_CLOSE");
}

TEST_F(Wires, OnePointMakesAPointWire) {
    position p(1, 2, 3);
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 1, &p, wire).ok());
    COEDGE* c = first_wire(wire)->coedge();
    // A point wire still has a coedge. It is linked to itself in both directions and its vertex
    // counts as isolated.
    EXPECT_EQ(c->next(), c);
    EXPECT_EQ(c->previous(), c);
    EXPECT_TRUE(isolated_vertex(c->start()));
    EXPECT_LT(distance(c->start()->geometry()->coords(), p), 1e-15);
    wire->lose();
}

TEST_F(Wires, BuildWireOfOnePoint) {
    position p(0, 0, 0);
    // The major axis runs from the centre (1, 0, 0) to the origin, so the circle passes through p,
    // where the closed edge starts and ends.
    ellipse circle(position(1, 0, 0), unit_vector(0, 0, 1), vector(-1, 0, 0), 1.0);
    curve* curves[1] = {&circle};
    // The second argument asks for a closed wire, which takes one curve for each point: here a
    // full circle of length 2 pi. An open wire takes one curve fewer than it has points, so with
    // one point the curve array further down can be null.
    BODY* closed = build_wire(nullptr, 1, 1, &p, curves);
    COEDGE* c = first_wire(closed)->coedge();
    EXPECT_EQ(c->next(), c);
    EXPECT_EQ(c->previous(), c);
    EXPECT_NEAR(length_of(closed), 2 * std::numbers::pi, 1e-9);
    closed->lose();
    BODY* open = build_wire(nullptr, 0, 1, &p, nullptr);
    c = first_wire(open)->coedge();
    // The open wire's links are null, unlike the closed wire above and the point wire from
    // api_make_wire, which link to themselves.
    EXPECT_EQ(c->next(), nullptr);
    EXPECT_EQ(c->previous(), nullptr);
    open->lose();
}

TEST_F(Wires, BuildWireFromCurvesWithGapsUsesThePoints) {
    // The curves' ends need not meet the points: the edges end at the points' vertices, and a
    // straight that passes off a point leaves a gap the edge does not close.
    position points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // One curve for each pair of neighbouring points. The straights are unbounded, and the points
    // cut each down to a length of 1.
    straight a(position(0, 0, 0), unit_vector(1, 0, 0));
    straight b(position(1, 0, 0), unit_vector(0, 1, 0));
    curve* curves[2] = {&a, &b};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_build_wire(nullptr, 0, 3, points, curves, wire).ok());
    EXPECT_NEAR(length_of(wire), 2.0, 1e-12);
    ENTITY_LIST chain;
    ASSERT_TRUE(api_wire_to_chain(wire, chain).ok());
    ASSERT_EQ(chain.count(), 2);
    EXPECT_LT(distance(static_cast<COEDGE*>(chain[0])->start_pos(), points[0]), 1e-15);
    wire->lose();
}

TEST_F(Wires, WhereTheNewWireGoes) {
    position a[2] = {{0, 0, 0}, {1, 0, 0}};
    position b[2] = {{0, 1, 0}, {1, 1, 0}};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 2, a, body).ok());
    LUMP* old_lump = body->lump();
    BODY* same = nullptr;
    // Passing a body adds the wire to it and returns the same body. The new lump goes in front of
    // the old one.
    ASSERT_TRUE(api_make_wire(body, 2, b, same).ok());
    EXPECT_EQ(same, body);
    EXPECT_EQ(body->lump()->next(), old_lump);
    // The option is the kernel's when registered; otherwise one registered for this test.
    option_header* dangling = find_option("new_dangling_wires");
    // Declared outside the if so that the option outlives the block and dangling stays valid until
    // the end of the test.
    std::unique_ptr<option_header> local;
    if (dangling == nullptr) {
        local = std::make_unique<option_header>("new_dangling_wires", 1);
        dangling = local.get();
    }
    // With the option at 0 the new wire hangs directly under the body and not in a lump of its
    // own.
    dangling->set(0);
    BODY* again = nullptr;
    ASSERT_TRUE(api_make_wire(body, 2, a, again).ok());
    dangling->set(1);
    ASSERT_NE(body->wire(), nullptr);
    EXPECT_EQ(body->wire()->body(), body);
    // Three wires of length 1, two in lumps and one directly under the body: the length covers
    // both places.
    EXPECT_NEAR(length_of(body), 3.0, 1e-12);
    body->lose();
}

TEST_F(Wires, JoinWireVerticesOfTwoWires) {
    position a[2] = {{0, 0, 0}, {1, 0, 0}};
    position b[2] = {{1, 0, 0}, {1, 1, 0}};
    BODY* first = make_poly_wire(nullptr, 2, a);
    BODY* second = make_poly_wire(nullptr, 2, b);
    VERTEX* end_of_first = first_wire(first)->coedge()->end();
    VERTEX* start_of_second = first_wire(second)->coedge()->start();
    // The first vertex is lost and the second takes its place, so the argument order decides which
    // pointer stays usable. The coedges that meet there are linked in both directions.
    EXPECT_EQ(join_wire_vertices(end_of_first, start_of_second), 1);
    EXPECT_TRUE(end_of_first->is_lost());
    COEDGE* c1 = first_wire(first)->coedge();
    COEDGE* c2 = first_wire(second)->coedge();
    EXPECT_EQ(c1->end(), start_of_second);
    EXPECT_EQ(c1->next(), c2);
    EXPECT_EQ(c2->previous(), c1);
    // The caller moves the coedges between wires; here the second wire's coedge joins the first.
    c2->set_wire(first_wire(first));
    // The coedge now belongs to the first wire. Leaving it here as well would put it under both
    // bodies when they are lost.
    first_wire(second)->set_coedge(nullptr);
    ENTITY_LIST chain;
    wire_to_chain(first, chain);
    EXPECT_EQ(chain.count(), 2);
    first->lose();
    second->lose();
}

TEST_F(Wires, JoinWithAnIsolatedVertex) {
    position a[2] = {{0, 0, 0}, {1, 0, 0}};
    position p(1, 0, 0);
    BODY* line = make_poly_wire(nullptr, 2, a);
    BODY* point = make_point_wire(nullptr, p);
    VERTEX* isolated = first_wire(point)->coedge()->start();
    VERTEX* end = first_wire(line)->coedge()->end();
    // The isolated vertex comes first and is lost, as the first vertex was when two wires were
    // joined.
    join_wire_vertices(isolated, end);
    EXPECT_TRUE(isolated->is_lost());
    EXPECT_FALSE(end->is_lost());
    first_wire(point)->set_coedge(nullptr);  // the caller clears the wire's lost coedge
    point->lose();
    BODY* point2 = make_point_wire(nullptr, p);
    VERTEX* isolated2 = first_wire(point2)->coedge()->start();
    // Here the isolated vertex comes second and is still the one lost: being isolated outweighs
    // the argument order.
    join_wire_vertices(end, isolated2);
    EXPECT_TRUE(isolated2->is_lost());
    EXPECT_FALSE(end->is_lost());
    // In this order the point's wire ends up referring to the line's coedge. It has to be cleared
    // before point2 is lost, because the coedge belongs to the line.
    EXPECT_EQ(first_wire(point2)->coedge(), first_wire(line)->coedge());
    first_wire(point2)->set_coedge(nullptr);
    point2->lose();
    line->lose();
}

TEST_F(Wires, SpurAndBridgeRings) {
    APOINT* p0 = new APOINT(0, 0, 0);
    WIRE* wire = make_isolated_wire_vertex(p0);
    VERTEX* v0 = wire->coedge()->start();
    COEDGE* s1 = add_wire_spur(v0, new APOINT(1, 0, 0), new STRAIGHT(straight(position(0, 0, 0), unit_vector(1, 0, 0))));
    EXPECT_EQ(s1, wire->coedge());  // the isolated edge became the first edge
    VERTEX* v1 = s1->end();
    // This vertex already has an edge, so the spur adds a second coedge and links it behind the
    // first.
    COEDGE* s2 = add_wire_spur(v1, new APOINT(1, 1, 0), new STRAIGHT(straight(position(1, 0, 0), unit_vector(0, 1, 0))));
    EXPECT_EQ(s1->next(), s2);
    EXPECT_EQ(s2->previous(), s1);
    // A free end is marked by a coedge that is its own next, not by null.
    EXPECT_EQ(s2->next(), s2);
    // A bridge joins two vertices that both exist already. This one runs along the diagonal from
    // (1, 1, 0) back to the origin and closes the triangle, so both free ends become links to it.
    COEDGE* bridge = add_wire_bridge(s2->end(), v0, new STRAIGHT(straight(position(1, 1, 0), normalise(vector(-1, -1, 0)))));
    EXPECT_EQ(bridge->previous(), s2);
    EXPECT_EQ(bridge->next(), s1);
    EXPECT_TRUE(closed_wire(wire));
    try {
        // The direct function reports by throwing, so reaching the next line means that the
        // refusal did not happen.
        add_wire_bridge(v1, v1, nullptr);
        FAIL() << "a bridge from a vertex of two edges to itself is refused";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), makrin_wire_errmod.message_code(LOOP_BRIDGE));
    }
    // The wire was built without a body; putting it under one lets it be given up in the same way
    // as in the other tests.
    BODY* body = new BODY(wire);
    body->lose();
}

TEST_F(Wires, ChainOrderWithAReversedMiddleCoedge) {
    position a[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    BODY* wire = make_poly_wire(nullptr, 4, a);
    std::vector<COEDGE*> c;
    // Stops by count, since the end of an open chain cannot be assumed to be null: a spur's free
    // end links to itself.
    for (COEDGE* x = first_wire(wire)->coedge(); c.size() < 3; x = x->next()) c.push_back(x);
    // Turn the middle coedge against the chain: its edge runs from the third point back to the
    // second, and its links follow the ring rule (previous at its start, next at its end).
    COEDGE* m = c[1];
    // Both vertices are read from the neighbours, whose edges stay as they are: v1 lies at (1, 0,
    // 0) and v2 at (2, 0, 0).
    VERTEX* v1 = c[0]->end();
    VERTEX* v2 = c[2]->start();
    m->edge()->set_start(v2);
    m->edge()->set_end(v1);
    m->set_previous(c[2]);
    m->set_next(c[0]);
    // The listing takes its direction from the wire's first coedge, so starting with the turned
    // one reverses the whole chain.
    first_wire(wire)->set_coedge(m);
    ENTITY_LIST chain;
    wire_to_chain(wire, chain);
    // Listed from the free end behind the wire's first coedge (m travelled along itself runs
    // from the third point back): the last coedge first, each one once.
    ASSERT_EQ(chain.count(), 3);
    EXPECT_EQ(chain[0], c[2]);
    EXPECT_EQ(chain[1], m);
    EXPECT_EQ(chain[2], c[0]);
    wire->lose();
}

TEST_F(Wires, CountsBelowOneAndBodiesWithoutWires) {
    // A marker address, compared and never dereferenced: the refused calls below must leave it as
    // it is.
    BODY* wire = reinterpret_cast<BODY*>(0x10);
    position p(0, 0, 0);
    EXPECT_STREQ(api_make_wire(nullptr, 0, &p, wire).error_ident(), "OUT_OF_RANGE");
    EXPECT_STREQ(api_make_wire(nullptr, 2, nullptr, wire).error_ident(), "NULL_ARRAY");
    EXPECT_STREQ(api_build_wire(nullptr, 0, -3, &p, nullptr, wire).error_ident(), "OUT_OF_RANGE");
    double bulge = 0;
    EXPECT_STREQ(api_make_kwire(nullptr, unit_vector(0, 0, 1), 0, &p, &bulge, wire).error_ident(), "OUT_OF_RANGE");
    EXPECT_EQ(wire, reinterpret_cast<BODY*>(0x10));
    // The direct functions answer a count below one with null instead of an error.
    EXPECT_EQ(make_poly_wire(nullptr, 0, &p), nullptr);
    EXPECT_EQ(build_wire(nullptr, 1, 0, &p, nullptr), nullptr);
    BODY* empty = nullptr;
    ASSERT_TRUE(api_body(empty).ok());
    ENTITY_LIST chain;
    // A body without wires is valid input and gives an empty chain.
    wire_to_chain(empty, chain);
    EXPECT_EQ(chain.count(), 0);
    empty->lose();
}

TEST_F(Wires, VerticesOfABlock) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, block).ok());
    ENTITY_LIST* vertices = enlist_vertices(block, 1, 1);
    EXPECT_EQ(vertices->count(), 8);
    delete vertices;
    // A cuboid has 12 edges and each borders two faces, which makes 24 coedges, or four for each
    // of the six faces. The two flags are the reverse of those used for wire bodies.
    ENTITY_LIST* coedges = enlist_coedges(block, 0, 1);
    EXPECT_EQ(coedges->count(), 24);
    delete coedges;
    block->lose();
}
