// Edges against edges: crossings with their fuzziness, the mirrored reuse of the other edge's
// list, overlaps that start and end on the edges, and the relation checks at graph vertices
// that delete a wire found outside.
#include "setrix_test_support.hxx"

#include "body_models.hxx"

#include "makrin.hxx"
#include "crossor/intersections.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <cmath>
#include <memory>

namespace {

// Runs pairs of edges through int_edge_cur and reads the linked records that come back. Tests
// build edges with line(), intersect them with against(), then follow next through the records and
// look up the marks left on edges and vertices. The lists must be switched on before the first
// request and off again before the edges go, which SetUp and TearDown take care of.
// RelationChecks, further down, needs none of this: it wires up a small graph by hand and calls
// check_ef_ints on it.
class EdgeCurveIntersections : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        init_attrib_efint_list(1);
    }
    // Undoes SetUp in reverse: the lists are switched off while the edges still exist, then the
    // edges go, and the constructors are shut down last because api_del_entity and the flush come
    // before them.
    void TearDown() override {
        init_attrib_efint_list(0);
        for (EDGE* e : made_) api_del_entity(e);
        flush_lost_entities();
        terminate_constructors();
    }
    // Every edge made here is put in made_, so a test need not delete it. The check is EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    EDGE* line(const position& a, const position& b) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_mk_ed_line(a, b, e).ok());
        made_.push_back(e);
        return e;
    }
    // The copy is reversed when the edge is, so its parameters run with the edge and can be
    // compared with those in the records. The caller owns it.
    static std::unique_ptr<curve> curve_of(EDGE* e) {
        return std::unique_ptr<curve>(e->geometry()->trans_curve(nullptr, e->sense() == REVERSED));
    }
    // The curve copy is a temporary that dies when this returns, yet the tests go on reading the
    // records. With the default infinite region no box cuts anything off.
    static edge_face_int* against(EDGE* e, EDGE* other, const box& region = box::infinite()) {
        return int_edge_cur(e, NULL_REF, *curve_of(other), other, NULL_REF, region);
    }
    std::vector<EDGE*> made_;
};

struct crossing_case {
    double angle;  // between the two edges, radians
    bool fuzzy;    // with the option "fuzzy_angle" at 0.5
};

// The option value 0.5 lies between the flat case, 0.05, and the two steep ones, 1.0 and a right
// angle, so the flat crossing alone must be marked fuzzy.
TEST_F(EdgeCurveIntersections, CrossingEdgesGiveOnePointAndAreFuzzyWhenFlat) {
    option_header fuzzy_angle("fuzzy_angle", 0.5);
    const crossing_case cases[] = {{M_PI / 2, false}, {0.05, true}, {1.0, false}};
    for (const crossing_case& c : cases) {
        // Starts the lists afresh for this pass; the edges of earlier passes stay alive in made_
        // until TearDown.
        init_attrib_efint_list(1);
        EDGE* e1 = line(position(-1, 0, 0), position(1, 0, 0));
        // d has length 1 and the second edge runs from -d to d, so both edges cross at the origin,
        // in the middle of each and far from any vertex.
        vector d(std::cos(c.angle), std::sin(c.angle), 0);
        EDGE* e2 = line(position(0, 0, 0) - d, position(0, 0, 0) + d);
        edge_face_int* r = against(e1, e2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->next, nullptr);
        EXPECT_LT((r->int_point - position(0, 0, 0)).len(), resabs);
        // Two straight edges that cross touch at a single point, so the first lies off the second
        // on either side of it.
        EXPECT_EQ(r->cs_int->low_rel, curve_out);
        EXPECT_EQ(r->cs_int->high_rel, curve_out);
        EXPECT_EQ(r->cs_int->fuzzy, c.fuzzy) << c.angle;
        // surf_uv.u carries the parameter on the other edge's curve; evaluating that curve there
        // must lead back to the crossing.
        EXPECT_LT((curve_of(e2)->eval_position(r->cs_int->surf_uv.u) - position(0, 0, 0)).len(), resabs);
        // A flatter crossing stands for a wider bracket.
        double half = r->cs_int->high_param - r->param;
        // The half width is resabs over the sine of the angle: exactly resabs at a right angle,
        // about 1.19 times resabs at 1.0, and about 20 times at 0.05, where the sine is 0.04998.
        EXPECT_NEAR(half, resabs / std::sin(c.angle), 1e-9);

        // The other edge reads this list mirrored.
        edge_face_int* mirrored = against(e2, e1);
        ASSERT_NE(mirrored, nullptr);
        EXPECT_EQ(mirrored->next, nullptr);
        EXPECT_LT((mirrored->int_point - position(0, 0, 0)).len(), resabs);
        // With the roles swapped, surf_uv.u must now be a parameter on e1; a list copied without
        // swapping the two parameters would not satisfy this in general.
        EXPECT_LT((curve_of(e1)->eval_position(mirrored->cs_int->surf_uv.u) - position(0, 0, 0)).len(), resabs);
    }
}

