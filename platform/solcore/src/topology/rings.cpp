// Bounded walks of coedge rings.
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

}  // namespace solcore_topology
