// Removing and unhooking wire edges and faces (docs/booleans.md, "Body editing"). A removed
// wire edge leaves the cycles at its vertices closed without it; a wire that falls in two
// gets a second wire, and shells and lumps are separated where the body fell apart.
#include "wire_face_removal.hxx"

#include "bounded_walks.hxx"
#include "makrin/geometric_utilities.hxx"
#include "makrin/sheets.hxx"
#include "setrix/tidy_errors.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"
#include "toplix/separation.hxx"

namespace {

// A coedge's link at the vertex: its previous at its start, else its next.
COEDGE* link_at(COEDGE* c, VERTEX* v) { return c->start() == v ? c->previous() : c->next(); }
void set_link_at(COEDGE* c, VERTEX* v, COEDGE* to) {
    if (c->start() == v) c->set_previous(to);
    else c->set_next(to);
}

// Takes the coedge out of the cycle at the vertex: the coedge that linked to it links past
// it, and the vertex names another edge of the cycle or, left without edges, is lost.
void unlink_wire_coedge_at_vertex(VERTEX* vertex, COEDGE* c) {
    EDGE* e = c->edge();
    const int listed = vertex->count_edges();
    if (listed < 1) sys_error(tidy_error_code(WIRE_VERTEX_NO_EDGE));
    COEDGE* l = link_at(c, vertex);
    const bool alone = l == nullptr || l == c;
    if (!alone) {
        COEDGE* m = find_in_cycle(
            l, false, [vertex](COEDGE* x) { return link_at(x, vertex); },
            [c, vertex](COEDGE* x) { return link_at(x, vertex) == c; }, tidy_error_code(BROKEN_VERTEX_CYCLE));
        if (m == nullptr) sys_error(tidy_error_code(BROKEN_VERTEX_CYCLE));
        set_link_at(m, vertex, l);
    }
    if (vertex->edge_linked(e)) {
        vertex->delete_edge(e);
        if (!alone) vertex->add_edge(l->edge());
    }
    if (listed == 1 && alone) vertex->lose();
}

// Every coedge connected to c through next, previous and partner links, and through the
// edges listed at vertices where separate groups meet.
void collect_connected_coedges(COEDGE* c, ENTITY_LIST& list) {
    list.add(c);
    for (int i = 0; i < list.count(); ++i) {
        COEDGE* x = static_cast<COEDGE*>(list[i]);
        list.add(x->next());
        list.add(x->previous());
        list.add(x->partner());
        for (VERTEX* v : {x->edge()->start(), x->edge()->end()})
            if (v != nullptr && v->count_edges() > 1)
                for (int k = 0; k < v->count_edges(); ++k) list.add(v->edge(k)->coedge());
    }
}

BODY* owning_body(ENTITY* e) {
    while (e != nullptr && !is_BODY(e)) e = e->owner();
    return static_cast<BODY*>(e);
}

void separate_if_apart(BODY* body, COEDGE* one, COEDGE* other) {
    ENTITY_LIST connected;
    collect_connected_coedges(one, connected);
    if (connected.lookup(other) >= 0) return;
    separate_body_shells(body);
    separate_body_lumps(body);
}

// The own coedge of the first edge listed at the vertex, when it listed more than one edge
// before the removal, else null: the side of a free end continues through the vertex.
COEDGE* across_vertex(VERTEX* v, int listed_before) {
    if (listed_before <= 1 || v == nullptr || v->is_lost() || v->edge() == nullptr) return nullptr;
    return v->edge()->coedge();
}

// Places W2, the part of a wire that fell away, in the shell of a face it touches, or else in
// a shell of its own (a wire hanging on the body stays on the body).
void place_fallen_wire(BODY* body, WIRE* old_wire, WIRE* fallen, COEDGE* c) {
    ENTITY_LIST coedges;
    zq_get_coedges_of_wire(fallen, coedges);
    SHELL* face_shell = nullptr;
    for (int i = 0; i < coedges.count() && face_shell == nullptr; ++i) {
        COEDGE* x = static_cast<COEDGE*>(coedges[i]);
        for (VERTEX* v : {x->start(), x->end()}) {
            if (face_shell != nullptr || v->count_edges() <= 1) continue;
            for (int k = 0; k < v->count_edges() && face_shell == nullptr; ++k) {
                COEDGE* own = v->edge(k)->coedge();
                if (own != nullptr && own->wire() == nullptr && own->loop() != nullptr && own->loop()->face() != nullptr)
                    face_shell = own->loop()->face()->shell();
            }
        }
    }
    if (face_shell != nullptr) {
        fallen->set_next(face_shell->wire());
        face_shell->set_wire(fallen);
        fallen->set_owner(face_shell);
        separate_if_apart(body, c->previous(), c->next());
        return;
    }
    if (SHELL* shell = old_wire->shell(); shell != nullptr && shell->lump() != nullptr) {
        LUMP* lump = shell->lump();
        SHELL* own_shell = new SHELL(fallen, nullptr, lump->shell());
        own_shell->set_lump(lump);
        lump->set_shell(own_shell);
        fallen->set_owner(own_shell);
        separate_body_lumps(body);
        return;
    }
    ENTITY* holder = old_wire->owner();
    if (is_BODY(holder)) {
        fallen->set_next(body->wire());
        body->set_wire(fallen);
    } else if (is_SHELL(holder)) {
        fallen->set_next(static_cast<SHELL*>(holder)->wire());
        static_cast<SHELL*>(holder)->set_wire(fallen);
    }
    fallen->set_owner(holder);
}

// When the wire lost an interior coedge and its two sides no longer meet, the side before
// the coedge becomes a wire of its own.
void split_fallen_wire(BODY* body, WIRE* wire, COEDGE* c, COEDGE* before) {
    ENTITY_LIST kept;
    zq_get_coedges_of_wire(wire, kept);
    if (kept.lookup(before) >= 0) return;
    WIRE* fallen = new WIRE(nullptr, nullptr);
    fallen->set_coedge(before);
    fallen->set_cont(wire->cont());
    ENTITY_LIST moved;
    zq_get_coedges_of_wire(fallen, moved);
    for (int i = 0; i < moved.count(); ++i) static_cast<COEDGE*>(moved[i])->set_wire(fallen);
    place_fallen_wire(body, wire, fallen, c);
}

}  // namespace

