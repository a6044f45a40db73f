// Bounded walks of coedge rings.
#include "topology_internal.hxx"

namespace solcore_topology {

std::vector<COEDGE*> next_ring(COEDGE* first) {
    std::vector<COEDGE*> ring;
    std::unordered_set<const COEDGE*> seen;
    for (COEDGE* c = first; c != nullptr && seen.insert(c).second; c = c->next()) ring.push_back(c);
    return ring;
}

std::vector<COEDGE*> partner_ring(COEDGE* first) {
    std::vector<COEDGE*> ring;
    std::unordered_set<const COEDGE*> seen;
    for (COEDGE* c = first; c != nullptr && seen.insert(c).second; c = c->partner()) ring.push_back(c);
    return ring;
}

std::vector<COEDGE*> connected_coedges(COEDGE* first) {
    std::vector<COEDGE*> found;
    std::unordered_set<const COEDGE*> seen;
    if (first == nullptr) return found;
    found.push_back(first);
    seen.insert(first);
    for (std::size_t i = 0; i < found.size(); ++i) {
        COEDGE* links[3] = {found[i]->next(), found[i]->previous(), found[i]->partner()};
        for (COEDGE* c : links)
            if (c != nullptr && seen.insert(c).second) found.push_back(c);
    }
    return found;
}

}  // namespace solcore_topology
