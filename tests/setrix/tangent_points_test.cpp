// Terminators of tangent intersection curves on a body edge lying in the other face's surface:
// the edge's records gain one at the terminator, and a graph edge already built along the body
// edge through the point is split there.
#include "setrix_test_support.hxx"
#include "block_splitting.hxx"
#include "tool_blank_fixture.hxx"

#include "makrin.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "body_intersection_settings.hxx"

namespace {

ATTRIB_INTCOED* intcoed(const COEDGE* c) { return find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); }
ATTRIB_INTEDGE* intedge(const EDGE* e) { return find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE); }

std::vector<COEDGE*> ring_of(COEDGE* first) {
    std::vector<COEDGE*> ring;
    for (COEDGE* c = first; c != nullptr && (ring.empty() || c != first); c = c->partner()) ring.push_back(c);
    return ring;
}

edge_face_int* record(EDGE* e, double t, curve_surf_rel low, curve_surf_rel high) {
    const curve& c = e->geometry()->equation();
    position p = c.eval_position(e->sense() == REVERSED ? -t : t);
    auto* cs = new curve_surf_int(nullptr, p, t, low, high);
    cs->low_param = t - 1e-6;
    cs->high_param = t + 1e-6;
    return new edge_face_int(nullptr, e, cs);
}

// Two unit blocks, a blank and a tool, with the edge-face records and curves a test makes.
class TwoBlocks : public tool_blank_test {
protected:
    void SetUp() override {
        tool_blank_test::SetUp();
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, blank).ok());
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, tool).ok());
    }
    void TearDown() override {
        delete curves;
        tool_blank_test::TearDown();
    }
    // A graph edge G from a to b in a new graph body, with a blank ring and a tool ring of a
    // forward and a reversed coedge each (attributes from `attrib(side, sense, coedge)`), both
    // rings closed round G's ends, in one wire.
    template <class Attrib>
    EDGE* graph_edge_with_rings(VERTEX* a, VERTEX* b, Attrib&& attrib) {
        graph = new BODY();
        int_graph = graph;
        position pa = a->geometry()->coords(), pb = b->geometry()->coords();
        auto* g = new EDGE(a, b, make_curve(straight(pa, normalise(pb - pa))));
        auto* ga = new ATTRIB_INTEDGE(g);
        COEDGE* rings[2][2];
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < 2; ++k) {
                auto* c = new COEDGE();
                c->set_edge(g);
                c->set_sense(k == 0 ? FORWARD : REVERSED);
                attrib(side, k, c);
                rings[side][k] = c;
            }
            COEDGE* f = rings[side][0];
            COEDGE* r = rings[side][1];
            f->set_partner(r);
            r->set_partner(f);
            f->set_next(r);
            r->set_previous(f);
            r->set_next(f);
            f->set_previous(r);
        }
        g->set_coedge(rings[0][0]);
        ga->set_tool_coedge(rings[1][0]);
        auto* wire = new WIRE(rings[0][0], nullptr);
        graph->set_wire(wire);
        wire->set_body(graph);
        for (auto& ring : rings)
            for (COEDGE* c : ring) c->set_wire(wire);
        return g;
    }
    surf_surf_int* curves = nullptr;
};

