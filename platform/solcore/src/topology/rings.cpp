// Bounded walks of coedge rings.
#include "solcore/topology_queries.hxx"
#include "topology_internal.hxx"

namespace solcore_topology {

std::vector<COEDGE*> next_ring(COEDGE* first) {
    return chain_of(first, [](COEDGE* c) { return c->next(); });
}

std::vector<COEDGE*> partner_ring(COEDGE* first) {
    return chain_of(first, [](COEDGE* c) { return c->partner(); });
}

std::vector<COEDGE*> connected_coedges(COEDGE* first) {
    std::vector<COEDGE*> found;
    revisit_guard<COEDGE> guard;
    if (first == nullptr) return found;
    found.push_back(first);
    for (std::size_t i = 0; i < found.size(); ++i) {
        COEDGE* links[3] = {found[i]->next(), found[i]->previous(), found[i]->partner()};
        for (COEDGE* c : links)
            if (c != nullptr && guard.first_visit(found, c)) found.push_back(c);
    }
    return found;
}

BODY*& body_lost_whole() {
    static BODY* body = nullptr;
    return body;
}

bool lies_in(const ENTITY* entity, const BODY* body) {
    // A body has no owner, so it is the top of every owner chain that reaches it.
    return entity != nullptr && get_owner(const_cast<ENTITY*>(entity)) == body;
}

bool partner_ring_within(COEDGE* coedge, const BODY* body) {
    // A ring that does not come back to `coedge` within this many steps is damaged, or larger
    // than any real model's: such a coedge takes the ordinary unhooking path.
    constexpr int ring_bound = 256;
    int steps = 0;
    for (COEDGE* c = coedge->partner(); c != nullptr && c != coedge; c = c->partner()) {
        if (++steps > ring_bound || !lies_in(c, body)) return false;
    }
    return true;
}

}  // namespace solcore_topology
