// Helpers shared by the topology sources: ring walks bounded by revisits, the test of what is
// topology, and the owned-box replacement every setter of a box uses.
#pragma once

#include "solcore/topology.hxx"
#include "solcore/values.hxx"

#include <unordered_set>
#include <vector>

namespace solcore_topology {

// Turns every loop of the face round: each coedge swaps next and previous, toggles its sense
// and negates its parameter curve. The face's sense stays (reverse_face also toggles it). With
// `negated`, a parameter curve shared by coedges already turned (it is listed there) is
// negated only once.
void turn_face_loops(FACE* face, std::unordered_set<const PCURVE*>* negated = nullptr);

// Tells whether a walk reaches an entity for the first time, so that a damaged (cyclic) chain
// or ring read from outside never makes the walk endless. `visited` is the walk so far; short
// walks, the usual ones, scan it, and longer ones switch to a hash set, so that a walk of a
// loop or a face's chain allocates nothing for its guard.
template <class T>
class revisit_guard {
public:
    bool first_visit(const std::vector<T*>& visited, const T* item) {
        if (visited.size() < scanned_walk) {
            for (const T* v : visited)
                if (v == item) return false;
            return true;
        }
        if (seen_.empty()) seen_.insert(visited.begin(), visited.end());
        return seen_.insert(item).second;
    }

private:
    static constexpr std::size_t scanned_walk = 32;
    std::unordered_set<const T*> seen_;
};

// The body that BODY::lose is losing whole, or null. While it is set, a coedge, edge or vertex
// whose every neighbour lies in that body is lost without being unhooked from them: they are
// all lost in the same call, so cutting the links would only back up entities for nothing
// (rolling the loss back restores the links as they were either way).
BODY*& body_lost_whole();
// Whether `body` is reached from `entity` through its owners (a coedge's loop, face, shells
// and lump, or its wire).
bool lies_in(const ENTITY* entity, const BODY* body);
// Whether every coedge of the partner ring of `coedge` lies in `body`.
bool partner_ring_within(COEDGE* coedge, const BODY* body);

// The coedges of the ring through next links from `first`, stopping at a revisit or a null
// link, so that a broken ring never loops for ever.
std::vector<COEDGE*> next_ring(COEDGE* first);
// The coedges of the partner ring of `first`.
std::vector<COEDGE*> partner_ring(COEDGE* first);
// Every coedge reachable from `first` through next, previous and partner links.
std::vector<COEDGE*> connected_coedges(COEDGE* first);

// The entities of a singly linked chain from `first` through `next`, stopping at a revisit, so
// that a damaged (cyclic) chain read from outside never makes a walk endless.
template <class T, class Next>
std::vector<T*> chain_of(T* first, Next next) {
    std::vector<T*> items;
    revisit_guard<T> guard;
    for (T* item = first; item != nullptr && guard.first_visit(items, item); item = next(item))
        items.push_back(item);
    return items;
}
inline std::vector<LUMP*> lumps_of(const BODY* b) {
    return chain_of(b->lump(), [](LUMP* l) { return l->next(); });
}
inline std::vector<WIRE*> wires_from(WIRE* first) {
    return chain_of(first, [](WIRE* w) { return w->next(); });
}
inline std::vector<SHELL*> shells_of(const LUMP* l) {
    return chain_of(l->shell(), [](SHELL* s) { return s->next(); });
}
inline std::vector<FACE*> faces_from(FACE* first) {
    return chain_of(first, [](FACE* f) { return f->next(); });
}
inline std::vector<SUBSHELL*> siblings_from(SUBSHELL* first) {
    return chain_of(first, [](SUBSHELL* s) { return s->sibling(); });
}
inline std::vector<LOOP*> loops_of(const FACE* f) {
    return chain_of(f->loop(), [](LOOP* l) { return l->next(); });
}

// Whether the entity is a piece of topology (a body, lump, shell, subshell, face, loop, wire,
// coedge, edge or vertex), not geometry or an attribute.
inline bool is_topology(const ENTITY* e) {
    return is_BODY(e) || is_LUMP(e) || is_SHELL(e) || is_SUBSHELL(e) || is_FACE(e) || is_LOOP(e) || is_WIRE(e) ||
           is_COEDGE(e) || is_EDGE(e) || is_VERTEX(e);
}

inline void replace_box(box*& slot, box* b) {
    if (slot == b) return;
    delete slot;
    slot = b;
}

}  // namespace solcore_topology
