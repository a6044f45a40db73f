// Meetings of wire edges with faces and with other wire edges, described as surface-surface
// style records (a coincident run with its curve piece, or a point with its terminator) and
// one face_face_int list per side, ready for the graph-edge builder.
#include "wire_edge_intersections.hxx"

#include "edge_intersection_steps.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"

#include "crossor/closest_points.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <memory>


// Frees only this meeting's record and headers, not `next`, so the rest of a list is left to
// delete_wire_meetings. Members still null are harmless here, which lets a half-filled meeting be
// deleted after an error.
wire_meeting::~wire_meeting() {
    delete record;
    delete tool_points;
    delete blank_points;
}

// Reads `next` before deleting the node that holds it. A null head does nothing, so the error
// cleanups can call this before any meeting has been added.
void delete_wire_meetings(wire_meeting* head) {
    while (head != nullptr) {
        wire_meeting* next = head->next;
        delete head;
        head = next;
    }
}

namespace {

// Also true for a record in the middle of a run, where both sides are coincident; run_end relies
// on this to step over such records.
bool starts_run(const curve_surf_int* p) {
    return p->high_rel == curve_coincident || p->high_rel == curve_dummy_coin;
}
// Coincident below the record but not above it. The meeting loops jump past the end of each run
// they take, so meeting such a record there means its run never started, and they raise.
bool ends_run_only(const curve_surf_int* p) {
    return (p->low_rel == curve_coincident || p->low_rel == curve_dummy_coin) && !starts_run(p);
}

// The side relation of a point record: 1 or 3 inside, 2 or 4 outside.
int side_rel(curve_surf_rel r) {
    // Tangent variants fold into the plain relations; everything else, coincidence included,
    // becomes unknown.
    if (r == curve_in || r == curve_in_tangent) return ssi_rel_inside;
    if (r == curve_out || r == curve_out_tangent) return ssi_rel_outside;
    return ssi_rel_unknown;
}

// 1 when the edge's wire bounds material (containment 1), else 2.
int wire_value(EDGE* edge) {
    // An edge with no coedge, or whose coedge has no wire, counts as outside.
    COEDGE* c = edge->coedge();
    WIRE* wire = c != nullptr ? c->wire() : nullptr;
    return wire != nullptr && wire->cont() == 1 ? ssi_rel_inside : ssi_rel_outside;
}

int coedge_order_of(COEDGE* c) { return c != nullptr && c->sense() == REVERSED ? 2 : 0; }

// The list of a coincident run along the edge: its two ends, on the edge, open beyond them.
face_face_int* run_points(edge_face_int* first, edge_face_int* last, COEDGE* coedge, int order) {
    // Both points start with cont_on on each side, then the outward sides are overwritten: below
    // the first and above the last the run is not there.
    auto* a = new face_face_int(first->param, first, coedge, cont_on, order);
    auto* b = new face_face_int(last->param, last, coedge, cont_on, order);
    a->low_cont = cont_out;
    b->high_cont = cont_out;
    a->next = b;
    return a;
}

// The list of a point meeting: two points at the record's ends, inside.
face_face_int* point_points(const surf_surf_int* record, edge_face_int* r, COEDGE* coedge) {
    // Both points share the record `r`; only their parameters differ, taken from the two ends of
    // the surface record, which must therefore be built first.
    auto* a = new face_face_int(record->start_param, r, coedge, cont_in, 1);
    a->next = new face_face_int(record->end_param, r, coedge, cont_in, 1);
    return a;
}

// There is no curve, so the same terminator is passed as start and end and the record begins and
// ends at `p`.
surf_surf_int* point_record(const position& p, const par_pos& tool_uv, const par_pos& blank_uv) {
    auto* term = new surf_surf_term(p, tool_uv, blank_uv);
    return new surf_surf_int(nullptr, nullptr, term, term);
}

// The run from `first`: it ends at the first later record that is the last one or does not
// continue the coincidence. Raises EDGE_FACE_COIN when `first` is the last record.
edge_face_int* run_end(edge_face_int* first) {
    if (first->next == nullptr) sys_error(boolean_error_code(EDGE_FACE_COIN), "coincident run without end");
    // For records A (high side coincident), B (both sides) and C (low side only), `last` starts at
    // B, moves on because B continues the run, and stops at C. If the list stops while still
    // coincident, its final record ends the run.
    edge_face_int* last = first->next;
    while (last->next != nullptr && starts_run(last->cs_int)) last = last->next;
    return last;
}

// The piece goes into the record, which outlives the full curve held by the caller's unique_ptr.
curve* run_curve(const curve& c, double from, double to) { return c.subset(interval(from, to)); }

// Appends to the list kept in order of the edge.
struct meeting_list {
    wire_meeting* head = nullptr;
    wire_meeting* tail = nullptr;
    // The node is linked in before its headers are allocated, so a failure there still leaves it
    // reachable from `head` for the cleanup. Both headers exist from then on, and callers fill
    // `ff_list` without testing them; a side that gets no points keeps its header.
    wire_meeting* add() {
        auto* m = new wire_meeting;
        if (tail == nullptr) head = m;
        else tail->next = m;
        tail = m;
        m->tool_points = new ff_header;
        m->blank_points = new ff_header;
        return m;
    }
};

}  // namespace

