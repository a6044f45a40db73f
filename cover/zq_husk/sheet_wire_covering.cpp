// Covering the free-edge rings of a sheet body, the closed wires of a body and one closed wire.
#include <vector>

#include "cover_internal.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "skinor/cover_surfaces.hxx"
#include "skinor/covering.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The edge of the first free coedge (no partner, on a single-sided face) of the lump.
EDGE* find_free_edge(LUMP* lump) {
    // The search begins anew on each call, and cover_sheet stops only when it finds nothing, so
    // covering a circuit must leave its coedges partnered.
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next())
        for (FACE* f = s->face(); f != nullptr; f = f->next()) {
            if (f->sides() != SINGLE_SIDED) continue;
            for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
                ring_walk walk("a loop");
                COEDGE* c = l->start();
                do {
                    walk.visit(c);
                    if (c->partner() == nullptr) return c->edge();
                    c = c->next();
                } while (c != nullptr && c != l->start());
            }
        }
    return nullptr;
}

// The next free coedge after k, turning about k's start vertex across partnered coedges.
COEDGE* next_external_coedge(COEDGE* k) {
    if (cover_trace_on(30) && !is_external_coedge(k))
        vorn_printf("next_external_coedge: (warning) given coedge not external\n");
    // Each x ends at k's start vertex: where its edge is shared, the partner starts there, and the
    // coedge before that partner ends there again. The turn stops at the first coedge without a
    // partner, so a circuit is gathered against the direction of its coedges.
    COEDGE* x = k->previous();
    ring_walk walk("the coedges about a vertex");
    while (x != nullptr && x->partner() != nullptr) {
        walk.visit(x);
        x = x->partner()->previous();
    }
    if (x != nullptr && is_external_coedge(x)) return x;
    // Reached when the turn ends on nothing, or on a coedge that is not in a loop of a
    // single-sided face.
    sys_error(cover_cover_errmod.message_code(WIRE_MET));
}

void collect_free_circuit(EDGE* edge, ENTITY_LIST& circuit) {
    COEDGE* start = edge->coedge();
    COEDGE* c = start;
    ring_walk walk("the ring of free edges");
    do {
        walk.visit(c);
        circuit.add(c->edge());
        c = next_external_coedge(c);
    } while (c != start);
}

void remove_intcoed_attribs(COEDGE* c) {
    while (ATTRIB* a = find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1)) a->lose();
}

// Makes the wire the face's first loop. 0 (with a warning) for an open or branched wire.
int wire_to_loop(WIRE* wire, FACE* face) {
    if (wire == nullptr) return 0;
    // Both refusals come before any change, so a rejected wire stays as it was and the caller can
    // go on with the next.
    if (!closed_wire(wire)) {
        sys_warning(cover_cover_errmod.message_code(WIRE_NOT_CLOSED));
        return 0;
    }
    if (branched_wire(wire)) {
        sys_warning(cover_cover_errmod.message_code(WIRE_HAS_BRANCH));
        return 0;
    }
    // Of a partnered pair, the coedge marked inside is to survive in the loop, so the walk moves
    // to the partner when the first is not inside. If neither is, it goes on from the partner
    // after a warning.
    COEDGE* c = wire->coedge();
    if (c->partner() != nullptr && !coedge_is_inside(c)) {
        c = c->partner();
        if (!coedge_is_inside(c)) sys_warning(cover_cover_errmod.message_code(NO_INSIDE_COED));
    }
    COEDGE* p = nullptr;
    ring_walk walk("a wire");
    for (COEDGE* x = c;;) {
        walk.visit(x);
        if (x->partner() != nullptr) {
            if (coedge_is_inside(x)) {
                // The pair is unlinked on both sides before the partner is lost, and the edge is
                // pointed at x in case it referred to the partner.
                COEDGE* partner = x->partner();
                x->set_partner(nullptr);
                x->set_geometry(nullptr);
                partner->set_partner(nullptr);
                partner->lose();
                remove_intcoed_attribs(x);
                x->edge()->set_coedge(x);
            } else {
                sys_warning(cover_cover_errmod.message_code(NOT_ALL_INSIDE));
            }
        }
        // Two successive coedges that end at one vertex run against each other. With p from A to B
        // and x from C to B, x is turned to run from B to C, and its swapped links make next lead
        // onward from C. This must therefore come before next is read below.
        if (x != c && p != nullptr && p->end() == x->end()) {
            COEDGE* next = x->next();
            x->set_next(x->previous());
            x->set_previous(next);
            x->set_sense(x->sense() == FORWARD ? REVERSED : FORWARD);
        }
        p = x;
        COEDGE* next = x->next();
        if (next == nullptr || next == c || next == x) break;
        x = next;
    }
    LOOP* loop = new LOOP(c, face->loop());
    face->set_loop(loop);
    loop->set_face(face);
    return 1;
}

// Puts the face in a new shell of a new lump at the head of the body's lumps.
void add_face_lump(BODY* body, FACE* face) {
    SHELL* shell = new SHELL(face);
    LUMP* lump = new LUMP(shell, body->lump());
    body->set_lump(lump);
    lump->set_body(body);
}

// Every face of the shell but the last goes to a shell and lump of its own.
void split_shell_faces_into_lumps(SHELL* shell) {
    BODY* body = shell->lump()->body();
    while (shell->face() != nullptr && shell->face()->next() != nullptr) {
        FACE* first = shell->face();
        shell->set_face(first->next());
        // Cut from the list first, or the remaining faces would follow this one into its new
        // shell.
        first->set_next(nullptr);
        add_face_lump(body, first);
    }
}

