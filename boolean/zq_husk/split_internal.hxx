// Helpers shared by the splitting units of the library: the "zq_split" trace writers, the
// splitting of a face's edges at given points, and the cutting of a face by a list of curves.
#pragma once

#include <vector>

#include "../kernbool/bounded_walks.hxx"
#include "setrix/edge_face_splitting.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/values.hxx"

class COEDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class surf_surf_int;
class surface;

namespace split_detail {

bool tracing(int level);
// "<title><pointer>" to the debug file.
void trace_pointer(const char* title, const void* pointer);
// "<title><coedge> next = <next> prev = <previous>\n"; an absent coedge prints
// " next = NULL prev = NULL".
void trace_coedge_links(const char* title, COEDGE* coedge);

// The inverse of a transform given by reference (the null reference: the identity).
inline transf inverse_of(const transf& t) { return is_null_ref(t) ? transf() : t.inverse(); }

// The coedges from `start` along next links, to a null link or back at the start; links that
// come back elsewhere raise BROKEN_SPLIT_LOOP.
inline std::vector<COEDGE*> loop_chain(COEDGE* start) {
    return cycle_of(start, [](COEDGE* c) { return c->next(); }, split_error_code(BROKEN_SPLIT_LOOP));
}

// The coedges of the edge's partner ring; a ring that comes back elsewhere raises
// BROKEN_SPLIT_LOOP.
inline std::vector<COEDGE*> partner_ring_of(EDGE* edge) {
    return cycle_of(edge->coedge(), [](COEDGE* c) { return c->partner(); }, split_error_code(BROKEN_SPLIT_LOOP));
}

// Splits the face's edges at those points that lie inside an edge of its boundary (points at
// a vertex or off the boundary need nothing). With trace_found each point found on the
// boundary is traced as a pole. 1 when an edge was split.
int split_face_edges_at_points(FACE* face, int count, const position* points, bool trace_found);

// Cuts the face by every curve of the list in turn (the list is consumed): each face made so
// far is cut by the next curve, unless the curve only runs along its boundary. `result` gets
// the faces at the end (the face alone when nothing cut it).
void split_face_by_records(FACE* face, const surface& splitting, surf_surf_int*& records, ENTITY_LIST& result);

// Cuts the periodic faces of the entity (as zq_split_periodic_faces) and lists in `faces` every
// face of the entity afterwards, the pieces of a cut face included.
void split_periodic_faces_into(ENTITY* entity, ENTITY_LIST& faces);
// zq_split_analytic_face_at_p, listing the faces that come out of the face in `pieces`.
void split_analytic_face(int direction, double fraction, FACE* face, ENTITY_LIST& pieces);

}  // namespace split_detail
