// Refinement levels: the bisection bound, tolerance post-checks on flat and curved faces, and
// the view post-check of faces the view cannot see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "face_mesher_support.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/view_environment.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

std::unique_ptr<test_mesh_face> meshed(std::unique_ptr<surface> surf, bool planar, int pieces) {
    auto face = std::make_unique<test_mesh_face>(std::move(surf), planar);
    face->add_loop({{0, 0}, {2, 0}, {2, 1.5}, {0, 1.5}}, pieces);
    meshface(face.get(), YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0, 0, 0, 0, 0);
    return face;
}

std::unique_ptr<surface> flat() { return std::make_unique<plane>(position(0, 0, 0), unit_vector(0, 0, 1)); }

bool warned(yf_mesh_error_index index) {
    const std::vector<err_mess_type> warnings = get_warnings();
    return std::find(warnings.begin(), warnings.end(), yf_mesh_error(index)) != warnings.end();
}

struct always_failing_edges : YF_REFINEMENT_STATE {
    int tests = 0;
    int test_edge(YF_VU_NODE*) override {
        ++tests;
        return 1;
    }
};

double triangle_area_sum(YF_VU_SET* set, int& non_triangles) {
    double total = 0.0;
    non_triangles = 0;
    for (YF_VU_NODE* f : interior_faces(set)) {
        if (yf_vu_face_loop_size(f) != 3) ++non_triangles;
        total += area(f);
    }
    return total;
}

TEST(MeshRefineTest, BisectionStopsAtItsDepthWithAWarningAndKeepsTheFaceCovered) {
    auto face = meshed(flat(), true, 1);
    always_failing_edges state;
    init_warnings();
    EXPECT_GT(yf_vu_refine_triangles_once(face->vu_set(), &state), 0);
    EXPECT_TRUE(warned(YF_MESH_BISECTION_LIMIT));
    // One interior edge halved ten levels deep: 1023 new points on it.
    EXPECT_LT(state.tests, 4 * (1 << (yf_max_bisection_depth + 1)));
    int non_triangles = 0;
    EXPECT_NEAR(triangle_area_sum(face->vu_set(), non_triangles), 3.0, 1e-9);
    EXPECT_EQ(non_triangles, 0);
}

TEST(MeshRefineTest, EdgeOnAPoleSideIsNeverHalved) {
    auto face = meshed(flat(), true, 1);
    face->vu_set()->for_each_live([](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior()) n->set_null(1);
    });
    const int nodes = face->vu_set()->node_count();
    always_failing_edges state;
    init_warnings();
    EXPECT_EQ(yf_vu_refine_triangles_once(face->vu_set(), &state), 0);
    EXPECT_EQ(face->vu_set()->node_count(), nodes);
    EXPECT_FALSE(warned(YF_MESH_BISECTION_LIMIT));
}

TEST(MeshRefineTest, ZeroTolerancesChangeNothing) {
    auto face = meshed(std::unique_ptr<surface>(new cone()), false, 4);
    const int nodes = face->vu_set()->node_count();
    yf_postcheck_tolerances(face.get(), 0, 0, 0);
    EXPECT_EQ(face->vu_set()->node_count(), nodes);
}

TEST(MeshRefineTest, LengthPostCheckOnAPlaneLeavesNoInteriorEdgeLonger) {
    auto face = meshed(flat(), true, 8);
    yf_postcheck_tolerances(face.get(), 0, 0.3, 0);
    double longest = 0.0;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior())
            longest = std::max(longest, std::sqrt(n->lensq()));
    });
    EXPECT_LE(longest, 0.3);
    int non_triangles = 0;
    EXPECT_NEAR(triangle_area_sum(face->vu_set(), non_triangles), 3.0, 1e-9);
    EXPECT_EQ(non_triangles, 0);
}

TEST(MeshRefineTest, ToleranceLevelsStopAtTheNodeBoundWhenTheToleranceIsOutOfReach) {
    // A length far below the face's size: the levels would split without end.
    auto face = meshed(flat(), true, 1);
    const int keep = yf_max_refinement_nodes;
    yf_max_refinement_nodes = 2000;
    init_warnings();
    yf_postcheck_tolerances(face.get(), 0, 1e-4, 0);
    yf_max_refinement_nodes = keep;
    EXPECT_TRUE(warned(YF_MESH_NODE_LIMIT));
    // The faces split when the bound was reached are still triangulated (each cut adds a pair).
    EXPECT_LT(face->vu_set()->node_count(), 8 * 2000);
    int non_triangles = 0;
    EXPECT_NEAR(triangle_area_sum(face->vu_set(), non_triangles), 3.0, 1e-9);
}

