// The stretches of a cutting curve inside a face become edges: each runs between two
// crossings of the face's boundary (or turns round at a free end) and is linked into the
// coedge chains there; crossings are moved onto the pieces of the edges split on the way.
#include <cmath>
#include <memory>

#include "crossor/containment.hxx"
#include "crossor/ssi_boundary.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "split_internal.hxx"

using split_detail::tracing;
using split_detail::trace_pointer;

namespace {

// A CURVE holding a copy of the equation mapped by the transform.
CURVE* mapped_curve(const curve& cur, const transf& inverse) {
    std::unique_ptr<curve> copy(cur.make_copy());
    *copy *= inverse;
    return make_curve(*copy);
}

VERTEX* new_vertex_at(const position& point) { return new VERTEX(new APOINT(point)); }

// The coedge on the new part of an edge just split: after a forward coedge, before a reversed.
COEDGE* new_piece_of(COEDGE* c) { return c->sense() == FORWARD ? c->next() : c->previous(); }

// The vertex at one end of a segment: the crossing's vertex, or a new one that splits the
// edge the crossing lies inside. `on_side` is the crossing's relation on the side away from
// the segment (on the boundary there: the entering coedge's end is the vertex).
VERTEX* segment_end_vertex(const char* which, face_face_int* x, face_face_int* crossings, const transf& inverse,
                           VERTEX* start_vertex, double start_param) {
    const position point = x->int_point * inverse;
    COEDGE* c = x->coedge1;
    const containment on_side = start_vertex == nullptr ? x->low_cont : x->high_cont;
    if (on_side == cont_on && c != nullptr) {
        if (tracing(30)) {
            trace_pointer(which, c->end());
            vorn_fprintf(debug_file_ptr, " of entering coedge\n");
        }
        return c->end();
    }
    if (c == nullptr || (point - c->end()->geometry()->coords()).len() >= resabs) {
        if (start_vertex != nullptr && std::fabs(x->param - start_param) < resnor) {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "end_vertex: param == start_param; use start vertex; split edge \n");
            return start_vertex;
        }
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, "%s: new vertex; split edge\n", start_vertex == nullptr ? "start_vertex" : "end_vertex");
        VERTEX* made = new_vertex_at(point);
        if (c != nullptr) {
            zq_split_edge_at_vertex(c->edge(), made);
            remap(crossings, x->edge_param, c, c, new_piece_of(c));
        }
        return made;
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "%s: intpt = endpt; use end vertex ", start_vertex == nullptr ? "start_vertex" : "end_vertex");
        trace_pointer("", c->end());
        vorn_fprintf(debug_file_ptr, " of entering coedge\n");
    }
    return c->end();
}

// The piece of `old` that holds a crossing at edge parameter p, as the crossing's entering
// (or leaving) coedge, after old's edge was split at q: below q the old edge, above it the new
// one; at the split vertex the piece that ends there (entering) or starts there (leaving).
COEDGE* piece_at(double p, double q, bool entering, COEDGE* old, COEDGE* low, COEDGE* high) {
    if (p - q >= resnor) return high;
    if (q - p >= resnor) return low;
    const bool forward = old->sense() == FORWARD;
    return entering == forward ? low : high;
}

// A crossing record standing for a terminal point of the curve at parameter `param`: no
// coedges, the curve starting (out, in) or ending (in, out) there.
std::unique_ptr<face_face_int> terminal_point(const surf_surf_int* record, double param, bool at_start) {
    auto x = std::make_unique<face_face_int>();
    x->param = param;
    x->int_point = record->cur->eval_position(param);
    x->low_cont = at_start ? cont_out : cont_in;
    x->high_cont = at_start ? cont_in : cont_out;
    x->coedge_order = 1;
    return x;
}

// The number of crossings; a list that runs on past any real count (a cycle) is refused.
int list_length(face_face_int* list) {
    constexpr int most = 1000000;
    int n = 0;
    for (face_face_int* x = list; x != nullptr; x = x->next)
        if (++n > most) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
    return n;
}