// A blank block whose first top edge has records against a tool face: a coincident stretch
// over the whole edge (or, with a crossing, over its first half only).
class TangentPoints : public TwoBlocks {
protected:
    void SetUp() override {
        TwoBlocks::SetUp();
        edge = blank->lump()->shell()->face()->loop()->start()->edge();
        tool_face = tool->lump()->shell()->face();
        t0 = edge->start_param();
        t1 = edge->end_param();
    }
    void records(bool with_crossing) {
        first = record(edge, t0, curve_unknown, curve_coincident);
        double mid = 0.5 * (t0 + t1);
        last = record(edge, t1, with_crossing ? curve_in : curve_coincident, curve_unknown);
        if (with_crossing) {
            edge_face_int* end_of_stretch = record(edge, mid, curve_coincident, curve_out);
            first->next = end_of_stretch;
            end_of_stretch->next = last;
        } else {
            first->next = last;
        }
        attrib = new ATTRIB_EFINT(edge, tool_face, first, t0, t1);
    }
    // A graph edge running with the body edge from one end to the other, its blank ring on the
    // edge's two faces (boundary coedges) and its tool ring on the tool face, both closed
    // round its ends.
    void graph_edge_along() {
        start = new VERTEX(new APOINT(edge->start_pos()));
        end = new VERTEX(new APOINT(edge->end_pos()));
        COEDGE* body_coedges[2] = {edge->coedge(), edge->coedge()->partner()};
        g = graph_edge_with_rings(start, end, [&](int side, int k, COEDGE* c) {
            if (side == 0) new ATTRIB_INTCOED(c, body_coedges[k]->loop()->face(), face_outside, body_coedges[k], coedge_boundary);
            else new ATTRIB_INTCOED(c, tool_face, face_inside);
        });
        intedge(g)->set_this_body(edge, 0);
        intedge(g)->set_other_body(tool_face, 0);
        first->graph_edge = g;
        first->graph_vertex = start;
        last->graph_vertex = end;
    }
    surf_surf_term* terminator_at(double t) {
        const curve& c = edge->geometry()->equation();
        position p = c.eval_position(edge->sense() == REVERSED ? -t : t);
        auto* term = new surf_surf_term(p, par_pos(), par_pos(0.25, 0.75));
        curves = new surf_surf_int(nullptr, nullptr, term, nullptr);
        return term;
    }
    void add_at(double t) {
        terminator = terminator_at(t);
        add_tangents(edge, attrib, NULL_REF, 1, curves, box(position(-5, -5, -5), position(5, 5, 5)));
    }
    std::vector<edge_face_int*> list() const {
        std::vector<edge_face_int*> out;
        for (edge_face_int* r = attrib->int_list(); r != nullptr; r = r->next) out.push_back(r);
        return out;
    }
    EDGE* edge = nullptr;
    FACE* tool_face = nullptr;
    double t0 = 0, t1 = 0;
    edge_face_int* first = nullptr;
    edge_face_int* last = nullptr;
    ATTRIB_EFINT* attrib = nullptr;
    VERTEX* start = nullptr;
    VERTEX* end = nullptr;
    EDGE* g = nullptr;
    surf_surf_term* terminator = nullptr;
};

TEST_F(TangentPoints, TerminatorInsideACoincidentStretchAddsOneRecord) {
    records(false);
    double t = t0 + 0.3 * (t1 - t0);
    add_at(t);
    std::vector<edge_face_int*> after = list();
    ASSERT_EQ(after.size(), 3u);
    edge_face_int* added = after[1];
    EXPECT_NEAR(added->param, t, 1e-12);
    EXPECT_EQ(added->cs_int->low_rel, curve_coincident);
    EXPECT_EQ(added->cs_int->high_rel, curve_coincident);
    EXPECT_LT(added->cs_int->low_param, t);
    EXPECT_GT(added->cs_int->high_param, t);
    // A blank edge takes the terminator's second parameter pair.
    EXPECT_EQ(added->cs_int->surf_uv.u, 0.25);
    ASSERT_NE(terminator->term_data, nullptr);
    EXPECT_EQ(static_cast<bool1_ss_term_data*>(terminator->term_data)->ef_ints[1]->next, added);
    EXPECT_EQ(added->graph_vertex, nullptr);
    EXPECT_EQ(added->graph_edge, nullptr);
}

TEST_F(TangentPoints, TerminatorsNearAnEndOrOnARecordAddNothing) {
    records(false);
    for (double t : {t0 + 1e-9, t1 - 1e-9, t0}) {
        delete curves;
        curves = nullptr;
        add_at(t);
        EXPECT_EQ(list().size(), 2u) << "at " << t;
    }
}

TEST_F(TangentPoints, TerminatorOutsideEveryCoincidentStretchRaises) {
    records(true);
    err_mess_type code = raised([&] { add_at(t0 + 0.75 * (t1 - t0)); });
    EXPECT_EQ(code, boolean_error_code(ADDTANG_PROBLEM));
    EXPECT_EQ(list().size(), 3u);
}

