// Covering circuits of edges: one loop per circuit (reusing wire coedges, adding a coedge to
// each face edge), all loops in one new face, the covered wires dissolved into the shell.
#include <string>
#include <vector>

#include "cover_internal.hxx"
#include "skinor/cover_surfaces.hxx"
#include "skinor/covering.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"

namespace {

// Copies the edges out so that neighbours can be reached by index with wrap-around. It restarts
// the list's own cursor, so it must not be called while the same list is being iterated.
std::vector<EDGE*> edges_of(const ENTITY_LIST& circuit) {
    std::vector<EDGE*> edges;
    circuit.init();
    for (ENTITY* e = circuit.next(); e != nullptr; e = circuit.next()) edges.push_back(static_cast<EDGE*>(e));
    return edges;
}

// A coedge's link at its start vertex is previous and at its end vertex next. For a closed edge,
// with one vertex at both ends, this yields previous.
COEDGE* neighbour_at(const COEDGE* c, const VERTEX* v) { return c->start() == v ? c->previous() : c->next(); }

void set_neighbour_at(COEDGE* c, const VERTEX* v, COEDGE* neighbour) {
    // Must choose the same side as neighbour_at, or unhook_coedge would relink the wrong end.
    if (c->start() == v)
        c->set_previous(neighbour);
    else
        c->set_next(neighbour);
}

// Takes a reused wire coedge out of its wire's ring at v, keeping a linked edge of what remains
// at v; the covered edge stays linked at v only when make_ve_link is set.
void unhook_coedge(COEDGE* c, VERTEX* v, int make_ve_link) {
    // r follows c around v, and p is walked on until its neighbour at v is c. In a ring c, a, b
    // that makes r = a and p = b, and b is then linked to a. The links of c itself are left alone,
    // as cover_circuit overwrites them later.
    COEDGE* r = neighbour_at(c, v);
    COEDGE* p = c;
    ring_walk walk("the wire coedges at a vertex");
    walk.visit(c);
    while (p != nullptr && neighbour_at(p, v) != c) {
        p = neighbour_at(p, v);
        if (p != nullptr) walk.visit(p);
    }
    // When c is alone at v, p is still c and nothing is relinked; when the chain ends in null
    // there is no ring to close.
    if (p != nullptr && p != c) set_neighbour_at(p, v, r);
    if (r != nullptr && r != c) {
        bool linked = false;
        ring_walk rest("the wire coedges at a vertex");
        for (COEDGE* x = r; x != nullptr; ) {
            rest.visit(x);
            if (v->edge_linked(x->edge())) {
                linked = true;
                break;
            }
            x = neighbour_at(x, v);
            if (x == r || x == c) break;
        }
        // Without a linked edge the rest of the wire could no longer be found from v, so the edge
        // of r takes over.
        if (!linked) v->add_edge(r->edge());
    }
    EDGE* own = c->edge();
    if (make_ve_link && !v->edge_linked(own)) v->add_edge(own);
    if (!make_ve_link && v->edge_linked(own)) v->delete_edge(own);
}

// The sense of the loop's coedge on circuit edge i (see docs/covering.md for the two-edge case).
REVBIT loop_sense(const std::vector<EDGE*>& edges, int i, const std::vector<COEDGE*>& chosen) {
    int n = static_cast<int>(edges.size());
    EDGE* e = edges[i];
    EDGE* f = edges[(i + 1) % n];
    COEDGE* c = e->coedge();
    // Two edges of a circuit share both vertices, so a common vertex cannot settle the sense. The
    // second coedge must end where the first one starts: if the first runs from A to B and this
    // edge from B to A, the answer is FORWARD.
    if (n == 2 && i == 1 && c->partner() != nullptr) return e->end() == chosen[0]->start() ? FORWARD : REVERSED;
    if (n <= 2) return c->sense() == FORWARD ? REVERSED : FORWARD;
    // The coedge must end at the vertex shared with the next edge. An edge from A to B followed by
    // one from B to C is FORWARD; stored as B to A it touches the next edge with its start and is
    // REVERSED.
    if (e->start() == f->start() || e->start() == f->end()) return REVERSED;
    if (e->end() == f->start() || e->end() == f->end()) return FORWARD;
    sys_error(cover_cover_errmod.message_code(DISCONN_EDS), "circuit edge " + std::to_string(i));
}

void reverse_wire_coedge(COEDGE* c, REVBIT sense) {
    // Changing the sense swaps start and end, so next and previous are swapped with it.
    // neighbour_at then still finds the same coedge at the same vertex, which unhook_coedge relies
    // on.
    COEDGE* next = c->next();
    c->set_next(c->previous());
    c->set_previous(next);
    c->set_sense(sense);
}

}  // namespace

