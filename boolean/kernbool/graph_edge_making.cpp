// Graph edge construction: geometry, edge attribute and the two coedge rings of a new graph
// edge, the geometric fixing of relations along free and cusp body edges, and the updates of a
// graph edge (or isolated-point edge) met again.
#include "graph_edge_making.hxx"

#include "setrix/boolean_errors.hxx"
#include "coincidence_records.hxx"
#include "graph_edge_walk.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

#include "partner_ring.hxx"
#include "span_pcurves.hxx"

#include <cmath>
#include <optional>
#include <vector>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

// Lets callers pass a null transform for "none". The identity is static so that the returned
// reference stays valid after the call.
const transf& as_ref(const transf* t) {
    static const transf identity;
    return t != nullptr ? *t : identity;
}

bool reflects(const transf* t) { return t != nullptr && t->reflect(); }

ATTRIB_INTCOED* intcoed_of(const COEDGE* c) {
    return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
}

// A graph edge must carry this attribute, so a missing one raises an error here. The coedge and
// vertex lookups beside it return null instead, and their callers have to test for it.
ATTRIB_INTEDGE* intedge_of(const EDGE* e) {
    auto* a = static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
    if (a == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    return a;
}

ATTRIB_INTVERT* intvert_of(const VERTEX* v) {
    return static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1));
}

// The edge of an isolated point: no curve, and the same vertex at both ends. Two null vertices
// also compare equal, so code that goes on to use the vertex must test it as well.
bool degenerate(const EDGE* e) { return e->geometry() == nullptr && e->start() == e->end(); }

// Closes a chain of new coedges (linked as partners in creation order) into a ring.
void close_ring(const std::vector<COEDGE*>& chain) {
    // The modulo sends the last coedge back to the first: three coedges link 0 to 1, 1 to 2 and 2
    // to 0. A chain of one becomes its own partner, and an empty chain is left alone.
    for (size_t i = 0; i < chain.size(); ++i) chain[i]->set_partner(chain[(i + 1) % chain.size()]);
}

COEDGE* new_coedge(EDGE* g, REVBIT sense) {
    auto* c = new COEDGE();
    c->set_edge(g);
    c->set_sense(sense);
    return c;
}

// A ring needs a coedge of each sense: one on no body entity is added for a missing sense, and
// the chain is closed into a ring.
void add_missing_senses(EDGE* g, const bool have[2], std::vector<COEDGE*>& chain, coedge_type type) {
    // Index 0 stands for forward and 1 for reversed, as in the `have` flags the callers fill. With
    // both flags false two coedges are added, so the chain is not empty when it is closed and the
    // callers may take its front or back.
    for (int s = 0; s < 2; ++s) {
        if (have[s]) continue;
        COEDGE* c = new_coedge(g, s == 1 ? REVERSED : FORWARD);
        new ATTRIB_INTCOED(c, nullptr, face_unknown, nullptr, type);
        chain.push_back(c);
    }
    close_ring(chain);
}

// The reference body coedge of a side's point: coedge1 under a reflecting transform, else
// coedge2.
COEDGE* reference_coedge(const face_face_int* p, const transf* t) {
    if (p == nullptr) return nullptr;
    return reflects(t) ? p->coedge1 : p->coedge2;
}

face_body_rel side_rel(const face_info& f, REVBIT sense, int reversed) {
    // A coedge sees the left side when it runs the way the span does. A reversed coedge on an edge
    // that is itself reversed on the curve therefore gets left_rel, since the two reversals
    // cancel.
    bool left = (sense == FORWARD) == (reversed == 0);
    return left ? f.left_rel : f.right_rel;
}

// The part of the curve copy between the span's vertices, or the whole curve.
CURVE* span_geometry(span_info& s, VERTEX* v1, VERTEX* v2) {
    // No geometry is the mark of an isolated point; together with equal vertices it makes the edge
    // degenerate.
    if (s.isolated || s.curve_copy == nullptr) return nullptr;
    CURVE* made = nullptr;
    if (v1 != v2) {
        curve* before[2] = {nullptr, nullptr};
        position p1 = v1->geometry()->coords();
        // Both splits work on the span's own curve_copy, in this order: the first takes off what
        // lies before the span, the second cuts at the span's end. The part before the span is not
        // needed and is deleted.
        s.curve_copy->split(s.prev_param, &p1, before);
        if (before[0] != nullptr) {
            delete before[0];
            curve* piece[2] = {nullptr, nullptr};
            position p2 = v2->geometry()->coords();
            s.curve_copy->split(s.this_param, &p2, piece);
            if (piece[0] != nullptr) {
                // The piece belongs to this function and is deleted at the end of the block, so
                // the CURVE has to be made from it before then.
                std::unique_ptr<curve> hold(piece[0]);
                made = make_curve(*piece[0]);
            }
        }
    }
    if (made != nullptr) return made;
    // Reached when the span starts and ends at one vertex, or when a split yields no piece. The
    // CURVE is kept in the span, so later calls with the same span share it, and make_graph_edge
    // recognises a whole-curve edge by comparing with it.
    if (s.whole_curve == nullptr) s.whole_curve = make_curve(*s.curve_copy);
    return s.whole_curve;
}

