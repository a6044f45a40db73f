// Blend graphs and smooth edge sequences: the blended edges and vertices to be blended together
// with a starting entity, chains of blended edges that continue each other with the same blend,
// and chains of sharp edges that continue each other tangentially. Each search appends to the
// list it is given, never clears it, and holds each entity once.
#pragma once

#include "rondix/export.hxx"

class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class VERTEX;

RONDIX_API void find_blend_graph(ENTITY* start, ENTITY_LIST& graph);
RONDIX_API void find_blend_seq(EDGE* start, int smooth_only, ENTITY_LIST& seq);
RONDIX_API void find_smooth_edge_seq(EDGE* start, ENTITY_LIST& seq);
// The sequence search itself; the start may be an edge or a vertex.
RONDIX_API void find_sequence(ENTITY* start, int smooth_only, int blends_required, ENTITY_LIST& seq);

RONDIX_API int add_blended_vertex(VERTEX* v, ENTITY_LIST& list);
RONDIX_API int add_bl_ed_of_smooth_v(VERTEX* v, EDGE* e, int same_blend_required, ENTITY_LIST& list);
RONDIX_API int add_bl_ed_at_sharp_v(VERTEX* v, EDGE* e, ENTITY_LIST& list);
RONDIX_API int add_bl_ed_at_cuspate_v(VERTEX* v, EDGE* e, ENTITY_LIST& list);
RONDIX_API int add_bl_eds_of_vertex(VERTEX* v, ENTITY_LIST& list);
RONDIX_API int add_eds_at_smooth_bl_v(VERTEX* v, int blends_required, ENTITY_LIST& list);

RONDIX_API int is_blended(ENTITY* e);
RONDIX_API int bl_edge_smooth(EDGE* e);
RONDIX_API int bl_same_blend(COEDGE* in, COEDGE* out);
RONDIX_API int same_ffblend(COEDGE* in, COEDGE* out);
RONDIX_API int same_pre16_blend(ENTITY* a, ENTITY* b);