LOOP* cover_circuit(ENTITY_LIST& circuit) {
    std::vector<EDGE*> edges = edges_of(circuit);
    int n = static_cast<int>(edges.size());
    LOOP* loop = new LOOP();
    std::vector<COEDGE*> chosen;
    error_block(
        [&] {
            for (int i = 0; i < n; ++i) {
                EDGE* e = edges[i];
                COEDGE* c = e->coedge();
                // The sense has to be worked out before the coedge is reversed, because loop_sense
                // may read the coedge's present sense.
                REVBIT s = loop_sense(edges, i, chosen);
                if (is_wire_like(c)) {
                    if (c->sense() != s) reverse_wire_coedge(c, s);
                    // The start vertex is the one shared with the previous circuit edge. If that
                    // edge is wire-like too, its end gives up the link at this vertex and this
                    // edge keeps one; otherwise no link is kept for this edge. Adding n keeps the
                    // index from going negative at i = 0.
                    int previous_wire_like = is_wire_like(edges[(i - 1 + n) % n]->coedge()) ? 1 : 0;
                    unhook_coedge(c, c->start(), previous_wire_like);
                    // A closed edge has one vertex for both ends and must be unhooked there only
                    // once.
                    if (c->end() != c->start()) unhook_coedge(c, c->end(), 0);
                    if (cover_trace_on(40)) vorn_printf("cover_circuit: reused coedge %d %s\n", i, s ? "REV" : "FOR");
                } else {
                    c = new COEDGE(e, s, nullptr, nullptr);
                    if (cover_trace_on(40)) vorn_printf("cover_circuit: new coedge %d %s\n", i, s ? "REV" : "FOR");
                }
                chosen.push_back(c);
            }
            // The loop links are set only after all coedges are chosen, since unhook_coedge still
            // follows the old wire links. With three coedges, the first gets the second as next
            // and the third as previous; a single coedge is linked to itself.
            for (int i = 0; i < n; ++i) {
                chosen[i]->set_next(chosen[(i + 1) % n]);
                chosen[i]->set_previous(chosen[(i - 1 + n) % n]);
                chosen[i]->set_loop(loop);
            }
            loop->set_start(n > 0 ? chosen[0] : nullptr);
        },
        [&] { chosen.clear(); });
    return loop;
}

