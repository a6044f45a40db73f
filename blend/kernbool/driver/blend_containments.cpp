// The containments of a blend's intersection graph: the face relations that Boolean stage one
// put on the graph's coedges replaced by retain and discard, from where the sheet's spring edges
// lie and the blend's convexity; wires that do not belong to the blend are deleted.
#include <vector>

#include "rondix/blend_driver.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "crossor/intersections.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool trace(int level) { return blend2_module_header.on(level); }

ATTRIB_INTEDGE* intedge_of(ENTITY* e) {
    return static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
}
ATTRIB_INTCOED* intcoed_of(ENTITY* e) {
    return static_cast<ATTRIB_INTCOED*>(e ? find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1) : nullptr);
}
ATTRIB_EXPBLEND* expblend_of(ENTITY* e) {
    return static_cast<ATTRIB_EXPBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE, -1));
}

// The convexity tables: the new relation of a coedge from its current one, for the blank and
// the sheet side, concave and convex blends (docs/blending.md, "Containments after stage two").
face_body_rel table_rel(face_body_rel current, bool sheet_side, bool convex) {
    switch (current) {
        case face_unknown: return face_retain;
        case face_inside: return convex ? face_retain : face_discard;
        case face_outside: return convex ? face_discard : face_retain;
        case face_symmetric: return face_discard;
        case face_antisymmetric: return sheet_side ? face_discard : face_retain;
        case face_retain: return face_retain;
        default: return face_discard;
    }
}

// Visits every coedge of the partner ring of c, c first.
template <class Visit>
void for_each_partner(COEDGE* c, Visit&& visit) {
    coedge_walk_bound_counter bound(c, blending_error_code(BL_NON_MAN_EDVERT));
    COEDGE* x = c;
    do {
        bound.step();
        visit(x);
        x = x->partner();
    } while (x != nullptr && x != c);
}

void set_rel(COEDGE* c, face_body_rel rel) {
    if (ATTRIB_INTCOED* a = intcoed_of(c)) a->set_face_rel(rel, conf_unconfirmed);
}

// The wire's edges: from its first coedge's edge through the next and previous coedges of
// every coedge of each listed edge's partner ring.
void collect_wire_edges(WIRE* w, ENTITY_LIST& edges) {
    if (w->coedge() == nullptr) return;
    edges.add(w->coedge()->edge());
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        for_each_partner(e->coedge(), [&](COEDGE* c) {
            if (c->next() == nullptr || c->previous() == nullptr) sys_error(blending_error_code(BL_GEOM_TOO_CMPLX));
            edges.add(c->next()->edge());
            edges.add(c->previous()->edge());
        });
    }
}

