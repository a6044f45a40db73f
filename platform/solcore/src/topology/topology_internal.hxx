// Helpers shared by the topology sources: ring walks bounded by revisits, and the owned-box
// replacement every setter of a box uses.
#pragma once

#include "solcore/topology.hxx"
#include "solcore/values.hxx"

#include <unordered_set>
#include <vector>

namespace solcore_topology {

// The coedges of the ring through next links from `first`, stopping at a revisit or a null
// link, so that a broken ring never loops for ever.
std::vector<COEDGE*> next_ring(COEDGE* first);
// The coedges of the partner ring of `first`.
std::vector<COEDGE*> partner_ring(COEDGE* first);
// Every coedge reachable from `first` through next, previous and partner links.
std::vector<COEDGE*> connected_coedges(COEDGE* first);

inline void replace_box(box*& slot, box* b) {
    if (slot == b) return;
    delete slot;
    slot = b;
}

}  // namespace solcore_topology