TEST_F(TangentPoints, TerminatorInsideAGraphEdgeSplitsIt) {
    records(false);
    graph_edge_along();
    COEDGE* blank_forward = g->coedge();
    COEDGE* blank_reversed = blank_forward->partner();
    COEDGE* tool_forward = intedge(g)->tool_coedge();
    double t = t0 + 0.4 * (t1 - t0);
    FILE* previous = debug_file_ptr;
    std::string text = printed([&](FILE* fp) {
        set_debug_file(fp);
        bool1_module_header.set_level(30);
        add_at(t);
        bool1_module_header.set_level(0);
        set_debug_file(previous);
    });
    for (const char* line : {"add_tangents to edge ", " - 1 tangency points found\n", "add new edge-face intersection ",
                             "Splitting edge ", "\tgraph edge forward:\n", "Blank coedges:\n", "Tool coedges:\n", "\told: ",
                             "\t Resetting coedge_type from boundary to face: end_intcoed "})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    std::vector<edge_face_int*> after = list();
    ASSERT_EQ(after.size(), 3u);
    edge_face_int* added = after[1];
    VERTEX* v = added->graph_vertex;
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR((v->geometry()->coords() - added->int_point).len(), 0, resabs);
    auto* d = static_cast<bool1_ss_term_data*>(terminator->term_data);
    EXPECT_EQ(d->ef_ints[0]->graph_vertex, v);
    EXPECT_EQ(d->ef_ints[1]->graph_vertex, v);
    auto* va = find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE);
    ASSERT_NE(va, nullptr);
    EXPECT_EQ(va->this_entity(), edge);
    EXPECT_EQ(va->this_ef_int(), added);
    EXPECT_NEAR(va->this_edge_param(), t, 1e-12);

    // G now ends at the new vertex, the new edge runs on from it to G's old end.
    EXPECT_EQ(g->start(), start);
    EXPECT_EQ(g->end(), v);
    EDGE* e2 = added->graph_edge;
    ASSERT_NE(e2, nullptr);
    ASSERT_NE(e2, g);
    EXPECT_EQ(first->graph_edge, g);
    EXPECT_EQ(e2->start(), v);
    EXPECT_EQ(e2->end(), end);
    EXPECT_EQ(end->edge(0), e2);
    EXPECT_EQ(v->edge(0), g);
    // Each piece's range comes from its own vertices.
    EXPECT_NEAR((g->end_pos() - g->start_pos()).len() + (e2->end_pos() - e2->start_pos()).len(), (edge->end_pos() - edge->start_pos()).len(), resabs);
    EXPECT_GT(g->param_range().length(), 0);
    EXPECT_GT(e2->param_range().length(), 0);
    ASSERT_NE(intedge(e2), nullptr);
    EXPECT_EQ(intedge(e2)->this_entity(), edge);
    EXPECT_EQ(intedge(e2)->other_entity(), tool_face);

    // Both rings are split: each new ring is separate, with one coedge per old one, on the same
    // body faces.
    std::vector<COEDGE*> blank_ring = ring_of(e2->coedge());
    std::vector<COEDGE*> tool_ring = ring_of(intedge(e2)->tool_coedge());
    ASSERT_EQ(blank_ring.size(), 2u);
    ASSERT_EQ(tool_ring.size(), 2u);
    for (COEDGE* c : blank_ring) EXPECT_EQ(std::count(tool_ring.begin(), tool_ring.end(), c), 0);
    COEDGE* new_forward = blank_ring[0]->sense() == FORWARD ? blank_ring[0] : blank_ring[1];
    COEDGE* new_reversed = new_forward == blank_ring[0] ? blank_ring[1] : blank_ring[0];
    EXPECT_EQ(new_forward->sense(), FORWARD);
    EXPECT_EQ(new_reversed->sense(), REVERSED);
    EXPECT_EQ(intcoed(new_forward)->body_entity(), intcoed(blank_forward)->body_entity());
    EXPECT_EQ(intcoed(new_reversed)->body_entity(), intcoed(blank_reversed)->body_entity());
    EXPECT_EQ(intcoed(new_forward)->face_rel(), face_outside);
    // Through the new vertex, and round G's old end as before.
    EXPECT_EQ(blank_forward->next(), new_forward);
    EXPECT_EQ(new_forward->previous(), blank_forward);
    EXPECT_EQ(new_reversed->next(), blank_reversed);
    EXPECT_EQ(blank_reversed->previous(), new_reversed);
    EXPECT_EQ(new_forward->next(), new_reversed);
    EXPECT_EQ(new_reversed->previous(), new_forward);
    EXPECT_EQ(tool_forward->next()->edge(), e2);
    EXPECT_EQ(new_forward->wire(), blank_forward->wire());
    // The coedges starting at the new vertex no longer run from the body coedge's start.
    EXPECT_EQ(intcoed(new_forward)->type(), coedge_face);
    EXPECT_EQ(intcoed(new_forward)->body_coedge(), nullptr);
    EXPECT_EQ(intcoed(blank_reversed)->type(), coedge_face);
    EXPECT_EQ(intcoed(blank_forward)->type(), coedge_boundary);
    EXPECT_EQ(intcoed(new_reversed)->type(), coedge_boundary);
}

