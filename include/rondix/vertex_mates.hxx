// The mates of a blend at a blended vertex: the segend where a neighbouring blend that is
// already built meets this one, found from the neighbour's sheet face or by walking on along
// further blended edges, and the structure that decides those walks (smooth vertices and
// edges, bi-blend chains). Every mate is a new segend owned by the caller.
#pragma once

#include "rondix/export.hxx"

class ATTRIB_BLEND;
class ATTRIB_FFBLEND;
class ATTRIB_VBLEND;
class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class VERTEX;
class intercept;
class segend;

// Whether every coedge round v starts smoothly (its face's normal there agrees with its
// partner's). Exported for the blending driver.
RONDIX_API int vertex_smooth(VERTEX* v);
// Whether the faces of x and its partner meet smoothly at x's start (false at an apex), and
// at the middle of x's edge.
RONDIX_API int coedge_start_smooth(COEDGE* x);
RONDIX_API int smooth(COEDGE* x);
// The number of smooth edges round v, the first of them in `first`. A vertex with more than
// one fan of edges raises BL_NON_MAN_EDVERT.
RONDIX_API int count_smooth_edges(VERTEX* v, EDGE*& first);

// The mate at the start vertex of the blended coedge c: from the vertex blend there (its sheet,
// or its edge blend's geometry while unbuilt), or from an evaluated edge blend met walking
// round the vertex; null when none.
RONDIX_API segend* find_edge_mate(COEDGE* c, const ENTITY_LIST& blends, int ignore_bi_blend);
// Where the evaluated vertex blend's last sheet face ends at c's start vertex.
RONDIX_API segend* ext_segend_for_eval_bl_vertex(ATTRIB_BLEND* vb, COEDGE* c);
// The mate of the vertex blend vb on c's edge: from the edge blend's sheet when evaluated,
// else from its geometry at the vertex.
RONDIX_API segend* find_vertex_mate(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c);
// At a cuspate vertex blend, where the unblended edge of c meets the spring of the blended
// neighbour on the cw (clockwise) or other side: the intercept and the face beyond. A missing
// neighbour or crossing raises BL_CUSP_GEOM_TOO_CMPLX.
RONDIX_API int find_cuspate_incpt(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c, int cw, intercept& out,
                                  FACE*& other_face);
// The mate across the unblended edge c at a cuspate vertex blend (only when c2 is null): the
// two cuspate intercepts, the piece of c's curve between them and the face's surface.
RONDIX_API segend* find_cuspate_vertex_mate(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c, COEDGE* c2);
// Where the evaluated blend's first sheet face ends at c's start vertex.
RONDIX_API segend* ext_segend_of_eval_bl_edge(ATTRIB_FFBLEND* blend, COEDGE* c, int same_sense);
RONDIX_API segend* ext_segend_of_eval_bl_edgevert(FACE* sheet_face, COEDGE* c, int same_sense);
// A mate found by walking on from the segment end along further blended edges (one of a and
// b is the blended edge, the other its vertex); the blends passed are removed from the list
// only when a matching mate is returned. ok_if_e_rev may be NULL_REF.
RONDIX_API segend* look_ahead_for_mate(ENTITY* a, ENTITY* b, segend* seg_end, ATTRIB_FFBLEND* blend,
                                       ENTITY_LIST& blends, const int& ok_if_e_rev);

// The coedge continuing c's partner smoothly through c's start vertex, with its blend; null
// when there is none or more than one (a warning, BL_TOO_MANY_SM_EDS).
RONDIX_API COEDGE* bi_blend_vertex_exit(COEDGE* c, const ENTITY_LIST& blends, ATTRIB_BLEND*& exit_blend);
// A bi-blend chain through c's start vertex: the coedge the blend continues to, with the
// blends of the chain suspended and a new bi-blend vertex blend appended to the list. Null
// when no chain applies.
RONDIX_API COEDGE* find_bi_blend(COEDGE* c, ENTITY_LIST& blends, int& n_smooth, EDGE*& smooth_edge,
                                 ENTITY_LIST& suspended);
