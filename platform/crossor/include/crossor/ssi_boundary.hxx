// Where surface-intersection curves meet a face's boundary: the points of a coedge's
// edge-face records that lie on each curve, with the curve's containment in the face just
// before and after them, and the merging of a curve's point list.
#pragma once

#include "crossor/export.hxx"

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"

class COEDGE;
class FACE;
class LOOP;

// Adds, for every record of the edge's list that lies on one of the curves (inside the box),
// a point to that curve's header list (headers run parallel to the curves), in increasing
// curve parameter. The coedge's face decides the containments: the curve entering the face
// across the coedge goes from out to in, leaving it from in to out, running along it is on.
// `transform` (null for none) moves the coedge's edge and face into the curves' space; the
// records' points are already there. `index` (0 tool, 1 blank) is kept for callers. Returns
// the edge's list, unchanged: the points refer to its records and do not own them.
CROSSOR_API edge_face_int* edge_ff_int(edge_face_int* list, COEDGE* coedge, const transf* transform,
                                       surf_surf_int* curves, ff_header* headers, int index, const box& region);

// Teaches an edge's record list the points of another face's curve list that lie on the edge
// (within resabs, inside its parameter range) but that it does not hold yet: each becomes a
// new record at its edge parameter, in order. The edge is the one the list's records name (an
// empty list learns nothing); `transform` (null for none) moves it into the points' space.
// Returns the number of records added: nonzero asks the caller to recompute the edge's points.
CROSSOR_API int expand_ef_int_list(edge_face_int*& list, face_face_int* points, const transf* transform);

// The points where the line (a curve record lying on the face's surface) crosses the face's
// boundary, found by intersecting every edge of the face with `crossing` (a surface that cuts
// the face's surface along the line, e.g. from cross_surface), in the header's list in curve
// order and merged at corners; a terminator of the line that lies in the face (on its
// boundary or inside) adds a point at its parameter, inside on both sides. The edge records
// found are freed before returning, so the points' record fields are cleared.
// `face_surface` is the face's surface as the line sees it (kept for callers; the face's own
// geometry decides the sides). `transform` (null for none) moves the face into the line's space.
CROSSOR_API void trim_line_to_face(FACE* face, const transf* transform, const surface& face_surface,
                                   surf_surf_int* line, ff_header* header, const surface& crossing);

// trim_line_to_face into a new header (owned by the caller, freed with zq_delete_ff_header):
// the crossings of the curve record with the face's boundary, the splitting surface crossing
// the face's surface along the curve.
CROSSOR_API ff_header* zq_trim_curves_to_face(FACE* face, const transf* transform, const surface& face_surface,
                                              const surface& splitting, surf_surf_int* curve_record);
// Frees a header chain with its point lists.
CROSSOR_API void zq_delete_ff_header(ff_header*& headers);

// The crossings of one loop's edges with a surface that lie on the curve record (a known
// intersection curve of that surface), inside the box, merged and in curve order: each with
// its parameter, containments before and after and the coedge crossed. The caller owns the
// list (delete_face_face_ints); its record fields are cleared.
CROSSOR_API face_face_int* int_loop_surf(LOOP* loop, const transf* transform, const surface& surf,
                                         surf_surf_int* curve_record, const box& region);

// Orders a curve's point list by parameter and merges the points that are one point of the
// curve (within resabs): the two coedges that meet at a vertex both report it. The merged
// point keeps the incoming coedge as coedge1 and the outgoing as coedge2, and its containments
// are those of the corner: inside only when inside both coedges' sides at a convex corner,
// inside when inside either at a concave one. Returns the new head; dropped points are freed.
CROSSOR_API face_face_int* merge_ff_list(face_face_int* list, surf_surf_int* curve_record, const transf* transform);
