// The topology makers of the blend sheet: an n-sided sheet face grown from a face description
// (corners as sheet coedges or positions, sides as sheet coedges or curves) with the Euler
// operators alone, and the joins that make two sheet faces meeting along coincident cross
// edges share one edge.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class FACE;
class PCURVE;
class curve;
class segend;
class surf_surf_int;
class surface;

// Builds one sheet face from n corners and n sides (side i runs from corner i to corner
// i + 1); on return the side and corner coedge arrays hold the coedges built or given. Faces
// made on the way that are not kept go on `deleted`. Null for an empty or degenerate
// description (a face that collapses onto a curve).
RONDIX_API FACE* build_new_face(int n, int* leave_untrimmed, position* corner_positions, const curve** side_curves,
                                PCURVE** side_pcurves, PCURVE** other_pcurves, surface* blend_surface, BODY* sheet,
                                COEDGE** corner_coedges, COEDGE** side_coedges, ENTITY_LIST& deleted);

// Joins the sheet faces at the cross coedges of two segends; true when they share an edge
// afterwards.
RONDIX_API int join_sheet_faces(segend* s1, segend* s2, ENTITY_LIST& deleted);
// Joins across the face beyond s2's sheet face on a spherical blend; false when there was
// nothing left to join.
RONDIX_API int join_sheet_faces_on_sphere(segend* s1, segend* s2, ENTITY_LIST& deleted);
// Makes two coincident coedges (running opposite ways) share one edge; false when they do
// not match.
RONDIX_API int join_sheet_faces_w_coeds(COEDGE* c1, COEDGE* c2, ENTITY_LIST& deleted);
// Whether a and b run between the same points opposite ways on equal curves.
RONDIX_API int coedges_coincident(COEDGE* a, COEDGE* b);
// Whether pos (at parameter t of the intersection's curve) lies within its bounds.
RONDIX_API int in_range(surf_surf_int* ssi, const position& pos, double t);
// Splits a sheet edge at a point: the new edge runs from there to the old end.
RONDIX_API void bl_split_edge(EDGE* e, const position& pos);
// Splits a sheet edge where two intersection branches meet: the point is the start branch's
// end term, the new edge lies on the end branch's curve. 1 when split; 0, and nothing split,
// without that end term (there is no split point).
RONDIX_API int bl_split_edge(EDGE* e, surf_surf_int* start_ssi, surf_surf_int* end_ssi);
