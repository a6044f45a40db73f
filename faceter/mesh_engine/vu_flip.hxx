// Edge flipping by quality: each interior edge shared by two triangles is the diagonal of a
// quadrilateral; the pass swaps it for the other diagonal when that gives strictly better
// triangles, judged in the mesh frame or in the frame of one of the set's scale transforms.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"

class YF_VU_ARRAY;

// Read by nothing in the library; kept for applications that tune flipping.
extern double yf_flip_factor;

// The candidate edges of a pass: one node per edge, its pmark and its mate's set while queued.
class YF_FLIP_WORK_LIST : public YF_PTR_ARRAY {
public:
    YF_FLIP_WORK_LIST() : YF_PTR_ARRAY(1000) {}
    int skip_grid = 0;
    YF_VU_SET* set = nullptr;
    // Queues the edge at n unless it is fixed, queued already or (skipping grid) on a grid line.
    void offer(YF_VU_NODE* n);
};

// 1 for an equilateral triangle, smaller for thinner ones, negative for a clockwise one; aspect
// receives the larger of L01/L12 and L01/L20.
double yf_triangle_quality(const PAR_POS& p0, const PAR_POS& p1, const PAR_POS& p2, double* aspect);
// The quality of the quadrilateral's triangulation by the diagonal p0-p2 and by p1-p3.
void yf_quad_quality(const PAR_POS& p0, const PAR_POS& p1, const PAR_POS& p2, const PAR_POS& p3,
                                double* with_02, double* with_13);
// One pass over the set; returns the number of edges flipped.
int yf_flip_quads(YF_VU_SET* set, int skip_grid, int frame_slot);
// The same pass over the edges whose two triangulations a move of the given vertices (each an
// entry holding one of its uses) can change: the edges at them and those opposite them in their
// faces. A flip moves two uses to other vertices; an entry that was one of them is replaced by a
// use that stays on its vertex, so the entries need not be collected again.
int yf_flip_around_vertices(YF_VU_SET* set, YF_VU_ARRAY* vertices, int skip_grid, int frame_slot);
// Tries the edge at n (frame_slot -1 for the mesh frame); 1 when it was flipped.
int yf_flip_quad_edge(YF_VU_SET* set, YF_VU_NODE* n, YF_FLIP_WORK_LIST* list, int requeue, int frame_slot);
void yf_flip_free_storage();
// 1 when both faces at the edge of p are triangles.
int yf_both_faces_triangles(const YF_VU_NODE* p);
// Whether the two sides of n's edge lie at different parameters: on two copies of a periodic
// surface's parameter plane, across a seam. Such an edge is never flipped.
bool yf_sides_apart(const YF_VU_NODE* n);
// Swaps the diagonal p-m of the two triangles at p's edge for the other diagonal (the two
// corners opposite the edge); p and its mate move to those corners.
void yf_flip_diagonal(YF_VU_NODE* p);
