// Side relations, record insertion, contact relations and coedge linking of the graph edge
// walk; and the switches of the intersection graph.
#include "graph_edge_links.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/intersections.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include "partner_ring.hxx"

#include <cmath>

// Trace switch for the edge walk. The code that builds graph edges tests the same header, so one
// level turns on the messages of both: 30 for most of them, 35 for wire updates.
module_debug bool1_module_header("bool1");
option_header all_free_edges("all_free_edges", 0);

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

// Hands back the face itself, not a flag, so that a caller can go on to read its containment. Any
// other entity, a single-sided face included, gives null.
const FACE* double_sided(const ENTITY* e) {
    const FACE* f = is_FACE(e) ? static_cast<const FACE*>(e) : nullptr;
    return f != nullptr && f->sides() == DOUBLE_SIDED ? f : nullptr;
}

// Folds the tangent cases into the plain ones. Any other curve relation becomes face_unknown,
// which Find_contact_rel treats as no evidence rather than as a conflict.
face_body_rel contact_rel(curve_surf_rel rel) {
    switch (rel) {
        case curve_in:
        case curve_in_tangent: return face_inside;
        case curve_out:
        case curve_out_tangent: return face_outside;
        default: return face_unknown;
    }
}

// The first coedge after `c` in its partner ring whose sense differs from c's.
COEDGE* opposite_in_ring(COEDGE* c) {
    return find_in_partner_ring(c, true, [c](COEDGE* x) { return x->sense() != c->sense(); });
}

void print_link(const char* leader, const COEDGE* c, const COEDGE* to) {
    vorn_printf("\t\t");
    debug_pointer(c);
    vorn_printf("%s", leader);
    debug_pointer(to);
    vorn_printf("\n");
}

}  // namespace

face_body_rel ssi_face_rel(int code, int kind, FACE* other) {
    // Only codes 1 and 2 look at the double-sided face. Code 1 against one whose containment is
    // BOTH_OUTSIDE gives face_outside; against one that is BOTH_INSIDE, or against a single-sided
    // face, it stays face_inside.
    const FACE* two_sided = double_sided(other);
    switch (code) {
        case 1: return two_sided != nullptr && two_sided->cont() != BOTH_INSIDE ? face_outside : face_inside;
        case 2: return two_sided != nullptr && two_sided->cont() != BOTH_OUTSIDE ? face_inside : face_outside;
        // Symmetric for surfaces facing opposite ways (docs/booleans.md, "Coincidence").
        case 3: return kind == 1 ? face_symmetric : kind == 2 ? face_antisymmetric : face_unknown;
        case 4: return face_retain;
        case 5: return face_discard;
        default: return face_unknown;
    }
}

void insert_ef_int(edge_face_int* record, ATTRIB_EFINT* attrib) {
    if (record == nullptr) return;
    // The walk expects the body edge to carry its edge-face attribute by now.
    if (attrib == nullptr) sys_error(boolean_error_code(MISSING_SPAN_INFO));
    edge_face_int* head = attrib->int_list();
    // Equal parameters are kept, not merged, and the newcomer goes in front of them: 0.5 put into
    // 0.2, 0.5, 0.9 lands between 0.2 and the old 0.5. Only this branch changes the attribute's
    // head pointer, and it also serves the empty list.
    if (head == nullptr || record->param <= head->param) {
        record->next = head;
        attrib->set_int_list(record);
        return;
    }
    edge_face_int* before = head;
    while (before->next != nullptr && before->next->param < record->param) before = before->next;
    record->next = before->next;
    before->next = record;
}

