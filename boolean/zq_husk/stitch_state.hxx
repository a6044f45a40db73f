// The module state of one running stitch, shared by the search, the join, the splitting of
// overlapping edges and the partner and vertex steps, and the helpers they share. One stitch
// at a time: the lists exist only while zq_stitch or zq_stitch_with_list runs.
#pragma once

#include "../kernbool/bounded_walks.hxx"
#include "setrix/stitching.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"

#include <vector>

class COEDGE;
class EDGE;
class VERTEX;
class position;

// Every vertex that took part in an edge join (made by stitch_join).
extern ENTITY_LIST* stitch_used_vertices;
// Vertices made by splitting overlapping edges.
extern ENTITY_LIST* stitch_new_vertices;
// The vertex list stitch_join works through, while it runs.
extern ENTITY_LIST* stitch_join_vertices;

// Deletes the used and new vertex lists and sets them to null when the stitch leaves, also on
// an error; creates the new vertex list on entry.
class stitch_lists_scope {
public:
    stitch_lists_scope();
    ~stitch_lists_scope();
    stitch_lists_scope(const stitch_lists_scope&) = delete;
    stitch_lists_scope& operator=(const stitch_lists_scope&) = delete;
};

// Records that V1 and V2 lie on one point: both get ATTRIB_COINVERT marks whose rings are
// merged (once), and both join `vertices`.
void zq_matching_vertices(VERTEX* v1, VERTEX* v2, ENTITY_LIST& vertices);
// Compares the end vertices of two edges, recording every coincidence of two distinct
// vertices; the flags say which ends coincide with an end of the other edge.
void match_edge_vertices(EDGE* e1, EDGE* e2, ENTITY_LIST& vertices, int& start1, int& end1, int& start2, int& end2);

// The stitch trace helpers: each writes to the debug file.
void stitch_trace_pointer(const void* pointer);
void stitch_trace_position(const position& p);

// Upper bound on the steps of any walk round a partner ring, a loop or a vertex's coedges
// during a stitch: far above any real model; reaching it raises STITCH_WALK_UNBOUNDED.
constexpr int stitch_walk_limit = 1000000;
// Raises STITCH_WALK_UNBOUNDED when `steps` has passed the bound.
void check_stitch_walk(int steps);
// The coedges of c's partner ring, c first, to a null partner or back at c; a ring that comes
// back elsewhere raises STITCH_WALK_UNBOUNDED.
inline std::vector<COEDGE*> stitch_partner_ring(COEDGE* c) {
    return cycle_of(c, [](COEDGE* p) { return p->partner(); }, stitch_error_code(STITCH_WALK_UNBOUNDED));
}
// Raises the pending user interrupt, if any.
void check_stitch_interrupt();

// Stitches the first body to the second along the intersection edges that stage two imprinted
// on the second (`edges`, may be null) and their mirrors on the first: each pair gets points
// and curves of its own and loses the Boolean's marks first. Returns what zq_stitch_with_list
// returns: 0 when nothing was joined.
int stitch_imprinted_edges(BODY* first, BODY* second, const ENTITY_LIST* edges);

class BODY;
// Fills edges1/edges2 with the coincident edge pairs of the two bodies and `vertices` with
// the coincident vertices (each with its ring); `split` lets overlapping edges be split.
void zq_find_potential_partners(BODY* body1, BODY* body2, ENTITY_LIST& edges1, ENTITY_LIST& edges2,
                                ENTITY_LIST& vertices, int split);
