// Tangent intersection points: where a surface-intersection curve ends at a terminator on a
// body edge that lies in the other face's surface, the edge's records gain one at the
// terminator, linked with the terminator's own records and with the graph already built.
#include "setrix/face_face_intersection.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "partner_ring.hxx"

#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

bool coincident(curve_surf_rel r) { return r == curve_coincident || r == curve_dummy_coin; }

bool has_coincident_stretch(const edge_face_int* list) {
    for (; list != nullptr; list = list->next)
        if (list->cs_int != nullptr && (coincident(list->cs_int->low_rel) || coincident(list->cs_int->high_rel)))
            return true;
    return false;
}

std::vector<surf_surf_term*> distinct_terminators(surf_surf_int* curves) {
    std::vector<surf_surf_term*> terms;
    for (surf_surf_int* r = curves; r != nullptr; r = r->next)
        for (surf_surf_term* t : {r->start_term, r->end_term})
            if (t != nullptr && std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(t);
    return terms;
}

[[noreturn]] void addtang_problem(const char* reason) {
    if (trace(30)) vorn_printf("%s", reason);
    sys_error(boolean_error_code(ADDTANG_PROBLEM), reason);
}

ATTRIB_INTEDGE* intedge_of(const EDGE* e) {
    return static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
}

// The new record R lies at the graph vertex V on the graph edges running along the body edge.
void Update_graph_edge(VERTEX* v, edge_face_int* prev, edge_face_int* rec, int index) {
    rec->graph_vertex = v;
    EDGE* e = v->edge(0);
    if (e == nullptr || e->coedge() == nullptr) addtang_problem("Graph vertex without edge\n");
    COEDGE* c = e->coedge();
    EDGE* leaving = nullptr;
    EDGE* arriving = nullptr;
    auto edge_of = [](COEDGE* x) { return x != nullptr ? x->edge() : nullptr; };
    if (e->start() == v) {
        leaving = e;
        arriving = edge_of(c->sense() == REVERSED ? c->next() : c->previous());
    } else {
        arriving = e;
        leaving = edge_of(c->sense() == REVERSED ? c->previous() : c->next());
    }
    ATTRIB_INTEDGE* a = intedge_of(e);
    if (a == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    bool rev = (index == 1 ? a->this_sense() : a->other_sense()) != 0;
    if (trace(30)) {
        vorn_printf("Update_graph_edge ");
        debug_pointer(e);
        vorn_printf(" at vertex ");
        debug_pointer(v);
        vorn_printf("\n\tef_ints prev ");
        debug_pointer(prev);
        if (prev != nullptr) {
            vorn_printf(" (graph edge ");
            debug_pointer(prev->graph_edge);
            vorn_printf(")");
        }
        vorn_printf(" this ");
        debug_pointer(rec);
        vorn_printf("\n");
    }
    if (prev != nullptr && prev->graph_edge != nullptr && prev->graph_edge_reversed != rev)
        addtang_problem("Incompatible graph and body edge reversals\n");
    auto near = [](const edge_face_int* r, EDGE* g, bool at_end) {
        if (r == nullptr || g == nullptr) return false;
        return (r->int_point - (at_end ? g->end_pos() : g->start_pos())).len() <= resabs;
    };
    auto set_graph_edge = [](const char* leader, edge_face_int* r, EDGE* g) {
        r->graph_edge = g;
        if (!trace(30)) return;
        vorn_printf("%s", leader);
        debug_pointer(r);
        vorn_printf(" graph edge to ");
        debug_pointer(g);
        vorn_printf("\n");
    };
    if (rev) {
        if (trace(30)) vorn_printf("\tgraph edge reversed:\n");
        set_graph_edge("\t\tset this_int ", rec, arriving);
        if (near(prev, leaving, true)) set_graph_edge("\t\tset prev_int ", prev, leaving);
    } else {
        if (trace(30)) vorn_printf("\tgraph edge forward:\n");
        set_graph_edge("\t\tset this_int ", rec, leaving);
        if (near(prev, arriving, false)) set_graph_edge("\t\tset prev_int ", prev, arriving);
    }
    if (prev != nullptr) prev->graph_edge_reversed = rev;
    rec->graph_edge_reversed = rev;
    if (auto* va = static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1))) {
        if (index == 1) va->set_this_body(va->this_entity(), rec->param, rec);
        else va->set_other_body(va->other_entity(), rec->param, rec);
    }
}

