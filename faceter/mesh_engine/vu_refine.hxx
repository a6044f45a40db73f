// Tolerance refinement of a face's triangles against the true surface: the priority pass that
// splits the worst edges first, and the post-checks that refine a finished mesh by whole levels
// (model-space tolerances, or flatness and pixel area in the current view).
#pragma once

#include "meshor/export.hxx"

#include <cstddef>
#include <vector>

#include "mesh_engine/vu_graph.hxx"

class YF_MESH_ENGINE_FACE;
class YF_ENVIRONMENT;
class surface;
class position;

// The distance from a point to a whole sphere or ring torus in closed form (the distance to
// the foot of its perpendicular, without the parameters, normal and curvatures an inversion
// also finds): false for any other surface and for a surface with limits, which are measured
// by inversion.
bool yf_closed_form_distance(const surface& eq, const position& point, double& distance);

// 1 asks for the face to be refined, 2 leaves it, 0 makes no request.
typedef int YF_FACE_REFINEMENT_RESULT;

class YF_REFINEMENT_STATE {
public:
    YF_REFINEMENT_STATE() = default;
    YF_REFINEMENT_STATE(const YF_REFINEMENT_STATE&) = default;
    YF_REFINEMENT_STATE& operator=(const YF_REFINEMENT_STATE&) = default;
    virtual ~YF_REFINEMENT_STATE() = default;
    virtual int test_edge(YF_VU_NODE*) { return 0; }
    virtual YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE*) { return 0; }
    // Set by the refinement levels when a test failed and the level left it unsplit (a bisection
    // at its depth, the node limit, a face asking with no edge to halve) or when the levels ended
    // at their bound. A level that split anything is followed by another, which tests what it
    // changed.
    int unresolved = 0;
};

class YF_TOLERANCE_STATE : public YF_REFINEMENT_STATE {
public:
    YF_TOLERANCE_STATE(YF_MESH_ENGINE_FACE* face, double normal_tol, double surface_tol, double max_edge_length);
    int test_edge(YF_VU_NODE* node) override;
    // 1 when the triangle's middle (or a grid face's chords between nodes that are not
    // neighbours, or its centre) strays from the surface by more than the surface tolerance.
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE* node) override;
    // Faces of four nodes and more. Up to max_grid_face_nodes every chord is tested; a larger
    // face tests the chords of its fan from the node given (how a consumer splits a polygon)
    // and its centre, so that the test stays linear in the face's size.
    YF_FACE_REFINEMENT_RESULT test_grid_face(YF_VU_NODE* node);
    static constexpr std::size_t max_grid_face_nodes = 16;

    YF_MESH_ENGINE_FACE* face;
    double normal_tol;
    double surface_tol;
    double max_edge_length;
    double normal_cos;

private:
    std::vector<YF_VU_NODE*> grid_face_nodes;
    std::vector<position> grid_face_points;
};

class YF_VIEW_STATE : public YF_REFINEMENT_STATE {
public:
    YF_VIEW_STATE(YF_MESH_ENGINE_FACE* face, YF_ENVIRONMENT* env, double flatness_tol, double pixel_area_tol);
    int test_edge(YF_VU_NODE* node) override;
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE* node) override;

    YF_MESH_ENGINE_FACE* face;
    YF_ENVIRONMENT* env;
    double flatness_tol_sq;
    double pixel_area_tol;
};

// The number of positive edge tests of the pass (0: every edge met the tolerances). The pass's
// split limit is reported as a warning unless report_split_limit is 0.
int yf_refine_to_tolerance(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                                      double normal_tol, double quality_floor, int report_split_limit = 1);
// Refinement levels with the tolerance state until a level splits nothing (at most
// yf_max_view_levels; reaching the bound is reported). Returns 1 when the levels ended with every
// test passing (nothing left unresolved), 0 otherwise.
int yf_postcheck_tolerances(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                            double normal_tol);
// 1 when a facet of the face's finished mesh lies farther from its surface than surface_tol at
// its centroid, an edge's midpoint or a quarter along a median, each polygon split as the output
// hands it on (see docs/faceting.md); 0 when every facet is within it or no tolerance is set.
// With tests_passed (the tolerance levels ended with every test of theirs passing), triangles and
// quadrilaterals, which those tests measured, are measured only at the midpoints of their
// boundary edges, which the levels never split or test, and of the edges listed in `untested`
// (one use each, made after the levels).
int yf_mesh_strays_from_surface(YF_MESH_ENGINE_FACE* face, double surface_tol, int tests_passed = 0,
                                const std::vector<YF_VU_NODE*>* untested = nullptr);