// The parameter curve (or intcurve index) of the graph edge on a side's face. The intersector's
// parameter curve of a closed curve covers one period from the curve's start; a span that runs
// past its end (across the curve's start) takes its own, held in `over_span`: the span's coedges
// once had a parameter curve ending short of their edge (a torus cut by a block's face, the
// edge running from 2.46 to 4.48 on a pcurve of 0 to 2.76).
const pcurve* side_pcurve(const span_info& s, int side, EDGE* g, const FACE* face, int& index,
                          std::optional<pcurve>& over_span) {
    // Three sources are tried in turn: a parameter curve made for the span, the intersector's own
    // one, and last the index of a parameter curve held inside the intcurve. Null with index 0
    // means that none applies.
    index = 0;
    if (g->geometry() == nullptr) return nullptr;
    const pcurve* pc = s.ssi == nullptr ? nullptr : side == 1 ? s.ssi->pcurve1 : s.ssi->pcurve2;
    if (pc != nullptr) {
        // The range is read from the graph edge, so make_graph_edge must set a whole loop's range
        // before it builds the rings.
        const interval range = g->param_range();
        over_span = pcurve_over_span(*pc, span_curve_period(s), range.start_pt(), range.end_pt());
        // The pointer leads into the caller's optional and is good only as long as that lives.
        if (over_span) return &*over_span;
    }
    if (pc != nullptr) return pc;
    const SURFACE* sf = face->geometry();
    const CURVE* cv = g->geometry();
    if (sf != nullptr && sf->has_equation() && sf->equation().parametric() && cv->has_equation() &&
        cv->equation().type() == intcurve_type &&
        static_cast<const intcurve&>(cv->equation()).pcur_present(side))
        index = side;
    return nullptr;
}

// Builds one side's ring in one of three ways: along a boundary edge of the body, across a face,
// or on a wire edge. Only the boundary case sets `kind`; the other two leave it 0.
COEDGE* make_side_ring(EDGE* g, span_info& s, face_info& f, int& kind) {
    kind = 0;
    const char* who = f.side == 1 ? "Tool" : "Blank";
    if (f.cont == cont_on) {
        // A span along the face's boundary names the boundary edge it runs on; a curve that
        // came "on" at a point without a coedge (a terminator of a curve lying along the
        // boundary in pieces) names none, and the span cannot be built.
        if (f.edge == nullptr) sys_error(boolean_error_code(BAD_CONTAINMENT));
        // A reflecting transform and a reversed side each turn the coedge senses round, and
        // together they cancel: reflecting and reversed gives 0, either one alone gives 1.
        int flip = reflects(f.transf_ptr) != (f.reversed != 0) ? 1 : 0;
        COEDGE* ring = make_boundary_coedges(g, f.entity, f.left_rel, f.right_rel, f.edge, flip);
        kind = body_edge_kind(f.edge);
        const edge_face_int* a = f.prev_ff != nullptr ? f.prev_ff->high_int : nullptr;
        const edge_face_int* b = f.this_ff != nullptr ? f.this_ff->low_int : nullptr;
        // From and to the same point of the body edge along it: a span of no length, unless it
        // runs once round a closed edge (the one point at both ends, a period apart).
        const bool whole_period = s.curve_copy != nullptr && s.curve_copy->periodic() &&
                                  std::fabs(s.this_param - s.prev_param) > resnor;
        // The two records are the one leaving the span's start and the one arriving at its end. If
        // both sit at, say, 0.3 on the body edge and the curve has not run round a period, the
        // edge is marked fuzzy.
        if (a != nullptr && b != nullptr && a->cs_int != nullptr && b->cs_int != nullptr &&
            a->cs_int->param == b->cs_int->param && s.curve_copy != nullptr && !whole_period)
            intedge_of(g)->set_fuzzy_int();
        return ring;
    }
    COEDGE* start_ref = reference_coedge(f.prev_ff, f.transf_ptr);
    COEDGE* end_ref = reference_coedge(f.this_ff, f.transf_ptr);
    if (trace(30)) {
        vorn_printf("%s start_ff ", who);
        debug_pointer(f.prev_ff);
        vorn_printf(", body_coedge ");
        debug_pointer(start_ref);
        vorn_printf("\n%s end_ff ", who);
        debug_pointer(f.this_ff);
        vorn_printf(", body_coedge ");
        debug_pointer(end_ref);
        vorn_printf("\n");
    }
    if (is_FACE(f.entity)) {
        auto* face = static_cast<FACE*>(f.entity);
        int index = 0;
        // Declared out here because `pc` may point into it; it must last until make_face_coedges
        // has made its PCURVEs.
        std::optional<pcurve> over_span;
        const pcurve* pc = side_pcurve(s, f.side, g, face, index, over_span);
        return make_face_coedges(g, face, f.left_rel, f.right_rel, pc, index, start_ref, end_ref);
    }
    auto* wire_edge = static_cast<EDGE*>(f.entity);
    VERTEX* v = nullptr;
    // A wire side needs the body vertex the span touches, if there is one. The end point's vertex
    // replaces the start's when both have one; with neither, make_wire_coedges treats the point as
    // lying inside the edge.
    if (f.prev_ff != nullptr && f.prev_ff->low_int != nullptr) v = f.prev_ff->low_int->vertex;
    if (f.this_ff != nullptr && f.this_ff->low_int != nullptr && f.this_ff->low_int->vertex != nullptr)
        v = f.this_ff->low_int->vertex;
    if (trace(30)) vorn_printf("%s %s\n", who, f.entity->type_name());
    return make_wire_coedges(g, wire_edge, v, f.left_rel, f.right_rel, start_ref, end_ref);
}

}  // namespace

