// aded: adds an edge between the end of one coedge and the start of another, splitting a loop
// into two faces or joining two loops (and their faces, shells, subshells and lumps).

#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

void require_loop_owner(COEDGE* coedge, const char* which) {
    if (coedge != nullptr && is_LOOP(coedge->owner())) return;
    const ENTITY* owner = coedge != nullptr ? coedge->owner() : nullptr;
    trace(euler_module_header, 30, "\n\t%s is owned by a %s", which,
          owner != nullptr ? owner->type_name() : "nothing");
    sys_error(OWNER_NOT_LOOP_code(), which);
}

void trace_pcurve(const PCURVE* pcurve) {
    if (pcurve != nullptr && pcurve->index() != 0)
        trace(euler_module_header, 10, " pcurve %d of curve ", pcurve->index());
    else
        trace(euler_module_header, 10, " %s", pcurve == nullptr ? "null" : "explicit");
}

// The last face of a face list.
FACE* last_face(FACE* face) {
    while (face != nullptr && face->next() != nullptr) face = face->next();
    return face;
}

// Moves the face list of `from` (a shell or subshell) to the end of the face list of `to`,
// giving each face its new owner through `set_owner`. False when `from` holds no faces (then
// nothing changes).
template <class From, class To, class SetOwner>
bool append_faces(From* from, To* to, SetOwner set_owner) {
    FACE* first = from->face();
    if (first == nullptr) return false;
    for (FACE* f = first; f != nullptr; f = f->next()) set_owner(f);
    if (FACE* last = last_face(to->face())) last->set_next(first);
    else to->set_face(first);
    from->set_face(nullptr);
    to->set_bound(nullptr);
    return true;
}

// Moves a shell's own faces to the end of another shell's face list.
void move_shell_faces(SHELL* from, SHELL* to) {
    if (!append_faces(from, to, [&](FACE* f) { f->set_shell(to); })) return;
    // Wires would otherwise be lost with the emptied shell.
    move_wires(from, to);
}

void move_subshell_faces(SUBSHELL* from, SUBSHELL* to) {
    append_faces(from, to, [&](FACE* f) { f->set_subshell(to); });
}

// Moves a subshell's faces into a shell's own list (they leave the subshell tree).
void move_subshell_faces_to_shell(SUBSHELL* from, SHELL* to) {
    append_faces(from, to, [&](FACE* f) {
        f->set_subshell(nullptr);
        f->set_shell(to);
    });
}

void move_shell_faces_to_subshell(SHELL* from, SUBSHELL* to) {
    append_faces(from, to, [&](FACE* f) {
        f->set_shell(nullptr);
        f->set_subshell(to);
    });
}

// Whether a shell still holds anything.
bool shell_empty(const SHELL* shell) {
    return shell->face() == nullptr && shell->subshell() == nullptr && shell->wire() == nullptr;
}