// Cuts into triangles every polygon of more than four nodes that a sequence of the output can
// enter from another facet and that strays from the surface as the fan from some node of it (a
// sequence starts it at the node where it enters, which may be any): into the fan of the first
// node, from the one the output starts a sequence at, whose triangles meet the surface tolerance
// and whose diagonals the maximum length and the normal tolerance. A polygon with a null or seam
// side, or with no such fan, is left (the guard refuses it). Returns the polygons cut: their
// triangles and diagonals no level tested.
int yf_cut_polygons_straying_as_fans(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                                     double normal_tol);
// 1 when an edge of the face's finished mesh is longer than max_edge_length or turns the
// surface normal by more than normal_tol (degrees) between its ends (each test off at 0); every
// edge is measured once. With tests_passed (the tolerance levels ended with every test of theirs
// passing, and they test every interior edge) only the boundary edges, which the levels never
// split or test, and the edges listed in `untested` are measured.
int yf_mesh_edges_exceed(YF_MESH_ENGINE_FACE* face, double max_edge_length, double normal_tol, int tests_passed = 0,
                         const std::vector<YF_VU_NODE*>* untested = nullptr);
// Up to yf_max_view_levels levels; reaching the bound with edges still failing is reported.
void yf_postcheck_view_dependent(YF_MESH_ENGINE_FACE* face, YF_ENVIRONMENT* env, double silhouette_tol,
                                            double flatness_tol, double pixel_area_tol);
constexpr int yf_max_view_levels = 50;
// One level; the number of nodes split into edges plus the edges or diagonals added when
// re-triangulating (0: nothing split, or the node limit reached). In grid mode every triangle
// holding new nodes is cut at them (see docs/faceting.md), not only the faces that asked.
// With skip_settled, a level of a run of levels with one state skips the tests whose answer the
// level before gave: those of faces, and of edges between faces, whose nodes are all settled
// (existed when the level before began); the caller clears the marks before the first level.
// Every node that existed when this level began is settled when it ends.
int yf_vu_refine_triangles_once(YF_VU_SET* set, YF_REFINEMENT_STATE* state, int skip_settled = 0);
// A run of levels with one state, each after the first visiting only the faces that hold a node
// made in the level before and the faces across their edges (the tests skip_settled skips are
// not even reached), until a level splits nothing or max_levels have run. The mesh is the one
// the same run of yf_vu_refine_triangles_once with skip_settled gives. Returns 1 when a level
// split nothing, 0 when max_levels levels all split something.
int yf_vu_refine_levels(YF_VU_SET* set, YF_REFINEMENT_STATE* state, int max_levels);
// Splits the face loop of start (more than three nodes) once by a clear diagonal from the start
// of its longest edge, the candidates taken outward from the node opposite; 0 when none is clear.
// Raises YF_MESH_DIAGONAL_SEARCH_LIMIT when the search's work, the loop's size per clear test,
// passes yf_max_diagonal_search_steps.
int yf_split_face_by_diagonal(YF_VU_SET* set, YF_VU_NODE* start);
// 2^26 node steps: a grid face of 16 nodes costs at most 4,096, a loop of 1,000 nodes the tests of
// 67 diagonal starts.
constexpr long long yf_max_diagonal_search_steps = 1LL << 26;
// The most halvings of one edge within one level (a depth of 10 gives 1023 interior points).
constexpr int yf_max_bisection_depth = 10;
// A refinement level splits nothing more once the set holds this many nodes (1 << 18 at load):
// halving to a bounded depth per level still multiplies the edges level by level.
extern int yf_max_refinement_nodes;
// The model-space quality of a triangle (1 for an equilateral one); normal receives
// (b - a) x (c - b).
double yf_model_triangle_quality(const position& a, const position& b, const position& c, vector* normal);
