// The record steps of one capping trace: the edge-face records that tell the Booleans where a
// capping edge's ends lie on faces, the boundary crossings at a trace's start and the nearest
// ones ahead of it on every list, backing an end off a crossing that leaves the face, and the
// faces a trace may go on with at its far end (docs/blending.md, "Capping records and next
// faces").
#pragma once

#include "rondix/export.hxx"

#include "crossor/intersections.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class curve;
class face_face_int;
class ff_header;

// Records that the end of e (its start when at_start is 1) lies on f: an edge-face record at
// the end's vertex with the two relations, bracketed by resabs along the curve, on e's list for
// f (made when absent) and at the vertex when it has none for f. An end an existing record of
// the list already covers adds nothing to the list and the vertex record names the covering
// one. Returns the record that stands for the end, or null (no geometry, or no speed there).
RONDIX_API edge_face_int* cap_add_efint(EDGE* e, int at_start, FACE* f, curve_surf_rel before, curve_surf_rel after);

// The same end recorded, with unknown relations, against every face met round rec's first
// coedge (partner steps, and the next coedge at a vertex) that lies outside e's body, except
// the capping faces of e's own coedges. Nothing for a null rec.
RONDIX_API void cap_add_efints(EDGE* e, int at_start, const face_face_int* rec, int convex);

// Whether the crossing lies at a vertex of the boundary (its two coedges or their parameters
// differ) rather than inside one edge.
RONDIX_API int cap_ff_int_at_vertex(const face_face_int* rec);

// For each of the `count` lists (a chain of headers each), fills *at[i] with the crossing at P
// (the later of two at one parameter when dir is +1) and *ahead[i] with the nearest one ahead
// along dir from t0 on curve c; slots start null. A start strictly between two crossings of a
// stretch along the boundary gets a crossing made at P; a crossing ahead that is not at the
// nearest point is moved there when the trace runs along the boundary towards it, else
// dropped. double_at_P is 1 when a list holds two crossings at P.
RONDIX_API void cap_find_ffis(const position& P, double t0, curve* c, int dir, ff_header* const* lists,
                              face_face_int** const* at, face_face_int** const* ahead, int count, int& double_at_P);

// When *recs[index] is a crossing where the trace arrives from outside the face, the end moves
// back 5 resabs along c from it, every slot below count is emptied, and the result is 1.
RONDIX_API int cap_adjust_for_bad_cont(face_face_int** const* recs, int count, int index, int dir, const curve* c,
                                       position& end);

// The faces that meet at the far end of a trace: each set *records[i] below split adds its
// faces to faces, each from split to count to other_faces.
RONDIX_API void cap_suggest_next_faces(face_face_int** const* records, int count, int split, int acwise, int convex,
                                       ENTITY_LIST& faces, ENTITY_LIST& other_faces);

// Whether the cap closes at the far end of a trace: for a univex search a capping coedge round
// a boundary crossing ahead, else a capping edge ahead whose two recorded faces are a face and
// an other face in the order its external flag gives.
RONDIX_API int cap_check_complete(face_face_int* face_ahead, face_face_int* other_ahead, face_face_int* cap_ahead,
                                  int univex, int acwise, int convex, ENTITY_LIST& faces, ENTITY_LIST& other_faces);
