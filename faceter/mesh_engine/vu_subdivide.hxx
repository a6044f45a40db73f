// Improvement of a triangulated vertex-use set in parameter space: priority-driven edge
// subdivision (the most urgent edge first, each split followed by local flips), the parametric
// flip tests, grading by aspect ratio and area-weighted smoothing.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"

// Nonzero when the edge node -> fsucc(node) should be split; value is its urgency, a and b the
// new points on node's side and on the mate's side.
using YF_SUBDIVIDE_TEST = int (*)(YF_VU_NODE* node, void* data, double& value, PAR_POS& a, PAR_POS& b);
using YF_SUBDIVIDE_UPDATE = int (*)(YF_VU_NODE* node, void* data);

// The most splits one subdivision makes.
constexpr int yf_max_subdivision_splits = 1000;

class YF_SUBDIVIDER : public YF_HEAP_ARRAY {
public:
    YF_SUBDIVIDER(YF_VU_SET* set, YF_SUBDIVIDE_TEST test, void* data, double factor, YF_SUBDIVIDE_UPDATE update)
        : factor(factor), set(set), test(test), update(update), data(data) {}
    int run();

    double factor;
    YF_VU_SET* set;
    YF_SUBDIVIDE_TEST test;
    YF_SUBDIVIDE_UPDATE update;
    void* data;
    int split_count = 0;
    // 1 when the run stopped at yf_max_subdivision_splits with an edge still failing its test.
    int limit_reached = 0;

private:
    void consider(YF_VU_NODE* n);
    bool edge_still_failing();
};

// The number of splits made. Stopping at the split limit with an edge still failing is reported
// as the warning YF_MESH_SPLIT_LIMIT unless report_split_limit is 0 (a caller whose later stage
// finishes the refinement and reports its own bound).
int yf_subdivide_domain(YF_VU_SET* set, YF_SUBDIVIDE_TEST test, void* data, double factor,
                                   YF_SUBDIVIDE_UPDATE update, int report_split_limit = 1);
int yf_parametric_flip(YF_VU_NODE* node, void* data);
// data: a YF_TRANSFORMED_FLIP_DATA.
int yf_transformed_parametric_flip(YF_VU_NODE* node, void* data);
struct YF_TRANSFORMED_FLIP_DATA {
    double ratio;
    int use_centroids;
    int frame;
    YF_VU_SET* set;
};
void yf_triangulate_by_parametric_edge_length(YF_VU_SET* set, double max_length);
int yf_triangulate_by_parametric_aspect_ratio(YF_VU_SET* set, double ratio, int frame, int smooth, int flip);
// Smooths the vertices without grid uses (all: every interior vertex) in up to five sweeps,
// each followed by flips. The first sweep's flips pass over the whole set unless flips_settled
// says a flip pass has just done so; the others try only the edges around the smoothed
// vertices, the only ones whose flips a sweep can change.
void yf_smooth(YF_VU_SET* set, int all, int frame, int flips_settled = 0);
double yf_smooth(YF_VU_SET* set, YF_VU_ARRAY* vertices);
void yf_iter_free_storage();
