// The stages of the meshing driver: grid-line set-up, grids with a triangulated fringe, the
// removal of boundary points the mesher made, and the switches of tolerance refinement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face_mesher_support.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "mesh_engine/element_mesh_faces.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "mesh_engine/vu_triangulate.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

std::unique_ptr<surface> flat() { return std::make_unique<plane>(position(0, 0, 0), unit_vector(0, 0, 1)); }

double area_sum(YF_VU_SET* set, int& triangles, int& others) {
    double total = 0.0;
    triangles = others = 0;
    for (YF_VU_NODE* f : interior_faces(set)) {
        (yf_vu_face_loop_size(f) == 3 ? triangles : others)++;
        total += area(f);
    }
    return total;
}

TEST(MeshFaceStagesTest, RulingsInstallTheSpeedAndSquareCellTransforms) {
    struct ruling_case {
        double u_scale, v_scale;
        bool speed_transform, square_cells;
    } cases[] = {{1, 1, false, true}, {2, 1, true, true}, {0, 1, false, false}};
    for (const ruling_case& c : cases) {
        test_mesh_face face(flat(), true);
        face.add_loop({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 1);
        face.u_scale = c.u_scale;
        face.v_scale = c.v_scale;
        yf_make_rulings(face.vu_set(), &face, 0.01, 0.5, 15, 0, 0, face.par_box(), face.ladders(), face.ladder_count());
        EXPECT_EQ(face.ladder_count(), 2);
        ASSERT_NE(face.ladders()[0], nullptr);
        ASSERT_NE(face.ladders()[1], nullptr);
        EXPECT_EQ(face.vu_set()->get_transform(1) != nullptr, c.speed_transform) << c.u_scale;
        ASSERT_NE(face.vu_set()->get_transform(2), nullptr);
        EXPECT_EQ(face.vu_set()->get_transform(2)->identity() == 0, c.square_cells) << c.u_scale;
    }
}

TEST(MeshFaceStagesTest, InteriorGridWithoutTriangulationGetsATriangulatedFringe) {
    test_mesh_face face(flat(), true);
    face.add_loop({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 1);
    yf_make_rulings(face.vu_set(), &face, 0.01, 0.5, 15, 0, 0, face.par_box(), face.ladders(), face.ladder_count());
    // As the pipeline does: the boundary is split where the grid lines cross it.
    YF_VU_ARRAY loops;
    yf_split_external_edges_on_grid(&face, &loops);
    meshface(&face, YF_GRID_INTERIOR, YF_TRIANG_NONE, YF_ADJUST_NONE, 0, 0.5, 0.01, 15, 0, 0);
    int triangles = 0, others = 0;
    EXPECT_NEAR(area_sum(face.vu_set(), triangles, others), 8.0, 1e-9);
    // A 0.5 grid over 4 x 2: the cells off the boundary stay quadrilaterals.
    EXPECT_GT(triangles, 0);
    EXPECT_GT(others, 0);
    EXPECT_EQ(exterior_loop_points(face.vu_set(), PAR_POS(0, 0)).size(), 24u);
    yf_scrss_free_storage();
}

TEST(MeshFaceStagesTest, BoundaryPointTheMesherMadeIsRemovedAgain) {
    test_mesh_face face(flat(), true);
    face.add_loop({{0, 0}, {2, 0}, {4, 0}, {4, 2}, {0, 2}}, 1);
    // The point (2, 0) came from no edge: its exterior use has no model pointer.
    YF_VU_NODE* made = nullptr;
    face.vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior() && n->u() == 2 && n->v() == 0) made = n;
    });
    ASSERT_NE(made, nullptr);
    made->set_model_ptr(0);
    YF_VU_ARRAY fringe, vertices;
    yf_triangulate_domain(face.vu_set(), -1, &fringe, &vertices);
    int failures = -1;
    yf_remove_boundary_splits(face.vu_set(), failures);
    yf_vutri_free_storage();
    yf_flip_free_storage();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(exterior_loop_points(face.vu_set(), PAR_POS(0, 0)).size(), 4u);
    int triangles = 0, others = 0;
    EXPECT_NEAR(area_sum(face.vu_set(), triangles, others), 8.0, 1e-12);
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(others, 0);
}