// Works in a fixed order: curve, edge, parameter range, edge attribute, the two side rings, and
// last the relations that only geometry can settle. Each step reads what the earlier ones stored.
EDGE* make_graph_edge(VERTEX* v1, VERTEX* v2, span_info& s) {
    CURVE* geometry = span_geometry(s, v1, v2);
    auto* g = new EDGE(v1, v2, geometry, FORWARD);
    // A whole loop from a vertex back to it runs over the span walked, not over the period the
    // vertex's point inverts into: where the loop closes at a corner (through the pinch point
    // of a spline torus) the curve's ends keep their own directions, and an edge over the next
    // period would start with the direction the loop comes back in.
    if (v1 == v2 && geometry != nullptr && geometry == s.whole_curve && s.curve_copy->periodic() &&
        std::fabs(s.this_param - s.prev_param - s.curve_copy->param_period()) <= resnor * s.curve_copy->param_period()) {
        // With a period of 6.28 and a walk from 1.0 to 7.28 the edge keeps the range 1.0 to 7.28.
        // The test above measures the closing error as a fraction of the period, and lets only a
        // walk of one full period through.
        const interval walked(s.prev_param, s.this_param);
        g->set_param_range(&walked);
    }
    if (trace(30)) {
        vorn_printf("Making new edge ");
        debug_pointer(g);
        vorn_printf(" from vertex ");
        debug_pointer(v1);
        vorn_printf(" to ");
        debug_pointer(v2);
        vorn_printf("\n");
    }
    auto* attrib = new ATTRIB_INTEDGE(g);
    face_info& tool = s.tool_info;
    face_info& blank = s.blank_info;
    // A side that runs along a boundary records the body edge; any other side records the entity
    // itself.
    attrib->set_other_body(tool.cont == cont_on ? tool.edge : tool.entity, tool.reversed);
    attrib->set_this_body(blank.cont == cont_on ? blank.edge : blank.entity, blank.reversed);

    int k1 = 0, k2 = 0;
    COEDGE* c1 = make_side_ring(g, s, tool, k1);
    // The edge has room for one coedge pointer, and the blank's ring takes it; the tool's ring is
    // reached through the attribute. The update functions fetch the rings the same way, so the two
    // must not be exchanged.
    attrib->set_tool_coedge(c1);
    COEDGE* c2 = make_side_ring(g, s, blank, k2);
    g->set_coedge(c2);
    for (face_info* f : {&tool, &blank}) {
        int& k = f == &tool ? k1 : k2;
        if (k == 0 && g->geometry() != nullptr && (f->left_rel == face_unknown || f->right_rel == face_unknown))
            k = 1;
    }
    fix_coedges(c1, tool.transf_ptr, k1, c2, blank.transf_ptr, k2);
    // Kind 3 is a body edge that belongs to no loop. The attribute at the head of its ring is
    // given the one at the head of the other side's ring.
    if (k1 == 3 || k2 == 3) {
        ATTRIB_INTCOED* a1 = intcoed_of(c1);
        ATTRIB_INTCOED* a2 = intcoed_of(c2);
        if (k1 == 3 && a1 != nullptr) a1->set_coin_attrib(a2);
        if (k2 == 3 && a2 != nullptr) a2->set_coin_attrib(a1);
    }
    return g;
}

