// Graph chains that no run from a body vertex reaches: whole graph wires inside a face and the
// closed chains hanging on branch vertices become loops of their face
// (docs/booleans.md, "Relinking graph edges into body loops").
#include "setrix/edge_relinking.hxx"

#include "graph_spokes.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"

#include <unordered_set>
#include <vector>

using namespace graph_spokes;

namespace {

FACE* face_of(const COEDGE* c) {
    ATTRIB_INTCOED* a = c != nullptr ? intcoed(c) : nullptr;
    return a != nullptr ? a->face() : nullptr;
}

// The unowned coedges met going round the vertex from the coedge of `e` that starts there.
std::vector<COEDGE*> unowned_round_vertex(VERTEX* v, EDGE* e) {
    std::vector<COEDGE*> found;
    COEDGE* start = find_in_partner_ring(e->coedge(), false, [v](COEDGE* x) { return x->start() == v; });
    if (start == nullptr) return found;
    std::unordered_set<const COEDGE*> seen;
    // Each x leaves v: its partner arrives there, and the partner's next is the following spoke
    // out. An open link ends the walk with what was found so far, while meeting a coedge other
    // than the start again is an error.
    for (COEDGE* x = start;;) {
        if (!seen.insert(x).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        if (x->owner() == nullptr) found.push_back(x);
        if (COEDGE* q = x->partner(); q != nullptr) {
            // An edge without geometry is a point at v, so the walk goes on from x itself, and q,
            // which it would pass by, is taken here.
            if (x->edge()->geometry() != nullptr) x = q;
            else if (q->owner() == nullptr) found.push_back(q);
        }
        x = x->next();
        if (x == nullptr || x == start) return found;
    }
}

}  // namespace

void relink_wire(WIRE* w) {
    COEDGE* c = w->coedge();
    if (tracing()) {
        trace_pointer("Relink wire ", w, " on face ");
        trace_pointer("", face_of(c), "\n");
    }
    if (c != nullptr) construct_attached_loops(c);
}

// Collects the new loops in a list of their own, linked by next, and touches the face's loops only
// at the end. With A on c, B on its partner and D, E hanging on branch vertices, a face that had
// loop L ends with A, B, D, E, L.
void construct_attached_loops(COEDGE* c) {
    trace_pointer("Construct loops attached to coedge ", c, "\n");
    FACE* f = face_of(c);
    ENTITY_LIST branches;
    LOOP* first = nullptr;
    error_block(
        [&] {
            first = construct_loop_on_coedge(c, branches);
            if (first == nullptr) return;
            LOOP* last = first;
            COEDGE* back = c->partner();
            // The partner is already owned when the first ring runs out along one side of the
            // edges and back along the other; one loop then covers both sides.
            if (back != nullptr && back->owner() == nullptr) {
                if (LOOP* second = construct_loop_on_coedge(back, branches); second != nullptr) {
                    first->set_next(second);
                    last = second;
                }
            }
            last->set_next(add_attached_loops(branches));
        },
        [] {});
    // A null face also ends here, since construct_loop_on_coedge makes no loop without one, so f
    // is not null below.
    if (first == nullptr) return;
    LOOP* last = nullptr;
    std::unordered_set<const LOOP*> seen;
    for (LOOP* l = first; l != nullptr && seen.insert(l).second; l = l->next()) {
        l->set_face(f);
        last = l;
    }
    last->set_next(f->loop());
    f->set_loop(first);
    if (imprint_split_list != nullptr) imprint_split_list->add(f);
}

LOOP* construct_loop_on_coedge(COEDGE* c, ENTITY_LIST& branches) {
    ATTRIB_INTCOED* a = intcoed(c);
    if (a == nullptr) sys_error(boolean_error_code(NO_ATTRIB_INTCOED));
    FACE* f = a->face();
    // The chain is followed after each branch test, since a branch vertex met for the first
    // time is sequenced and its links change.
    std::vector<COEDGE*> chain;
    std::unordered_set<const COEDGE*> seen;
    bool closed = false;
    for (COEDGE* x = c; x != nullptr;) {
        chain.push_back(x);
        seen.insert(x);
        check_branch_vertex(x, branches, f);
        x = x->next();
        // Coming back to c closes the ring. This is tested before the lookup in seen, which holds
        // c too and would report an error.
        if (x == c) closed = true;
        if (closed) break;
        if (x != nullptr && seen.count(x) != 0) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
    }
    if (f == nullptr) {
        // Without a face there is nothing to bound: the coedges followed are lost, whether or not
        // the chain closed, and callers take the null as no loop made.
        for (COEDGE* x : chain) x->lose();
        return nullptr;
    }
    // A chain with a free end cannot bound a face.
    if (!closed) sys_error(boolean_error_code(INCOMPLETE_WIRE));
    LOOP* l = new LOOP(c, nullptr);
    trace_pointer("\tloop ", l, " constructed on coedge ");
    trace_pointer("", c, "\n");
    return l;
}

LOOP* add_attached_loops(ENTITY_LIST& branches) {
    trace("\tadding attached loops:\n");
    LOOP* chain = nullptr;
    // The count is read afresh on each pass because constructing a loop can append newly met
    // branch vertices, whose spokes must be handled as well.
    for (int i = 0; i < branches.count(); ++i) {
        ENTITY* entry = branches[i];
        if (entry == nullptr || entry == LIST_ENTRY_DELETED || entry->is_lost()) continue;
        VERTEX* v = static_cast<VERTEX*>(entry);
        for (int k = 0; k < v->count_edges(); ++k) {
            EDGE* e = v->edge(k);
            if (e == nullptr || e->coedge() == nullptr) continue;
            ENTITY* owner = e->coedge()->owner();
            if (owner != nullptr && is_SHELL(owner)) continue;
            for (COEDGE* x : unowned_round_vertex(v, e)) {
                // The spokes were collected before any of their loops was made. If two of them lie
                // on one ring, the loop made for the first already owns the second.
                if (x->is_lost() || x->owner() != nullptr) continue;
                LOOP* made = construct_loop_on_coedge(x, branches);
                if (made == nullptr) continue;
                made->set_next(chain);
                chain = made;
                trace_pointer("\t\tnew loop ", made, "\n");
            }
        }
    }
    return chain;
}
