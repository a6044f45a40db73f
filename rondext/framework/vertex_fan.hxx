// The walk round the coedges leaving a vertex, shared by the vertex support's Boolean records
// and the side rule at a vertex.
#pragma once

#include "rondext/abl_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/topology.hxx"

// Visits every coedge leaving v, from the coedge of v's first edge that starts there, by the
// kernel's walk round a vertex. True when the fan closes; false for a vertex without edges or an
// open fan (a coedge without partner); a fan that does not close within the walk's bound raises
// ABL_INCONS_SEGMS.
template <class Visit>
bool for_each_coedge_leaving(VERTEX* v, Visit&& visit) {
    EDGE* e = v ? v->edge() : nullptr;
    COEDGE* first = e ? e->coedge() : nullptr;
    if (first && first->start() != v) first = first->partner();
    if (first == nullptr || first->start() != v) return false;
    const vertex_walk walk = walk_round_vertex(first, v, rondext_abl_errmod.message_code(ABL_INCONS_SEGMS),
                                               [&](COEDGE* k) {
                                                   visit(k);
                                                   return true;
                                               });
    return walk.end == walk_end::closed;
}