COEDGE* make_face_coedges(EDGE* g, FACE* face, face_body_rel left, face_body_rel right, const pcurve* pc,
                          int index, COEDGE* start_ref, COEDGE* end_ref) {
    // Exactly one coedge of each sense, partners of each other. At an isolated point only the
    // forward one names the face, as the reversed one has no curve to run back along.
    COEDGE* fwd = new_coedge(g, FORWARD);
    COEDGE* rev = new_coedge(g, REVERSED);
    fwd->set_partner(rev);
    rev->set_partner(fwd);
    (new ATTRIB_INTCOED(fwd, face, left, start_ref, coedge_unknown))->set_face_seen();
    (new ATTRIB_INTCOED(rev, g->geometry() != nullptr ? face : nullptr, right, end_ref, coedge_unknown))
        ->set_face_seen();
    // An explicit parameter curve wins over an index. The reversed coedge runs the other way, so
    // it gets a negated copy, or the negative index, which says the same for a curve held in the
    // intcurve.
    if (pc != nullptr) {
        fwd->set_geometry(new PCURVE(*pc));
        pcurve negated(*pc);
        negated.negate();
        rev->set_geometry(new PCURVE(negated));
    } else if (index != 0) {
        fwd->set_geometry(new PCURVE(g->geometry(), index));
        rev->set_geometry(new PCURVE(g->geometry(), -index));
    }
    return fwd;
}

// Mirrors the body edge's partner ring: each body coedge gets a graph coedge that refers back to
// it, with the sense turned round if `flip` is set.
COEDGE* make_boundary_coedges(EDGE* g, ENTITY* entity, face_body_rel left, face_body_rel right, EDGE* body_edge,
                              int flip) {
    std::vector<EDGE*> taken{body_edge};
    // Where the body edge is only a point, all degenerate edges at its vertex share that point, so
    // the coedges of each are taken. The list is cleared first because the vertex's own list
    // supplies the edges.
    if (degenerate(body_edge) && body_edge->start() != nullptr) {
        taken.clear();
        VERTEX* v = body_edge->start();
        for (int i = 0; v->edge(i) != nullptr; ++i)
            if (degenerate(v->edge(i))) taken.push_back(v->edge(i));
    }
    std::vector<COEDGE*> chain;
    bool have[2] = {false, false};
    for (EDGE* e : taken) {
        for (COEDGE* b : partner_ring(e->coedge())) {
            // The flip is an exclusive or: a reversed body coedge becomes forward when flip is 1
            // and stays reversed when it is 0.
            REVBIT sense = (b->sense() == REVERSED) != (flip != 0) ? REVERSED : FORWARD;
            LOOP* loop = b->loop();
            ENTITY* body_entity = loop != nullptr ? static_cast<ENTITY*>(loop->face()) : entity;
            // Left and right are known only for the face the span was walked on. Neighbouring
            // faces round the edge stay face_unknown and unseen until update_coedges meets them; a
            // coedge with no loop is coincident and gets face_antisymmetric.
            face_body_rel rel = face_unknown;
            if (loop == nullptr) rel = face_antisymmetric;
            else if (body_entity == entity) rel = sense == REVERSED ? right : left;
            COEDGE* c = new_coedge(g, sense);
            auto* a = new ATTRIB_INTCOED(c, body_entity, rel, b, coedge_edge);
            if (body_entity == entity) a->set_face_seen();
            have[sense == REVERSED] = true;
            chain.push_back(c);
        }
    }
    add_missing_senses(g, have, chain, coedge_edge);
    return chain.front();
}

