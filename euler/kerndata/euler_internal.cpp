// Tracing and ring-walking helpers of the Euler operators (see euler_internal.hxx).

#include "euler_internal.hxx"

#include <cstdarg>
#include <unordered_set>

#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// Takes `item` out of the singly linked list that starts at `head`: when it is first, the
// owner's head becomes its successor (through `set_head`); otherwise its predecessor is linked
// past it. An item not found in the list leaves the list as it was.
template <class T, class SetHead, class Next, class SetNext>
void unlink_from_list(T* item, T* head, SetHead set_head, Next next, SetNext set_next) {
    // With A, B, C in the list and A taken out, the head becomes B. The item's own next pointer is
    // read here and left as it stands, so callers clear it after this returns.
    if (head == item) {
        set_head(next(item));
        return;
    }
    // Taking B out of A, B, C stops at A, whose successor becomes C. With a null head the body
    // does not run.
    for (T* e = head; e != nullptr; e = next(e)) {
        if (next(e) == item) {
            set_next(e, next(item));
            return;
        }
    }
}

// The same for the lists linked through next() and set_next().
template <class T, class SetHead>
void unlink_from_list(T* item, T* head, SetHead set_head) {
    unlink_from_list(item, head, set_head, [](T* e) { return e->next(); },
                     [](T* e, T* after) { e->set_next(after); });
}

}  // namespace

namespace euler_detail {

void trace(const module_debug& debug, int level, const char* format, ...) {
    // Tested before the arguments are touched, so a switched-off trace formats nothing. Without a
    // debug file the call does nothing either.
    if (!debug.on(level) || debug_file_ptr == nullptr) return;
    va_list args;
    va_start(args, format);
    vorn_vfprintf(debug_file_ptr, format, args);
    va_end(args);
}

void trace_entity(const module_debug& debug, int level, const char* title, const ENTITY* entity) {
    if (!debug.on(level) || debug_file_ptr == nullptr) return;
    vorn_fprintf(debug_file_ptr, "%s", title);
    debug_pointer("", entity, debug_file_ptr);
}

// The ring is copied out first, so callers may relink or reown its coedges while they go through
// the result. A null start gives an empty result, and a coedge that is its own next gives just
// itself.
std::vector<COEDGE*> ring_from(COEDGE* start) {
    std::vector<COEDGE*> ring;
    std::unordered_set<COEDGE*> met;
    for (COEDGE* c = start; c != nullptr && met.insert(c).second; c = c->next()) ring.push_back(c);
    return ring;
}

// The list serves as both visited set and queue: count() is read afresh on each turn, so coedges
// added on the way are reached too. The loop ends because adding a coedge that is already listed
// does not lengthen the list.
std::vector<COEDGE*> wire_coedges(WIRE* wire) {
    ENTITY_LIST met;
    met.add(wire->coedge());
    std::vector<COEDGE*> coedges;
    for (int i = 0; i < met.count(); ++i) {
        COEDGE* c = static_cast<COEDGE*>(met[i]);
        met.add(c->previous());
        met.add(c->next());
        met.add(c->partner());
        coedges.push_back(c);
    }
    return coedges;
}

void set_ring_loop(COEDGE* start, LOOP* loop) {
    for (COEDGE* c : ring_from(start)) c->set_owner(loop);
}

// A reversed coedge without a partner is returned as it is, so a caller that needs a forward one
// cannot take the sense for granted.
COEDGE* forward_coedge(EDGE* edge) {
    COEDGE* c = edge->coedge();
    if (c != nullptr && c->sense() == REVERSED && c->partner() != nullptr) c = c->partner();
    return c;
}

SHELL* face_shell(FACE* face) {
    if (face->shell() != nullptr) return face->shell();
    // Climbs from a nested subshell through its parents until one of them names a shell.
    for (SUBSHELL* s = face->subshell(); s != nullptr; s = s->parent())
        if (s->shell() != nullptr) return s->shell();
    return nullptr;
}

BODY* face_body(FACE* face) {
    SHELL* shell = face_shell(face);
    LUMP* lump = shell != nullptr ? shell->lump() : nullptr;
    return lump != nullptr ? lump->body() : nullptr;
}

void unlink_loop_from_face(LOOP* loop) {
    FACE* face = loop->face();
    if (face == nullptr) return;
    // The unlinking reads the loop's next pointer and so has to come before that pointer is
    // cleared.
    unlink_from_list(loop, face->loop(), [&](LOOP* l) { face->set_loop(l); });
    loop->set_next(nullptr);
    loop->set_face(nullptr);
}

void replace_vertex_link(VERTEX* vertex, EDGE* old_edge, EDGE* new_edge) {
    // A vertex that does not link old_edge is left untouched, and new_edge is not added then.
    // Callers need not check first whether the vertex reaches its edges through another link.
    if (vertex == nullptr || !vertex->edge_linked(old_edge)) return;
    vertex->delete_edge(old_edge);
    if (new_edge != nullptr) vertex->add_edge(new_edge);
}

void trim_or_refresh(EDGE* edge, int no_trim) {
    if (no_trim) {
        edge->set_start(edge->start());
        edge->set_end(edge->end());
    } else {
        trim_edge_geom(edge);
    }
}

}  // namespace euler_detail