void zq_remove_wire_edge_from_body(EDGE* edge) {
    COEDGE* c = edge != nullptr ? edge->coedge() : nullptr;
    WIRE* wire = c != nullptr ? c->wire() : nullptr;
    BODY* body = owning_body(wire);
    if (body == nullptr) sys_error(tidy_error_code(NOT_A_WIRE_EDGE));
    VERTEX* start = c->start();
    VERTEX* end = c->end();
    const int start_listed = start->count_edges();
    const int end_listed = end->count_edges();
    COEDGE* next = c->next();
    COEDGE* previous = c->previous();

    unlink_wire_coedge_at_vertex(start, c);
    if (end != start) unlink_wire_coedge_at_vertex(end, c);

    const bool free_before = previous == c || previous == nullptr;
    const bool free_after = next == c || next == nullptr;
    bool split = false;
    if (wire->coedge() == c) {
        if (free_before && free_after) {
            wire->set_coedge(nullptr);
            remove_wire(wire);
        } else if (free_after) {
            wire->set_coedge(previous);
        } else {
            wire->set_coedge(next);
            split = !free_before;
        }
    } else if (!free_before && !free_after) {
        wire->set_coedge(next);
        split = true;
    }

    if (split) {
        split_fallen_wire(body, wire, c, previous);
    } else {
        COEDGE* before = free_before ? across_vertex(start, start_listed) : previous;
        COEDGE* after = free_after ? across_vertex(end, end_listed) : next;
        if (before != nullptr && after != nullptr) separate_if_apart(body, before, after);
    }
    edge->lose();
    c->lose();
}

BODY* zq_unhook_wire_edge_from_body(EDGE* edge) {
    COEDGE* own = edge != nullptr ? edge->coedge() : nullptr;
    BODY* old_body = owning_body(own != nullptr ? own->wire() : nullptr);
    if (old_body == nullptr) sys_error(tidy_error_code(NOT_A_WIRE_EDGE));
    EDGE* copy = nullptr;
    check_outcome(api_trans_edge(edge, NULL_REF, copy));
    COEDGE* c = new COEDGE(copy, own->sense(), nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    WIRE* wire = new WIRE(c, nullptr);
    BODY* body = new BODY(new LUMP(new SHELL(wire, nullptr, nullptr), nullptr));
    if (old_body->transform() != nullptr) body->set_transform(new TRANSFORM(old_body->transform()->transform()));
    zq_remove_wire_edge_from_body(edge);
    return body;
}

void zq_remove_face_from_body(FACE* face) {
    check_face(face);
    kf(face, 1);
}

BODY* zq_unhook_face_from_body(FACE* face) {
    check_face(face);
    // The sheet copies the owning body's transform with the face.
    BODY* sheet = sheet_from_face(face);
    zq_remove_face_from_body(face);
    return sheet;
}