COEDGE* make_wire_coedges(EDGE* g, EDGE* w, VERTEX* vertex, face_body_rel left, face_body_rel right,
                          COEDGE* start_ref, COEDGE* end_ref) {
    // The span meets the wire inside an edge, not at a vertex, so only that edge is concerned and
    // one coedge of each sense is enough.
    if (vertex == nullptr) {
        COEDGE* fwd = new_coedge(g, FORWARD);
        COEDGE* rev = new_coedge(g, REVERSED);
        fwd->set_partner(rev);
        rev->set_partner(fwd);
        (new ATTRIB_INTCOED(fwd, w, left, start_ref, coedge_unknown))->set_face_seen();
        (new ATTRIB_INTCOED(rev, w, right, end_ref, coedge_unknown))->set_face_seen();
        return fwd;
    }
    // A work list of the wire edges at the vertex, which grows while the loop below goes through
    // it. That loop must use an index, since adding an entry can move the vector's storage. Edges
    // with a loop are kept out, and an edge is listed once.
    std::vector<EDGE*> edges;
    auto list_edge = [&edges](EDGE* e) {
        if (e != nullptr && e->coedge() != nullptr && e->coedge()->loop() == nullptr &&
            std::find(edges.begin(), edges.end(), e) == edges.end())
            edges.push_back(e);
    };
    for (int i = 0; vertex->edge(i) != nullptr; ++i) list_edge(vertex->edge(i));
    std::vector<COEDGE*> chain;
    bool have[2] = {false, false};
    for (size_t i = 0; i < edges.size(); ++i) {
        EDGE* x = edges[i];
        for (REVBIT sense : {FORWARD, REVERSED}) {
            // An edge starting at the vertex gives a forward coedge and one ending there a
            // reversed coedge. A closed edge does both and gives two.
            VERTEX* at = sense == FORWARD ? x->start() : x->end();
            if (at != vertex) continue;
            COEDGE* c = new_coedge(g, sense);
            auto* a = new ATTRIB_INTCOED(c, x, face_unknown, sense == FORWARD ? start_ref : end_ref, coedge_unknown);
            // Relations are known only for the wire edge the span was walked on. The others are
            // entered as unknown and unseen, for update_wire_coedges to fill in.
            if (x == w) {
                a->set_face_rel(sense == FORWARD ? left : right, conf_unconfirmed);
                a->set_face_seen();
            }
            have[sense == REVERSED] = true;
            chain.push_back(c);
        }
        // Follows the wire's own links past the vertex, so that an edge missing from the vertex's
        // list is still found through its neighbours.
        for (COEDGE* c : partner_ring(x->coedge())) {
            if (c->start() == vertex && c->previous() != nullptr) list_edge(c->previous()->edge());
            if (c->end() == vertex && c->next() != nullptr) list_edge(c->next()->edge());
        }
    }
    add_missing_senses(g, have, chain, coedge_boundary);
    // The chain is a closed ring by now, so the partner of its last coedge is its first.
    return chain.back()->partner();
}

// Says how far the relations along a body edge need geometry: 3 for an edge on no loop, 2 for the
// free edge of a single-sided face, 1 for a cusp or the free edge of a double-sided face, and 0
// for an ordinary or degenerate edge. fix_coedges chooses its method by this number.
int body_edge_kind(EDGE* e) {
    COEDGE* first = e->coedge();
    if (first == nullptr || first->loop() == nullptr) return 3;
    if (degenerate(e)) return 0;
    std::vector<COEDGE*> ring = partner_ring(first);
    for (size_t i = 0; i < ring.size(); ++i)
        for (size_t j = i + 1; j < ring.size(); ++j) {
            if (ring[i]->sense() == ring[j]->sense()) continue;
            // Normals that point opposite ways cancel: (0,0,1) and (0,0,-1) add up to length 0,
            // while two at right angles give about 1.41. Only coedges of different sense are
            // compared, and one such pair is enough for a cusp.
            vector sum = coedge_mid_norm(ring[i]) + coedge_mid_norm(ring[j]);
            if (sum.len() < resabs) return 1;
        }
    if (ring.size() == 1) return first->loop()->face()->sides() == SINGLE_SIDED ? 2 : 1;
    return 0;
}

// The kind of one side's edge decides how the other side's ring is corrected, hence the crossed
// arguments. Kinds 0 and 3 change nothing.
void fix_coedges(COEDGE* c1, const transf* t1, int k1, COEDGE* c2, const transf* t2, int k2) {
    // Two free edges have a method of their own. Without the early return both one-sided
    // corrections would run, and each would overwrite relations with only the other edge in view.
    if (k1 == 2 && k2 == 2) {
        fix_coedges_2free(c2, t2, c1, t1);
        return;
    }
    if (k1 == 2) fix_coedges_free(c2, t2, c1, t1);
    else if (k1 == 1) fix_coedges_cusp(c2, t2, c1, t1);
    if (k2 == 2) fix_coedges_free(c1, t1, c2, t2);
    else if (k2 == 1) fix_coedges_cusp(c1, t1, c2, t2);
}

// Tests each coedge of `ring` that lies on a face against the other ring and overwrites what the
// intersector gave. The result is stored as confirmed, so update_ring will not change it later.
void fix_coedges_cusp(COEDGE* ring, const transf* ring_tf, COEDGE* other, const transf* other_tf) {
    if (trace(30)) vorn_printf("fix_coedges_cusp:\n");
    for (COEDGE* x : partner_ring(ring)) {
        ATTRIB_INTCOED* a = intcoed_of(x);
        if (a == nullptr || a->face() == nullptr) continue;
        face_body_rel r = test_coedge_containment(x, as_ref(ring_tf), other, as_ref(other_tf));
        a->set_face_rel(r, conf_confirmed);
        if (trace(30)) {
            vorn_printf("Coedge ");
            debug_pointer(x);
            vorn_printf(" containment: %s\n", enum_table_name(face_body_rel_table, r));
        }
    }
}