bool is_spring_graph_edge(EDGE* e) {
    ATTRIB_INTEDGE* ie = intedge_of(e);
    return ie != nullptr && is_EDGE(ie->other_entity()) &&
           find_attrib(ie->other_entity(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE, -1) != nullptr;
}

// The keep test of a spring edge along a blank edge: true when the sheet is discarded there.
bool sheet_discarded(COEDGE* ts, COEDGE* bb, COEDGE* bp) {
    const unit_vector d = coedge_mid_dir(ts);
    EDGE* eb = bb->edge();
    double t;
    if (eb->geometry() != nullptr && eb->geometry()->equation().type() == ellipse_type) {
        t = eb->geometry()->equation().param(coedge_param_pos(ts, 0.5 * (coedge_start_param(ts) + coedge_end_param(ts))));
        if (bb->sense() != eb->sense()) t = -t;
    } else {
        t = 0.5 * (eb->start_param() + eb->end_param());
        if (bb->sense() != FORWARD) t = -t;
    }
    COEDGE* chosen = bb;
    if ((d % coedge_param_dir(bb, t)) <= 0.0) {
        chosen = bp;
        t = -t;
    }
    FACE* fs = ts->loop() ? ts->loop()->face() : nullptr;
    const unit_vector ns = coedge_mid_norm(ts);
    const unit_vector nb = coedge_param_norm(chosen, t);
    const vector v = nb * ns;
    ATTRIB_EXPBLEND* exp = fs ? expblend_of(fs) : nullptr;
    const bl_ed_convexity c = exp ? exp->cvxty() : bl_ed_undefined_cvxty;
    const bool convex = c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp;
    bool discard;
    if (v.len() >= resnor) {
        discard = ((v % d) > 0.0) == convex;
    } else {
        const double tool_crcv = coedge_mid_cross(ts) % ns;
        const double body_crcv = coedge_param_cross(chosen, t) % nb;
        if (trace(40)) vorn_printf("\ntool_crcv %g\nbody_crcv %g", tool_crcv, body_crcv);
        discard = (tool_crcv < body_crcv) == convex;
    }
    if (trace(40)) vorn_printf("\n\tresult: %s\n", discard ? "discard" : "keep");
    return discard;
}

struct rel_pair {
    face_body_rel rel;
    face_body_rel opp;
};
face_body_rel other_of(face_body_rel r) { return r == face_retain ? face_discard : face_retain; }

struct wire_state {
    ENTITY_LIST& edges;
    ENTITY_LIST& springs;
    std::vector<char>& done;
};

// Follows the chain of two-edge vertices from x, setting the relations on every coedge of each
// partner ring; forwards first, then backwards from x at an open end or a branch.
void chain_walk(COEDGE* x, rel_pair pair, wire_state& ws, bool blank_pass) {
    COEDGE* y = x;
    bool forwards = true;
    coedge_walk_bound_counter bound(x, blending_error_code(BL_NON_MAN_EDVERT));
    for (;;) {
        bound.step();
        for_each_partner(y, [&](COEDGE* z) { set_rel(z, z->sense() == y->sense() ? pair.rel : pair.opp); });
        const int si = ws.springs.lookup(y->edge());
        if (si >= 0) ws.done[si] = 1;
        ws.edges.remove(y->edge());
        COEDGE* n = forwards ? y->next() : y->previous();
        bool stop_here = false;
        if (n == nullptr || n->edge() == x->edge()) {
            if (trace(30)) vorn_printf(blank_pass ? "\tall edges done (start met)\n\n" : "\tall edges done\n\n");
            return;
        }
        if (n != y && n->edge() == y->edge()) stop_here = true;
        if (!stop_here) {
            COEDGE* round = y->partner() ? (forwards ? y->partner()->previous() : y->partner()->next()) : nullptr;
            if (round == nullptr || n->partner() == nullptr || round != n->partner()) stop_here = true;
        }
        if (!stop_here) {
            y = n;
            continue;
        }
        if (!forwards) {
            if (blank_pass && trace(30)) vorn_printf("\tbackward pass exhausted\n");
            return;
        }
        forwards = false;
        y = x;
        n = x->previous();
        if (n == nullptr || n->edge() == x->edge()) {
            if (trace(30)) vorn_printf("\tno eds in other dirn\n");
            return;
        }
        if (n->partner() != nullptr && x->partner() != nullptr && n->partner()->previous() == x->partner()) {
            y = n;
            continue;
        }
        if (trace(30)) vorn_printf("\tnot a 2-edge vertex\n");
        return;
    }
}

// The relation pairs for the blank and the sheet side of a spring graph edge.
void spring_pairs(EDGE* s, rel_pair& blank, rel_pair& sheet) {
    ATTRIB_INTEDGE* ie = intedge_of(s);
    COEDGE* b = s->coedge();
    COEDGE* t = ie->tool_coedge();
    const int r = ie->other_sense();
    if (is_EDGE(ie->this_entity()) && t != nullptr && b != nullptr) {
        ATTRIB_INTCOED* ta = intcoed_of(t);
        ATTRIB_INTCOED* tpa = intcoed_of(t->partner());
        ATTRIB_INTCOED* ba = intcoed_of(b);
        ATTRIB_INTCOED* bpa = intcoed_of(b->partner());
        if (ta && ta->body_coedge() && ba && ba->body_coedge() && bpa && bpa->body_coedge()) {
            if (tpa && tpa->body_coedge()) {
                blank = {face_unknown, face_unknown};
                sheet = {face_retain, face_retain};
                return;
            }
            if (sheet_discarded(ta->body_coedge(), ba->body_coedge(), bpa->body_coedge())) {
                if (trace(30)) vorn_printf("\tdiscarding sheet, retaining body\n");
                blank = {face_retain, face_retain};
                sheet = {face_discard, face_discard};
                return;
            }
        }
    }
    const face_body_rel br = static_cast<int>(b->sense()) != r ? face_retain : face_discard;
    blank = {br, other_of(br)};
    const face_body_rel tr = t != nullptr && static_cast<int>(t->sense()) != r ? face_discard : face_retain;
    sheet = {tr, other_of(tr)};
}

// Clears every reference to the graph entity held by the records of the entity's ATTRIB_EFINTs;
// only the first record of a vertex's attribute (its list goes on into an edge's records).
void clear_efint_refs(ENTITY* owner, ENTITY* graph_entity, bool vertex_owner) {
    if (owner == nullptr) return;
    for (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1)) {
        for (edge_face_int* r = static_cast<ATTRIB_EFINT*>(a)->int_list(); r != nullptr; r = r->next) {
            if (r->graph_edge == graph_entity) r->graph_edge = nullptr;
            if (r->graph_vertex == graph_entity) r->graph_vertex = nullptr;
            if (vertex_owner) break;
        }
    }
}