// Walks the edge's records against the face's surface, turning each isolated record into a point
// meeting and each chain of coincident records into one run. The face-side lists stay unfilled
// here; wire_edge_face_graph has fill_face_side complete them. The caller owns the returned list.
wire_meeting* wire_edge_face_meetings(EDGE* edge, const transf& edge_tf, FACE* face,
                                      const transf& face_tf, int edge_is_blank, const box& region) {
    if (edge == nullptr || face == nullptr) sys_error(boolean_error_code(INCONS_ATTRIB), "null edge or face");
    // Missing geometry only warns and gives no meetings, while a null edge or face above raises.
    if (face->geometry() == nullptr || edge->geometry() == nullptr) {
        sys_warning(boolean_error_code(FACE_NO_GEOMETRY));
        return nullptr;
    }
    std::unique_ptr<surface> s(face->geometry()->trans_surface(&face_tf, face->sense() == REVERSED));
    edge_face_int* found = int_edge_sur(edge, edge_tf, *s, face, face_tf, region);
    // Without records there is nothing to describe, so the second intersection, called for its
    // effect alone, is skipped.
    if (found == nullptr) return nullptr;
    // Reversed along with the edge, because the records' parameters are used directly as bounds on
    // this curve in run_curve.
    std::unique_ptr<curve> c(edge->geometry()->trans_curve(&edge_tf, edge->sense() == REVERSED));
    int_edges_curv(face, face_tf, *c, edge, edge_tf, region);

    // Index into the relation arrays: 0 is the tool, 1 the blank. With edge_is_blank 1 the edge is
    // side 1 and the face side 0.
    const int edge_side = edge_is_blank ? 1 : 0;
    const int face_side = 1 - edge_side;
    const int w = wire_value(edge);
    COEDGE* coedge = edge->coedge();
    meeting_list out;
    // The cleanup frees the list only when the block fails; on success the list is returned.
    error_block([&] {
        for (edge_face_int* r = found; r != nullptr; r = r->next) {
            if (ends_run_only(r->cs_int))
                sys_error(boolean_error_code(EDGE_FACE_COIN), "coincident run without start");
            wire_meeting* m = out.add();
            ff_header* edge_points = edge_is_blank ? m->blank_points : m->tool_points;
            if (starts_run(r->cs_int)) {
                edge_face_int* last = run_end(r);
                m->record = new surf_surf_int(run_curve(*c, r->param, last->param));
                // Kind 1 marks a coincident run; wire_edge_face_graph and
                // find_free_edge_change_points pick runs out by it.
                m->record->kind = 1;
                // Left and right agree along a run: the edge's side is coincident with the face,
                // and the face's side carries the wire value of the edge.
                m->record->left_rel[edge_side] = m->record->right_rel[edge_side] = ssi_rel_coincident;
                m->record->left_rel[face_side] = m->record->right_rel[face_side] = w;
                // A pcurve is made only on a parametric surface and for a curve that is not an
                // intcurve. It goes in pcurve1 when the face is the tool's and pcurve2 when it is
                // the blank's, and covers the edge's whole range, not just the run.
                if (s->parametric() && c->type() != intcurve_type) {
                    pcurve*& on_face = edge_is_blank ? m->record->pcurve1 : m->record->pcurve2;
                    on_face = new pcurve(*c, edge->param_range(), *s, resfit);
                }
                edge_points->ff_list = run_points(r, last, coedge, coedge_order_of(coedge));
                // Continues after the run's last record, so that record is neither reported as a
                // point nor mistaken for an end without a start.
                r = last;
                continue;
            }
            // The edge has no surface parameters of its own, so the face's are given for both
            // sides.
            m->record = point_record(r->int_point, r->cs_int->surf_uv, r->cs_int->surf_uv);
            m->record->left_rel[face_side] = m->record->right_rel[face_side] = w;
            // The low side of the record goes to the right and the high side to the left. An edge
            // passing from outside to inside has low_rel curve_out and high_rel curve_in, giving
            // right outside and left inside.
            m->record->right_rel[edge_side] = side_rel(r->cs_int->low_rel);
            m->record->left_rel[edge_side] = side_rel(r->cs_int->high_rel);
            edge_points->ff_list = point_points(m->record, r, coedge);
        }
    }, [&out] { delete_wire_meetings(out.head); });
    return out.head;
}