// A face the priority passes do not refine (they are switched off, or the face is planar) is still
// checked: a curved one by the tolerance levels, which refine it, a planar one for its edge
// lengths only (its facets lie on its plane). Once the passes' skip handed the curved face out as
// the triangulation of its boundary, its facets' centres up to 0.095 off the cylinder at a
// tolerance of 0.005.
TEST(MeshFaceStagesTest, FacesThePriorityPassesSkipAreCheckedByTheLevels) {
    // The node count and the largest distance of a facet's centroid from the unit cylinder.
    auto mesh_cylinder = [](bool planar, double& worst) {
        test_mesh_face face(std::unique_ptr<surface>(new cone()), planar);
        face.add_loop({{0, -1.5}, {2, -1.5}, {2, 1.5}, {0, 1.5}}, 16);
        meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0, 0.005, 15, 0, 0);
        worst = 0.0;
        for (YF_VU_NODE* f : interior_faces(face.vu_set())) {
            const position a = face.external_position(f), b = face.external_position(f->fsucc()),
                           c = face.external_position(f->fsucc()->fsucc());
            const position centroid = a + ((b - a) + (c - a)) / 3.0;
            worst = std::max(worst, std::fabs(std::hypot(centroid.x(), centroid.y()) - 1.0));
        }
        return face.vu_set()->node_count();
    };
    double refined_worst = 0.0, planar_worst = 0.0, switched_off_worst = 0.0;
    const int refined = mesh_cylinder(false, refined_worst);
    const int as_planar = mesh_cylinder(true, planar_worst);
    const int keep = distance_tests;
    distance_tests = 0;
    const int switched_off = mesh_cylinder(false, switched_off_worst);
    distance_tests = keep;
    EXPECT_GT(refined, as_planar);
    EXPECT_GT(switched_off, as_planar);
    EXPECT_LE(refined_worst, 0.005);
    EXPECT_LE(switched_off_worst, 0.005);
    EXPECT_GT(planar_worst, 0.05);  // taken as planar, the boundary's triangles are all it gets
}

TEST(MeshFaceStagesTest, SamePointWithinResabs) {
    const position a(1, 2, 3), b(1, 2, 3 + 1e-8), c(1, 2, 3.1);
    EXPECT_EQ(yf_same_point(&a, &b), 1);
    EXPECT_EQ(yf_same_point(&a, &c), 0);
    EXPECT_EQ(yf_same_point(&a, nullptr), 0);
}

}  // namespace

namespace {

// A square whose bottom side holds a point no edge gave (no model pointer on its exterior use).
std::unique_ptr<test_mesh_face> square_with_a_made_point() {
    auto face = std::make_unique<test_mesh_face>(flat(), true);
    face->add_loop({{0, 0}, {2, 0}, {4, 0}, {4, 2}, {0, 2}}, 1);
    face->vu_set()->for_each_live([](YF_VU_NODE* n) {
        if (n->get_exterior() && n->u() == 2 && n->v() == 0) n->set_model_ptr(0);
    });
    return face;
}

TEST(MeshFaceStagesTest, ModesThatStopEarlyLeaveTheLaterStagesOut) {
    struct mode_case {
        YF_GRID_MODE grid;
        YF_TRIANG_MODE triang;
        std::size_t boundary_points;
        int faces;
    } cases[] = {
        {YF_GRID_NONE, YF_TRIANG_NONE, 5, 1},      // no triangulation: the polygon stays
        {YF_GRID_TO_EDGES, YF_TRIANG_ALL, 5, 3},   // no boundary clean-up after triangulating
        {YF_GRID_NONE, YF_TRIANG_ALL, 4, 2},       // the made point goes again
    };
    for (const mode_case& c : cases) {
        auto face = square_with_a_made_point();
        meshface(face.get(), c.grid, c.triang, YF_ADJUST_NONE, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(exterior_loop_points(face->vu_set(), PAR_POS(0, 0)).size(), c.boundary_points) << c.grid << c.triang;
        int triangles = 0, others = 0;
        EXPECT_NEAR(area_sum(face->vu_set(), triangles, others), 8.0, 1e-12);
        EXPECT_EQ(triangles + others, c.faces) << c.grid << c.triang;
    }
}

}  // namespace
