// One sheet face from one blend segment: the face described as corners and sides (start
// cross section, right spring pieces, end cross section, left spring pieces), built with
// build_new_face, then dressed with the blend-information markers, its spring edges trimmed
// and its open ends and spring gaps processed.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class FACE;
class VERTEX;
class ffsegment;
class option_header;

// "bl_smooth_check" (logical, on): cross-edge vertices must lie on the curves of the edges
// meeting there. "bl_new_c#apping" (logical, off): open ends and spring gaps go to intercept
// capping instead of open-end processing.
extern RONDIX_API option_header bl_smooth_check;
extern RONDIX_API option_header bl_new_capping;

RONDIX_API FACE* build_sheet_face_from_ffsegment(ffsegment* seg, const ENTITY_LIST& blends, BODY* sheet,
                                                 COEDGE* start_rel_coedge, COEDGE* end_rel_coedge, bl_ed_convexity cvx,
                                                 int open_at_start, int open_at_end, int mitre_at_start,
                                                 int mitre_at_end, ENTITY_LIST& deleted);

// Kills every edge of the face whose two coedges lie in one of its loops, unless the face's
// surface is parametric.
RONDIX_API void cleanup_sheet_face(FACE* face);

// Whether every edge with geometry round v passes through v; true for both of e's vertices
// (always true with "bl_smooth_check" off).
RONDIX_API int vertex_edges_consistent(VERTEX* v);
RONDIX_API int sheet_edge_consistent(EDGE* e);
// Whether the curve of c's edge lies on the surface of c's face (true when either has no
// geometry): a cross edge taken over from a blend of another section fails it.
RONDIX_API int cross_edge_on_face(COEDGE* c);