TEST(MeshRefineTest, ViewCheckLeavesAFaceBehindTheViewerAlone) {
    auto face = meshed(std::unique_ptr<surface>(new cone()), false, 4);
    const int nodes = face->vu_set()->node_count();
    YF_ENVIRONMENT env;
    // Looking away from the cylinder patch, which lies behind the viewpoint.
    env.set_view(position(10, 0, 0), position(20, 0, 0), vector(0, 0, 1), 1, 30);
    yf_postcheck_view_dependent(face.get(), &env, 0, 0.5, 10);
    EXPECT_EQ(face->vu_set()->node_count(), nodes);
}

TEST(MeshRefineTest, ViewCheckRefinesAVisibleCurvedFaceToItsFlatness) {
    // The boundary as fine as the edge discretisation would make it for this view.
    auto face = meshed(std::unique_ptr<surface>(new cone()), false, 16);
    const int nodes = face->vu_set()->node_count();
    YF_ENVIRONMENT env;
    env.set_view(position(6, 0, 0.75), position(0, 0, 0.75), vector(0, 0, 1), 1, 30);
    yf_postcheck_view_dependent(face.get(), &env, 0, 2.0, 0);
    EXPECT_GT(face->vu_set()->node_count(), nodes);
    YF_VIEW_STATE state(face.get(), &env, 2.0, 0);
    int failing = 0;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior()) failing += state.test_edge(n);
    });
    EXPECT_EQ(failing, 0);
}

// A grid face of more than 16 nodes (20 here, five to a side) was never tested and stayed a
// polygon however far it strayed; it is tested by the chords of its fan and its centre.
TEST(MeshRefineTest, LargeGridFaceIsTestedByItsFan) {
    for (const bool curved : {true, false}) {
        auto face = std::make_unique<test_mesh_face>(curved ? std::unique_ptr<surface>(new cone()) : flat(), !curved);
        face->add_loop({{0, 0}, {2, 0}, {2, 1.5}, {0, 1.5}}, 5);
        const std::vector<YF_VU_NODE*> loops = interior_faces(face->vu_set());
        ASSERT_EQ(loops.size(), 1u);
        ASSERT_EQ(yf_vu_face_loop_size(loops[0]), 20);
        YF_TOLERANCE_STATE state(face.get(), 0, 0.01, 0);
        // On the unit cylinder the chord across 2 radians strays by 1 - cos 1; on the plane
        // nothing strays and the face is judged (2), not passed over (0).
        EXPECT_EQ(state.test_grid_face(loops[0]), curved ? 1 : 2) << (curved ? "cylinder" : "plane");
    }
}

// Every face asks to be refined; edges longer than the limit fail.
struct long_edges_and_every_face : YF_REFINEMENT_STATE {
    double limit_sq = 0.0;
    int test_edge(YF_VU_NODE* n) override { return n->lensq() > limit_sq ? 1 : 0; }
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE*) override { return 1; }
};

TEST(MeshRefineTest, FringeModesSplitRefinedFacesByClearDiagonals) {
    auto face = meshed(flat(), true, 4);
    auto* refinement = new REFINEMENT;
    refinement->set_triang_mode(YF_TRIANG_FRINGE_1);
    face->set_refinement(refinement);
    const std::size_t faces_before = interior_faces(face->vu_set()).size();
    long_edges_and_every_face state;
    state.limit_sq = 0.4 * 0.4;
    EXPECT_GT(yf_vu_refine_triangles_once(face->vu_set(), &state), 0);
    int folded = 0;
    double total = 0.0;
    for (YF_VU_NODE* f : interior_faces(face->vu_set())) {
        total += area(f);
        folded += area(f) > 0.0 ? 0 : 1;
    }
    EXPECT_EQ(folded, 0);
    EXPECT_NEAR(total, 3.0, 1e-12);
    EXPECT_GT(interior_faces(face->vu_set()).size(), faces_before);
    face->set_refinement(nullptr);
    refinement->ENTITY::lose();
    flush_lost_entities();
}