// The edges cover x from -1 to 1 and from 0 to 2, so they share 0 to 1. The first record opens the
// run at x = 0 and the second closes it at x = 1.
TEST_F(EdgeCurveIntersections, OverlapRunsFromTheOtherEdgeStartToThisEdgeEnd) {
    EDGE* e1 = line(position(-1, 0, 0), position(1, 0, 0));
    EDGE* e3 = line(position(0, 0, 0), position(2, 0, 0));
    edge_face_int* r = against(e1, e3);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->next, nullptr);
    EXPECT_EQ(r->next->next, nullptr);
    EXPECT_LT((r->int_point - position(0, 0, 0)).len(), resabs);
    EXPECT_EQ(r->cs_int->high_rel, curve_coincident);
    EXPECT_EQ(r->cs_int->low_rel, curve_out);  // before the other edge starts
    // The record's vertex is one of this edge's own. x = 0 is inside e1, so there is none,
    // although e3 has a vertex there.
    EXPECT_EQ(r->vertex, nullptr);
    edge_face_int* end = r->next;
    EXPECT_EQ(end->cs_int->low_rel, curve_coincident);
    EXPECT_EQ(end->vertex, e1->end());
    // Compared exactly: a record at a vertex takes the edge's end parameter itself, not a computed
    // value close to it.
    EXPECT_EQ(end->param, e1->end_param());
    // The end vertex has its own mark for e3, and that mark points at the very record in the
    // edge's list, not at a copy.
    ATTRIB_EFINT* mark = find_vfint(e1->end(), e3);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->int_list(), end);
}

// The second edge lies on y = 1.5 + x / 2, which meets y = 0 at x = -3. The infinite lines do
// cross, but beyond the ends of both edges, so no record may result.
TEST_F(EdgeCurveIntersections, EdgesThatMissGiveAnEmptyStoredList) {
    EDGE* e1 = line(position(-1, 0, 0), position(1, 0, 0));
    EDGE* e2 = line(position(-1, 1, 0), position(1, 2, 0));
    EXPECT_EQ(against(e1, e2), nullptr);
    ATTRIB_EFINT* stored = find_efint(e1, e2);
    // An attribute with a null list says that the pair was tested and nothing was found; having no
    // attribute would say nothing about the pair.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->int_list(), nullptr);
}

// The cuboids are [0,1]^3 and [1,2]x[1,2]x[0,1]. They touch along x = 1, y = 1 with z from 0 to 1,
// where each has an edge of the same length.
TEST_F(EdgeCurveIntersections, CuboidsSharingAnEdgeLineGiveACoincidentRunAlongIt) {
    BODY* blank = cuboid_at(1, vector(0.5, 0.5, 0.5));
    BODY* tool = cuboid_at(1, vector(1.5, 1.5, 0.5));
    auto edge_on_line = [](BODY* b) -> EDGE* {
        ENTITY_LIST edges;
        get_edges(b, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            // Each end is compared with a point at its own z, so only x and y count and the
            // vertical edge is found whichever way it runs.
            if ((e->start_pos() - position(1, 1, e->start_pos().z())).len() < 1e-9 &&
                (e->end_pos() - position(1, 1, e->end_pos().z())).len() < 1e-9)
                return e;
        }
        return nullptr;
    };
    EDGE* blank_edge = edge_on_line(blank);
    EDGE* tool_edge = edge_on_line(tool);
    ASSERT_NE(blank_edge, nullptr);
    ASSERT_NE(tool_edge, nullptr);
    edge_face_int* r = against(blank_edge, tool_edge);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->next, nullptr);
    EXPECT_EQ(r->next->next, nullptr);
    EXPECT_EQ(r->cs_int->high_rel, curve_coincident);
    EXPECT_EQ(r->next->cs_int->low_rel, curve_coincident);
    // The run stops with the other edge at both ends.
    EXPECT_EQ(r->cs_int->low_rel, curve_out);
    EXPECT_EQ(r->next->cs_int->high_rel, curve_out);
    // The run covers the whole blank edge, so unlike the partial overlap above both of its records
    // sit at vertices.
    EXPECT_EQ(r->vertex, blank_edge->start());
    EXPECT_EQ(r->next->vertex, blank_edge->end());
    EXPECT_EQ(find_vfint(blank_edge->start(), tool_edge)->int_list(), r);
    // The lists are switched off before the bodies go, as in TearDown, and the bodies are deleted
    // here because made_ does not hold them.
    init_attrib_efint_list(0);
    api_del_entity(blank);
    api_del_entity(tool);
}

// ---- relation checks -----------------------------------------------------------------------