// Joins the loop of `next` (already relinked into prev's ring) into prev's loop, and with it
// its face, shell, subshell and lump.
void join_loops(LOOP* lp, LOOP* ln) {
    FACE* fp = lp->face();
    FACE* fn = ln->face();
    SHELL* sp = face_shell(fp);
    SHELL* sn = face_shell(fn);
    SUBSHELL* ssp = fp->subshell();
    SUBSHELL* ssn = fn->subshell();
    LUMP* lump_p = sp != nullptr ? sp->lump() : nullptr;
    LUMP* lump_n = sn != nullptr ? sn->lump() : nullptr;
    bool not_last_in_next_face = fn->loop() != ln || ln->next() != nullptr;
    bool not_last_in_next_shell =
        sn != nullptr && (sn->face() != fn || fn->next() != nullptr || sn->subshell() != nullptr);
    bool not_last_in_next_subshell =
        ssn != nullptr && (ssn->face() != fn || fn->next() != nullptr);
    bool not_last_in_next_lump =
        lump_n != nullptr && (lump_n->shell() != sn || (sn != nullptr && sn->next() != nullptr));
    trace(euler_module_header, 30, "\n\tnot_last_in_next_face %s", not_last_in_next_face ? "T" : "F");
    trace(euler_module_header, 30, "\n\tnot_last_in_next_shell %s", not_last_in_next_shell ? "T" : "F");
    trace(euler_module_header, 30, "\n\tnot_last_in_next_subshell %s",
          not_last_in_next_subshell ? "T" : "F");
    trace(euler_module_header, 30, "\n\tnot_last_in_next_lump %s", not_last_in_next_lump ? "T" : "F");

    trace(euler_module_header, 30, "\n\taded: removing a loop");
    unlink_loop_from_face(ln);
    lose_loop_alone(ln);
    trace(euler_module_header, 30, "\n\taded: next_loop removed");

    if (fp != fn) {
        if (LOOP* rest = fn->loop()) {
            for (LOOP* l = rest; l != nullptr; l = l->next()) l->set_face(fp);
            LOOP* last = fp->loop();
            while (last->next() != nullptr) last = last->next();
            last->set_next(rest);
            fn->set_loop(nullptr);
        }
        unlink_face(fn);
        lose_face_alone(fn);
        fp->set_bound(nullptr);
        trace_entity(euler_module_header, 30, "\n\taded: next_face removed ", fn);
    }

    bool sn_removed = false;
    bool ssn_removed = false;
    if (not_last_in_next_shell && sp != nullptr && sp != sn) {
        move_shell_faces(sn, sp);
        sn_removed = shell_empty(sn);
    }
    if (not_last_in_next_subshell && ssp != nullptr && ssp != ssn) {
        move_subshell_faces(ssn, ssp);
        ssn_removed = true;
    }
    if (not_last_in_next_shell && !sn_removed && ssn == nullptr && ssp != nullptr &&
        sn != sp) {
        move_shell_faces_to_subshell(sn, ssp);
        sn_removed = shell_empty(sn);
    }
    if (not_last_in_next_subshell && !ssn_removed && ssp == nullptr && sp != nullptr) {
        move_subshell_faces_to_shell(ssn, sp);
        ssn_removed = true;
    }
    if (ssn_removed && ssn->face() == nullptr && ssn->child() == nullptr) {
        unlink_subshell(ssn);
        ssn->lose();
    }
    // A shell left empty (its faces moved, or its only face removed) is removed with it.
    if (sn != nullptr && sn != sp && shell_empty(sn)) {
        unlink_shell(sn);
        lose_shell_alone(sn);
        sn = nullptr;
    }
    if (lump_n != nullptr && lump_n != lump_p && lump_p != nullptr) {
        if (SHELL* shells = lump_n->shell()) {
            SHELL* last = lump_p->shell();
            while (last != nullptr && last->next() != nullptr) last = last->next();
            for (SHELL* s = shells; s != nullptr; s = s->next()) s->set_lump(lump_p);
            if (last != nullptr) last->set_next(shells);
            else lump_p->set_shell(shells);
            lump_n->set_shell(nullptr);
        }
        unlink_lump(lump_n);
        lose_lump_alone(lump_n);
        lump_p->set_bound(nullptr);
    }
}

}  // namespace

