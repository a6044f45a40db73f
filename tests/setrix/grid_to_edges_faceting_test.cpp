// Faceting with the grid carried to the model edges (grid mode YF_GRID_TO_EDGES, the other
// refinement values at their defaults): every mesh stays within the surface tolerance asked and
// watertight, as with the grid inside the faces. The grid-to-edges faces were once never checked
// against the tolerance after triangulation: the torus on a doubly periodic spline stood at 0.109
// at 0.1, the torus cut by a block at 0.105.
#include "faceted_boolean_fixture.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "setrix.hxx"
#include "solcore/values.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct grid_to_edges_case {
    const char* name;
    double surface_tol;
    BODY* (*make)();
};

BODY* sphere_r10() {
    BODY* b = nullptr;
    api_make_sphere(10, b);
    return b;
}

BODY* torus_10_2() {
    BODY* b = nullptr;
    api_make_torus(10, 2, b);
    return b;
}

BODY* spline_torus_10_2() {
    BODY* b = torus_10_2();
    if (b != nullptr && !put_face_on_periodic_spline(b)) {
        api_del_entity(b);
        return nullptr;
    }
    return b;
}

// The torus 10/2 less a block 30 x 30 x 30 moved 20 along x: the block's face x = 5 cuts the
// tube twice, so the torus face is bounded by model edges.
BODY* torus_cut_by_block() {
    BODY* torus = torus_10_2();
    BODY* block = nullptr;
    api_make_cuboid(30, 30, 30, block);
    api_apply_transf(block, translate_transf(vector(20, 0, 0)));
    if (torus == nullptr || block == nullptr || !api_subtract(block, torus).ok()) return nullptr;
    return torus;
}

BODY* cone_frustum() {
    BODY* b = nullptr;
    api_make_frustum(20, 8, 8, 3, b);
    return b;
}

using GridToEdgesFaceting = faceted_boolean_test;

TEST_F(GridToEdgesFaceting, EveryFacetMeetsTheSurfaceTolerance) {
    const grid_to_edges_case cases[] = {
        {"sphere r10 at 0.1", 0.1, sphere_r10},
        {"sphere r10 at 0.01", 0.01, sphere_r10},
        {"torus 10/2 at 0.1", 0.1, torus_10_2},
        {"torus 10/2 at 0.01", 0.01, torus_10_2},
        {"spline torus 10/2 at 0.1", 0.1, spline_torus_10_2},
        {"spline torus 10/2 at 0.01", 0.01, spline_torus_10_2},
        {"torus cut by a block at 0.1", 0.1, torus_cut_by_block},
        {"torus cut by a block at 0.01", 0.01, torus_cut_by_block},
        {"cone r8 to r3 h20 at 0.01", 0.01, cone_frustum},
    };
    // The refinement's own triangulation (fringes of two rows), every face triangulated, and none
    // (grid faces and the polygons between the grid and the edges as they are laid).
    const YF_TRIANG_MODE triangulations[] = {YF_TRIANG_FRINGE_2, YF_TRIANG_ALL, YF_TRIANG_NONE};
    for (const YF_TRIANG_MODE triang : triangulations)
    for (const grid_to_edges_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", triangulation mode " + std::to_string(triang));
        BODY* body = c.make();
        ASSERT_NE(body, nullptr);
        REFINEMENT* r = nullptr;
        ASSERT_TRUE(api_create_refinement(r).ok());
        r->set_grid_mode(YF_GRID_TO_EDGES);
        r->set_triang_mode(triang);
        r->set_surface_tol(c.surface_tol);
        r->set_normal_tol(28.65);
        ASSERT_TRUE(api_set_default_refinement(r).ok());
        global_mesh_collector mesh;
        ASSERT_TRUE(api_set_mesh_manager(&mesh).ok());
        const outcome faceted = api_facet_entity(body);
        ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
        ASSERT_TRUE(api_set_default_refinement(nullptr).ok());
        r->remove(1);
        EXPECT_TRUE(faceted.ok()) << faceted.error_ident();
        EXPECT_GT(mesh.polygons.size(), 40u);
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        EXPECT_EQ(mesh.nodes_at_one_place(), 0);
        const double deviation = mesh.max_surface_deviation();
        EXPECT_LE(deviation, c.surface_tol);
        int triangles = 0;  // every polygon split into triangles
        for (const auto& p : mesh.polygons) triangles += static_cast<int>(p.nodes.size()) - 2;
        std::printf("%-30s triangulation %d: %6d triangles, deviation %.5f\n", c.name, static_cast<int>(triang),
                    triangles, deviation);
        api_del_entity(body);
    }
}

}  // namespace
