// Tangent intersection points: where a surface-intersection curve ends at a terminator on a
// body edge that lies in the other face's surface, the edge's records gain one at the
// terminator, linked with the terminator's own records and with the graph already built.
#include "setrix/face_face_intersection.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/stage_one_settings.hxx"

#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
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
        vorn_printf("\n");
    }
    if (prev != nullptr && prev->graph_edge != nullptr && prev->graph_edge_reversed != rev)
        addtang_problem("Incompatible graph and body edge reversals\n");
    auto near = [](const edge_face_int* r, EDGE* g, bool at_end) {
        if (r == nullptr || g == nullptr) return false;
        return (r->int_point - (at_end ? g->end_pos() : g->start_pos())).len() <= resabs;
    };
    if (rev) {
        rec->graph_edge = arriving;
        if (near(prev, leaving, true)) prev->graph_edge = leaving;
    } else {
        rec->graph_edge = leaving;
        if (near(prev, arriving, false)) prev->graph_edge = arriving;
    }
    if (prev != nullptr) prev->graph_edge_reversed = rev;
    rec->graph_edge_reversed = rev;
    if (auto* va = static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1))) {
        if (index == 1) va->set_this_body(va->this_entity(), rec->param, rec);
        else va->set_other_body(va->other_entity(), rec->param, rec);
    }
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
    if (trace(30)) vorn_printf("parameter %g", at);
    if (at < range.start_pt() + tol) {
        if (trace(30)) vorn_printf(" before start of edge\n");
        return false;
    }
    if (at > range.end_pt() - tol) {
        if (trace(30)) vorn_printf(" after end of edge\n");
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
        // Splitting a graph edge already built along the body edge is not supported: a
        // partial split would leave the graph inconsistent, so the Boolean stops here.
        addtang_problem("Terminator inside an existing graph edge\n");
    } else if (other->next != nullptr) {
        addtang_problem("Terminator on an edge of each body\n");
    }
    if (own->graph_vertex != nullptr && other->next != nullptr)
        addtang_problem("Terminator on an edge of each body\n");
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
