// Arrays of vertex-use nodes (one node standing for its face loop or its vertex) and the
// loop measures and collectors built on them.
#pragma once

#include "meshor/export.hxx"

#include <vector>

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"

class YF_VU_ARRAY : public YF_PTR_ARRAY {
public:
    YF_VU_ARRAY() : YF_PTR_ARRAY(1000) {}
    explicit YF_VU_ARRAY(int reserve) : YF_PTR_ARRAY(reserve) {}

    using YF_PTR_ARRAY::read;
    // Typed traversal read: the next entry, 0 once the array is exhausted.
    int read(YF_VU_NODE*& n);
    void sort(int (*compare)(const void*, const void*)) { YF_PTR_ARRAY::sort(compare); }
    void dump() const {}
};

// Signed area of the face loop of n, positive when counterclockwise; 0 for a null node.
double area(YF_VU_NODE* n);
// Sum of the areas of the array's loops (null entries skipped).
double area(YF_VU_ARRAY* loops);
// Centroid c of the loop of n from the fan at n; a2 is twice the signed area (c = P(n) when 0).
void centroid(YF_VU_NODE* n, PAR_POS& c, double& a2);

int yf_vu_face_loop_size(YF_VU_NODE* n);
// 1 when p and q lie on one face loop and the segment p-q runs inside it: the nodes from p to q
// lie strictly right of p -> q and those from q back to p strictly left (by a signed area of at
// least 0.00001). Neighbours in the loop are always clear.
int yf_vu_clear_diagonal(YF_VU_NODE* p, YF_VU_NODE* q);
// 1 when the loop runs straight on through b in the parameter plane (its corner turns by a sine
// of at most 1e-9, going forward): b is a node on a side of the polygon the other corners make.
int yf_vu_straight_corner(const YF_VU_NODE* b);
// The node a face loop is handed out from as a polygon (its fan's first node): the one whose
// successor turns left most, among nodes that neither are nor precede a null (pole) node; n when
// none turns left.
YF_VU_NODE* yf_vu_polygon_start(YF_VU_NODE* n);
// The nodes of the face loop of n, from n along face successors.
std::vector<YF_VU_NODE*> yf_vu_face_loop_nodes(YF_VU_NODE* n);
int yf_vu_count_interior(YF_VU_SET* set);
// First live node in set order whose id is id, or null.
YF_VU_NODE* search(YF_VU_SET* set, int id);

void yf_vu_collect_faces(YF_VU_SET* set, YF_VU_ARRAY* array, int interior, int clear_first, int skip_back);
void yf_vu_loop_on_faces(YF_VU_ARRAY* array, void (*fn)(YF_VU_NODE*, void*), void* data);

// Box of every node of every loop in the array (null entries skipped).
PAR_BOX yf_uv_bounds(YF_VU_ARRAY* loops);
// Sets box to the live non-exterior nodes; returns the number of live nodes.
int yf_uv_bounds(YF_VU_SET* set, PAR_BOX& box);
// 1 when every node of every loop has the null flag (also for an empty array).
int yf_vu_singular_loops_only(YF_VU_ARRAY* loops);
// One node per interior loop with a node whose grid flag (and seam flag with skip_seams) is clear.
void yf_vu_collect_non_grid_faces(YF_VU_SET* set, YF_VU_ARRAY* array, int skip_seams);
// Clears the grid flag of every use of the vertex of each entry.
void yf_vu_clear_grid_markers_around_vertices(YF_VU_ARRAY* array);

// One node per vertex: with all four flags set, the first node of every vertex; otherwise the
// last interior use of a vertex without exterior uses (interior set), else its last exterior
// use (exterior set); vertices with grid or silhouette uses are skipped unless with_grid.
void yf_vu_collect_vertices(YF_VU_SET* set, YF_VU_ARRAY* array, int interior, int exterior, int with_grid,
                                       int fourth);
// The interior faces within depth edge steps of the boundary (and, with from_free_edges, of
// free interior edges off grid lines); depth < 0 collects every interior face, 0 none.
void yf_vu_collect_fringe_faces(YF_VU_SET* set, int depth, YF_VU_ARRAY* array, int poles_inside,
                                           int from_free_edges);
// One node per interior vertex all of whose uses lie on triangles.
void yf_vu_collect_interior_trianglulated_vertices(YF_VU_SET* set, YF_VU_ARRAY* array);
// Clears grid flags: everywhere for depth < 0, else within depth edge steps of the boundary.
void yf_vu_remove_grid_flags(YF_VU_SET* set, int depth);
// Removes the diagonal of a triangle that stands on a null (pole) edge, merging it with its
// neighbour.
void yf_vu_remove_polar_triangles(YF_VU_SET* set);