// Round a free edge the other body has just one sheet, which can lie in only one of the sectors
// between the ring's coedges. The coedge bordering that sector becomes inside and the rest
// outside.
void fix_coedges_free(COEDGE* ring, const transf* ring_tf, COEDGE* other, const transf* other_tf) {
    if (trace(30)) vorn_printf("fix_coedges_free:\n");
    COEDGE* o = find_in_partner_ring(other, false, [](COEDGE* c) {
        ATTRIB_INTCOED* a = intcoed_of(c);
        return a != nullptr && a->face() != nullptr;
    });
    // With no coedge on a face there is no sheet to place, so the ring keeps its relations.
    if (o == nullptr) return;
    COEDGE* adjacent = get_adjacent_coedge(o, as_ref(other_tf), ring, as_ref(ring_tf), o->sense() == REVERSED ? 1 : 0);
    for (COEDGE* x : partner_ring(ring))
        if (ATTRIB_INTCOED* a = intcoed_of(x)) a->set_face_rel(x == adjacent ? face_inside : face_outside, conf_confirmed);
}

// Two sheets meeting at their free edges are settled by sense alone, which is why the transforms
// go unused. Opposite senses put each sheet outside the other.
void fix_coedges_2free(COEDGE* ring, const transf*, COEDGE* other, const transf*) {
    if (trace(30)) vorn_printf("fix_coedges_2free:\n");
    auto first_face = [](COEDGE* start) {
        return find_in_partner_ring(start, false, [](COEDGE* c) {
            ATTRIB_INTCOED* a = intcoed_of(c);
            return a != nullptr && a->face() != nullptr;
        });
    };
    COEDGE* r = first_face(ring);
    COEDGE* o = first_face(other);
    if (r == nullptr || o == nullptr) return;
    if (trace(30)) {
        vorn_printf("Coedges ");
        debug_pointer(r);
        vorn_printf(" and ");
        debug_pointer(o);
    }
    if (r->sense() != o->sense()) {
        intcoed_of(r)->set_face_rel(face_outside, conf_confirmed);
        intcoed_of(o)->set_face_rel(face_outside, conf_confirmed);
        if (trace(30)) vorn_printf(" compatible: both outside\n");
    } else if (trace(30)) {
        vorn_printf(" not compatible\n");
    }
}

namespace {

// Inserts a new coedge on the ring's edge right after `ring`, in its wire.
COEDGE* insert_after(COEDGE* ring, REVBIT sense) {
    COEDGE* c = new_coedge(ring->edge(), sense);
    c->set_owner(ring->owner());
    // The old partner has to be read before ring's pointer is changed. A coedge without a partner
    // counts as a ring of one, so the result is a ring of two.
    c->set_partner(ring->partner() != nullptr ? ring->partner() : ring);
    ring->set_partner(c);
    return c;
}

// A coedge on the body entity, seen, added to the ring after `ring` when no coedge there lies on
// the entity.
void add_seen_coedge(COEDGE* ring, REVBIT sense, ENTITY* entity, face_body_rel rel, COEDGE* reference,
                     const char* kind) {
    COEDGE* c = insert_after(ring, sense);
    (new ATTRIB_INTCOED(c, entity, rel, reference, coedge_unknown))->set_face_seen();
    if (trace(30)) {
        vorn_printf("\tadd coedge ");
        debug_pointer(c);
        vorn_printf("%s", kind);
        debug_pointer(entity);
        vorn_printf("\n");
    }
}

// Merges the relations of a new pass over the edge into those stored. The first value is entered
// as unconfirmed, an equal one changes nothing, and a differing one calls `decide`, whose answer
// is final. Returns whether any coedge matched, so that the caller knows to add one.
template <class Matches, class Decide>
bool update_ring(COEDGE* ring, const face_info& info, int reversed, Matches&& matches, Decide&& decide) {
    bool any = false;
    for (COEDGE* x : partner_ring(ring)) {
        ATTRIB_INTCOED* a = intcoed_of(x);
        if (a == nullptr || !matches(a)) continue;
        any = true;
        face_body_rel n = side_rel(info, x->sense(), reversed);
        face_body_rel old = a->face_rel();
        // For example, an unconfirmed face_inside that meets face_outside takes whatever `decide`
        // returns and becomes confirmed; further passes only mark it as seen.
        if (a->conf() == conf_unset) a->set_face_rel(n, conf_unconfirmed);
        else if (a->conf() == conf_unconfirmed && old != n) a->set_face_rel(decide(x), conf_confirmed);
        a->set_face_seen();
        if (trace(30)) {
            vorn_printf("Coedge ");
            debug_pointer(x);
            vorn_printf(" containments: old %s, new %s, result %s\n", enum_table_name(face_body_rel_table, old),
                        enum_table_name(face_body_rel_table, n), enum_table_name(face_body_rel_table, a->face_rel()));
        }
    }
    return any;
}

}  // namespace