// A terminator on a vertical edge of each of two blocks standing corner to corner, the two
// edges on one line: each edge's list for a face round the other edge gains a record there,
// and the lists of the faces round each edge are searched for the other edge's new record.
class TangentPointsOnTwoEdges : public TwoBlocks {
protected:
    void SetUp() override {
        TwoBlocks::SetUp();
        blank_edge = vertical_edge_at(blank, 0.5, 0.5);
        tool_edge = vertical_edge_at(tool, -0.5, -0.5);
        ASSERT_NE(blank_edge, nullptr);
        ASSERT_NE(tool_edge, nullptr);
    }
    static EDGE* vertical_edge_at(BODY* b, double x, double y) {
        for (FACE* f = b->lump()->shell()->face(); f != nullptr; f = f->next())
            for (COEDGE* c : loop_ring(f->loop())) {
                position s = c->edge()->start_pos(), e = c->edge()->end_pos();
                if (std::fabs(s.x() - x) < resabs && std::fabs(s.y() - y) < resabs && std::fabs(e.x() - x) < resabs &&
                    std::fabs(e.y() - y) < resabs)
                    return c->edge();
            }
        return nullptr;
    }
    // The edge's whole length lies in the face's surface.
    static ATTRIB_EFINT* stretch(EDGE* e, FACE* f) {
        edge_face_int* a = record(e, e->start_param(), curve_unknown, curve_coincident);
        a->next = record(e, e->end_param(), curve_coincident, curve_unknown);
        return new ATTRIB_EFINT(e, f, a, e->start_param(), e->end_param());
    }
    EDGE* blank_edge = nullptr;
    EDGE* tool_edge = nullptr;
};

