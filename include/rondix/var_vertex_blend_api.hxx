// The public functions that mark edges for variable-radius blends, make the defining curve of
// a smooth chain of edges, and put vertex blends on vertices.
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"

class CURVE;
class EDGE;
class ENTITY_LIST;
class VERTEX;
class outcome;

// Variable-radius blends from start_radius to end_radius on the edges; with the option
// "blend_make_simple" on (the default) and radii within resabs of each other, constant rounds.
RONDIX_API outcome api_set_var_blends(const ENTITY_LIST& edges, double start_radius, double end_radius,
                                      double setback_at_start, double setback_at_end, CURVE* def_curve,
                                      EDGE* first_edge, EDGE* last_edge);
// The defining curve of the edges ordered into one smooth chain (a new CURVE, the caller's),
// and the chain's first and last edge.
RONDIX_API outcome api_smooth_edges_to_curve(const ENTITY_LIST& edges, CURVE*& curve, EDGE*& first_edge,
                                             EDGE*& last_edge);
// A vertex blend of bulge 0 to 2 on the vertex; a setback of 0 or more goes to every edge
// blend there.
RONDIX_API outcome api_set_vblend(VERTEX* vertex, double bulge, double setback, bl_continuity continuity,
                                  bl_v_property property);
// A vertex blend with the edge blends' setbacks found from their neighbours.
RONDIX_API outcome api_set_vblend_auto(VERTEX* vertex, double bulge, bl_continuity continuity, bl_v_property property);
// api_set_vblend_auto, the vertex blend marked as made by it.
RONDIX_API outcome api_set_vblend_autoblend(VERTEX* vertex, double bulge, bl_continuity continuity,
                                            bl_v_property property);
