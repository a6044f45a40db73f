// Walks of a coedge's partner ring (the coedges of one edge), bounded: a ring that does not
// come back to its start raises SINGLE_COEDGE instead of running forever.
#pragma once

#include "bounded_walks.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/topology.hxx"

#include <vector>

// The first coedge of the ring from `start` (itself included unless skip_start) for which
// `match` holds, or null. The ring ends at a null partner or back at `start`.
template <class Match>
COEDGE* find_in_partner_ring(COEDGE* start, bool skip_start, Match&& match) {
    return find_in_cycle(
        start, skip_start, [](COEDGE* c) { return c->partner(); }, match, boolean_error_code(SINGLE_COEDGE));
}

// Every coedge of the ring from `start`, in ring order.
inline std::vector<COEDGE*> partner_ring(COEDGE* start) {
    return cycle_of(start, [](COEDGE* c) { return c->partner(); }, boolean_error_code(SINGLE_COEDGE));
}