// Splices the new edge into the vertex's ring as a detour: the walk comes in on prev, goes out on
// new_coedge, comes back on new_end and carries on with next. First prev and next are found, then
// the four links are set together.
void connect_edge_coedges(COEDGE* new_coedge, COEDGE* existing) {
    if (new_coedge == nullptr || existing == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    VERTEX* at = new_coedge->start();
    // Only a coedge that ends here and already has a next tells who follows whom at this vertex.
    // Without the test on next, the code below would take a null successor from an end not yet
    // linked.
    COEDGE* prev = find_in_partner_ring(existing, false,
                                        [at](COEDGE* x) { return x->end() == at && x->next() != nullptr; });
    COEDGE* next = nullptr;
    if (prev != nullptr) {
        next = prev->next();
    } else {
        // Nothing is linked here yet, so the existing edge is a dead end: one of its two senses
        // arrives at the vertex and the other leaves. If the opposite one arrives, it is prev and
        // `existing` is next; otherwise the roles are swapped.
        next = opposite_in_ring(existing);
        if (next == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
        if (next->end() == at) {
            prev = next;
            next = existing;
        } else {
            prev = existing;
        }
    }
    // The new edge's coedge that ends at the vertex.
    COEDGE* new_end = opposite_in_ring(new_coedge);
    if (new_end == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    new_coedge->set_previous(prev);
    prev->set_next(new_coedge);
    new_end->set_next(next);
    next->set_previous(new_end);
    // Only a ring without an owner takes over prev's owner, and then all its coedges do. An edge
    // whose coedge already has an owner keeps it when it is linked again.
    if (new_coedge->owner() == nullptr)
        for (COEDGE* c : partner_ring(new_coedge)) c->set_owner(prev->owner());
    if (trace(30)) {
        vorn_printf("\tconnecting up coedges of new edge:\n");
        print_link("->previous = ", new_coedge, prev);
        print_link("->next = ", new_end, next);
    }
}

void connect_loop_coedges(COEDGE* coedge) {
    if (trace(30)) vorn_printf("Connecting up coedges of new loop:\n");
    for (REVBIT sense : {FORWARD, REVERSED}) {
        COEDGE* c = find_in_partner_ring(coedge, false, [sense](COEDGE* x) { return x->sense() == sense; });
        // A ring lacking one sense is left as it is for that sense; no coedge is created here.
        if (c == nullptr) continue;
        c->set_previous(c);
        c->set_next(c);
        if (trace(30)) print_link("->previous = next = ", c, c);
    }
}

face_body_rel Find_contact_rel(face_face_int* point, ENTITY* other_entity) {
    if (is_EDGE(other_entity)) {
        COEDGE* c = static_cast<EDGE*>(other_entity)->coedge();
        WIRE* w = c != nullptr ? c->wire() : nullptr;
        // An edge whose first coedge belongs to no wire gives no containment to read.
        if (w == nullptr) return face_unknown;
        return w->cont() != 0 ? face_inside : face_outside;
    }
    if (const FACE* f = double_sided(other_entity)) return f->cont() != BOTH_OUTSIDE ? face_inside : face_outside;
    if (point == nullptr || point->coedge1 == nullptr) return face_unknown;

    edge_face_int* a = point->low_int;
    edge_face_int* b = point->high_int;
    // `a` has to be the record on the edge by which the point is entered, coedge1's edge. If both
    // records lie on that edge, the one at the point's own parameter is wanted: with edge_param
    // 0.7 and records at 0.2 and 0.7, the records change places.
    if (a != nullptr && b != nullptr && a != b) {
        bool on_other_edge = point->coedge1->edge() != a->edge;
        bool far_on_same_edge = a->edge == b->edge && std::fabs(point->edge_param - a->param) > resnor;
        if (on_other_edge || far_on_same_edge) std::swap(a, b);
    }
    if (trace(30)) {
        vorn_printf("Find_contact_rel for ff_int ");
        debug_pointer(point);
        vorn_printf("\n\tef_ints entering ");
        debug_pointer(a);
        vorn_printf(", leaving ");
        debug_pointer(b);
        vorn_printf("\n");
    }
    // A point without a record on one side says nothing about that side.
    face_body_rel entering = face_unknown;
    face_body_rel leaving = face_unknown;
    if (a != nullptr && a->cs_int != nullptr) {
        // Along a forward coedge the stretch before the point has the lower parameters, so low_rel
        // describes it; a reversed coedge comes in from the high side. The leaving side below
        // mirrors this.
        curve_surf_rel r = point->coedge1->sense() == FORWARD ? a->cs_int->low_rel : a->cs_int->high_rel;
        entering = contact_rel(r);
        if (trace(30)) vorn_printf("\tentering relationships: edge %d face %d\n", int(r), int(entering));
    }
    // With no second coedge the boundary leaves the point along the same coedge it came in on.
    COEDGE* after = point->coedge2 != nullptr ? point->coedge2 : point->coedge1;
    if (b != nullptr && b->cs_int != nullptr) {
        curve_surf_rel r = after->sense() == FORWARD ? b->cs_int->high_rel : b->cs_int->low_rel;
        leaving = contact_rel(r);
        if (trace(30)) vorn_printf("\tleaving relationships: edge %d face %d\n", int(r), int(leaving));
    }
    // One known side decides alone. Two known sides must agree: inside on entering and outside on
    // leaving gives face_unknown.
    if (entering == face_unknown) return leaving;
    if (leaving == face_unknown) return entering;
    return entering == leaving ? entering : face_unknown;
}
