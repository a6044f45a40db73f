// The span state of the graph edge walk and its advance step.
#include "graph_edge_walk.hxx"

#include "setrix/boolean_errors.hxx"
#include "coincidence_records.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "graph_edge_links.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include "partner_ring.hxx"
#include "span_pcurves.hxx"

#include <cmath>
#include <memory>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

bool is_on(containment c) { return c == cont_on; }

// Makes the coedge's edge the one the side now runs along. The reversed flag combines order and
// sense: order 0 with a REVERSED coedge gives 1, order 0 with a forward one 0, and any other order
// swaps the two. A null coedge is stored but leaves the old edge in place, and a coedge on the
// same edge leaves the flag as it was.
void set_edge_from(face_info& f, COEDGE* coedge, int order) {
    f.coedge = coedge;
    if (coedge == nullptr || coedge->edge() == f.edge) return;
    f.edge = coedge->edge();
    f.reversed = (order == 0) == (coedge->sense() == REVERSED) ? 1 : 0;
    // The cached curve belongs to the previous edge. add_ff_int_on_edge builds a new one only when
    // this is null, so a stale curve would yield parameters on the wrong edge.
    delete f.edge_curve;
    f.edge_curve = nullptr;
    if (trace(30)) {
        vorn_printf("Setting edge ");
        debug_pointer(f.edge);
        vorn_printf(" (%s) for face %d\n", f.reversed ? "reversed" : "forward", f.side);
    }
}

// Kept while the walk pauses at an isolated point. restore_rels puts the four values back on the
// next call of next_ff_int, undoing any change made to them in between.
void save_rels(face_info& f) {
    f.saved_rels[0] = f.left_rel;
    f.saved_rels[1] = f.right_rel;
    f.saved_rels[2] = f.cont;
    f.saved_rels[3] = f.cont_uncertain;
}

void restore_rels(face_info& f) {
    f.left_rel = static_cast<face_body_rel>(f.saved_rels[0]);
    f.right_rel = static_cast<face_body_rel>(f.saved_rels[1]);
    f.cont = static_cast<containment>(f.saved_rels[2]);
    f.cont_uncertain = f.saved_rels[3];
}

bool primary_outside(const face_face_int* p) {
    return p != nullptr && p->primary_int != nullptr && p->primary_int->rel == ef_outside;
}

// A point on a wire edge's side where the curve only touches: on before or after it, not both.
bool touches_wire_edge(const face_info& f) {
    // Reads prev_ff, the point the walk has just reached. With on before and out after the result
    // is true; with on at both sides the curve runs along the edge and it is false.
    const face_face_int* p = f.prev_ff;
    return is_EDGE(f.entity) && p != nullptr && p->coedge1 != nullptr &&
           (is_on(p->low_cont) != is_on(p->high_cont));
}

// The first of the two points that stand, on a wire edge's side, for a meeting of the edge
// with a face or edge at one point (a record without a curve).
bool starts_point_meeting(const span_info& s, const face_info& f) {
    // True at the first of the pair only: the second point is then still at the head of ff_list
    // with an equal parameter. Once that one is taken the head has moved on, so a pair gives one
    // isolated point, not two.
    const face_face_int* p = f.prev_ff;
    return s.point_meeting() && is_EDGE(f.entity) && p != nullptr && p->coedge1 != nullptr &&
           f.ff_list != nullptr && f.ff_list->param == p->param;
}