namespace {

// The blank edge's record whose bracket holds the tool record's parameter on the blank curve.
edge_face_int* partner_record(const edge_face_int* r, edge_face_int* blank_list) {
    // For a record of an edge against a curve, `u` holds the parameter on that other curve.
    // Brackets include both ends and the first match wins: with brackets 0.9 to 1.1 and 1.1 to
    // 1.3, a parameter of 1.1 takes the first.
    const double s = r->cs_int->surf_uv.u;
    for (edge_face_int* b = blank_list; b != nullptr; b = b->next)
        if (b->cs_int->low_param <= s && s <= b->cs_int->high_param) return b;
    return nullptr;
}

}  // namespace

// Intersects each edge with the other's curve, then walks the tool's records and looks up the
// matching blank record for each. The blank list is used only for these lookups, so the meetings
// follow the order of the tool's records.
wire_meeting* wire_edge_edge_meetings(EDGE* tool_edge, const transf& tool_tf, EDGE* blank_edge,
                                      const transf& blank_tf, const box& region) {
    if (tool_edge == nullptr || blank_edge == nullptr) sys_error(boolean_error_code(INCONS_ATTRIB), "null edge");
    if (tool_edge->geometry() == nullptr || blank_edge->geometry() == nullptr) {
        sys_warning(boolean_error_code(FACE_NO_GEOMETRY));
        return nullptr;
    }
    std::unique_ptr<curve> c1(tool_edge->geometry()->trans_curve(&tool_tf, tool_edge->sense() == REVERSED));
    std::unique_ptr<curve> c2(blank_edge->geometry()->trans_curve(&blank_tf, blank_edge->sense() == REVERSED));
    edge_face_int* tool_list = int_edge_cur(tool_edge, tool_tf, *c2, blank_edge, blank_tf, region);
    edge_face_int* blank_list = int_edge_cur(blank_edge, blank_tf, *c1, tool_edge, tool_tf, region);

    COEDGE* tool_coedge = tool_edge->coedge();
    COEDGE* blank_coedge = blank_edge->coedge();
    // The values are crossed on purpose: each side's relation describes the other wire, just as a
    // face's side carries the value of the edge that meets it.
    const int tool_value = wire_value(blank_edge);
    const int blank_value = wire_value(tool_edge);
    meeting_list out;
    error_block([&] {
        for (edge_face_int* r = tool_list; r != nullptr; r = r->next) {
            if (ends_run_only(r->cs_int))
                sys_error(boolean_error_code(EDGE_FACE_COIN), "coincident run without start");
            edge_face_int* partner = partner_record(r, blank_list);
            if (starts_run(r->cs_int)) {
                edge_face_int* last = run_end(r);
                wire_meeting* m = out.add();
                m->record = new surf_surf_int(run_curve(*c1, r->param, last->param));
                m->record->kind = 1;
                // Two coincident curves have no inside or outside to tell apart, so all four
                // relations are coincident.
                for (int side = 0; side < 2; ++side) m->record->left_rel[side] = m->record->right_rel[side] = ssi_rel_coincident;
                m->tool_points->ff_list = run_points(r, last, tool_coedge, coedge_order_of(tool_coedge));
                edge_face_int* last_partner = partner_record(last, blank_list);
                // A run is kept even when a partner is missing at either end; its blank-side list
                // is then left unfilled.
                if (partner != nullptr && last_partner != nullptr) {
                    // The order is 0 when the run's direction along the blank curve agrees with
                    // the blank coedge, else 2. A run going from 5 to 2 on the blank curve is
                    // descending, so a forward coedge gives 2 and a reversed one gives 0. A
                    // missing coedge is treated as reversed.
                    bool ascending = r->cs_int->surf_uv.u <= last->cs_int->surf_uv.u;
                    bool forward = blank_coedge != nullptr && blank_coedge->sense() == FORWARD;
                    m->blank_points->ff_list = run_points(partner, last_partner, blank_coedge, ascending == forward ? 0 : 2);
                }
                r = last;
                continue;
            }
            // Unlike a run, a point without a partner is dropped, and before add() so that no
            // empty meeting enters the list.
            if (partner == nullptr) continue;
            wire_meeting* m = out.add();
            // Each record's `surf_uv` refers to the other curve, so the tool's parameters come
            // from the partner and the blank's from `r`.
            m->record = point_record(r->int_point, partner->cs_int->surf_uv, r->cs_int->surf_uv);
            m->record->left_rel[0] = m->record->right_rel[0] = tool_value;
            m->record->left_rel[1] = m->record->right_rel[1] = blank_value;
            m->tool_points->ff_list = point_points(m->record, r, tool_coedge);
            m->blank_points->ff_list = point_points(m->record, partner, blank_coedge);
        }
    }, [&out] { delete_wire_meetings(out.head); });
    return out.head;
}