// A graph of one edge between two vertices in a wire, each vertex carrying its tool and blank
// records.
class RelationChecks : public ::testing::Test {
protected:
    // The records come first because the ATTRIB_INTVERT on each vertex ties its blank and tool
    // records to it. Through these a check that starts at v[0] can reach the records of v[1].
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            tool[i] = record(nullptr, i);
            blank[i] = record(nullptr, i);
            v[i] = new VERTEX(new APOINT(i, 0, 0));
        }
        graph_edge = new EDGE(v[0], v[1], make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0))));
        coedge = new COEDGE(graph_edge);
        wire = new WIRE(coedge);
        graph = new BODY(wire);
        for (int i = 0; i < 2; ++i) new ATTRIB_INTVERT(v[i], nullptr, 0, blank[i], nullptr, 0, tool[i]);
    }
    // The graph goes first; the records in records_ are freed later, when the fixture itself is
    // destroyed.
    void TearDown() override {
        graph->lose();
        flush_lost_entities();
    }
    // x serves as both position and parameter. The fixture owns the record, and the plain pointer
    // handed out stays valid when records_ grows, since only the unique_ptr moves.
    edge_face_int* record(EDGE* on, double x) {
        auto* cs = new curve_surf_int(nullptr, position(x, 0, 0), x, curve_in, curve_out);
        records_.emplace_back(new edge_face_int(nullptr, on, cs));
        return records_.back().get();
    }
    std::vector<std::unique_ptr<edge_face_int>> records_;
    edge_face_int* tool[2];
    edge_face_int* blank[2];
    VERTEX* v[2];
    EDGE* graph_edge;
    COEDGE* coedge;
    WIRE* wire;
    BODY* graph;
};

struct relation_case {
    edge_face_rel stored;
    edge_face_rel found;
    bool raises;
};

// A record with no relation takes the found one, an unknown finding leaves the stored one alone,
// and inside against outside raises. No case finds outside, so the wire must survive.
TEST_F(RelationChecks, ARecordTakesTheFoundRelationOrContradictsIt) {
    const relation_case cases[] = {
        {ef_unknown, ef_inside, false}, {ef_inside, ef_inside, false}, {ef_inside, ef_unknown, false},
        {ef_outside, ef_inside, true},
    };
    for (const relation_case& c : cases) {
        tool[0]->rel = c.stored;
        err_mess_type code = raised([&] { check_ef_ints(tool[0], c.found, nullptr, ef_unknown); });
        // raised() is expected to give -1 when nothing was raised.
        EXPECT_EQ(code, c.raises ? boolean_error_code(INCONS_REL) : -1);
        if (!c.raises) {
            EXPECT_EQ(tool[0]->rel, c.found == ef_unknown ? c.stored : c.found);
        }
    }
    check_ef_ints(nullptr, ef_outside, nullptr, ef_outside);  // nothing to check
    EXPECT_FALSE(graph_edge->is_lost());
}

// Only the v[0] record is passed in and found outside. The deletion must still reach v[1] at the
// other end of the wire and set the tool record there too.
TEST_F(RelationChecks, OutsideAtAGraphVertexDeletesTheWholeWire) {
    tool[0]->graph_vertex = v[0];
    check_ef_ints(tool[0], ef_outside, blank[0], ef_unknown);
    EXPECT_TRUE(graph_edge->is_lost());
    EXPECT_TRUE(coedge->is_lost());
    EXPECT_TRUE(v[0]->is_lost());
    EXPECT_TRUE(v[1]->is_lost());
    EXPECT_EQ(wire->coedge(), nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tool[i]->rel, ef_outside);
        EXPECT_EQ(tool[i]->graph_vertex, nullptr);
        // The blank side was passed as unknown, so its records learn nothing from the deletion.
        EXPECT_EQ(blank[i]->rel, ef_unknown);
    }
}

struct deletion_fault {
    const char* what;
    boolean_boolean_error error;
};

// Something at the far vertex v[1] forbids the deletion. The error must come before any part of
// the wire is lost, which also lets the next pass use the same graph.
TEST_F(RelationChecks, AContradictionLeavesTheGraphAsItWas) {
    const deletion_fault faults[] = {{"boundary", FACE_BOUNDARY}, {"inside", INCONS_REL}, {"known", KNOWN_REL}};
    attrib_models m;
    for (const deletion_fault& f : faults) {
        // Both fields a fault may set are cleared first, so each pass carries its own fault and no
        // other.
        tool[1]->rel = ef_unknown;
        blank[1]->edge = nullptr;
        if (std::string(f.what) == "boundary") blank[1]->edge = m.edge();
        if (std::string(f.what) == "inside") tool[1]->rel = ef_inside;
        // A far record already known to be outside raises as well, though it agrees with the new
        // finding.
        if (std::string(f.what) == "known") tool[1]->rel = ef_outside;
        tool[0]->graph_vertex = v[0];
        tool[0]->rel = ef_unknown;
        EXPECT_EQ(raised([&] { check_ef_ints(tool[0], ef_outside, nullptr, ef_unknown); }), boolean_error_code(f.error))
            << f.what;
        EXPECT_FALSE(graph_edge->is_lost());
        EXPECT_FALSE(v[1]->is_lost());
        EXPECT_EQ(wire->coedge(), coedge);
    }
    // m and its edge are destroyed when this test returns, before the fixture and its records, so
    // no record may keep pointing at that edge.
    blank[1]->edge = nullptr;
}

}  // namespace