// Judges the point held in prev_ff, so next_ff_int must shift this_ff into prev_ff before asking.
// A primary intersection outside on either side rules the point out before any other test.
bool isolated_point(const span_info& s) {
    const face_face_int* t = s.tool_info.prev_ff;
    const face_face_int* b = s.blank_info.prev_ff;
    if (primary_outside(t) || primary_outside(b)) return false;
    bool edge_side = is_EDGE(s.tool_info.entity) || is_EDGE(s.blank_info.entity);
    if (edge_side && (touches_wire_edge(s.tool_info) || touches_wire_edge(s.blank_info))) return true;
    // A wire edge crossing a face or an edge at a point: the point is the graph's record of the
    // crossing, made as a touching point is (docs/booleans.md, "Wire edges crossing at a point").
    if (starts_point_meeting(s, s.tool_info) || starts_point_meeting(s, s.blank_info)) return true;
    if (!is_FACE(s.tool_info.entity) && !is_FACE(s.blank_info.entity)) return false;
    // Out both before and after the point (on one side or across the two): a touch.
    bool low_out = false, high_out = false;
    // The two sides are pooled: a tool record that is out before and in after, with a blank record
    // that is in before and out after, counts as a touch. A side without a record or without
    // coedge1 has no say.
    for (const face_face_int* p : {t, b}) {
        if (p == nullptr || p->coedge1 == nullptr) continue;
        low_out = low_out || p->low_cont == cont_out;
        high_out = high_out || p->high_cont == cont_out;
    }
    return low_out && high_out;
}

// Compares parameters exactly, with no tolerance, so two points that are merely close are not a
// double.
bool double_point(const face_face_int* head) {
    return head != nullptr && head->next != nullptr && head->next->param == head->param;
}

// The stretch of no length between a point and its double lies out.
void mark_double_out(face_face_int* head) {
    // Needs a second point behind the head. Setting both sides of the gap keeps the walk
    // consistent: the next call takes its containment from the head's high_cont and compares it
    // with the second point's low_cont, and both are now out.
    head->high_cont = cont_out;
    head->high_uncertain = true;
    head->next->low_cont = cont_out;
    head->next->low_uncertain = true;
}

// The list must not be empty. Clearing next cuts the record loose, so that it is reached through
// this_ff or prev_ff and no longer through the list.
face_face_int* take_head(face_info& f) {
    face_face_int* head = f.ff_list;
    f.ff_list = head->next;
    head->next = nullptr;
    return head;
}

}  // namespace

// The transform is held by address, so it must outlive this object.
face_info::face_info(ENTITY* e, const transf& tf, int s) : entity(e), transf_ptr(&tf), side(s) {}

// Owns the edge curve, the remaining list and the two current points. While the walk pauses at an
// isolated point prev_ff and this_ff are the same record, hence the comparisons, which keep it
// from being deleted twice.
face_info::~face_info() {
    delete edge_curve;
    for (face_face_int* p = ff_list; p != nullptr;) {
        face_face_int* next = p->next;
        if (p != prev_ff && p != this_ff) delete p;
        p = next;
    }
    if (this_ff != prev_ff) delete this_ff;
    delete prev_ff;
}

// The tool is side 1 and the blank side 2, the numbers Check_ef_rel and add_ff_int_on_edge go by.
// With a null record there is no curve copy and the relations are not set here.
span_info::span_info(surf_surf_int* record, ENTITY* tool, const transf& tool_tf, ENTITY* blank,
                     const transf& blank_tf)
    : tool_info(tool, tool_tf, 1), blank_info(blank, blank_tf, 2), ssi(record) {
    if (record == nullptr) return;
    if (record->cur != nullptr) curve_copy = record->cur->copy_curve();
    set_span_relations(*this, record->left_rel, record->right_rel);
}

// Index 0 of each array is the tool's value and index 1 the blank's. Each side's relation is
// worked out against the face of the opposite side, passed as null when that side is not a face.
void set_span_relations(span_info& s, const int left[2], const int right[2]) {
    const int kind = s.ssi != nullptr ? s.ssi->kind : 0;
    FACE* blank_face = is_FACE(s.blank_info.entity) ? static_cast<FACE*>(s.blank_info.entity) : nullptr;
    FACE* tool_face = is_FACE(s.tool_info.entity) ? static_cast<FACE*>(s.tool_info.entity) : nullptr;
    s.tool_info.left_rel = ssi_face_rel(left[0], kind, blank_face);
    s.tool_info.right_rel = ssi_face_rel(right[0], kind, blank_face);
    s.blank_info.left_rel = ssi_face_rel(left[1], kind, tool_face);
    s.blank_info.right_rel = ssi_face_rel(right[1], kind, tool_face);
}