ATTRIB_INTCOED* intcoed_of(const COEDGE* c) {
    return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
}

void trace_record(const char* leader, const edge_face_int* r) {
    vorn_printf("%s", leader);
    debug_pointer(r);
}

// The coedges of one ring of G, each gets a partner on E2 that carries the part of the curve
// from the new vertex V to G's old end. The new coedges form a ring of their own, returned.
COEDGE* split_coedge_ring(COEDGE* ring_start, EDGE* e2, const char* which) {
    if (trace(30)) vorn_printf("%s coedges:\n", which);
    std::vector<COEDGE*> ring = partner_ring(ring_start);
    std::vector<COEDGE*> made;
    bool linked[2] = {false, false};
    for (COEDGE* x : ring) {
        const bool forward = x->sense() == FORWARD;
        auto* n = new COEDGE();
        n->set_edge(e2);
        n->set_sense(x->sense());
        n->set_wire(x->wire());
        // A forward x now runs from G's start to V and n from V on to G's old end; a reversed
        // n runs from G's old end to V and x on to G's start. The link at G's old end (x's next
        // when forward, previous when reversed) moves to n; a coedge closed on itself (G
        // closed) links back to x there. Only the first coedge of each sense links x to n.
        const int rev = forward ? 0 : 1;
        auto set_outer = [rev](COEDGE* c, COEDGE* to) { rev ? c->set_previous(to) : c->set_next(to); };
        auto set_inner = [rev](COEDGE* c, COEDGE* to) { rev ? c->set_next(to) : c->set_previous(to); };
        COEDGE* outer = x->next(rev) == x ? x : x->next(rev);
        set_outer(x, linked[rev] ? nullptr : n);
        if (!linked[rev]) set_inner(n, x);
        set_outer(n, outer);
        if (outer != nullptr) set_inner(outer, n);
        linked[rev] = true;
        // The curve is shared, so the parameter curve is too.
        n->set_geometry(x->geometry());
        if (ATTRIB_INTCOED* xa = intcoed_of(x)) {
            auto* na = new ATTRIB_INTCOED(n, xa);
            if (xa->type() == coedge_boundary) {
                // Only the part ending at V still runs along the body coedge's start.
                ATTRIB_INTCOED* starting = forward ? na : xa;
                starting->set_type(coedge_face);
                starting->set_body_coedge(nullptr);
                if (trace(30)) {
                    vorn_printf("\t Resetting coedge_type from boundary to face: end_intcoed ");
                    debug_pointer(starting);
                    vorn_printf("\n");
                }
            }
        }
        if (trace(30)) {
            vorn_printf("\told: ");
            debug_pointer(x);
            vorn_printf(", new: ");
            debug_pointer(n);
            vorn_printf("\n");
        }
        made.push_back(n);
    }
    for (size_t i = 0; i < made.size(); ++i) made[i]->set_partner(made[(i + 1) % made.size()]);
    return made.empty() ? nullptr : made.front();
}