TEST_F(TangentPointsOnTwoEdges, EachEdgeFindsTheOthersNewRecord) {
    const transf to_blank = translate_transf(vector(1, 1, 0));
    const box region(position(-5, -5, -5), position(5, 5, 5));
    struct row {
        const char* name;
        bool blank_list_round_the_tool_edge;
        bool raises;
    } rows[] = {{"lists_round_both_edges", true, false}, {"blank_list_on_another_face", false, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        FACE* tool_face = tool_edge->coedge()->loop()->face();
        FACE* far_tool_face = nullptr;
        for (FACE* f = tool->lump()->shell()->face(); f != nullptr; f = f->next())
            if (f != tool_face && f != tool_edge->coedge()->partner()->loop()->face()) far_tool_face = f;
        ATTRIB_EFINT* tool_list = stretch(tool_edge, blank_edge->coedge()->loop()->face());
        ATTRIB_EFINT* blank_list = stretch(blank_edge, r.blank_list_round_the_tool_edge ? tool_face : far_tool_face);
        auto* term = new surf_surf_term(position(0.5, 0.5, 0.1), par_pos(0.1, 0.2), par_pos(0.3, 0.4));
        delete curves;
        curves = new surf_surf_int(nullptr, nullptr, term, nullptr);
        add_tangents(tool_edge, tool_list, to_blank, 0, curves, region);
        ASSERT_NE(term->term_data, nullptr);
        auto* d = static_cast<bool1_ss_term_data*>(term->term_data);
        edge_face_int* on_tool = d->ef_ints[0]->next;
        ASSERT_NE(on_tool, nullptr);
        EXPECT_EQ(on_tool->edge, tool_edge);
        err_mess_type code = raised([&] { add_tangents(blank_edge, blank_list, NULL_REF, 1, curves, region); });
        EXPECT_EQ(code, r.raises ? boolean_error_code(ADDTANG_PROBLEM) : err_mess_type(-1));
        edge_face_int* on_blank = d->ef_ints[1]->next;
        ASSERT_NE(on_blank, nullptr);
        EXPECT_EQ(on_blank->edge, blank_edge);
        const double t = blank_edge->sense() == REVERSED ? -on_blank->param : on_blank->param;
        EXPECT_NEAR((blank_edge->geometry()->equation().eval_position(t) - position(0.5, 0.5, 0.1)).len(), 0, resabs);
        // Without graph vertices or edges there the graph is not touched.
        EXPECT_EQ(d->ef_ints[0]->graph_vertex, nullptr);
        EXPECT_EQ(on_blank->graph_vertex, nullptr);
        tool_list->lose();
        blank_list->lose();
    }
}

// A graph vertex already at the terminator, on a graph edge running up both edges from it,
// is found through the list of the tool edge's second face; both edges' records at the point
// then take it, and every list of a face round one edge for the other edge learns the point.
TEST_F(TangentPointsOnTwoEdges, AGraphVertexAtTheTerminatorReachesEveryList) {
    const transf to_blank = translate_transf(vector(1, 1, 0));
    const box region(position(-5, -5, -5), position(5, 5, 5));
    const position p(0.5, 0.5, 0.1);
    FACE* tool_faces[2] = {tool_edge->coedge()->loop()->face(), tool_edge->coedge()->partner()->loop()->face()};
    FACE* blank_faces[2] = {blank_edge->coedge()->loop()->face(), blank_edge->coedge()->partner()->loop()->face()};
    auto param_at = [](EDGE* e, const position& q) {
        double t = e->geometry()->equation().param(q);
        return e->sense() == REVERSED ? -t : t;
    };
    const double t1 = param_at(blank_edge, p);
    const double t0 = param_at(tool_edge, position(-0.5, -0.5, 0.1));

    // The graph: an edge from the terminator's point up the two body edges.
    auto* v = new VERTEX(new APOINT(p));
    auto* va = new ATTRIB_INTVERT(v, blank_edge, t1, nullptr, tool_edge, t0, nullptr);
    EDGE* g = graph_edge_with_rings(v, new VERTEX(new APOINT(position(0.5, 0.5, 0.5))), [&](int side, int k, COEDGE* c) {
        new ATTRIB_INTCOED(c, side == 0 ? blank_faces[k] : tool_faces[k], face_outside);
    });
    auto along = [](EDGE* e) { return (e->end_pos() - e->start_pos()).z() > 0 ? 0 : 1; };
    intedge(g)->set_this_body(blank_edge, along(blank_edge));
    intedge(g)->set_other_body(tool_edge, along(tool_edge));

    // Records of each edge along the other's faces; the blank edge's list for the tool edge's
    // second face already has the point, at the graph vertex.
    ATTRIB_EFINT* tool_list = stretch(tool_edge, blank_faces[0]);
    ATTRIB_EFINT* tool_list_second = stretch(tool_edge, blank_faces[1]);
    stretch(blank_edge, tool_faces[0]);
    ATTRIB_EFINT* blank_list_second = stretch(blank_edge, tool_faces[1]);
    edge_face_int* known = record(blank_edge, t1, curve_coincident, curve_coincident);
    known->graph_vertex = v;
    known->next = blank_list_second->int_list()->next;
    blank_list_second->int_list()->next = known;

    auto* term = new surf_surf_term(p, par_pos(0.1, 0.2), par_pos(0.3, 0.4));
    curves = new surf_surf_int(nullptr, nullptr, term, nullptr);
    add_tangents(tool_edge, tool_list, to_blank, 0, curves, region);
    add_tangents(blank_edge, find_efint(blank_edge, tool_faces[0]), NULL_REF, 1, curves, region);

    auto* d = static_cast<bool1_ss_term_data*>(term->term_data);
    ASSERT_NE(d, nullptr);
    edge_face_int* r0 = d->ef_ints[0]->next;
    edge_face_int* r1 = d->ef_ints[1]->next;
    ASSERT_NE(r0, nullptr);
    ASSERT_NE(r1, nullptr);
    for (edge_face_int* r : {d->ef_ints[0], d->ef_ints[1], r0, r1, known}) EXPECT_EQ(r->graph_vertex, v);
    EXPECT_EQ(r0->graph_edge, g);
    EXPECT_EQ(r1->graph_edge, g);
    // The vertex records the last record of each body that reached it.
    EXPECT_EQ(va->this_entity(), blank_edge);
    EXPECT_EQ(va->other_entity(), tool_edge);
    // The tool edge's list for the blank edge's second face learnt the point.
    std::vector<edge_face_int*> second;
    for (edge_face_int* r = tool_list_second->int_list(); r != nullptr; r = r->next) second.push_back(r);
    ASSERT_EQ(second.size(), 3u);
    edge_face_int* learnt = second[1];
    EXPECT_NEAR(learnt->param, t0, 1e-9);
    EXPECT_EQ(learnt->edge, tool_edge);
    EXPECT_EQ(learnt->graph_vertex, v);
    EXPECT_EQ(va->this_ef_int(), known);
    EXPECT_EQ(va->other_ef_int(), learnt);
    const surface& sf = blank_faces[1]->geometry()->equation();
    EXPECT_NEAR((sf.eval_position(learnt->cs_int->surf_uv) - p).len(), 0, resabs);
}

}  // namespace