// The curve copy is owned; the record in ssi is not deleted here.
span_info::~span_info() { delete curve_copy; }

// Turns the distance tolerance into a parameter step by dividing by the curve's speed: at speed 10
// the step is a tenth of resabs. At zero speed, where the division has no meaning, resabs itself
// serves.
double curve_param_tolerance_at(const curve& c, double t) {
    double speed = c.eval_deriv(t).len();
    return speed > 0 ? resabs / speed : resabs;
}

namespace {

double curve_param_tolerance(const curve* c, double t) { return c == nullptr ? resabs : curve_param_tolerance_at(*c, t); }

}  // namespace

// Zero stands both for a curve that is not periodic and for a span without a curve.
double span_curve_period(const span_info& s) {
    return s.ssi != nullptr && s.ssi->cur != nullptr ? s.ssi->cur->param_period() : 0.0;
}

double span_param_tolerance(const span_info& s, double t) { return curve_param_tolerance(s.curve_copy, t); }

// Finds how the stretch between two points lies by looking at the other side's points strictly
// within it. The first one whose primary intersection is inside or outside decides, and undecided
// ones are passed over. A null from starts at the head of the list and a null to leaves the
// stretch unbounded. The list must be in ascending parameter order, since both loops stop at the
// first point beyond their limit.
containment Check_ef_rel(int side, face_face_int* from, face_face_int* to, face_face_int* other_list,
                         ENTITY* tool, ENTITY* blank, surf_surf_int* ssi) {
    if (ssi == nullptr || ssi->cur == nullptr) return cont_unknown;
    const curve* c = ssi->cur;
    if (trace(30)) {
        vorn_printf("Check_ef_rel: span between ");
        debug_pointer(from);
        vorn_printf(" and ");
        debug_pointer(to);
        vorn_printf(" for face %d\n", side);
    }
    face_face_int* p = other_list;
    if (from != nullptr) {
        // Points within tolerance of an end belong to that end, not to the stretch. From 1 to 4
        // with a tolerance of 0.001, a point at 1.0005 is discarded, one at 2.5 is tested, and one
        // at 3.9995 ends the search.
        double limit = from->param + curve_param_tolerance(c, from->param);
        for (; p != nullptr && p->param <= limit; p = p->next) {
            if (trace(30)) {
                vorn_printf("\tdiscard ");
                debug_pointer(p);
                vorn_printf(" before range\n");
            }
        }
    }
    const bool bounded = to != nullptr;
    // The 0 for an unbounded stretch is never compared, because the loop tests bounded first.
    const double end = bounded ? to->param - curve_param_tolerance(c, to->param) : 0;
    for (; p != nullptr && (!bounded || p->param < end); p = p->next) {
        if (trace(30)) {
            vorn_printf("\ttest ");
            debug_pointer(p);
            vorn_printf(": ");
        }
        // The point comes from the list opposite to the side asked about, so for side 1 it goes in
        // the blank's place, and otherwise in the tool's.
        if (side == 1) find_primary_ints(nullptr, tool, p, blank);
        else find_primary_ints(p, tool, nullptr, blank);
        if (p->primary_int == nullptr) {
            if (trace(30)) vorn_printf("no primary ef_int\n");
            continue;
        }
        if (p->primary_int->rel == ef_inside) {
            if (trace(30)) vorn_printf("inside\n");
            return cont_in;
        }
        if (p->primary_int->rel == ef_outside) {
            if (trace(30)) vorn_printf("outside\n");
            return cont_out;
        }
        if (trace(30)) vorn_printf("unknown\n");
    }
    return cont_unknown;
}

// True for a record without a curve where at least one of the two entities is an edge.
bool span_info::point_meeting() const {
    return ssi != nullptr && ssi->cur == nullptr && (is_EDGE(tool_info.entity) || is_EDGE(blank_info.entity));
}