void split_with_crossings(FACE* face, const transf& t, surf_surf_int* record, face_face_int* list,
                          ENTITY_LIST& coedges) {
    (void)face;
    const transf inverse = split_detail::inverse_of(t);
    const curve& cur = *record->cur;
    if (tracing(30)) {
        if (record->start_term != nullptr)
            vorn_fprintf(debug_file_ptr, "start_term is VALID, start_param = %g dist = %g\n", record->start_param,
                         std::fabs(record->start_param - list->param));
        else
            vorn_fprintf(debug_file_ptr, "start_term is NULL\n");
    }
    if (record->start_term != nullptr && list->low_cont == cont_in &&
        std::fabs(record->start_param - list->param) > resabs) {
        auto term = terminal_point(record, record->start_param, /*at_start=*/true);
        zq_split_loop_with_segment(inverse, list, coedges, cur, nullptr, term.get(), list);
    }
    // Every step moves to a later crossing, so the walk ends within the list's length.
    face_face_int* current = list;
    face_face_int* last = list;
    for (int steps = list_length(list); current != nullptr; --steps) {
        if (steps < 0) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
        last = current;
        face_face_int* partner = current->next;
        while (partner != nullptr && partner->low_cont == cont_in && partner->high_cont == cont_in)
            partner = partner->next;
        if (partner == nullptr) break;
        containment after = current->high_cont == cont_unknown ? partner->low_cont : current->high_cont;
        if (after == cont_in) zq_split_loop_with_segment(inverse, list, coedges, cur, nullptr, current, partner);
        current = partner;
    }
    last = current != nullptr ? current : last;
    if (last->high_cont != cont_in) return;
    if (record->end_term != nullptr) {
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, "end_term is VALID, end_param = %g dist = %g\n", record->end_param,
                         std::fabs(record->end_param - last->param));
        if (std::fabs(record->end_param - last->param) > resabs) {
            auto term = terminal_point(record, record->end_param, /*at_start=*/false);
            zq_split_loop_with_segment(inverse, list, coedges, cur, nullptr, last, term.get());
        }
        return;
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "end_term is NULL\n");
    if (cur.param_period() != 0.0) zq_split_loop_with_segment(inverse, list, coedges, cur, nullptr, last, list);
}

// A curve that meets no boundary: when it lies inside the face, one edge along it with two
// coedges, closed on itself or a slit between its two ends.
void split_without_crossings(FACE* face, const transf& t, surf_surf_int* record, ENTITY_LIST& coedges) {
    const curve& cur = *record->cur;
    const bool periodic = cur.param_period() != 0.0;
    if ((record->start_term == nullptr || record->end_term == nullptr) && !periodic) return;
    const interval range =
        record->start_term != nullptr ? interval(record->start_param, record->end_param) : cur.param_range();
    if (!range.finite()) return;
    const position mid = cur.eval_position(range.mid_pt());
    if (point_in_face(mid, face, is_null_ref(t) ? nullptr : &t) != point_inside) return;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "seam curve entirely in face\n");
    const transf inverse = split_detail::inverse_of(t);
    const position start = cur.eval_position(range.start_pt()) * inverse;
    const position end = cur.eval_position(range.end_pt()) * inverse;
    VERTEX* first = new_vertex_at(start);
    VERTEX* second = (end - start).len() >= resabs ? new_vertex_at(end) : first;
    EDGE* edge = new EDGE(first, second, mapped_curve(cur, inverse), FORWARD);
    COEDGE* forward = new COEDGE(edge, FORWARD, nullptr, nullptr);
    COEDGE* reversed = new COEDGE(edge, REVERSED, nullptr, nullptr);
    if (first == second) {
        forward->set_next(forward);
        forward->set_previous(forward);
        reversed->set_next(reversed);
        reversed->set_previous(reversed);
    } else {
        // A slit: the two coedges turn round at both ends.
        forward->set_next(reversed);
        forward->set_previous(reversed);
        reversed->set_next(forward);
        reversed->set_previous(forward);
    }
    coedges.add(forward);
    coedges.add(reversed);
}

}  // namespace