void update_coedges(COEDGE* ring, const face_info& info, int reversed, COEDGE* other, const transf* other_tf) {
    if (trace(30)) {
        vorn_printf("update_coedges: body face ");
        debug_pointer(info.entity);
        vorn_printf("\n");
    }
    bool any = update_ring(
        ring, info, reversed, [&info](ATTRIB_INTCOED* a) { return a->face() == info.entity; },
        [&](COEDGE* x) {
            // Where two passes disagree the geometry decides. An isolated point has no curve to
            // test along, so there the disagreement ends as face_unknown.
            return x->edge()->geometry() != nullptr
                       ? test_coedge_containment(x, as_ref(info.transf_ptr), other, as_ref(other_tf))
                       : face_unknown;
        });
    if (any) return;
    // No coedge of the ring lies on this face yet. One is added, with the body coedge at the
    // span's start as its reference.
    add_seen_coedge(ring, FORWARD, info.entity, info.left_rel, reference_coedge(info.prev_ff, info.transf_ptr),
                    ", face ");
}

void update_wire_coedges(COEDGE* ring, const face_info& info, int reversed, COEDGE*, const transf*) {
    if (trace(35)) {
        vorn_printf("update_wire_coedges: body edge ");
        debug_pointer(info.entity);
        vorn_printf("\n");
    }
    // The wire version matches on the body edge instead of the face, and has no containment test:
    // passes that disagree end as a confirmed face_unknown.
    bool any = update_ring(
        ring, info, reversed, [&info](ATTRIB_INTCOED* a) { return a->edge() == info.entity; },
        [](COEDGE*) { return face_unknown; });
    if (any) return;
    auto* edge = static_cast<EDGE*>(info.entity);
    VERTEX* v = info.prev_ff != nullptr && info.prev_ff->low_int != nullptr ? info.prev_ff->low_int->vertex : nullptr;
    // A new coedge needs to know which end of the wire edge is here. With no vertex at the start
    // point, or with one that is not an end of this edge, the ring is left alone.
    if (v == nullptr) return;
    if (v != edge->start() && v != edge->end()) return;
    // The same rule as in make_wire_coedges: forward with the left relation at the edge's start,
    // reversed with the right one at its end. A closed edge counts as starting here.
    bool at_start = v == edge->start();
    add_seen_coedge(ring, at_start ? FORWARD : REVERSED, edge, at_start ? info.left_rel : info.right_rel,
                    edge->coedge(), ", edge ");
}

namespace {

// Raises EDGECOIN_PROBLEM unless the point's primary record lies at the graph vertex, and on the
// same body entity at the same parameter.
void check_end_vertex(const face_info& f, const face_face_int* point, VERTEX* v, const char* which) {
    if (trace(30)) vorn_printf("Check %s vertex on face %d:\n", which, f.side);
    if (point == nullptr) {
        if (trace(30)) vorn_printf("\tno face_face_int\n");
        sys_error(boolean_error_code(EDGECOIN_PROBLEM));
    }
    // A missing record is a mismatch too; it is noted first and raised at the end, after the trace
    // has been printed. Later lines read the record only while no mismatch has been found.
    const edge_face_int* r = point->primary_int;
    bool mismatch = r == nullptr || r->graph_vertex != v;
    if (trace(30) && mismatch) vorn_printf(r == nullptr || r->graph_vertex == nullptr ? "\tNULL graph vertex\n" : "Graph vertex mismatch\n");
    ATTRIB_INTVERT* a = intvert_of(v);
    ENTITY* entity = a == nullptr ? nullptr : f.side == 1 ? a->other_entity() : a->this_entity();
    if (entity == nullptr) mismatch = true;
    // Parameters can be compared only when the graph vertex was recorded on a body edge. The
    // vertex attribute keeps the tool side as "other" and the blank side as "this".
    if (!mismatch && is_EDGE(entity)) {
        double graph_param = f.side == 1 ? a->other_edge_param() : a->this_edge_param();
        if (std::fabs(graph_param - r->param) > resnor) {
            if (trace(30)) vorn_printf("Edge parameter mismatch: graph %g body %g\n", graph_param, r->param);
            mismatch = true;
        }
    }
    if (mismatch) sys_error(boolean_error_code(EDGECOIN_PROBLEM));
}

}  // namespace

