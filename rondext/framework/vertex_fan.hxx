// The walk round the coedges leaving a vertex, shared by the vertex support's Boolean records
// and the side rule at a vertex.
#pragma once

#include "rondext/blend_segments.hxx"
#include "solcore/topology.hxx"

// Visits every coedge leaving v: from the coedge of v's first edge that starts there, then each
// one's partner's next. True when the fan closes; false for a vertex without edges, an open fan
// (a coedge without partner) or one that does not close within the ring walk's bound.
template <class Visit>
bool for_each_coedge_leaving(VERTEX* v, Visit&& visit) {
    EDGE* e = v ? v->edge() : nullptr;
    COEDGE* first = e ? e->coedge() : nullptr;
    if (first && first->start() != v) first = first->partner();
    COEDGE* k = first;
    for (int steps = 0; k != nullptr && steps < ring_walk_bound; ++steps) {
        visit(k);
        COEDGE* partner = k->partner();
        if (partner == nullptr || partner == k) return false;
        k = partner->next();
        if (k == first) return true;
    }
    return false;
}