// Moves the walk to the next point of the two merged lists. An isolated point takes two calls: the
// first returns early with isolated set and prev_ff equal to this_ff, and the second restores the
// relations and goes on from there. Afterwards prev_ff and this_ff bound the current stretch, and
// cont tells how it lies on each side.
void next_ff_int(span_info& s) {
    face_info* sides[2] = {&s.tool_info, &s.blank_info};
    // The shift into prev_ff was already done by the call that set the flag. Doing it again is not
    // needed, only the saved relations have to come back.
    if (s.isolated) {
        for (face_info* f : sides) restore_rels(*f);
    } else {
        for (face_info* f : sides) {
            if (f->prev_ff != f->this_ff) delete f->prev_ff;
            f->prev_ff = f->this_ff;
        }
        s.prev_param = s.this_param;
        if (isolated_point(s)) {
            if (trace(30)) vorn_printf("Starting isolated vertex processing\n");
            for (face_info* f : sides) save_rels(*f);
            s.isolated = 1;
            return;
        }
    }
    s.isolated = 0;
    for (face_info* f : sides) {
        face_face_int* p = f->prev_ff;
        // A side with no record at this point crosses nothing here, so it keeps the containment,
        // edge and coedge it had.
        if (p == nullptr) continue;
        f->cont = p->high_cont;
        f->cont_uncertain = p->high_uncertain ? 1 : 0;
        if (is_on(f->cont)) {
            f->coedge_order = p->coedge_order;
            // When the curve goes on along the boundary, the edge it follows comes from coedge2
            // for order 0 and from coedge1 otherwise.
            set_edge_from(*f, p->coedge_order == 0 ? p->coedge2 : p->coedge1, p->coedge_order);
        }
    }

    face_face_int* p1 = s.tool_info.ff_list;
    face_face_int* p2 = s.blank_info.ff_list;
    // The lists are merged by parameter, and points within tolerance are taken together. With a
    // tolerance of 0.001, heads at 2.0 and 2.0001 are both used, while heads at 2.0 and 2.5 use
    // the first alone. When one list is empty the tolerance plays no part.
    double tol = p1 != nullptr && p2 != nullptr ? span_param_tolerance(s, p1->param) : resabs;
    bool use1 = p1 != nullptr && (p2 == nullptr || p2->param + tol > p1->param);
    bool use2 = p2 != nullptr && (p1 == nullptr || p1->param + tol > p2->param);
    // A point whose containment before it disagrees with the walk's is a crossing of that
    // face's boundary that its list missed. Where the other face holds no part of the curve
    // since the last point (it is surely out) no graph edge is built across that stretch
    // either way, so the walk takes the list's value; anywhere else it is a real fault.
    auto missed = [](const face_face_int* p, const face_info& own, const face_info& other) {
        return p->low_cont != own.cont && !(other.cont == cont_out && !other.cont_uncertain);
    };
    if ((use1 && missed(p1, s.tool_info, s.blank_info)) || (use2 && missed(p2, s.blank_info, s.tool_info)))
        sys_error(boolean_error_code(BAD_CONTAINMENT));
    if (use1 && use2) {
        bool d1 = double_point(p1), d2 = double_point(p2);
        if (trace(30)) vorn_printf("Using both lists");
        if (d1 != d2) {
            face_face_int* single = d1 ? p2 : p1;
            // One side has a double here and the other a single point. Copying the single one lets
            // both sides stop twice at this parameter: lists 3, 3 and 3, 5 become 3, 3 and 3, 3,
            // 5.
            auto* copy = new face_face_int(*single);
            copy->next = single->next;
            single->next = copy;
            if (trace(30)) vorn_printf(d1 ? " (duplicating list 2)" : " (duplicating list 1)");
        }
        if (d1 || d2) {
            // Has to come before take_head, which clears the next pointer that the marking
            // follows.
            mark_double_out(p1);
            mark_double_out(p2);
        }
        s.tool_info.this_ff = take_head(s.tool_info);
        s.blank_info.this_ff = take_head(s.blank_info);
        // When the two parameters differ within tolerance, the tool's is the one recorded.
        s.this_param = s.tool_info.this_ff->param;
    } else if (use1 || use2) {
        face_info& used = use1 ? s.tool_info : s.blank_info;
        face_info& other = use1 ? s.blank_info : s.tool_info;
        if (trace(30)) vorn_printf(use1 ? "Using list 1" : "Using list 2");
        if (double_point(used.ff_list)) mark_double_out(used.ff_list);
        used.this_ff = take_head(used);
        other.this_ff = nullptr;
        s.this_param = used.this_ff->param;
    } else {
        if (trace(30)) vorn_printf("At end of lists");
        // Two null points mark the end of the walk. The parameter 0 set below does not, since a
        // real point may lie there.
        s.tool_info.this_ff = nullptr;
        s.blank_info.this_ff = nullptr;
        s.this_param = 0;
    }
    if (trace(30)) vorn_printf(" at parameter %g\n", s.this_param);
    // Looked up now because the next call reads primary_int when it decides whether this point is
    // isolated.
    find_primary_ints(s.tool_info.this_ff, s.tool_info.entity, s.blank_info.this_ff, s.blank_info.entity);
}