namespace {

[[noreturn]] void refuse_circuit(int index, const char* why) {
    sys_error(kernel_api_errmod.message_code(0), "circuits[" + std::to_string(index) + "] " + why);
}

// Every circuit must exist and hold edges that have coedges, so that no empty circuit or
// loose edge is walked (the public checks may be off).
void check_circuits(int n, ENTITY_LIST* circuits[]) {
    // Runs before the model is touched, so a refused call changes nothing. The later steps cast
    // entities to EDGE and use their coedges without testing again.
    if (circuits == nullptr) sys_error(kernel_api_errmod.message_code(8), "circuits is null");
    for (int i = 0; i < n; ++i) {
        if (circuits[i] == nullptr) sys_error(kernel_api_errmod.message_code(8), "circuits[" + std::to_string(i) + "] is null");
        if (circuits[i]->iteration_count() == 0)
            sys_error(kernel_api_errmod.message_code(18), "circuits[" + std::to_string(i) + "] holds no edge");
        circuits[i]->init();
        for (ENTITY* e = circuits[i]->next(); e != nullptr; e = circuits[i]->next()) {
            // The type must be tested before the cast in the following line.
            if (!is_EDGE(e)) refuse_circuit(i, "holds an entity that is not an edge");
            if (static_cast<EDGE*>(e)->coedge() == nullptr) refuse_circuit(i, "holds an edge without coedges");
        }
    }
}

// Moves the list's cursor and expects a checked circuit: an empty one would give null, which the
// callers do not test for.
EDGE* first_edge(const ENTITY_LIST& circuit) {
    circuit.init();
    return static_cast<EDGE*>(circuit.next());
}

// The body that owns the circuit's first edge, and whether wires are involved.
BODY* owning_body(COEDGE* c, bool& has_wires) {
    ENTITY* owner = c->owner();
    BODY* body = nullptr;
    has_wires = false;
    if (is_LOOP(owner)) {
        FACE* face = static_cast<LOOP*>(owner)->face();
        SHELL* shell = face != nullptr ? face->shell() : nullptr;
        body = shell != nullptr && shell->lump() != nullptr ? shell->lump()->body() : nullptr;
    } else if (is_SHELL(owner)) {
        LUMP* lump = static_cast<SHELL*>(owner)->lump();
        body = lump != nullptr ? lump->body() : nullptr;
    } else if (is_WIRE(owner)) {
        WIRE* wire = static_cast<WIRE*>(owner);
        SHELL* shell = wire->shell();
        // A wire can belong to a body directly or through a shell, and the direct owner is taken
        // first.
        body = wire->body() != nullptr ? wire->body()
               : shell != nullptr && shell->lump() != nullptr ? shell->lump()->body() : nullptr;
        has_wires = true;
    }
    if (body == nullptr) refuse_circuit(0, "starts with an edge that is not in a body");
    // The whole body is searched for wires, because a later circuit may start on a wire even when
    // this edge belongs to a face.
    if (body->wire() != nullptr) has_wires = true;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            if (s->wire() != nullptr) has_wires = true;
    return body;
}

SHELL* shell_for_cover(BODY* body) {
    // A body made of wires alone may have no lump or shell, so the missing ones are created and
    // linked in both directions. Otherwise the first shell of the first lump takes the new face.
    if (body->lump() == nullptr) {
        LUMP* lump = new LUMP();
        body->set_lump(lump);
        lump->set_body(body);
    }
    LUMP* lump = body->lump();
    if (lump->shell() == nullptr) {
        SHELL* shell = new SHELL();
        lump->set_shell(shell);
        shell->set_lump(lump);
    }
    return lump->shell();
}

// Hands every coedge still owned by a covered wire to the shell, then takes the wires out of
// their owners' chains and loses them.
void dissolve_wires(int n, ENTITY_LIST* circuits[], ENTITY_LIST& wires, SHELL* shell) {
    ENTITY_LIST coedges;
    for (int i = 0; i < n; ++i) coedges.add(first_edge(*circuits[i])->coedge());
    // The list grows while it is walked, so the count is read afresh each time. The walk can end
    // only if add does not enter an entity twice, as rings lead back to coedges already listed.
    for (int k = 0; k < coedges.count(); ++k) {
        auto* c = static_cast<COEDGE*>(coedges[k]);
        if (c->next() != nullptr) coedges.add(c->next());
        if (c->previous() != nullptr) coedges.add(c->previous());
        if (c->partner() != nullptr) coedges.add(c->partner());
        // Wire edges left over after unhooking are no longer reachable through next and previous,
        // but the vertices still link to them. If the first linked edge belongs to a wire it is
        // taken alone; otherwise every linked edge is looked at.
        for (VERTEX* v : {c->start(), c->end()}) {
            if (v == nullptr || v->count_edges() == 0) continue;
            COEDGE* first = v->edge(0)->coedge();
            if (first != nullptr && is_WIRE(first->owner())) {
                coedges.add(first);
            } else {
                for (int j = 0; j < v->count_edges(); ++j) {
                    COEDGE* other = v->edge(j)->coedge();
                    if (other != nullptr && is_WIRE(other->owner())) coedges.add(other);
                }
            }
        }
        // Coedges already placed in a loop are not owned by a wire and keep their owner; they only
        // lead the walk on to the rest.
        if (is_WIRE(c->owner())) c->set_shell(shell);
    }
    wires.init();
    for (ENTITY* e = wires.next(); e != nullptr; e = wires.next()) {
        auto* wire = static_cast<WIRE*>(e);
        ENTITY* owner = wire->owner();
        // The owner is taken to be a body or else a shell, and the chain of wires starts there.
        WIRE* head = is_BODY(owner) ? static_cast<BODY*>(owner)->wire() : static_cast<SHELL*>(owner)->wire();
        if (head == wire) {
            if (is_BODY(owner))
                static_cast<BODY*>(owner)->set_wire(wire->next());
            else
                static_cast<SHELL*>(owner)->set_wire(wire->next());
        } else {
            // For a wire inside the chain its predecessor is found and joined to its successor:
            // removing w2 from w1, w2, w3 leaves w1 followed by w3.
            WIRE* before = head;
            while (before != nullptr && before->next() != wire) before = before->next();
            if (before != nullptr) before->set_next(wire->next());
        }
        // The wire gives up its successor and its coedges before it is lost, since both live on in
        // the model.
        wire->set_next(nullptr);
        wire->set_coedge(nullptr);
        wire->lose();
    }
}

// A face on an edge shared by more than two faces is double-sided when no single-sided face
// surrounds it, or when those around it run in opposite senses.
void set_cover_sidedness(COEDGE* c) {
    FACE* face = c->loop()->face();
    COEDGE* first = nullptr;
    COEDGE* last = nullptr;
    ring_walk walk("the partner ring of an edge");
    // The ring must already be sorted about the edge. Then first and last are the nearest
    // single-sided faces on either side of the new one.
    for (COEDGE* x = c->partner(); x != nullptr && x != c; x = x->partner()) {
        walk.visit(x);
        FACE* other = x->loop() != nullptr ? x->loop()->face() : nullptr;
        if (other == nullptr || other->sides() != SINGLE_SIDED) continue;
        if (first == nullptr) first = x;
        last = x;
    }
    if (first == nullptr) {
        COEDGE* partner = c->partner();
        // With no single-sided face around, the containment is copied from the face of the
        // directly following partner, if there is one.
        FACE* other = partner != nullptr && partner->loop() != nullptr ? partner->loop()->face() : nullptr;
        face->set_sides(DOUBLE_SIDED);
        if (other != nullptr) face->set_cont(other->cont());
    } else if (first->sense() != last->sense()) {
        face->set_sides(DOUBLE_SIDED);
        face->set_cont(first->sense() == FORWARD ? BOTH_INSIDE : BOTH_OUTSIDE);
    }
}

// Coedges about edges of more than two faces are put in order, and the first such coedge of
// each new face decides the face's sidedness.
void order_shared_edges(ENTITY_LIST& faces) {
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
        auto* face = static_cast<FACE*>(e);
        // A face that was given no surface is passed over.
        if (face->geometry() == nullptr) continue;
        bool sided = false;
        for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
            ring_walk walk("a loop");
            COEDGE* c = l->start();
            do {
                walk.visit(c);
                if (edge_coedge_count(c->edge()) > 2) {
                    sort_coedges(c->edge());
                    // Sorting comes first because the decision reads the order of the partners.
                    // The flag lasts over all loops of the face, so later shared edges are still
                    // sorted but do not decide again.
                    if (!sided) set_cover_sidedness(c);
                    sided = true;
                }
                c = c->next();
            } while (c != nullptr && c != l->start());
        }
    }
}

}  // namespace

