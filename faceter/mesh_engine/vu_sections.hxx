// Walking a face loop three nodes at a time, and dividing boundary loops into sections that
// are monotone in a frame's v.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_crossings.hxx"
#include "mesh_engine/vu_graph.hxx"

// n0 = n, n1 and n2 its face successors; positions mapped by t (taken as they are without t).
void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1,
                                          YF_VU_NODE*& n2, PAR_POS& p2, YF_PAR_TRANS* t);
void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1,
                                          YF_VU_NODE*& n2, PAR_POS& p2);
void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, YF_VU_NODE*& n1, YF_VU_NODE*& n2);

// Shifts the window one node along the loop.
void yf_advance_node_triple(YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1, YF_VU_NODE*& n2,
                                       PAR_POS& p2, YF_PAR_TRANS* t);
void yf_advance_node_triple(YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1, YF_VU_NODE*& n2,
                                       PAR_POS& p2);
void yf_advance_node_triple(YF_VU_NODE*& n0, YF_VU_NODE*& n1, YF_VU_NODE*& n2);

// Replaces the sections held by the list (deleting them) with the rising and falling runs of
// the loops in the frame; returns 1 when the loops' total area is not negative. An empty
// array frees the list's sections.
int find_boundary_sections(YF_PTR_ARRAY* loops, YF_PAR_TRANS* frame, YF_LIST_HEADER* sections);

// The initial loop of a box closed in both directions: one vertex with four uses and one face
// loop around the box whose sides are the two seam edges, split into nu and nv pieces.
void yf_vu_build_torus(YF_VU_SET* set, const PAR_BOX& box, int nu, int nv);

// The initial loops of a box closed in v: n strips across u between the rings u = u_hi and
// u = u_lo, the first strip's edge at v_lo being the seam (the fifth argument is not read).
void yf_vu_build_cylinder(YF_VU_SET* set, const PAR_BOX& box, int n, int, int null_low, int null_high);
