// Edge intersections of stage one: every edge of one body against the surfaces and curves of
// the other, stored once per edge and entity as an ATTRIB_EFINT with its edge_face_int list
// (end vertices that lie on the surface share the record), the box checks that prune stored
// lists, and the consistency check of edge-face relations at a graph vertex. Record contract:
// docs/booleans.md, "Edge intersections".
#pragma once

#include "setrix/export.hxx"

#include "crossor/intersections.hxx"
#include "solcore/values.hxx"

class ATTRIB_EFINT;
class EDGE;
class FACE;
class VERTEX;
class curve;
class surface;

// The intersections of the edge (its curve taken through edge_tf) with `surf` (already in the
// common coordinates) within region; `face` owns `surf` and keys the stored results. Returns
// the edge's list, owned by the edge's ATTRIB_EFINT for the face; null when nothing was found
// or the edge misses the region (which loses any list stored before).
SETRIX_API edge_face_int* int_edge_sur(EDGE* edge, const transf& edge_tf, const surface& surf, FACE* face,
                                       const transf& face_tf, const box& region);
// int_edge_sur for every edge of every loop of `face` against `surf`, the surface of
// other_face; writes each record's body and cross_sine.
SETRIX_API void int_edges_surf(FACE* face, const transf& face_tf, const surface& surf, FACE* other_face,
                               const transf& other_tf, const box& region);

// The intersections of the edge with the curve `cur` of other_edge (taken within other_edge's
// range), stored on the edge for other_edge. Reuses the other edge's list against this edge,
// read mirrored, when there is one.
SETRIX_API edge_face_int* int_edge_cur(EDGE* edge, const transf& edge_tf, const curve& cur, EDGE* other_edge,
                                       const transf& other_tf, const box& region);
// int_edge_cur for every edge of every loop of `face` against `cur`; writes body and
// cross_sine.
SETRIX_API void int_edges_curv(FACE* face, const transf& face_tf, const curve& cur, EDGE* other_edge,
                               const transf& other_tf, const box& region);

// Prunes a stored list to the region: a record stays when its point lies in the box or its
// bracket on `cur` (may be null) meets it; a record of a coincident stretch stays with its
// relation cut to dummy-coin (6) and its vertex mark dropped; any other record is deleted
// with its vertex mark. The face form is for a face's attribute, the other for an edge's.
SETRIX_API void check_face_ints_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region);
SETRIX_API void check_ints_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region);

// Records the relations found at a point of a face-face curve on the two records (either may
// be null) and, when either relation is outside, deletes the graph wire at the point's graph
// vertex. Raises INCONS_REL when a record already holds another relation.
SETRIX_API void check_ef_ints(edge_face_int* tool_rec, edge_face_rel tool_rel, edge_face_int* blank_rec,
                              edge_face_rel blank_rel);
// Deletes every graph edge and vertex connected to V, marking the records at the vertices
// outside for the side(s) given outside. Raises FACE_BOUNDARY when the deleted wire reaches a
// boundary edge of the other body, INCONS_REL or KNOWN_REL on a contradicting record.
SETRIX_API void delete_wire_at_vertex(VERTEX* vertex, edge_face_rel tool_rel, edge_face_rel blank_rel);
