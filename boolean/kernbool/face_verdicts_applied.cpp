// Boolean stage three: body-level wires made lumps, the lumps of both bodies gathered into one
// body, and the verdicts carried out: faces and wires deleted, turned over or given new sides.
#include "setrix/face_verdicts.hxx"

#include "stage_attribs.hxx"

#include "setrix/intersection_graph_attrib.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Carries out the verdicts of stage three on the topology. Body wires are first wrapped in lumps,
// then the lumps of both bodies are joined as the shell records say and put into one new body, and
// after that each listed face or wire is deleted, turned over or given new sides. Deletion works
// upward from the coedges, and shells and lumps left empty are cleared last. Intersection edges
// survive the loss of their coedges, because stage four still needs them.
bool trace(int level) { return bool3_module_header.on(level); }

// Takes a coedge out of its edge's partner ring; returns false when it was the edge's only
// coedge.
bool leave_partner_ring(COEDGE* c) {
    COEDGE* partner = c->partner();
    if (partner == nullptr) return false;
    EDGE* e = c->edge();
    // The edge must not go on pointing at a coedge that is about to be lost.
    if (e->coedge() == c) e->set_coedge(partner);
    // In a ring of two the one left gets a null partner, not a link to itself; null is how a lone
    // coedge is recognised above.
    if (partner->partner() == c) {
        partner->set_partner(nullptr);
    } else {
        // In a larger ring the predecessor is joined to the successor: from c, p, q and back to c,
        // q is made to point at p.
        COEDGE* before = find_in_partner_ring(partner, false, [c](COEDGE* p) { return p->partner() == c; });
        if (before != nullptr) before->set_partner(partner);
    }
    c->set_partner(nullptr);
    return true;
}

void release_end(VERTEX* v, EDGE* e) {
    if (v == nullptr) return;
    if (v->edge_linked(e)) v->delete_edge(e);
    // A vertex lives as long as some edge is linked to it, so a neighbour's vertex is not lost
    // here.
    if (v->count_edges() == 0) v->lose();
}

// The coedge goes. An edge it leaves without coedges is deleted with the vertices it leaves bare;
// an intersection edge stays, without coedges, for stage four to join or lose.
void lose_disposed_coedge(COEDGE* c) {
    EDGE* e = c->edge();
    if (!leave_partner_ring(c) && e != nullptr) {
        // Done for intersection edges too, as the coedge is lost in either case and the edge must
        // not keep the pointer.
        e->set_coedge(nullptr);
        if (intedge(e) == nullptr) {
            if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tdelete edge %p\n", static_cast<void*>(e));
            release_end(e->start(), e);
            // On a closed edge both ends are one vertex, which the first release may already have
            // lost.
            if (e->end() != e->start()) release_end(e->end(), e);
            e->lose();
        }
    }
    c->lose();
}

}  // namespace

void delete_bool3_face(FACE* face) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Delete face %p\n", static_cast<void*>(face));
    for (LOOP* loop : face_loops(face)) {
        for (COEDGE* c : loop_coedges(loop)) lose_disposed_coedge(c);
        // The loop lets go of its coedges, all lost by now, before it is lost itself; the face
        // does the same with its loops below.
        loop->set_start(nullptr);
        loop->lose();
    }
    face->set_loop(nullptr);
    remove_face(face);
}

void delete_bool3_wire(WIRE* wire) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Delete wire %p\n", static_cast<void*>(wire));
    walk_wire_coedges(wire, [wire](COEDGE* c, ENTITY_LIST& walk) {
        // Only this wire's own coedges go: a partner in a face loop is that face's.
        if (intedge(c->edge()) == nullptr && c->partner() != nullptr && c->partner()->wire() == wire)
            walk.add(c->partner());
        // Comes after the partner has been queued, because leaving the ring clears the link to it.
        lose_disposed_coedge(c);
    });
    wire->set_coedge(nullptr);
    remove_wire(wire);
}

// Every wire gets a shell and a lump of its own, put at the front of the chain: wires w1, w2 on a
// body with lump L give the lumps of w2, w1, then L.
void wires_to_lumps(BODY* body) {
    for (WIRE* w : chain_of(body->wire(), [](WIRE* x) { return x->next(); })) {
        body->set_wire(w->next());
        // Without this the new shell would hold the rest of the wire chain as well.
        w->set_next(nullptr);
        auto* shell = new SHELL(w, nullptr, nullptr);
        auto* lump = new LUMP(shell, body->lump());
        lump->set_body(body);
        body->set_lump(lump);
    }
}