// A face of fringe triangles (no face asks) whose edges longer than the limit fail: the levels
// halve them, so the triangles on either side get nodes on their sides without asking. Those
// triangles were once left with the nodes (4- and 5-node polygons), the level that halved the
// edges cut nothing, and the levels ended with their tests unresolved. They are cut at their
// side nodes, and the level after judges the new edges.
struct long_edges_only : YF_REFINEMENT_STATE {
    double limit_sq = 0.0;
    int test_edge(YF_VU_NODE* n) override { return n->lensq() > limit_sq ? 1 : 0; }
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE*) override { return 2; }
};

// The smallest corner angle (radians) of the set's interior triangles.
double smallest_corner(YF_VU_SET* set) {
    double smallest = M_PI;
    for (YF_VU_NODE* f : interior_faces(set)) {
        if (yf_vu_face_loop_size(f) != 3) continue;
        YF_VU_NODE* k = f;
        for (int i = 0; i < 3; ++i, k = k->fsucc()) {
            const PAR_VEC a = k->fpred()->get_par_pos() - k->get_par_pos(), b = k->fsucc()->get_par_pos() - k->get_par_pos();
            smallest = std::min(smallest, std::acos(std::clamp((a % b) / std::sqrt((a % a) * (b % b)), -1.0, 1.0)));
        }
    }
    return smallest;
}

std::unique_ptr<test_mesh_face> meshed_in_fringe_mode(int pieces, REFINEMENT*& refinement) {
    auto face = meshed(flat(), true, pieces);
    refinement = new REFINEMENT;
    refinement->set_triang_mode(YF_TRIANG_FRINGE_1);
    face->set_refinement(refinement);
    return face;
}

void drop_refinement(test_mesh_face* face, REFINEMENT* refinement) {
    face->set_refinement(nullptr);
    refinement->ENTITY::lose();
    flush_lost_entities();
}

TEST(MeshRefineTest, GridLevelsCutTrianglesThatGotSideNodesWithoutAsking) {
    REFINEMENT* refinement = nullptr;
    auto face = meshed_in_fringe_mode(4, refinement);
    long_edges_only state;
    state.limit_sq = 0.52 * 0.52;
    EXPECT_EQ(yf_vu_refine_levels(face->vu_set(), &state, yf_max_view_levels), 1);
    EXPECT_EQ(state.unresolved, 0);
    int non_triangles = 0;
    EXPECT_NEAR(triangle_area_sum(face->vu_set(), non_triangles), 3.0, 1e-9);
    EXPECT_EQ(non_triangles, 0);
    int long_edges = 0;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior() && !n->edge_mate()->get_exterior()) long_edges += state.test_edge(n);
    });
    EXPECT_EQ(long_edges, 0);
    drop_refinement(face.get(), refinement);
}

// Every face asks while it is larger than a bound, and edges longer than a limit fail, in grid
// mode: the bisection of a failing edge puts nodes on a side of a triangle that asks, and the
// triangle was once cut from those nodes to the opposite corner even where that side was its
// shortest, a needle that the next levels cut into thinner needles (down to faces of no area
// on a vertex-blend patch). It is bisected on its longest side first. The boundary edges (0.5
// long) are never split, so the triangles along them must still narrow to meet the area bound:
// the corners keep a third of the fixture's sharpest angle.
struct large_faces_and_long_edges : YF_REFINEMENT_STATE {
    double limit_sq = 0.0, area_bound = 0.0;
    int test_edge(YF_VU_NODE* n) override { return n->lensq() > limit_sq ? 1 : 0; }
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE* n) override { return area(n) > area_bound ? 1 : 2; }
};

TEST(MeshRefineTest, GridLevelsBisectTrianglesThatAskOnTheirLongestSide) {
    REFINEMENT* refinement = nullptr;
    auto face = meshed_in_fringe_mode(4, refinement);
    const double before = smallest_corner(face->vu_set());
    ASSERT_GT(before, 0.1);
    large_faces_and_long_edges state;
    state.limit_sq = 0.45 * 0.45;
    state.area_bound = 0.02;
    EXPECT_EQ(yf_vu_refine_levels(face->vu_set(), &state, yf_max_view_levels), 1);
    EXPECT_EQ(state.unresolved, 0);
    int non_triangles = 0;
    EXPECT_NEAR(triangle_area_sum(face->vu_set(), non_triangles), 3.0, 1e-9);
    EXPECT_EQ(non_triangles, 0);
    // 0.142 against 0.322 before (0.054 when the cut took the side the bisection had reached).
    EXPECT_GE(smallest_corner(face->vu_set()), before / 3.0);
    drop_refinement(face.get(), refinement);
}