// Called for a span that runs over an existing graph edge. The ends are checked first, so an error
// is raised before any relation is changed; then each side on a face merges its new relations into
// its ring.
void update_graph_edge(EDGE* g, int reversed, const span_info& s) {
    // Start and end are taken in the direction of the span, so an edge that lies reversed on the
    // curve has them exchanged.
    VERTEX* start = reversed ? g->end() : g->start();
    VERTEX* end = reversed ? g->start() : g->end();
    if (trace(30)) {
        vorn_printf("Coincident edge ");
        debug_pointer(g);
        vorn_printf(" already met\n\tstart ");
        debug_pointer(start);
        vorn_printf(" end ");
        debug_pointer(end);
        vorn_printf("%s\n", reversed ? " (edge reversed on curve)" : "");
    }
    for (const face_info* f : {&s.tool_info, &s.blank_info}) {
        // Only a side that runs along a body edge has its end points checked against the graph
        // vertices.
        if (f->cont != cont_on) continue;
        check_end_vertex(*f, f->prev_ff, start, "start");
        check_end_vertex(*f, f->this_ff, end, "end");
    }
    COEDGE* tool_ring = intedge_of(g)->tool_coedge();
    COEDGE* blank_ring = g->coedge();
    if (is_FACE(s.tool_info.entity)) update_coedges(tool_ring, s.tool_info, reversed, blank_ring, s.blank_info.transf_ptr);
    if (is_FACE(s.blank_info.entity))
        update_coedges(blank_ring, s.blank_info, reversed, tool_ring, s.tool_info.transf_ptr);
}

// Looks for the edge of an isolated point already made at this vertex and merges the new relations
// into it. Returns 0 if the span has no edge at either end, or if none was found and a side is a
// wire edge. Otherwise it returns 1, even when two faces are met and nothing was updated.
int update_isolated_vertex(VERTEX* v, const span_info& s) {
    if (s.start_edge == nullptr && s.end_edge == nullptr) return 0;
    EDGE* e = s.start_edge != nullptr ? s.start_edge : s.end_edge;
    // The coedge of e's ring that starts at v: the first with a previous, else the last.
    COEDGE* x = nullptr;
    // A coedge with a previous is already linked at the vertex and gives the walk a way on. One
    // without it is kept only as a fallback.
    for (COEDGE* c : partner_ring(e->coedge())) {
        if (c->start() != v) continue;
        x = c;
        if (c->previous() != nullptr) break;
    }
    COEDGE* first = x;
    // Around v through the coedge links until a degenerate edge turns up; each step moves to
    // another edge at v, so a walk longer than the graph's coedges at v is a broken ring.
    for (int guard = 0; x != nullptr && !degenerate(e); ++guard) {
        if (guard > 10000) sys_error(boolean_error_code(BAD_COEDGE_RING));
        COEDGE* from = x;
        // A coedge of the other sense arrives at the vertex, so its next leaves from it again, on
        // the neighbouring edge. That is how each step stays at the same vertex.
        COEDGE* y = find_in_partner_ring(from, true, [from](COEDGE* c) {
            return c->sense() != from->sense() && c->next() != nullptr;
        });
        if (y == nullptr) {
            x = nullptr;
            break;
        }
        x = y->next();
        e = x->edge();
        // Back at the first coedge, every edge of this cycle has been seen without finding a
        // degenerate one. A null x carries that result out of the loop.
        if (x == first) {
            x = nullptr;
            break;
        }
    }
    if (x == nullptr || !degenerate(e)) return is_EDGE(s.tool_info.entity) || is_EDGE(s.blank_info.entity) ? 0 : 1;
    if (trace(30)) {
        vorn_printf("Isolated vertex edge ");
        debug_pointer(e);
        vorn_printf(" already met\n");
    }
    // From here on `e` is the degenerate edge found, not the one the walk began with. It has no
    // direction along a curve, so 0 is passed for `reversed`.
    COEDGE* tool_ring = intedge_of(e)->tool_coedge();
    COEDGE* blank_ring = e->coedge();
    if (is_FACE(s.tool_info.entity)) update_coedges(tool_ring, s.tool_info, 0, blank_ring, s.blank_info.transf_ptr);
    else update_wire_coedges(tool_ring, s.tool_info, 0, blank_ring, s.blank_info.transf_ptr);
    if (is_FACE(s.blank_info.entity)) update_coedges(blank_ring, s.blank_info, 0, tool_ring, s.tool_info.transf_ptr);
    else update_wire_coedges(blank_ring, s.blank_info, 0, tool_ring, s.tool_info.transf_ptr);
    return 1;
}