// ---- gathering the lumps ---------------------------------------------------------------------

namespace {

// The body must have a lump; both callers test that first. The lump still names its old body until
// the caller clears it.
LUMP* take_first_lump(BODY* body) {
    LUMP* lump = body->lump();
    body->set_lump(lump->next());
    lump->set_next(nullptr);
    return lump;
}

// The lumps that the shell records join to `first`: lumps of the other body that contain or lie
// in one of theirs, transitively.
void gather_joined_lumps(LUMP* first, shell_lump* shells, ENTITY_LIST& joined) {
    // The list serves as its own work queue: lumps added during the walk are visited in turn,
    // which makes the search transitive. It ends because the list is relied on not to take a lump
    // twice.
    joined.add(first);
    joined.init();
    for (ENTITY* entry = joined.next(); entry != nullptr; entry = joined.next()) {
        auto* x = static_cast<LUMP*>(entry);
        for (shell_lump* r : chain_of(shells, [](shell_lump* x) { return x->next(); })) {
            SHELL* s = r->shell();
            // Records of body wires have no shell and join nothing.
            if (s == nullptr) continue;
            // A record ties the lump owning its shell to the lump it names in the other body; both
            // directions are tried, as the walk may arrive from either side.
            if (s->lump() == x && r->lump() != nullptr) joined.add(r->lump());
            if (r->lump() == x && s->lump() != nullptr) joined.add(s->lump());
        }
    }
}

// Empties one lump into another, pushing each shell to the front, so their order is reversed. The
// emptied lump is not lost here.
void move_shells(LUMP* from, LUMP* into) {
    while (SHELL* s = from->shell()) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tmove shell %p\n", static_cast<void*>(s));
        from->set_shell(s->next());
        s->set_lump(into);
        s->set_next(into->shell());
        into->set_shell(s);
    }
    from->set_bound(nullptr);
}

}  // namespace

BODY* combine_lumps(BODY* tool, BODY* blank, shell_lump* shells) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Combine_lumps:\n");
    if (trace(40))
        for (shell_lump* r : chain_of(shells, [](shell_lump* x) { return x->next(); }))
            vorn_fprintf(debug_file_ptr, "\t\tsl entry: %s %p in %p %s\n", r->blank_shell() ? "blank" : "tool",
                         static_cast<void*>(r->entity()), static_cast<void*>(r->lump()), face_body_rel_table[r->rel()].name);
    // Each body's chain is checked once; the loops below take one lump off it per turn.
    lumps_of(blank);
    lumps_of(tool);
    LUMP* chain = nullptr;
    while (blank->lump() != nullptr) {
        LUMP* b = take_first_lump(blank);
        // Covers a lump that an earlier turn emptied into another one, which is still in the
        // blank's chain and is dropped here.
        if (b->shell() == nullptr) {
            b->lose();
            continue;
        }
        ENTITY_LIST joined;
        error_block(
            [&] {
                b->set_bound(nullptr);
                gather_joined_lumps(b, shells, joined);
                for (int i = 0; i < joined.count(); ++i) {
                    auto* x = static_cast<LUMP*>(joined[i]);
                    // The list starts with b itself, and moving its shells into itself would never
                    // end, as each shell taken off would be put straight back.
                    if (x == b) continue;
                    if (trace(30))
                        vorn_fprintf(debug_file_ptr, "\tjoin lump %p to %p\n", static_cast<void*>(x), static_cast<void*>(b));
                    merge_attrib(b, x);
                    move_shells(x, b);
                }
            },
            [] {});
        if (b->shell() != nullptr) {
            b->set_body(nullptr);
            b->set_next(chain);
            chain = b;
        } else {
            if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tnew lump empty, so scrap it\n");
            b->lose();
        }
    }
    // What still has shells was joined to no blank lump and enters the result as a separate lump;
    // those emptied above are lost.
    while (tool->lump() != nullptr) {
        LUMP* t = take_first_lump(tool);
        if (t->shell() == nullptr) {
            t->lose();
            continue;
        }
        t->set_bound(nullptr);
        t->set_body(nullptr);
        t->set_next(chain);
        chain = t;
    }
    tool->set_bound(nullptr);
    blank->set_bound(nullptr);
    // The chain may be null, in which case the result is a body without lumps, not a null pointer.
    return new BODY(chain);
}