namespace {

// Raises an error instead of returning null, so callers use the result unchecked.
ATTRIB_INTEDGE* intedge_of(const EDGE* e) {
    auto* a = static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
    if (a == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    return a;
}

COEDGE* first_of_sense(COEDGE* ring, REVBIT sense, COEDGE* after = nullptr) {
    COEDGE* from = after != nullptr ? after : ring;
    return find_in_partner_ring(from, after != nullptr,
                                [sense](COEDGE* c) { return c->sense() == sense; });
}

// A single coedge in the ring whose ATTRIB_INTCOED names an edge is enough.
bool runs_on_body_edge(COEDGE* ring) {
    return find_in_partner_ring(ring, false, [](COEDGE* c) {
               auto* a = static_cast<ATTRIB_INTCOED*>(
                   find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
               return a != nullptr && a->edge() != nullptr;
           }) != nullptr;
}

// A graph edge made for an isolated point: no curve, closed, along no body edge.
bool dummy_edge(EDGE* e, COEDGE* blank_ring, COEDGE* tool_ring) {
    return e->geometry() == nullptr && e->start() == e->end() && !runs_on_body_edge(blank_ring) &&
           !runs_on_body_edge(tool_ring);
}

// Connects the new coedges at one vertex to the graph edge there. A dummy edge there (an
// isolated touching point met before this edge) is lost and replaced at the vertex by the new
// edge, at either end: docs/booleans.md, "Linking a new graph edge".
void connect_at(EDGE*& existing, VERTEX* at, EDGE* graph_edge, COEDGE* blank_new, COEDGE* tool_new) {
    // The edge is taken by reference because removing a dummy must also clear the span's own
    // pointer to it, which link_graph_edge tests afterwards.
    if (existing == nullptr) {
        if (bool1_module_header.on(30)) vorn_printf("\tnot connected\n");
        return;
    }
    COEDGE* c = existing->coedge();
    COEDGE* d = intedge_of(existing)->tool_coedge();
    if (dummy_edge(existing, c, d)) {
        if (bool1_module_header.on(30)) vorn_printf("\tdummy edge - remove\n");
        // The wire must not keep pointing at a coedge that is about to be lost.
        if (WIRE* w = c != nullptr ? c->wire() : nullptr) w->set_coedge(nullptr);
        // The vertex takes the new edge first: losing the dummy's last coedge loses the
        // dummy, and a vertex left without edges would be lost with it.
        at->delete_edge(existing);
        at->add_edge(graph_edge);
        for (COEDGE* x : partner_ring(c)) x->lose();
        // The loop above may already have lost the edge along with its last coedge, so it is not
        // lost a second time.
        if (!existing->is_lost()) existing->lose();
        existing = nullptr;
        return;
    }
    connect_edge_coedges(blank_new, c);
    connect_edge_coedges(tool_new, d);
}

}  // namespace

// Ties a newly made graph edge into the graph. In both the blank and the tool ring the forward
// coedge is joined at the start vertex and the reversed one at the end vertex, then the blank ring
// is given a wire. The edge must already carry its ATTRIB_INTEDGE, and s must hold the graph edges
// found at the two vertices, or null where there are none.
void link_graph_edge(EDGE* graph_edge, VERTEX* start, VERTEX* end, span_info& s, BODY* graph) {
    if (graph_edge == nullptr || graph == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    COEDGE* blank_ring = graph_edge->coedge();
    COEDGE* tool_ring = intedge_of(graph_edge)->tool_coedge();
    COEDGE* bf = first_of_sense(blank_ring, FORWARD);
    COEDGE* tf = first_of_sense(tool_ring, FORWARD);
    COEDGE* br = bf != nullptr ? first_of_sense(blank_ring, REVERSED, bf) : nullptr;
    COEDGE* tr = tf != nullptr ? first_of_sense(tool_ring, REVERSED, tf) : nullptr;
    if (bf == nullptr || tf == nullptr || br == nullptr || tr == nullptr)
        sys_error(boolean_error_code(BAD_COEDGE_RING));

    bool trace30 = bool1_module_header.on(30);
    if (trace30) vorn_printf("Check start vertex connections\n");
    bool closed_on_itself = start == end;
    // Taken before connect_at can clear start_edge, to tell a dummy that was removed from a vertex
    // that had no edge at all.
    bool had_start = s.start_edge != nullptr;
    connect_at(s.start_edge, start, graph_edge, bf, tf);
    // A dummy removed at a vertex that is both ends was the end edge too.
    if (had_start && s.start_edge == nullptr && closed_on_itself) s.end_edge = nullptr;
    if (trace30) vorn_printf("Check end vertex connections\n");
    connect_at(s.end_edge, end, graph_edge, br, tr);
    // A closed edge with no other edge at its vertex, or just a dummy that has been removed, has
    // no neighbour to join, so its coedges are linked into a loop of their own.
    if (s.start_edge == nullptr && closed_on_itself) {
        connect_loop_coedges(bf);
        connect_loop_coedges(tf);
    }

    // Asked for after the connections are made. If the forward coedge has no wire by then, a new
    // one is made and becomes the graph's first.
    WIRE* w = bf->wire();
    if (w == nullptr) {
        w = new WIRE(bf, graph->wire());
        graph->set_wire(w);
        w->set_body(graph);
    }
    for (COEDGE* c : partner_ring(blank_ring)) {
        c->set_wire(w);
        if (trace30) {
            vorn_printf("\tCoedge ");
            debug_pointer(c);
            vorn_printf(" in wire ");
            debug_pointer(w);
            vorn_printf("\n");
        }
    }
}

// Makes the matching point for a side whose curve runs along its edge, where the opposite side has
// a point and this one has none. The result carries the other point's parameter on the
// intersection curve, while its edge record carries the parameter on the edge. It is returned to
// the caller and not put into ff_list.
face_face_int* add_ff_int_on_edge(span_info& s, int side, face_face_int* other_point) {
    face_info& own = side == 1 ? s.tool_info : s.blank_info;
    face_info& other = side == 1 ? s.blank_info : s.tool_info;
    if (other_point == nullptr) sys_error(boolean_error_code(MISSING_SPAN_INFO));
    if (own.edge_curve == nullptr) {
        if (own.edge == nullptr || own.edge->geometry() == nullptr || !own.edge->geometry()->has_equation())
            sys_error(boolean_error_code(MISSING_SPAN_INFO));
        // Built on first use and kept until set_edge_from changes the edge. The transform and the
        // edge's sense are applied so that its parameters can be compared with the edge's range.
        own.edge_curve = own.edge->geometry()->equation().make_transformed_copy(
            own.transf_ptr, own.edge->sense() == REVERSED);
    }
    const curve& c = *own.edge_curve;
    double t = c.param(other_point->int_point);
    // Measured on the edge's curve, since t is a parameter there and not on the intersection
    // curve.
    double tol = curve_param_tolerance(&c, t);
    const interval range = own.edge->param_range();
    if (double period = c.param_period(); period > 0) {
        // Into the edge's range by whole periods (counted, not stepped: t may be far off).
        if (range.end_pt() + tol < t) t -= period * std::ceil((t - range.end_pt() - tol) / period);
        // With period 10 and range 0 to 4, t = 23 comes down two periods to 3. But t = 27 comes
        // down three to -3 and up one to 7, which is in the gap outside the range and is rejected
        // next.
        if (range.start_pt() - tol > t) t += period * std::ceil((range.start_pt() - tol - t) / period);
    }
    // An end without a vertex sets no limit, so the range is not checked there.
    if ((own.edge->start() != nullptr && t < range.start_pt() - tol) ||
        (own.edge->end() != nullptr && t > range.end_pt() + tol))
        sys_error(boolean_error_code(OUTSIDE_RANGE));

    ATTRIB_EFINT* attrib = find_efint(own.edge, other.entity);
    if (attrib == nullptr) sys_error(boolean_error_code(MISSING_SPAN_INFO));
    // A record already on the edge within tolerance is used again, so one crossing does not get
    // two records.
    for (edge_face_int* r = attrib->int_list(); r != nullptr; r = r->next)
        if (std::fabs(r->param - t) < tol)
            return new face_face_int(other_point->param, r, own.coedge, cont_on, own.coedge_order);

    // The interval of one tolerance either side of t is the extent of the point on the edge, and
    // the relation is coincident on both sides of it.
    auto* cs = new curve_surf_int(nullptr, other_point->int_point, t, curve_coincident, curve_coincident);
    cs->low_param = t - tol;
    cs->high_param = t + tol;
    // Held by a unique_ptr until it is inserted, so an error thrown in between does not leak it.
    // The curve record is still filled in through cs below.
    std::unique_ptr<edge_face_int> record(new edge_face_int(nullptr, own.edge, cs));
    if (is_FACE(other.entity)) {
        auto* f = static_cast<FACE*>(other.entity);
        std::unique_ptr<surface> sf(f->geometry() != nullptr && f->geometry()->has_equation()
                                        ? f->geometry()->trans_surface(other.transf_ptr, f->sense() == REVERSED)
                                        : nullptr);
        if (sf != nullptr && sf->parametric()) {
            // The guess from the curve's parameter curve on the other side's surface.
            const pcurve* pc = s.ssi == nullptr ? nullptr : side == 1 ? s.ssi->pcurve2 : s.ssi->pcurve1;
            // For side 1 the opposite surface is the blank's, hence pcurve2. The guess is
            // evaluated at the intersection curve's parameter, not at t, and steers the inversion
            // where a point may have several parameter pairs, as on a seam.
            if (pc != nullptr) {
                par_pos guess = pcurve_point_at(*pc, span_curve_period(s), other_point->param);
                cs->surf_uv = sf->param(other_point->int_point, &guess);
            } else {
                cs->surf_uv = sf->param(other_point->int_point);
            }
        }
    }
    if (trace(30)) {
        vorn_printf("Adding new ef_int to edge ");
        debug_pointer(own.edge);
        vorn_printf(":\n\t");
        record->debug("", debug_file_ptr);
    }
    // The plain pointer is taken first, because release leaves the unique_ptr empty and the
    // returned point still has to refer to the record.
    edge_face_int* added = record.get();
    insert_ef_int(record.release(), attrib);
    return new face_face_int(other_point->param, added, own.coedge, cont_on, own.coedge_order);
}