COEDGE* aded(COEDGE* prev, COEDGE* next, CURVE* curve, SURFACE* surface, PCURVE* left,
             PCURVE* right, int no_trim) {
    trace_entity(euler_module_header, 10, "\n\nEuler op: aded called for curve ", curve);
    trace_entity(euler_module_header, 10, " surface ", surface);
    trace_pcurve(left);
    trace_pcurve(right);
    trace(euler_module_header, 10, "\n\ttrimming o%s", no_trim ? "ff" : "");
    trace_entity(euler_module_header, 30, "\n\tprev_coedge ", prev);
    trace_entity(euler_module_header, 30, "\n\tnext_coedge ", next);

    require_loop_owner(prev, "prev_coedge");
    require_loop_owner(next, "next_coedge");

    LOOP* lp = prev->loop();
    LOOP* ln = next->loop();
    FACE* fp = lp->face();
    EDGE* prev_edge = prev->edge();
    const bool closed = next == prev->next();
    const bool zero_length =
        prev->end() != next->start() && same_point(prev->end_pos(), next->start_pos());
    const bool same_loop = lp == ln;
    const bool isolated = prev_edge->geometry() == nullptr && prev == next &&
                          prev_edge->start() == prev_edge->end();
    COEDGE* next_previous = closed ? nullptr : next->previous();
    COEDGE* prev_next = closed ? nullptr : prev->next();
    if (isolated) trace(euler_module_header, 30, "\n\tisolated vertex");
    else trace(euler_module_header, 30, "\n\taded: %s %s edge", closed ? "single closed" : "open",
               zero_length ? "zero-length" : "finite-length");

    COEDGE* left_coedge = nullptr;
    COEDGE* right_coedge = nullptr;
    EDGE* edge = nullptr;
    if (isolated) {
        edge = prev_edge;
        edge->set_geometry(curve);
        left_coedge = prev;
        right_coedge = new COEDGE(edge, REVERSED, nullptr, nullptr);
        right_coedge->set_next(right_coedge);
        right_coedge->set_previous(right_coedge);
        right_coedge->set_owner(lp);
        prev->set_partner(right_coedge);
        right_coedge->set_partner(prev);
        if (left) prev->set_geometry(left);
        if (right) right_coedge->set_geometry(right);
    } else if (zero_length) {
        VERTEX* kept = next->start();
        VERTEX* lost = prev->end();
        // Every edge of the fan round the lost vertex is moved onto the kept one.
        std::vector<COEDGE*> fan;
        for (COEDGE* c = prev; c != nullptr;) {
            bool seen = false;
            for (COEDGE* f : fan) seen = seen || f == c;
            if (seen) break;
            fan.push_back(c);
            COEDGE* partner = c->partner();
            if (partner == nullptr || partner->previous() == nullptr) break;
            c = partner->previous();
            if (c == prev) break;
        }
        for (COEDGE* c : fan) {
            EDGE* e = c->edge();
            if (c->sense() == FORWARD) e->set_end(kept);
            else e->set_start(kept);
        }
        COEDGE* old_prev_next = prev->next();
        COEDGE* old_next_previous = next->previous();
        old_next_previous->set_next(old_prev_next);
        old_prev_next->set_previous(old_next_previous);
        prev->set_next(next);
        next->set_previous(prev);
        lost->lose();
        // No edge is made: what the caller passed for it would otherwise leak.
        if (curve != nullptr && curve->use_count() == 0) curve->lose();
        if (left != nullptr && left->use_count() == 0) left->lose();
        if (right != nullptr && right != left && right->use_count() == 0) right->lose();
        left_coedge = prev;
        right_coedge = old_prev_next;
        edge = nullptr;
    } else {
        edge = new EDGE(prev->end(), next->start(), curve, FORWARD);
        left_coedge = new COEDGE(edge, FORWARD, prev, next);
        if (closed) {
            right_coedge = new COEDGE(edge, REVERSED, nullptr, nullptr);
            right_coedge->set_next(right_coedge);
            right_coedge->set_previous(right_coedge);
        } else {
            right_coedge = new COEDGE(edge, REVERSED, next_previous, prev_next);
        }
        left_coedge->set_partner(right_coedge);
        right_coedge->set_partner(left_coedge);
        edge->set_coedge(left_coedge);
        left_coedge->set_owner(lp);
        right_coedge->set_owner(lp);
        if (left) left_coedge->set_geometry(left);
        if (right) right_coedge->set_geometry(right);
    }

    if (same_loop) {
        // The right coedge's ring is already prev's loop's; only the left ring moves.
        lp->set_start(right_coedge);
        LOOP* new_loop = new LOOP(left_coedge, nullptr);
        set_ring_loop(left_coedge, new_loop);
        SHELL* shell = face_shell(fp);
        FACE* new_face = new FACE(new_loop, shell != nullptr ? shell->face() : nullptr, surface,
                                  FORWARD);
        if (shell != nullptr) {
            shell->set_face(new_face);
            new_face->set_shell(shell);
            shell->set_bound(nullptr);
        }
        fp->set_bound(nullptr);
        trace_entity(euler_module_header, 30, "\n\taded: new face made ", new_face);
    } else {
        // Every coedge from the right coedge back to the left one came from next's loop.
        for (COEDGE* c : walk_back(right_coedge, left_coedge)) c->set_owner(lp);
        join_loops(lp, ln);
    }

    if (edge != nullptr) trim_or_refresh(edge, no_trim);
    return left_coedge;
}