void cover_circuits(int n, ENTITY_LIST* circuits[], const surface* surf, ENTITY_LIST& faces) {
    if (n <= 0) return;
    check_circuits(n, circuits);
    bool has_wires = false;
    BODY* body = owning_body(first_edge(*circuits[0])->coedge(), has_wires);
    SHELL* shell = shell_for_cover(body);
    // The surface is left to apply_surface, which may reuse a neighbour's (docs/covering.md).
    FACE* face = new FACE(nullptr, shell->face(), nullptr, FORWARD);
    // The shell's former first face was passed to the constructor as the new face's successor, so
    // making this one the head keeps the older faces in the chain.
    face->set_shell(shell);
    shell->set_face(face);
    ENTITY_LIST wires;
    error_block(
        [&] {
            // The wires must be noted before cover_circuit runs, because afterwards the coedges
            // belong to loops and no longer lead to their wire. The first edge of a circuit stands
            // for its wire.
            if (has_wires)
                for (int i = 0; i < n; ++i) {
                    COEDGE* c = first_edge(*circuits[i])->coedge();
                    if (is_WIRE(c->owner())) wires.add(c->owner());
                }
            for (int i = 0; i < n; ++i) {
                LOOP* loop = cover_circuit(*circuits[i]);
                // Each loop is put in front of the earlier ones, so circuits 0, 1, 2 end up in the
                // face as 2, 1, 0.
                loop->set_next(face->loop());
                face->set_loop(loop);
                loop->set_face(face);
            }
        },
        [&] { wires.clear(); });
    // Waits until all circuits are covered, since covering still walks the wire links at the
    // vertices.
    if (has_wires) error_block([&] { dissolve_wires(n, circuits, wires, shell); }, [&] { wires.clear(); });
    if (cover_trace_on(10)) vorn_printf("In cover_circuits: topology done\n");
    apply_surface(face, surf, faces);
    // Has to follow apply_surface, because faces without geometry are skipped in the ordering.
    order_shared_edges(faces);
}
