// Face boundary construction: the loops of a working face's vertex-use graph made from the point
// chains of its edges (so that faces sharing an edge share its boundary nodes), seam snapping,
// the cuts along seams and poles of closed surfaces, and the junction check that refines chains
// where two edges meet at a fold. See docs/faceting.md, "Face boundaries".
#pragma once

#include "meshor/export.hxx"

class COEDGE;
class CURVE;
class YF_ENVIRONMENT;
class YF_POINT;
class YF_WORKING_FACE;
class YF_WORKING_FACE_SET;
class PAR_BOX;

// The cosine of 10 degrees: chords closer to parallel or opposite than this are checked.
inline constexpr double yf_junction_cosine_limit = 0.9848077530122;

void yf_check_vertex_junctions(YF_WORKING_FACE_SET* faces);
void yf_check_vertex_junction(COEDGE* coedge, double cosine_limit);
// Inserts four points next to the point (direction 0: along the chain, 1: against it); returns
// the last point reached.
YF_POINT* yf_refine_edge_near_vertex(CURVE* curve, double target_length, YF_POINT* point, int direction);
void yf_build_face_boundary(YF_WORKING_FACE* face, PAR_BOX* box, YF_ENVIRONMENT* culling, int grid_to_edges);
void yf_split_at_singular_u(YF_WORKING_FACE* face);
void yf_correct_pinched_torus_poles(YF_WORKING_FACE* face);
// The seam correction of the face's boundary uses over its mesh parameter range.
int yf_vu_correct_closed_surface_parameters(YF_WORKING_FACE* face);