namespace {

// A missing coedge does not count as free.
bool is_free(const COEDGE* c) { return c != nullptr && c->partner() == nullptr; }

// The free boundary edge through which a run changes at `record`, or null when there is none
// (or when an unpartnered edge that bounds no face, a wire edge or a point edge, meets it).
EDGE* free_edge_at(const edge_face_int* record) {
    if (record == nullptr) return nullptr;
    // Away from a vertex the record names its edge directly, and that edge must itself be free and
    // have a curve.
    if (record->vertex == nullptr) {
        EDGE* e = record->edge;
        return e != nullptr && is_free(e->coedge()) && e->geometry() != nullptr ? e : nullptr;
    }
    ENTITY_LIST around;
    zq_q_edges_around_vertex(record->vertex, around);
    EDGE* free_edge = nullptr;
    for (int i = 0; i < around.count(); ++i) {
        auto* e = static_cast<EDGE*>(around[i]);
        COEDGE* c = e->coedge();
        if (c == nullptr) continue;
        // Partnered edges, a seam pair of this face among them, are interior to some face.
        if (!is_free(c)) continue;
        // One unsuitable unpartnered edge cancels the answer at once, even if a free edge was
        // already found.
        if (e->geometry() == nullptr || c->loop() == nullptr) return nullptr;
        // Keeps looking so that later edges can still cancel the result; with several free edges
        // the last one listed is used.
        free_edge = e;
    }
    return free_edge;
}

// These points carry only a parameter and a position. The position matters later:
// attach_change_point_records finds their records by it.
face_face_int* unrecorded_points(const surf_surf_int* record, const position& at) {
    auto* a = new face_face_int();
    a->param = record->start_param;
    a->int_point = at;
    auto* b = new face_face_int();
    b->param = record->end_param;
    b->int_point = at;
    a->next = b;
    return a;
}

}  // namespace