// The convexity of the blend face a graph edge lies on (its intersection's other entity): 1
// concave, 2 convex, 0 for an edge on no blend face or on one of unknown convexity.
int blend_face_convexity_of(ENTITY* e) {
    ATTRIB_INTEDGE* ie = intedge_of(e);
    if (ie == nullptr || !is_FACE(ie->other_entity())) return 0;
    ATTRIB_EXPBLEND* exp = expblend_of(ie->other_entity());
    if (exp == nullptr) return 0;
    switch (exp->cvxty()) {
        case bl_ed_concave: case bl_ed_concave_smooth: case bl_ed_concave_cusp: return 1;
        case bl_ed_convex: case bl_ed_convex_smooth: case bl_ed_convex_cusp: return 2;
        default: return 0;
    }
}

}  // namespace

// Each edge is classified with the convexity of its own blend face, and an edge on none with
// that of the first blend face on the list: a wire along the sheet faces of one blend that
// takes material away in one piece and adds it in another holds edges of both.
int fix_containments_for_edges(ENTITY_LIST& edges) {
    if (trace(30)) vorn_printf("\nfix_containments_for_edges\n\tlist contains %d entries:\n", edges.count());
    int segment = 0;  // 1 concave, 2 convex
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr && segment == 0; e = edges.next()) segment = blend_face_convexity_of(e);
    if (segment == 0) return 0;
    if (trace(30)) vorn_printf("\n\tsegment_cvxty is %s\n", segment == 2 ? "convex" : "concave");
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        auto* edge = static_cast<EDGE*>(e);
        const int own = blend_face_convexity_of(edge);
        const bool convex = (own != 0 ? own : segment) == 2;
        for_each_partner(edge->coedge(), [&](COEDGE* c) {
            if (ATTRIB_INTCOED* a = intcoed_of(c)) set_rel(c, table_rel(a->face_rel(), false, convex));
        });
        ATTRIB_INTEDGE* ie = intedge_of(edge);
        if (ie != nullptr && ie->tool_coedge() != nullptr)
            for_each_partner(ie->tool_coedge(), [&](COEDGE* c) {
                if (ATTRIB_INTCOED* a = intcoed_of(c)) set_rel(c, table_rel(a->face_rel(), true, convex));
            });
        edges.remove(edge);
    }
    return 1;
}

