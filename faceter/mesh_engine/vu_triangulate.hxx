// Regularisation and triangulation of face loops: a plane sweep in a chosen frame joins every
// local minimum inside a face to the highest node below it in its gap, so that two sweeps
// (upward, then in the frame turned by 180 degrees) leave monotone faces, which are then
// triangulated chain by chain. Small triangulators for faces of a few nodes complete it.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"

// A local extreme of a face loop: type 1 a reflex (downward) minimum, 0 a convex one.
struct YF_EXTREME {
    YF_VU_NODE* node;
    int type;
};

// Edges added by the sweep; minima null collects them here (counts are then outputs).
int yf_vu_half_regularize_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame, int unused,
                                           YF_STRUCT_ARRAY* minima, int reflex_count, int convex_count);
int yf_vu_half_regularize_individual_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame);
// Triangulates the regular faces of the array, then runs up to four flip passes; always 1.
int yf_triangulate_regular_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame,
                                            int skip_grid, int frame_slot);
// Joins node to every node of its face loop but its two neighbours.
void yf_vu_star_triangulate(YF_VU_SET* set, YF_VU_NODE* node);
// A loop of at most 10 nodes with at most one reflex corner; 0 when it cannot.
int yf_vu_triangulate_simple_face(YF_VU_SET* set, YF_VU_NODE* node);
void yf_vutri_free_storage();

// The sweep order of two positions of the frame: -1 when q lies above p, +1 below, 0 together.
int yf_sweep_compare(const PAR_POS& p, const PAR_POS& q);
// Counts of the last collection of minima: reflex and convex (for tests and tracing).
void yf_vu_collect_minima(YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame, YF_STRUCT_ARRAY* minima,
                                     int& reflex_count, int& convex_count, int skip_triangles);