// Reads the face-side lists of the runs, so it must come after fill_face_side and before
// build_meetings, which detaches the lists from their headers. Returns a separate list that the
// caller owns, or null when no run crosses a free edge.
wire_meeting* find_free_edge_change_points(const wire_meeting* meetings, FACE* face, int edge_is_blank, int w) {
    const int edge_side = edge_is_blank ? 1 : 0;
    const int face_side = 1 - edge_side;
    const int b = face->cont() == BOTH_INSIDE ? ssi_rel_inside : ssi_rel_outside;
    meeting_list out;
    error_block([&] {
        for (const wire_meeting* m = meetings; m != nullptr; m = m->next) {
            if (m->record == nullptr || m->record->kind != 1) continue;
            const ff_header* face_points = edge_is_blank ? m->tool_points : m->blank_points;
            for (const face_face_int* p = face_points->ff_list; p != nullptr; p = p->next) {
                // Exactly one side of the point must be off the face and the other in or on it.
                // Points with both sides out, or neither, are no crossing, and the two flags
                // cannot both hold.
                bool leaves_low = p->low_cont == cont_out && (p->high_cont == cont_in || p->high_cont == cont_on);
                bool leaves_high = p->high_cont == cont_out && (p->low_cont == cont_in || p->low_cont == cont_on);
                if (!leaves_low && !leaves_high) continue;
                // Takes the record from the side that lies off the face.
                edge_face_int* record = leaves_low ? p->low_int : p->high_int;
                EDGE* free_edge = free_edge_at(record);
                if (free_edge == nullptr) continue;
                wire_meeting* extra = out.add();
                extra->record = point_record(p->int_point, record->cs_int->surf_uv, record->cs_int->surf_uv);
                surf_surf_int* r = extra->record;
                r->left_rel[face_side] = r->right_rel[face_side] = w;
                // Keeps the convention of the point meetings, low side to the right and high side
                // to the left. A run that is out below and in above gets the face's containment on
                // the right and unknown on the left.
                r->right_rel[edge_side] = leaves_low ? b : ssi_rel_unknown;
                r->left_rel[edge_side] = leaves_low ? ssi_rel_unknown : b;
                ff_header* edge_points = edge_is_blank ? extra->blank_points : extra->tool_points;
                ff_header* extra_face_points = edge_is_blank ? extra->tool_points : extra->blank_points;
                edge_points->ff_list = unrecorded_points(r, p->int_point);
                // The face's side is tied to the free edge's coedge, the boundary the run crosses
                // here.
                extra_face_points->ff_list = point_points(r, record, free_edge->coedge());
            }
        }
    }, [&out] { delete_wire_meetings(out.head); });
    return out.head;
}

// Completes the points made by unrecorded_points, so it must run before graph edges are built from
// the extra meetings. It raises without freeing `extra`; that is left to the caller's cleanup.
void attach_change_point_records(EDGE* edge, FACE* face, wire_meeting* extra, int edge_is_blank) {
    ATTRIB_EFINT* stored = find_efint(edge, face);
    if (stored == nullptr) sys_error(boolean_error_code(EDGE_FACE_COIN), "no edge-face records for a change point");
    for (wire_meeting* m = extra; m != nullptr; m = m->next) {
        ff_header* edge_points = edge_is_blank ? m->blank_points : m->tool_points;
        for (face_face_int* p = edge_points->ff_list; p != nullptr; p = p->next) {
            // Takes the first record strictly closer than resabs, in list order, without comparing
            // the distances of later ones.
            edge_face_int* near = stored->int_list();
            while (near != nullptr && (near->int_point - p->int_point).len() >= resabs) near = near->next;
            if (near == nullptr) sys_error(boolean_error_code(EDGE_FACE_COIN), "no record at a change point");
            // The one record serves both sides of the point.
            p->low_int = p->high_int = near;
        }
    }
}
