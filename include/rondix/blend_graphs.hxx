// Blend graphs and smooth edge sequences: the blended edges and vertices to be blended together
// with a starting entity, chains of blended edges that continue each other with the same blend,
// and chains of sharp edges that continue each other tangentially. Each search appends to the
// list it is given, never clears it, and holds each entity once.
#pragma once

class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class VERTEX;

void find_blend_graph(ENTITY* start, ENTITY_LIST& graph);
void find_blend_seq(EDGE* start, int smooth_only, ENTITY_LIST& seq);
void find_smooth_edge_seq(EDGE* start, ENTITY_LIST& seq);
// The sequence search itself; the start may be an edge or a vertex.
void find_sequence(ENTITY* start, int smooth_only, int blends_required, ENTITY_LIST& seq);

int add_blended_vertex(VERTEX* v, ENTITY_LIST& list);
int add_bl_ed_of_smooth_v(VERTEX* v, EDGE* e, int same_blend_required, ENTITY_LIST& list);
int add_bl_ed_at_sharp_v(VERTEX* v, EDGE* e, ENTITY_LIST& list);
int add_bl_ed_at_cuspate_v(VERTEX* v, EDGE* e, ENTITY_LIST& list);
int add_bl_eds_of_vertex(VERTEX* v, ENTITY_LIST& list);
int add_eds_at_smooth_bl_v(VERTEX* v, int blends_required, ENTITY_LIST& list);

int is_blended(ENTITY* e);
int bl_edge_smooth(EDGE* e);
int bl_same_blend(COEDGE* in, COEDGE* out);
int same_ffblend(COEDGE* in, COEDGE* out);
int same_pre16_blend(ENTITY* a, ENTITY* b);