// ---- carrying the verdicts out ---------------------------------------------------------------

namespace {

void apply_to_face(FACE* f, face_dispose v) {
    switch (v) {
        case discard_face: delete_bool3_face(f); break;
        case convert_to_forward: f->set_sides(SINGLE_SIDED); break;
        case convert_to_reverse:
            // Turned over first and then made single-sided, whereas convert_to_forward keeps the
            // sense as it is.
            reverse_face(f);
            f->set_sides(SINGLE_SIDED);
            break;
        case convert_to_double_outside:
            f->set_sides(DOUBLE_SIDED);
            f->set_cont(BOTH_OUTSIDE);
            break;
        case convert_to_double_inside:
            f->set_sides(DOUBLE_SIDED);
            f->set_cont(BOTH_INSIDE);
            break;
        case reverse_sense:
            // On a double-sided face turning inside out means swapping the containment; reversing
            // its sense would leave both sides as they were. The tool's inside faces in a subtract
            // come this way.
            if (f->sides() == DOUBLE_SIDED) f->set_cont(f->cont() == BOTH_OUTSIDE ? BOTH_INSIDE : BOTH_OUTSIDE);
            else reverse_face(f);
            break;
        default: break;
    }
}

// The forward and reverse conversions have no case here: the matrices hold them only against a
// single-sided tool face, and get_face_dispose settles a wire there as inside.
void apply_to_wire(WIRE* w, face_dispose v) {
    switch (v) {
        case discard_face: delete_bool3_wire(w); break;
        case convert_to_double_outside: w->set_cont(0); break;
        case convert_to_double_inside: w->set_cont(1); break;
        case reverse_sense: w->set_cont(w->cont() == 0 ? 1 : 0); break;
        default: break;
    }
}

}  // namespace

// An entity without any verdict passes this check; only one marked unknown raises the error.
void check_verdicts_known(ENTITY_LIST const& list) {
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* x = list[i];
        if (x == LIST_ENTRY_DELETED || x == nullptr || x->is_lost()) continue;
        ATTRIB_DISPOSE* a = dispose_of(x);
        if (a != nullptr && a->disposal() == unknown_disposal) {
            if (trace(30)) vorn_fprintf(debug_file_ptr, "	%s %p %s\n", x->type_name(), static_cast<void*>(x), dispose_text(unknown_disposal));
            sys_error(boolean_error_code(UNKNOWN_FACE_CONT));
        }
    }
}

void apply_face_disposal(ENTITY_LIST& list) {
    check_verdicts_known(list);
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* x = list[i];
        // Entries may have been lost since they were listed, so they are skipped before being
        // used.
        if (x == LIST_ENTRY_DELETED || x == nullptr || x->is_lost()) continue;
        // A listed entity that carries no verdict is discarded.
        face_dispose v = discard_face;
        if (ATTRIB_DISPOSE* a = dispose_of(x)) {
            v = a->disposal();
            // The verdict is read, then removed before it is applied, so none stays behind on a
            // face or wire that is kept.
            a->lose();
        }
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t%s %p %s\n", x->type_name(), static_cast<void*>(x), dispose_text(v));
        if (is_FACE(x)) apply_to_face(static_cast<FACE*>(x), v);
        else if (is_WIRE(x)) apply_to_wire(static_cast<WIRE*>(x), v);
    }
}

void remove_empty_shells_and_lumps(BODY* body) {
    if (body == nullptr) return;
    for (LUMP* lump : lumps_of(body)) {
        for (SHELL* shell : shells_of(lump))
            if (shell->face() == nullptr && shell->wire() == nullptr && shell->subshell() == nullptr) remove_shell(shell);
        // Tested after the shells have been cleared, so a lump whose last shell has just gone is
        // removed too. The body stays even when nothing is left in it.
        if (lump->shell() == nullptr) remove_lump(lump);
    }
}