// A shell that held only covered wires is left empty: it goes, and so does its lump when that
// holds nothing else, so that no empty lump stays in the body (docs/covering.md).
void remove_emptied_shell(SHELL* shell) {
    if (shell == nullptr || shell->face() != nullptr || shell->wire() != nullptr || shell->subshell() != nullptr)
        return;
    LUMP* lump = shell->lump();
    if (lump != nullptr && lump->shell() == shell && shell->next() == nullptr)
        remove_lump(lump);
    else
        remove_shell(shell);
}

// Takes the covered wire out of its owner; an emptied shell is noted for removal.
void remove_covered_wire(WIRE* wire, std::vector<SHELL*>& emptied) {
    // The shell is read while the wire still knows it, and the wire lets go of its coedges because
    // they now belong to the loop.
    SHELL* shell = wire->shell();
    wire->set_coedge(nullptr);
    remove_wire(wire);
    if (shell != nullptr) emptied.push_back(shell);
}

void cover_wires_of(FACE* face, WIRE* first, std::vector<SHELL*>& emptied) {
    for (WIRE* w = first; w != nullptr;) {
        // Read now, since a covered wire is taken out of the chain.
        WIRE* next = w->next();
        if (wire_to_loop(w, face)) remove_covered_wire(w, emptied);
        w = next;
    }
}

}  // namespace

void cover_sheet(BODY* sheet, const surface* surf, ENTITY_LIST& faces) {
    for (LUMP* lump = sheet->lump(); lump != nullptr; lump = lump->next()) {
        SHELL* shell = lump->shell();
        // One face collects the free rings of the whole lump. It joins the shell only after the
        // search for free edges is done, so find_free_edge never meets it.
        FACE* face = new FACE(nullptr, nullptr, nullptr, FORWARD);
        LOOP* last = nullptr;
        for (EDGE* edge = find_free_edge(lump); edge != nullptr; edge = find_free_edge(lump)) {
            ENTITY_LIST circuit;
            LOOP* loop = nullptr;
            error_block([&] {
                collect_free_circuit(edge, circuit);
                loop = cover_circuit(circuit);
            }, [&] { circuit.clear(); });
            loop->set_face(face);
            if (last == nullptr)
                face->set_loop(loop);
            else
                last->set_next(loop);
            last = loop;
        }
        if (face->loop() == nullptr) {
            face->lose();
            continue;
        }
        face->set_next(shell->face());
        shell->set_face(face);
        face->set_shell(shell);
        ENTITY_LIST made;
        apply_surface(face, surf, made);
        made.init();
        for (ENTITY* e = made.next(); e != nullptr; e = made.next()) {
            auto* f = static_cast<FACE*>(e);
            // Sidedness comes from the face across the start of the first loop; without such a
            // neighbour the new face is left as it was made.
            COEDGE* partner = f->loop() != nullptr ? f->loop()->start()->partner() : nullptr;
            FACE* beside = partner != nullptr && partner->loop() != nullptr ? partner->loop()->face() : nullptr;
            if (beside == nullptr) continue;
            f->set_sides(beside->sides());
            f->set_cont(beside->cont());
        }
        faces.add(made);
    }
}

void cover_wires(BODY* body, const surface* surf, ENTITY_LIST& faces) {
    FACE* face = new FACE(nullptr, nullptr, nullptr, FORWARD);
    std::vector<SHELL*> emptied;
    cover_wires_of(face, body->wire(), emptied);
    // The body's own wires and those of shells without faces all become loops of one face. Emptied
    // shells are only noted here, because removing them at once would cut the chains being
    // followed.
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            if (s->face() == nullptr) cover_wires_of(face, s->wire(), emptied);
    if (face->loop() == nullptr) {
        face->lose();
        return;
    }
    for (SHELL* s : emptied) remove_emptied_shell(s);
    add_face_lump(body, face);
    // Kept because a split into planar groups adds its faces to this same shell, which the last
    // step then spreads over lumps of their own.
    SHELL* shell = face->shell();
    if (cover_trace_on(10)) vorn_printf("In cover_wire: topology done\n");
    apply_surface(face, surf, faces);
    split_shell_faces_into_lumps(shell);
}

void cover_slice_wires(BODY* body, const surface* surf, ENTITY_LIST& faces) { cover_wires(body, surf, faces); }

void cover_wire(WIRE* wire, const surface* surf, FACE*& face) {
    face = nullptr;
    SHELL* shell = wire->shell();
    // The body is looked up and tested before the wire is changed, because the new lump needs it
    // after the wire has gone.
    BODY* body = wire->body() != nullptr ? wire->body()
                 : shell != nullptr && shell->lump() != nullptr ? shell->lump()->body() : nullptr;
    if (body == nullptr) sys_error(kernel_api_errmod.message_code(0), "the wire is not in a body");
    FACE* made = new FACE(nullptr, nullptr, nullptr, FORWARD);
    // A refused wire leaves the result null without raising an error, and the unused face is
    // discarded.
    if (!wire_to_loop(wire, made)) {
        made->lose();
        return;
    }
    std::vector<SHELL*> emptied;
    remove_covered_wire(wire, emptied);
    for (SHELL* s : emptied) remove_emptied_shell(s);
    add_face_lump(body, made);
    if (cover_trace_on(10)) vorn_printf("In cover_wire: topology done\n");
    ENTITY_LIST faces;
    apply_surface(made, surf, faces);
    face = faces.count() > 0 ? static_cast<FACE*>(faces[0]) : nullptr;
}