void delete_graph_edge(EDGE* edge) {
    if (ATTRIB_INTEDGE* ie = intedge_of(edge)) {
        if (is_EDGE(ie->this_entity())) clear_efint_refs(ie->this_entity(), edge, false);
        if (is_EDGE(ie->other_entity())) clear_efint_refs(ie->other_entity(), edge, false);
    }
    edge->lose();
}

void delete_graph_vertex(VERTEX* vertex) {
    if (trace(35)) vorn_printf("Deleting graph vertex ");
    auto* iv = static_cast<ATTRIB_INTVERT*>(find_attrib(vertex, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1));
    if (iv != nullptr) {
        for (ENTITY* e : {iv->this_entity(), iv->other_entity()}) {
            if (e == nullptr) continue;
            if (trace(35)) vorn_printf(is_EDGE(e) ? "\tclearing body edge  EFINT attributes\n" : "\tclearing body vertex  EFINT attributes\n");
            clear_efint_refs(e, vertex, is_VERTEX(e));
        }
    }
    vertex->lose();
}

void delete_clean_wire(WIRE* w) {
    if (trace(30)) vorn_printf("kernbool/delete_clean_wire ");
    if (w->coedge() != nullptr) {
        ENTITY_LIST edges, vertices;
        collect_wire_edges(w, edges);
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
            vertices.add(static_cast<EDGE*>(e)->start());
            vertices.add(static_cast<EDGE*>(e)->end());
        }
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
            auto* edge = static_cast<EDGE*>(e);
            std::vector<COEDGE*> ring;
            for_each_partner(edge->coedge(), [&](COEDGE* c) { ring.push_back(c); });
            for (COEDGE* c : ring) c->lose();
            delete_graph_edge(edge);
        }
        vertices.init();
        for (ENTITY* v = vertices.next(); v != nullptr; v = vertices.next()) delete_graph_vertex(static_cast<VERTEX*>(v));
    }
    w->lose();
}

void fix_blend_ctmnts(BODY* graph) {
    if (trace(30)) {
        vorn_printf("\nfix_blend_ctmnts: int_graph at start:\n");
        graph->debug_ent(debug_file_ptr);
    }
    WIRE* prev = nullptr;
    WIRE* w = graph->wire();
    while (w != nullptr) {
        WIRE* next = w->next();
        if (trace(30)) vorn_printf("\nfix_blend_ctmnts: beginning wire \n\tfind spring edges\n");
        ENTITY_LIST edges;
        collect_wire_edges(w, edges);
        ENTITY_LIST springs, along_edges;
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
            if (!is_spring_graph_edge(static_cast<EDGE*>(e))) continue;
            if (is_EDGE(intedge_of(e)->this_entity())) along_edges.add(e);
            else springs.add(e);
        }
        springs.add(along_edges);
        if (springs.iteration_count() == 0) {
            if (fix_containments_for_edges(edges) == 0) {
                if (trace(30)) vorn_printf("Discard wire  with no spring edges\n");
                if (prev == nullptr) graph->set_wire(next);
                else prev->set_next(next);
                w->set_next(nullptr);
                delete_clean_wire(w);
                w = next;
                continue;
            }
        } else {
            if (trace(30)) vorn_printf("\n\t%d wire edges are in list\n", edges.iteration_count());
            std::vector<char> done(static_cast<std::size_t>(springs.count()), 0);
            wire_state ws{edges, springs, done};
            for (int i = 0; i < springs.count(); ++i) {
                if (done[static_cast<std::size_t>(i)]) continue;
                auto* s = static_cast<EDGE*>(springs[i]);
                rel_pair blank_pair{}, sheet_pair{};
                spring_pairs(s, blank_pair, sheet_pair);
                chain_walk(s->coedge(), blank_pair, ws, true);
                if (COEDGE* t = intedge_of(s)->tool_coedge()) chain_walk(t, sheet_pair, ws, false);
            }
            if (trace(30)) vorn_printf("\n\t%d wire edges left in list\n", edges.iteration_count());
            fix_containments_for_edges(edges);
        }
        prev = w;
        w = next;
    }
}