namespace euler_detail {

// The last element tells how the walk ended: it is `to` when that was reached, otherwise the
// coedge where the chain broke off or closed on itself. Callers have to look for `to` in the
// result, as shke does.
std::vector<COEDGE*> walk_back(COEDGE* from, COEDGE* to) {
    std::vector<COEDGE*> met;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = from; c != nullptr && seen.insert(c).second; c = c->previous()) {
        met.push_back(c);
        if (c == to) break;
    }
    return met;
}

void unlink_face(FACE* face) {
    FACE* head = nullptr;
    SUBSHELL* sub = face->subshell();
    SHELL* shell = face->shell();
    // When the face has a subshell, that subshell's list is the one it sits in, and the shell's
    // head must stay as it is.
    if (sub != nullptr) head = sub->face();
    else if (shell != nullptr) head = shell->face();
    unlink_from_list(face, head, [&](FACE* f) {
        if (sub != nullptr) sub->set_face(f);
        else if (shell != nullptr) shell->set_face(f);
    });
    // Stored bounds may still include the face, so both owners drop theirs.
    if (shell != nullptr) shell->set_bound(nullptr);
    if (sub != nullptr) sub->set_bound(nullptr);
    face->set_next(nullptr);
    face->set_shell(nullptr);
    face->set_subshell(nullptr);
}

void unlink_shell(SHELL* shell) {
    LUMP* lump = shell->lump();
    if (lump == nullptr) return;
    unlink_from_list(shell, lump->shell(), [&](SHELL* s) { lump->set_shell(s); });
    lump->set_bound(nullptr);
    shell->set_next(nullptr);
    shell->set_lump(nullptr);
}

void unlink_lump(LUMP* lump) {
    BODY* body = lump->body();
    if (body == nullptr) return;
    unlink_from_list(lump, body->lump(), [&](LUMP* l) { body->set_lump(l); });
    body->set_bound(nullptr);
    lump->set_next(nullptr);
    lump->set_body(nullptr);
}

void unlink_subshell(SUBSHELL* sub) {
    SUBSHELL* parent = sub->parent();
    SHELL* shell = sub->shell();
    // A nested subshell hangs in its parent's child list, a top one in the shell's. Both lists are
    // linked through sibling(), hence the longer form of the unlinking below.
    SUBSHELL* head = parent != nullptr ? parent->child() : shell != nullptr ? shell->subshell() : nullptr;
    unlink_from_list(
        sub, head,
        [&](SUBSHELL* s) {
            if (parent != nullptr) parent->set_child(s);
            else if (shell != nullptr) shell->set_subshell(s);
        },
        [](SUBSHELL* s) { return s->sibling(); }, [](SUBSHELL* s, SUBSHELL* after) { s->set_sibling(after); });
    sub->set_sibling(nullptr);
    sub->set_parent(nullptr);
    sub->set_shell(nullptr);
}

// Start and next are cleared first so that losing the loop does not carry on to its coedges or to
// the loops after it.
void lose_loop_alone(LOOP* loop) {
    loop->set_start(nullptr);
    loop->set_next(nullptr);
    loop->lose();
}

void lose_face_alone(FACE* face) {
    face->set_loop(nullptr);
    face->set_next(nullptr);
    face->lose();
}

void lose_shell_alone(SHELL* shell) {
    shell->set_face(nullptr);
    shell->set_subshell(nullptr);
    shell->set_wire(nullptr);
    shell->set_next(nullptr);
    shell->lose();
}

void lose_lump_alone(LUMP* lump) {
    lump->set_shell(nullptr);
    lump->set_next(nullptr);
    lump->lose();
}

void lose_edge_alone(EDGE* edge) {
    // The callers keep the vertices' edge links themselves; detached, losing the edge touches
    // neither its coedges nor its vertices.
    edge->set_coedge(nullptr);
    edge->set_start(nullptr);
    edge->set_end(nullptr);
    edge->lose();
}

// Neighbours, partners and the edge may still point at this coedge; relinking them is the caller's
// part.
void lose_coedge_alone(COEDGE* coedge) {
    coedge->set_next(nullptr);
    coedge->set_previous(nullptr);
    coedge->set_partner(nullptr);
    coedge->set_edge(nullptr);
    coedge->set_owner(nullptr);
    coedge->lose();
}

}  // namespace euler_detail

namespace euler_detail {

void unlink_wire(WIRE* wire) {
    ENTITY* owner = wire->owner();
    WIRE* head = nullptr;
    // The owner is asked for when the lambda runs, not when it is made, so the wire must keep its
    // owner until the unlinking is done.
    auto set_head = [&](WIRE* w) {
        if (BODY* b = wire->body()) b->set_wire(w);
        else if (SHELL* s = wire->shell()) s->set_wire(w);
        else if (SUBSHELL* ss = wire->subshell()) ss->set_wire(w);
    };
    if (BODY* b = wire->body()) head = b->wire();
    else if (SHELL* s = wire->shell()) head = s->wire();
    else if (SUBSHELL* ss = wire->subshell()) head = ss->wire();
    if (owner == nullptr) return;
    unlink_from_list(wire, head, set_head);
    wire->set_next(nullptr);
    wire->set_owner(nullptr);
}

}  // namespace euler_detail