void remap(face_face_int* crossings, double param, COEDGE* old_coedge, COEDGE* low, COEDGE* high) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "remap: param = %g", param);
        trace_pointer(", old coedge = ", old_coedge);
        trace_pointer(", low coedge = ", low);
        trace_pointer(", high coedge = ", high);
        vorn_fprintf(debug_file_ptr, ")\n");
        for (face_face_int* x = crossings; x != nullptr; x = x->next) {
            trace_pointer("[", x);
            trace_pointer("]entering", x->coedge1);
            trace_pointer(" leaving", x->coedge2);
            vorn_fprintf(debug_file_ptr, " ");
        }
    }
    for (face_face_int* x = crossings; x != nullptr; x = x->next) {
        if (x->coedge1 == old_coedge) x->coedge1 = piece_at(x->edge_param, param, true, old_coedge, low, high);
        if (x->coedge2 == old_coedge) x->coedge2 = piece_at(x->edge_param2, param, false, old_coedge, low, high);
    }
}

void zq_split_loops(FACE* face, const transf& t, surf_surf_int* curve_record, ff_header* crossings,
                    ENTITY_LIST& coedges) {
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "zq_split_loops()\n");
    if (curve_record == nullptr || curve_record->cur == nullptr) return;
    face_face_int* list = crossings != nullptr ? crossings->ff_list : nullptr;
    if (list != nullptr)
        split_with_crossings(face, t, curve_record, list, coedges);
    else
        split_without_crossings(face, t, curve_record, coedges);
}

void zq_split_loop_with_segment(const transf& inverse, face_face_int* crossings, ENTITY_LIST& coedges,
                                const curve& cur, CURVE* edge_curve, face_face_int* from, face_face_int* to) {
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "zq_split_loop_with_segment(%g, %g)\n", from->param, to->param);
    // A closed curve that meets the boundary once would join a vertex to itself on both sides of
    // the curve at once; its two coedges cannot both be linked at that one crossing.
    if (from == to) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
    VERTEX* start = segment_end_vertex("start_vertex: before == on; use end vertex ", from, crossings, inverse,
                                       nullptr, 0.0);
    VERTEX* end = segment_end_vertex("end_vertex: before == on; use end vertex ", to, crossings, inverse, start,
                                     from->param);
    EDGE* edge = new EDGE(start, end, edge_curve != nullptr ? edge_curve : mapped_curve(cur, inverse), FORWARD);
    COEDGE* forward = new COEDGE(edge, FORWARD, nullptr, nullptr);
    COEDGE* reversed = new COEDGE(edge, REVERSED, nullptr, nullptr);
    // Forward: after the start crossing's entering coedge, before the end crossing's leaving one;
    // reversed: after the end's entering coedge, before the start's leaving one.
    auto link = [](COEDGE* before, COEDGE* c, COEDGE* after) {
        c->set_previous(before);
        before->set_next(c);
        c->set_next(after);
        after->set_previous(c);
    };
    COEDGE* start_in = from->coedge1;
    COEDGE* start_out = from->coedge2 != nullptr ? from->coedge2 : (start_in != nullptr ? start_in->next() : nullptr);
    COEDGE* end_in = to->coedge1;
    COEDGE* end_out = to->coedge2 != nullptr ? to->coedge2 : (end_in != nullptr ? end_in->next() : nullptr);
    if (start_in == nullptr) {
        start_in = reversed;  // the segment turns round at its start
        start_out = forward;
    }
    if (end_in == nullptr) {
        end_in = forward;  // and at its end
        end_out = reversed;
    }
    if (start_out == nullptr || end_out == nullptr) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
    link(start_in, forward, end_out);
    link(end_in, reversed, start_out);
    if (to->low_cont == cont_in && to->high_cont == cont_in) to->coedge2 = reversed;
    if (tracing(30)) {
        split_detail::trace_coedge_links("fwd_coedge:           = ", forward);
        split_detail::trace_coedge_links("rev_coedge:           = ", reversed);
        split_detail::trace_coedge_links("start: entering coedge = ", from->coedge1);
        split_detail::trace_coedge_links("start:  leaving coedge = ", from->coedge2);
        split_detail::trace_coedge_links("end:   entering coedge = ", to->coedge1);
        split_detail::trace_coedge_links("end:    leaving coedge = ", to->coedge2);
    }
    coedges.add(forward);
    coedges.add(reversed);
}
