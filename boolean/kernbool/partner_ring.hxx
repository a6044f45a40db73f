// Walks of a coedge's partner ring (the coedges of one edge), bounded: a ring that does not
// come back to its start raises SINGLE_COEDGE instead of running forever.
#pragma once

#include "setrix/boolean_errors.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <vector>

// The first coedge of the ring from `start` (itself included unless skip_start) for which
// `match` holds, or null. The ring ends at a null partner or back at `start`.
template <class Match>
COEDGE* find_in_partner_ring(COEDGE* start, bool skip_start, Match&& match) {
    if (start == nullptr) return nullptr;
    std::vector<COEDGE*> seen{start};
    if (!skip_start && match(start)) return start;
    for (COEDGE* c = start->partner(); c != nullptr && c != start; c = c->partner()) {
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            sys_error(boolean_error_code(SINGLE_COEDGE));
        seen.push_back(c);
        if (match(c)) return c;
    }
    return nullptr;
}

// Every coedge of the ring from `start`, in ring order.
inline std::vector<COEDGE*> partner_ring(COEDGE* start) {
    std::vector<COEDGE*> ring;
    find_in_partner_ring(start, false, [&ring](COEDGE* c) {
        ring.push_back(c);
        return false;
    });
    return ring;
}