// The tolerance tests, counted.
struct counted_tolerance_state : YF_TOLERANCE_STATE {
    using YF_TOLERANCE_STATE::YF_TOLERANCE_STATE;
    int tests = 0;
    int test_edge(YF_VU_NODE* n) override {
        ++tests;
        return YF_TOLERANCE_STATE::test_edge(n);
    }
    YF_FACE_REFINEMENT_RESULT test_face(YF_VU_NODE* n) override {
        ++tests;
        return YF_TOLERANCE_STATE::test_face(n);
    }
};

int run_levels(test_mesh_face* face, YF_REFINEMENT_STATE* state, int skip_settled) {
    face->vu_set()->for_each_live([](YF_VU_NODE* n) { n->set_settled(0); });
    int levels = 0;
    while (levels < yf_max_view_levels && yf_vu_refine_triangles_once(face->vu_set(), state, skip_settled) > 0)
        ++levels;
    return levels;
}

std::vector<PAR_POS> positions_in_set_order(test_mesh_face* face) {
    std::vector<PAR_POS> out;
    face->vu_set()->for_each_live([&](YF_VU_NODE* n) { out.push_back(n->get_par_pos()); });
    return out;
}

// Three runs of levels on one mesh: every test again at each level, the tests of settled faces
// skipped, and only the faces the level before changed visited. All end with the same nodes in
// the same order; each skips more tests than the one before.
TEST(MeshRefineTest, LevelsSkippingSettledFacesEndWithTheSameMeshAndTestLess) {
    auto every = meshed(std::unique_ptr<surface>(new cone()), false, 4);
    auto skipping = meshed(std::unique_ptr<surface>(new cone()), false, 4);
    auto changed_only = meshed(std::unique_ptr<surface>(new cone()), false, 4);
    counted_tolerance_state all_tests(every.get(), 0.0, 0.001, 0.0);
    counted_tolerance_state fewer_tests(skipping.get(), 0.0, 0.001, 0.0);
    counted_tolerance_state changed_tests(changed_only.get(), 0.0, 0.001, 0.0);
    const int levels = run_levels(every.get(), &all_tests, 0);
    EXPECT_GE(levels, 3);
    EXPECT_EQ(run_levels(skipping.get(), &fewer_tests, 1), levels);
    EXPECT_EQ(yf_vu_refine_levels(changed_only->vu_set(), &changed_tests, yf_max_view_levels),
              levels < yf_max_view_levels ? 1 : 0);
    EXPECT_EQ(yf_vu_refine_levels(changed_only->vu_set(), &changed_tests, 0), 0);  // no level allowed
    ASSERT_EQ(skipping->vu_set()->node_count(), every->vu_set()->node_count());
    ASSERT_EQ(changed_only->vu_set()->node_count(), every->vu_set()->node_count());
    const std::vector<PAR_POS> a = positions_in_set_order(every.get());
    for (test_mesh_face* other : {skipping.get(), changed_only.get()}) {
        const std::vector<PAR_POS> b = positions_in_set_order(other);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].u, b[i].u);
            EXPECT_EQ(a[i].v, b[i].v);
        }
    }
    EXPECT_LT(fewer_tests.tests, all_tests.tests);
    EXPECT_LE(changed_tests.tests, fewer_tests.tests);
}

TEST(MeshRefineTest, ModelQualityOfAnEquilateralTriangleIsOne) {
    vector normal;
    const double q = yf_model_triangle_quality(position(0, 0, 0), position(2, 0, 0), position(1, std::sqrt(3.0), 0),
                                               &normal);
    EXPECT_NEAR(q, 1.0, 1e-8);
    EXPECT_NEAR(normal.z(), 2 * std::sqrt(3.0), 1e-12);
    EXPECT_EQ(yf_model_triangle_quality(position(0, 0, 0), position(0, 0, 0), position(0, 0, 0), nullptr), 0.0);
}

}  // namespace

