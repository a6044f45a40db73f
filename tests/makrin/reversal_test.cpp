// Reversal of faces, sheets, solids and wires, and bridging sheets between two coedges.
#include <cmath>

#include "constructors_fixture.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_counts.hxx"

namespace {

// Each test reverses a face, body or wire and checks what must flip (senses, the sign of the
// volume, the wire's direction) against what must hold (area, length, closed links). The reversals
// work in place, so the tests note the pointers, senses and positions beforehand and compare them
// afterwards. The last two tests build a sheet between coedges of two wires with zq_bridge, which
// returns null when it cannot make one.
class Reversal : public ConstructorsTest {};

// A bicubic patch with pcurves on every coedge.
FACE* wavy_patch() {
    std::vector<position> grid;
    // The 16 points are stored with i in the outer loop, x = i and y = j. The sine makes the
    // height vary, so the surface is truly curved.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) grid.emplace_back(i, j, 0.1 * std::sin(i + j));
    FACE* face = nullptr;
    EXPECT_TRUE(api_mk_fa_spl_intp(4, 4, grid.data(), nullptr, nullptr, nullptr, nullptr, face).ok());
    return face;
}

// The three vectors run in parallel, one entry per coedge in loop order. The coedges are kept as
// pointers, so a comparison shows whether they are the same objects and whether the loop starts at
// the same one.
struct loop_state {
    std::vector<COEDGE*> order;
    std::vector<REVBIT> senses;
    std::vector<position> pcurve_starts;
};

loop_state state_of(FACE* face) {
    loop_state s;
    for (COEDGE* c : coedges_of(face->loop())) {
        s.order.push_back(c);
        s.senses.push_back(c->sense());
        // The pcurve is used without a null test, so this works only for faces that have one on
        // each coedge.
        const pcurve& p = c->geometry()->equation();
        par_pos uv = p.eval_position(p.param_range().start_pt());
        // The surface parameters are stored as a position with z = 0, so the test can compare two
        // of them with distance().
        s.pcurve_starts.emplace_back(uv.u, uv.v, 0);
    }
    return s;
}

WIRE* wire_of(BODY* body) { return body->wire() != nullptr ? body->wire() : body->lump()->shell()->wire(); }

}  // namespace

TEST_F(Reversal, FaceReversedTwiceIsTheFaceAgain) {
    FACE* face = wavy_patch();
    ASSERT_NE(face, nullptr);
    loop_state before = state_of(face);
    double area = entity_area(face);
    ASSERT_TRUE(api_reverse_face(face).ok());
    EXPECT_EQ(face->sense(), REVERSED);
    EXPECT_NEAR(entity_area(face), area, 1e-9 * area);
    std::vector<COEDGE*> turned = coedges_of(face->loop());
    EXPECT_EQ(turned.size(), before.order.size());
    for (COEDGE* c : turned) EXPECT_EQ(c->next()->previous(), c);  // the loop stays closed
    // The second reversal must undo the first completely: same first coedge, same order, same
    // senses, and pcurves that start at the same parameters to within 1e-12.
    ASSERT_TRUE(api_reverse_face(face).ok());
    loop_state after = state_of(face);
    EXPECT_EQ(after.order, before.order);
    EXPECT_EQ(after.senses, before.senses);
    for (std::size_t i = 0; i < after.pcurve_starts.size(); ++i)
        EXPECT_LT(distance(after.pcurve_starts[i], before.pcurve_starts[i]), 1e-12);
    face->lose();
    FACE* none = nullptr;
    EXPECT_STREQ(api_reverse_face(none).error_ident(), "NULL_ENTITY");
}

// The outward sides turn inward, so the 1 × 2 × 3 block goes from 6 to −6. Each face must flip its
// sense, and each loop must still run from the end of one coedge to the start of the next.
TEST_F(Reversal, SolidAndSheetVolumesChangeSign) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, block).ok());
    ASSERT_NEAR(body_volume(block), 6.0, 1e-9);
    std::vector<REVBIT> senses;
    for (FACE* f : faces_of(block)) senses.push_back(f->sense());
    ASSERT_TRUE(api_reverse_body(block).ok());
    EXPECT_NEAR(body_volume(block), -6.0, 1e-9);
    std::size_t i = 0;
    for (FACE* f : faces_of(block)) {
        EXPECT_NE(f->sense(), senses[i++]);
        for (COEDGE* c : coedges_of(f->loop())) EXPECT_EQ(c->next()->start(), c->end());
    }
    block->lose();
    FACE* plane = nullptr;
    ASSERT_TRUE(api_make_plface(position(0, 0, 1), position(2, 0, 1), position(0, 1, 1), plane).ok());
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_sheet_from_ff(1, &plane, sheet).ok());
    double before = body_volume(sheet);
    // Changing sign means nothing for zero, so this makes sure that the open sheet, placed at z =
    // 1, has a value to negate.
    EXPECT_NE(before, 0.0);
    ASSERT_TRUE(api_reverse_body(sheet).ok());
    EXPECT_NEAR(body_volume(sheet), -before, 1e-12);
    sheet->lose();
    plane->lose();
}