// G runs along the body edge through R's point: it is split there at a new graph vertex.
void split_graph_edge(EDGE* g, edge_face_int* prev, edge_face_int* rec, int index, bool1_ss_term_data* d) {
    ATTRIB_INTEDGE* a = intedge_of(g);
    if (a == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    if (g->start() == nullptr || g->end() == nullptr) addtang_problem("Graph edge without vertices\n");
    ENTITY* blank_entity = is_EDGE(a->this_entity()) ? a->this_entity() : nullptr;
    ENTITY* tool_entity = is_EDGE(a->other_entity()) ? a->other_entity() : nullptr;
    const bool rev = (index == 1 ? a->this_sense() : a->other_sense()) != 0;

    auto* v = new VERTEX(new APOINT(rec->int_point));
    edge_face_int* other = d->ef_ints[1 - index]->next != nullptr ? d->ef_ints[1 - index]->next : d->ef_ints[1 - index];
    edge_face_int* blank_record = index == 1 ? rec : other;
    edge_face_int* tool_record = index == 1 ? other : rec;
    new ATTRIB_INTVERT(v, blank_entity, blank_record->param, blank_record, tool_entity, tool_record->param, tool_record);
    for (edge_face_int* r : {d->ef_ints[0], d->ef_ints[1], blank_record, tool_record}) r->graph_vertex = v;

    // The second piece shares G's curve: both edges take their ranges from their vertices, and
    // the curve may be the whole intersection curve that other graph edges use too.
    auto* e2 = new EDGE(nullptr, nullptr, g->geometry(), g->sense());
    if (trace(30)) {
        vorn_printf("Splitting edge ");
        debug_pointer(g);
        vorn_printf(" at vertex ");
        debug_pointer(v);
        vorn_printf(", new edge ");
        debug_pointer(e2);
        vorn_printf("\n");
    }
    VERTEX* old_end = g->end();
    e2->set_end(old_end);
    if (old_end->edge_linked(g) && old_end != g->start()) {
        old_end->delete_edge(g);
        old_end->add_edge(e2);
    }
    g->set_bound(nullptr);
    g->set_end(v);
    e2->set_start(v);
    v->add_edge(g);
    g->set_param_range(nullptr);
    e2->set_param_range(nullptr);

    auto* a2 = new ATTRIB_INTEDGE(e2);
    a2->set_this_body(a->this_entity(), a->this_sense());
    a2->set_other_body(a->other_entity(), a->other_sense());

    if (rev) {
        if (trace(30)) vorn_printf("\tgraph edge reversed:\n");
        rec->graph_edge = g;
        if (prev->graph_edge == g) {
            prev->graph_edge = e2;
            if (trace(30)) {
                trace_record("\t\tset prev_int ", prev);
                vorn_printf(" graph edge to ");
                debug_pointer(e2);
                vorn_printf("\n");
            }
        }
    } else {
        if (trace(30)) vorn_printf("\tgraph edge forward:\n");
        rec->graph_edge = e2;
    }
    prev->graph_edge_reversed = rev;
    rec->graph_edge_reversed = rev;

    COEDGE* blank_ring = split_coedge_ring(g->coedge(), e2, "Blank");
    COEDGE* tool_ring = split_coedge_ring(a->tool_coedge(), e2, "Tool");
    e2->set_coedge(blank_ring);
    a2->set_tool_coedge(tool_ring);
}

// The parameters on the surface of c's face of the point at parameter t along c.
par_pos coedge_surface_param(COEDGE* c, double t) {
    EDGE* e = c->edge();
    const double edge_param = c->sense() == REVERSED ? -t : t;
    const curve& cv = e->geometry()->equation();
    const position p = cv.eval_position(e->sense() == REVERSED ? -edge_param : edge_param);
    const surface& sf = c->loop()->face()->geometry()->equation();
    if (c->geometry() != nullptr && c->geometry()->has_equation()) {
        const par_pos guess = c->geometry()->equation().eval_position(t);
        return sf.param(p, &guess);
    }
    return sf.param(p);
}

FACE* face_of(const COEDGE* c) {
    return c->loop() != nullptr ? c->loop()->face() : nullptr;
}

// What the faces round one edge know of the other edge's record at the terminator.
struct search_result {
    edge_face_int* before = nullptr;  // the record before the other edge's new record
    VERTEX* vertex = nullptr;
    EDGE* graph_edge = nullptr;
};

void search_lists(EDGE* around, EDGE* other_edge, double t, edge_face_int* own_new, search_result& found) {
    if (trace(30)) {
        vorn_printf("\tef_ints on edge ");
        debug_pointer(other_edge);
        vorn_printf(" at param %g\n", t);
    }
    for (COEDGE* c : partner_ring(around->coedge())) {
        FACE* f = face_of(c);
        ATTRIB_EFINT* a = f != nullptr ? find_efint(other_edge, f) : nullptr;
        if (trace(30)) {
            vorn_printf("\t\tface ");
            debug_pointer(f);
            vorn_printf(", ef_int attrib ");
            debug_pointer(a);
            vorn_printf("\n");
        }
        if (a == nullptr) continue;
        edge_face_int* prev = nullptr;
        edge_face_int* next = nullptr;
        if (find_ef_int_span(t, a->int_list(), prev, next)) {
            if (next == own_new) found.before = prev;
            else if (next->graph_vertex != nullptr) found.vertex = next->graph_vertex;
        } else if (prev != nullptr && prev->graph_edge != nullptr) {
            found.graph_edge = prev->graph_edge;
        }
    }
}

// The terminator lies on a tool edge and on a blank edge: the lists of the faces round each edge
// say whether the graph already has a vertex or an edge at the point.
void Search_ef_lists(bool1_ss_term_data* d) {
    if (trace(30)) vorn_printf("Search_ef_lists called\n");
    edge_face_int* r0 = d->ef_ints[0]->next;
    edge_face_int* r1 = d->ef_ints[1]->next;
    if (r0 == nullptr || r1 == nullptr || r0->edge == nullptr || r1->edge == nullptr)
        addtang_problem("Terminator records without edges\n");
    search_result tool_side;   // the blank edge's records round the tool edge
    search_result blank_side;  // the tool edge's records round the blank edge
    search_lists(r0->edge, r1->edge, r1->param, r1, tool_side);
    search_lists(r1->edge, r0->edge, r0->param, r0, blank_side);
    edge_face_int* p1 = tool_side.before;
    edge_face_int* p0 = blank_side.before;
    VERTEX* v = tool_side.vertex != nullptr ? tool_side.vertex : blank_side.vertex;
    EDGE* g = tool_side.graph_edge != nullptr ? tool_side.graph_edge : blank_side.graph_edge;
    if (trace(30)) {
        vorn_printf("\tafter search:\n\t\tgraph vertex ");
        debug_pointer(v);
        vorn_printf("\n\t\tgraph edge ");
        debug_pointer(g);
        trace_record("\n\t\ttool ef_int ", p0);
        trace_record("\n\t\tblank ef_int ", p1);
        vorn_printf("\n");
    }
    if (p0 == nullptr || p1 == nullptr) addtang_problem("New edge-face intersection not found round the other edge\n");
    if (v != nullptr) {
        d->ef_ints[0]->graph_vertex = v;
        d->ef_ints[1]->graph_vertex = v;
        Update_graph_edge(v, p0, r0, 0);
        Update_graph_edge(v, p1, r1, 1);
    } else if (g != nullptr) {
        split_graph_edge(g, p0, r0, 0, d);
    }
}

// The lists of the faces round `around` for `edge` learn the record at the graph vertex V.
void update_lists_round(VERTEX* v, EDGE* around, double around_t, edge_face_int* rec, int index) {
    EDGE* edge = rec->edge;
    for (COEDGE* c : partner_ring(around->coedge())) {
        FACE* f = face_of(c);
        ATTRIB_EFINT* a = f != nullptr ? find_efint(edge, f) : nullptr;
        if (a == nullptr) continue;
        edge_face_int* prev = nullptr;
        edge_face_int* next = nullptr;
        edge_face_int* at = nullptr;
        if (find_ef_int_span(rec->param, a->int_list(), prev, next)) {
            at = next;
        } else {
            auto* cs = new curve_surf_int(*rec->cs_int);
            cs->next = nullptr;
            cs->surf_uv = coedge_surface_param(c, c->sense() == REVERSED ? -around_t : around_t);
            at = new edge_face_int(next, edge, cs);
            at->body = prev->body;
            prev->next = at;
            if (trace(30)) {
                trace_record("New ef_int ", at);
                vorn_printf("\n");
            }
        }
        if (at != rec) Update_graph_edge(v, prev, at, index);
    }
}

// The terminator's graph vertex V lies on an edge of each body: the lists of the faces round
// each edge for the other edge learn the point.
void Update_ef_lists(VERTEX* v, bool1_ss_term_data* d) {
    if (trace(30)) vorn_printf("Update_ef_lists called\n");
    edge_face_int* r0 = d->ef_ints[0]->next;
    edge_face_int* r1 = d->ef_ints[1]->next;
    if (r0 == nullptr || r1 == nullptr || r0->edge == nullptr || r1->edge == nullptr)
        addtang_problem("Terminator records without edges\n");
    update_lists_round(v, r0->edge, r0->param, r1, 1);
    update_lists_round(v, r1->edge, r1->param, r0, 0);
}

// The parameter of the terminator on the edge, or false when it is not on it (or too near an
// end, or outside the region).
bool terminator_param(EDGE* e, const transf& t, const position& p, double& param, double& tol) {
    std::unique_ptr<curve> c(e->geometry()->equation().make_transformed_copy(is_null_ref(t) ? nullptr : &t,
                                                                             e->sense() == REVERSED));
    double at = 0;
    if (!c->test_point(p, nullptr, &at)) {
        if (trace(30)) vorn_printf("not on curve\n");
        return false;
    }
    double speed = c->eval_deriv(at).len();
    tol = speed > 0 ? resabs / speed : resabs;
    const interval range = e->param_range();
    if (double period = c->param_period(); period > 0) {
        if (at < range.start_pt()) at += period * std::ceil((range.start_pt() - at) / period);
        else if (at > range.end_pt()) at -= period * std::ceil((at - range.end_pt()) / period);
    }
    if (trace(30)) vorn_printf("parameter %g\n", at);
    if (at < range.start_pt() + tol) {
        if (trace(30)) vorn_printf("before start of edge\n");
        return false;
    }
    if (at > range.end_pt() - tol) {
        if (trace(30)) vorn_printf("after end of edge\n");
        return false;
    }
    param = at;
    return true;
}

void add_tangent_at(EDGE* e, ATTRIB_EFINT* a, const transf& t, unsigned index, surf_surf_term* term, const box& region) {
    const position& p = term->int_point;
    if (trace(30)) vorn_printf("\t(%g, %g, %g): ", p.x(), p.y(), p.z());
    if (!(region >> p)) {
        if (trace(30)) vorn_printf("outside box\n");
        return;
    }
    double param = 0, tol = 0;
    if (!terminator_param(e, t, p, param, tol)) return;
    edge_face_int* prev = nullptr;
    edge_face_int* next = nullptr;
    if (find_ef_int_span(param, a->int_list(), prev, next)) return;
    auto* cs = new curve_surf_int(nullptr, p, param, curve_coincident, curve_coincident);
    cs->low_param = param - tol;
    cs->high_param = param + tol;
    cs->surf_uv = index == 0 ? term->surf_param1 : term->surf_param2;
    auto* rec = new edge_face_int(next, e, cs);
    rec->body = prev->body;
    prev->next = rec;
    if (trace(30)) {
        vorn_printf("add new edge-face intersection ");
        debug_pointer(rec);
        vorn_printf("\n");
    }
    if (term->term_data == nullptr) term->term_data = new bool1_ss_term_data(p);
    auto* d = static_cast<bool1_ss_term_data*>(term->term_data);
    d->ef_ints[index]->next = rec;
    edge_face_int* own = d->ef_ints[index];
    edge_face_int* other = d->ef_ints[1 - index];
    if (own->graph_vertex != nullptr) {
        Update_graph_edge(own->graph_vertex, prev, rec, static_cast<int>(index));
    } else if (prev->graph_edge != nullptr) {
        split_graph_edge(prev->graph_edge, prev, rec, static_cast<int>(index), d);
    } else if (other->next != nullptr) {
        Search_ef_lists(d);
    }
    if (own->graph_vertex != nullptr && other->next != nullptr) Update_ef_lists(own->graph_vertex, d);
}

}  // namespace

