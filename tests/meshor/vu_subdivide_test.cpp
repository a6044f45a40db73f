// Priority subdivision, its split bound, the parametric flip tests and grading.
#include <gtest/gtest.h>

#include <algorithm>

#include "face_mesher_support.hxx"
#include "solcore/plane.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_subdivide.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

// A square of side 4 with `pieces` boundary points per side, triangulated all over.
std::unique_ptr<test_mesh_face> triangulated_square(int pieces) {
    auto face = std::make_unique<test_mesh_face>(
        std::make_unique<plane>(position(0, 0, 0), unit_vector(0, 0, 1)), true);
    face->add_loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, pieces);
    meshface(face.get(), YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0, 0, 0, 0, 0);
    return face;
}

int never_split(YF_VU_NODE*, void*, double&, PAR_POS&, PAR_POS&) { return 0; }

// Every interior edge always asks to be split at its middle.
int always_split(YF_VU_NODE* n, void* data, double& value, PAR_POS& a, PAR_POS& b) {
    ++*static_cast<int*>(data);
    a = interpolate(n->get_par_pos(), n->fsucc()->get_par_pos(), 0.5);
    YF_VU_NODE* m = n->edge_mate();
    b = interpolate(m->get_par_pos(), m->fsucc()->get_par_pos(), 0.5);
    value = 1.0;
    return 1;
}

int exterior_nodes(YF_VU_SET* set) {
    int count = 0;
    set->for_each_live([&](YF_VU_NODE* n) { count += n->get_exterior(); });
    return count;
}

bool warned(yf_mesh_error_index index) {
    const std::vector<err_mess_type> warnings = get_warnings();
    return std::find(warnings.begin(), warnings.end(), yf_mesh_error(index)) != warnings.end();
}

TEST(MeshSubdivideTest, MeshWhoseEdgesAllPassIsLeftAsItIs) {
    auto face = triangulated_square(3);
    const int nodes = face->vu_set()->node_count();
    EXPECT_EQ(yf_subdivide_domain(face->vu_set(), never_split, nullptr, -1.0, yf_parametric_flip), 0);
    EXPECT_EQ(face->vu_set()->node_count(), nodes);
}

TEST(MeshSubdivideTest, SplitsStopAtTheirBoundWithAWarningAndNeverTouchTheBoundary) {
    auto face = triangulated_square(1);
    const int boundary = exterior_nodes(face->vu_set());
    init_warnings();
    int tests = 0;
    EXPECT_EQ(yf_subdivide_domain(face->vu_set(), always_split, &tests, -1.0, yf_parametric_flip),
              yf_max_subdivision_splits);
    EXPECT_TRUE(warned(YF_MESH_SPLIT_LIMIT));
    EXPECT_EQ(exterior_nodes(face->vu_set()), boundary);
    double total = 0.0;
    for (YF_VU_NODE* f : interior_faces(face->vu_set())) {
        EXPECT_EQ(yf_vu_face_loop_size(f), 3);
        total += parametric_area(f);
    }
    EXPECT_NEAR(total, 16.0, 1e-9);
}

// Every interior edge asks to be split until the subdivision has made its last allowed split;
// after that every edge passes.
struct split_until_bound {
    int updates = 0;
    int splits = 0;
};
int split_until_bound_test(YF_VU_NODE* n, void* data, double& value, PAR_POS& a, PAR_POS& b) {
    if (static_cast<split_until_bound*>(data)->splits >= yf_max_subdivision_splits) return 0;
    a = interpolate(n->get_par_pos(), n->fsucc()->get_par_pos(), 0.5);
    YF_VU_NODE* m = n->edge_mate();
    b = interpolate(m->get_par_pos(), m->fsucc()->get_par_pos(), 0.5);
    value = 1.0;
    return 1;
}
// Called four times per split (once for each outer node of the two split triangles).
int count_splits(YF_VU_NODE* n, void* data) {
    auto* d = static_cast<split_until_bound*>(data);
    if (++d->updates % 4 == 0) ++d->splits;
    return yf_parametric_flip(n, nullptr);
}

TEST(MeshSubdivideTest, BoundReachedWithEveryEdgePassingGivesNoWarning) {
    // The queue still holds entries when the bound is reached, but no edge fails any more: the
    // subdivision was not cut short.
    auto face = triangulated_square(1);
    init_warnings();
    split_until_bound data;
    EXPECT_EQ(yf_subdivide_domain(face->vu_set(), split_until_bound_test, &data, -1.0, count_splits),
              yf_max_subdivision_splits);
    EXPECT_EQ(data.splits, yf_max_subdivision_splits);
    EXPECT_FALSE(warned(YF_MESH_SPLIT_LIMIT));
}

TEST(MeshSubdivideTest, FlipOfEqualQualitiesAndOfAQuadSideDoesNothing) {
    // The unit square's two triangles: both diagonals give equal qualities.
    auto face = triangulated_square(1);
    YF_VU_NODE* diagonal = nullptr;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior()) diagonal = n;
    });
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(yf_parametric_flip(diagonal, nullptr), 0);
    YF_VU_SET set;
    vu_polygon quad = make_vu_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false);
    EXPECT_EQ(yf_parametric_flip(quad.inside[0], nullptr), 0);
}

TEST(MeshSubdivideTest, GradingRatioAboveItsCapActsAsTheCap) {
    auto capped = triangulated_square(6);
    auto above = triangulated_square(6);
    const int a = yf_triangulate_by_parametric_aspect_ratio(capped->vu_set(), 0.8, 0, 1, 0);
    const int b = yf_triangulate_by_parametric_aspect_ratio(above->vu_set(), 0.9, 0, 1, 0);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(capped->vu_set()->node_count(), above->vu_set()->node_count());
    yf_iter_free_storage();
    yf_flip_free_storage();
}

TEST(MeshSubdivideTest, EdgeLengthSplittingLeavesNoInteriorEdgeLonger) {
    auto face = triangulated_square(8);
    yf_triangulate_by_parametric_edge_length(face->vu_set(), 1.2);
    double longest = 0.0;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior()) longest = std::max(longest, n->lensq());
    });
    EXPECT_LE(longest, 1.2 * 1.2);
}

}  // namespace