TEST_F(Reversal, OpenWireStartsAtItsOldLastCoedge) {
    position points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    BODY* body = make_poly_wire(nullptr, 4, points);
    WIRE* wire = wire_of(body);
    COEDGE* first = wire->coedge();
    COEDGE* last = first->next()->next();
    ASSERT_TRUE(api_reverse_wire(wire).ok());
    EXPECT_EQ(wire->coedge(), last);
    // An open end is marked by a coedge linked to itself. After the reversal the old last coedge
    // has nothing before it and the old first has nothing after it, while the length stays at
    // three unit steps.
    EXPECT_EQ(last->previous(), last);
    EXPECT_EQ(first->next(), first);
    EXPECT_EQ(last->sense(), REVERSED);
    EXPECT_LT(distance(last->start_pos(), points[3]), 1e-15);
    double length = 0;
    ASSERT_TRUE(api_wire_len(body, length).ok());
    EXPECT_NEAR(length, 3.0, 1e-12);
    body->lose();
}

TEST_F(Reversal, ClosedAndBranchedWiresKeepTheirFirstCoedge) {
    position square[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    BODY* body = make_poly_wire(nullptr, 5, square);
    WIRE* wire = wire_of(body);
    COEDGE* first = wire->coedge();
    zq_reverse_wire(wire);
    EXPECT_EQ(wire->coedge(), first);
    EXPECT_TRUE(closed_wire(wire));
    // The wire still begins with the same coedge, but that one is now walked backwards, so it ends
    // at the corner where it used to start.
    EXPECT_LT(distance(first->end_pos(), square[0]), 1e-15);
    body->lose();
    // A wire whose coedges have partners: reversed, but it keeps its first coedge.
    position line[2] = {{0, 0, 0}, {1, 0, 0}};
    BODY* open = make_poly_wire(nullptr, 2, line);
    WIRE* w = wire_of(open);
    COEDGE* c = w->coedge();
    // The partner gets links to itself, so that it forms a chain of its own on the same edge and
    // the reversal has valid links to follow.
    COEDGE* partner = new COEDGE(c->edge(), REVERSED, nullptr, nullptr);
    partner->set_next(partner);
    partner->set_previous(partner);
    partner->set_wire(w);
    zq_reverse_wire(w);
    EXPECT_EQ(w->coedge(), c);
    // Both coedges flip together, so the pair still uses the edge in opposite directions.
    EXPECT_EQ(c->sense(), REVERSED);
    EXPECT_EQ(partner->sense(), FORWARD);
    open->lose();
}

TEST_F(Reversal, BridgeBetweenTwoLines) {
    // Lines drawn alike and drawn opposite both give the flat unit square between them; drawn
    // opposite and taken alike the sheet would twist and its area grow.
    struct {
        const char* name;
        position a0, a1, b0, b1;
    } cases[] = {
        {"alike", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {"opposite", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        EDGE* e1 = make_edge_line(c.a0, c.a1);
        EDGE* e2 = make_edge_line(c.b0, c.b1);
        BODY *w1 = nullptr, *w2 = nullptr;
        ASSERT_TRUE(api_make_ewire(1, &e1, w1).ok());
        ASSERT_TRUE(api_make_ewire(1, &e2, w2).ok());
        // In the "opposite" case the second line runs back from (1, 1, 0) to (0, 1, 0), so the
        // function has to join the first line's start to the second line's end to reach an area of
        // 1.
        BODY* sheet = zq_bridge(wire_of(w1)->coedge(), wire_of(w2)->coedge(), 5);
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_NEAR(entity_area(sheet), 1.0, 1e-6) << c.name;
        topology_counts n = count_topology(sheet);
        EXPECT_EQ(n.faces, 1) << c.name;
        EXPECT_EQ(n.coedges, 4) << c.name;
        // The wires are lost separately from the sheet: they are still there after the bridge is
        // built.
        for (BODY* b : {w1, w2, sheet}) b->lose();
    }
}

// A wire that is only a point has no length to span, so the result is null whichever side it is
// on. A last argument of 1 also gives null, even between proper lines.
TEST_F(Reversal, BridgeFromAPointGivesNothing) {
    position p(0, 0, 0);
    BODY* point = make_point_wire(nullptr, p);
    EDGE* e = make_edge_line(position(0, 1, 0), position(1, 1, 0));
    BODY* line = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &e, line).ok());
    EXPECT_EQ(zq_bridge(wire_of(point)->coedge(), wire_of(line)->coedge(), 4), nullptr);
    EXPECT_EQ(zq_bridge(wire_of(line)->coedge(), wire_of(point)->coedge(), 4), nullptr);
    EXPECT_EQ(zq_bridge(wire_of(line)->coedge(), wire_of(line)->coedge(), 1), nullptr);
    point->lose();
    line->lose();
}