int find_ef_int_span(double t, edge_face_int* list, edge_face_int*& prev, edge_face_int*& next) {
    prev = nullptr;
    next = list;
    if (trace(30)) vorn_printf("find_ef_int_span: parameter %g\n", t);
    for (; next != nullptr; prev = next, next = next->next) {
        const curve_surf_int* cs = next->cs_int;
        if (trace(40)) vorn_printf("find_ef_int_span: high_param %g\nfind_ef_int_span: low_param %g\n", cs->high_param, cs->low_param);
        if (t <= cs->high_param) {
            if (t >= cs->low_param) {
                if (trace(30)) {
                    vorn_printf("\tmatching ef_int ");
                    debug_pointer(next);
                    vorn_printf("\n");
                }
                return 1;
            }
            break;
        }
    }
    if (prev == nullptr) addtang_problem("Parameter before start of ef_list\n");
    if (next == nullptr) addtang_problem("Parameter after end of ef_list\n");
    if (!coincident(prev->cs_int->high_rel)) addtang_problem("Previous containment not coincidence\n");
    if (!coincident(next->cs_int->low_rel)) addtang_problem("Subsequent containment not coincidence\n");
    if (trace(30)) {
        vorn_printf("\tbetween ef_ints ");
        debug_pointer(prev);
        vorn_printf(" and ");
        debug_pointer(next);
        vorn_printf("\n");
    }
    return 0;
}

void add_tangents(EDGE* e, ATTRIB_EFINT* a, const transf& t, unsigned index, surf_surf_int* curves, const box& region) {
    if (a == nullptr || e == nullptr || e->geometry() == nullptr || !has_coincident_stretch(a->int_list())) return;
    std::vector<surf_surf_term*> terms = distinct_terminators(curves);
    if (terms.empty()) return;
    if (trace(30)) {
        vorn_printf("add_tangents to edge ");
        debug_pointer(e);
        vorn_printf(" - %d tangency points found\n", static_cast<int>(terms.size()));
    }
    error_block([&] {
        for (surf_surf_term* term : terms) add_tangent_at(e, a, t, index, term, region);
    }, [] {});
}