namespace {

// The tolerance check measures a facet point's distance from a whole sphere or ring torus in
// closed form: it agrees with the foot of the perpendicular the inversion finds, on either side
// of the surface and for reversed surfaces, and declines surfaces it has no closed form for
// (a limited sphere, a cone), which are inverted instead.
TEST(ToleranceCheckDistance, ClosedFormAgreesWithTheInversion) {
    const sphere ball(position(1, -2, 3), 10.0);
    const sphere reversed_ball(position(0, 0, 0), -4.0);
    const torus ring(position(0, 1, 0), unit_vector(1, 1, 0), 10.0, 2.0);
    const torus reversed_ring(position(0, 0, 0), unit_vector(0, 0, 1), 10.0, -2.0);
    const surface* surfaces[] = {&ball, &reversed_ball, &ring, &reversed_ring};
    for (const surface* s : surfaces) {
        for (int i = 0; i < 40; ++i) {
            const par_pos uv(-1.4 + 0.07 * i, -3.0 + 0.15 * i);
            const position on = s->eval_position(uv);
            const unit_vector n = s->eval_normal(uv);
            for (const double off : {-0.3, -1e-3, 0.0, 2e-4, 0.25}) {
                const position q = on + off * n;
                position foot;
                s->point_perp(q, foot, &uv);
                double distance = -1.0;
                ASSERT_TRUE(yf_closed_form_distance(*s, q, distance));
                EXPECT_NEAR(distance, (q - foot).len(), 1e-12) << s->type_name() << " sample " << i;
                EXPECT_NEAR(distance, std::fabs(off), 1e-9) << s->type_name() << " sample " << i;
            }
        }
    }
    sphere cap(position(0, 0, 0), 5.0);
    cap.limit_u(interval(0.0, 1.0));
    double distance = 0.0;
    EXPECT_FALSE(yf_closed_form_distance(cap, position(0, 0, -7), distance));
    EXPECT_FALSE(yf_closed_form_distance(cone(), position(1, 2, 3), distance));
}

}  // namespace

namespace {

// A convex loop of `count` nodes on a circle so small that no diagonal clears its nodes by the
// clear test's margin: the diagonal search tries every pair and finds none.
vu_polygon loop_without_clear_diagonal(YF_VU_SET& set, int count) {
    std::vector<PAR_POS> corners;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / count;
        corners.emplace_back(1e-4 * std::cos(a), 1e-4 * std::sin(a));
    }
    return make_vu_polygon(set, corners, /*mark_exterior=*/true, /*cache_geometry=*/false);
}

// The diagonal search of a loop with no clear diagonal tries its size squared candidates, each
// walking the loop: a small one ends without a split; one of ten thousand nodes (a thousand
// times the work of the bound) raises YF_MESH_DIAGONAL_SEARCH_LIMIT at its bound instead of
// running for hours. A convex loop is split by its first candidate.
TEST(MeshRefineTest, DiagonalSearchStopsAtItsWorkBound) {
    {
        YF_VU_SET set;
        const vu_polygon small = loop_without_clear_diagonal(set, 40);
        EXPECT_EQ(yf_split_face_by_diagonal(&set, small.inside[0]), 0);
        EXPECT_EQ(yf_vu_face_loop_size(small.inside[0]), 40);
    }
    {
        YF_VU_SET set;
        const vu_polygon large = loop_without_clear_diagonal(set, 10000);
        bool bounded = false;
        try {
            yf_split_face_by_diagonal(&set, large.inside[0]);
        } catch (const error_exception& e) {
            bounded = e.code() == yf_mesh_error(YF_MESH_DIAGONAL_SEARCH_LIMIT);
        }
        EXPECT_TRUE(bounded);
        EXPECT_EQ(yf_vu_face_loop_size(large.inside[0]), 10000);
    }
    {
        YF_VU_SET set;
        const vu_polygon hexagon = make_vu_polygon(set, {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}}, true, false);
        EXPECT_EQ(yf_split_face_by_diagonal(&set, hexagon.inside[0]), 1);
        EXPECT_EQ(yf_vu_face_loop_size(hexagon.inside[0]), 4);
    }
}

}  // namespace
