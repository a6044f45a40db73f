// Faceting runs through the default and the indexed-mesh managers: meshes attached to faces,
// incremental runs, face marks, the convenience functions and view-dependent runs.
#include <map>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "mesh_engine/view_environment.hxx"
#include "meshor_test_support.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/options.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/topology_queries.hxx"

namespace {

class FacetingRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
        refinement_->set_triang_mode(YF_TRIANG_ALL);
        refinement_->set_grid_mode(YF_GRID_NONE);
        refinement_->set_surface_tol(0.05);
        refinement_->set_normal_tol(20.0);
        ASSERT_TRUE(api_set_default_refinement(refinement_).ok());
        ASSERT_TRUE(api_make_cuboid(10, 20, 30, block_).ok());
    }
    void TearDown() override {
        api_del_entity(block_);
        api_set_default_refinement(nullptr);
        refinement_->remove(1);
        api_mark_faceted_faces(0);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }

    int faces_with_own_mesh() {
        int n = 0;
        for (FACE* f = block_->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
            int has = 0;
            EXPECT_TRUE(api_faceted_face(f, has).ok());
            n += has;
        }
        return n;
    }

    REFINEMENT* refinement_ = nullptr;
    BODY* block_ = nullptr;
};

TEST_F(FacetingRuns, DefaultManagerAttachesPolygonMeshesToEveryFace) {
    EXPECT_EQ(faces_with_own_mesh(), 0);
    ASSERT_TRUE(api_facet_body(block_).ok());
    EXPECT_EQ(faces_with_own_mesh(), 6);
    POLYGON_POINT_MESH* all = nullptr;
    ASSERT_TRUE(api_get_body_facets(block_, all).ok());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->count(), 12);
    delete all;
    ASSERT_TRUE(api_delete_body_facets(block_).ok());
    EXPECT_EQ(faces_with_own_mesh(), 0);
}

TEST_F(FacetingRuns, IncrementalRunSkipsFacesThatHaveTheirMesh) {
    FACE* first = block_->lump()->shell()->first_face();
    ASSERT_TRUE(api_facet_face(first).ok());
    EXPECT_EQ(faces_with_own_mesh(), 1);
    global_mesh_collector counter;
    ASSERT_TRUE(api_set_mesh_manager(&counter).ok());
    ASSERT_TRUE(api_facet_unfaceted_entity(block_).ok());
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(counter.triangle_count(), 10);
    EXPECT_EQ(incremental(), 0);
}

TEST_F(FacetingRuns, MarkingGivesOutputFacesAMarkWithAnotherManager) {
    ASSERT_TRUE(api_mark_faceted_faces(1).ok());
    global_mesh_collector counter;
    ASSERT_TRUE(api_set_mesh_manager(&counter).ok());
    ASSERT_TRUE(api_facet_entity(block_).ok());
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    int marks = 0;
    for (FACE* f = block_->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        for (ATTRIB* a = f->attrib(); a != nullptr; a = a->next())
            if (dynamic_cast<ATTRIB_YIB_FCTD_MARK*>(a) != nullptr) ++marks;
    EXPECT_EQ(marks, 6);
}

TEST_F(FacetingRuns, FacetEntityCountsPolygonsAndRestoresTheManager) {
    MESH_MANAGER* before = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(before).ok());
    EXPECT_EQ(FacetEntity(block_), 12);
    MESH_MANAGER* after = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(after).ok());
    EXPECT_EQ(after, before);
    EXPECT_EQ(CountEntityFacets(block_), 12);
    EXPECT_EQ(IsFacetted(block_->lump()->shell()->first_face()), 1);
    EXPECT_EQ(FacetEntity(block_, 1), 0);
    const std::string text = printed([&](std::FILE* fp) { WriteEntityFacets(block_, fp); });
    EXPECT_NE(text.find("  Number of FACES = 6\n"), std::string::npos);
    EXPECT_NE(text.find("  Begin FACE 5 ("), std::string::npos);
    DeleteEntityFacets(block_);
    EXPECT_EQ(CountEntityFacets(block_), 0);
}

// A manager that fails halfway through the output: the run returns its error, the model keeps
// no point chains or meshes from it, and the next run works.
TEST_F(FacetingRuns, FailingManagerLeavesTheModelAsItWas) {
    struct failing_manager : PPM_ON_FACE_MESH_MANAGER {
        int faces = 0;
        void begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override {
            if (++faces == 3) sys_error(faceter_api_error(AUTO_CLIP_UNSUPPORTED));
            PPM_ON_FACE_MESH_MANAGER::begin_mesh_output(face, refinement, format);
        }
    } failing;
    ASSERT_TRUE(api_set_mesh_manager(&failing).ok());
    const outcome result = api_facet_entity(block_);
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(result.error_number(), faceter_api_error(AUTO_CLIP_UNSUPPORTED));
    EXPECT_EQ(faces_with_own_mesh(), 0);
    ENTITY_LIST edges;
    get_edges(block_, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        EXPECT_FALSE(YF_POINT::find(e, 0, first, last));
    }
    PPM_ON_FACE_MESH_MANAGER working;
    ASSERT_TRUE(api_set_mesh_manager(&working).ok());
    EXPECT_TRUE(api_facet_entity(block_).ok());
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(faces_with_own_mesh(), 6);
    api_delete_body_facets(block_);
}

TEST_F(FacetingRuns, FacesAreIndexedInModelOrder) {
    FACE* first = block_->lump()->shell()->first_face();
    EXPECT_EQ(yf_get_indexed_face(block_, 0), first);
    EXPECT_EQ(yf_get_indexed_face(block_, 1), first->next_face());
    EXPECT_EQ(yf_get_indexed_face(block_, 6), nullptr);
    EXPECT_EQ(yf_get_indexed_face(block_, -1), nullptr);
}

// A view-dependent run (silhouette tolerance set): silhouette edges go into the sphere's face
// and the mesh stays closed and on the surface.
// The sign of the silhouette function never changes over a plane, so a block seen in a view gets
// no silhouette edges: the same mesh as without the view.
TEST_F(FacetingRuns, PlanarFacesGetNoSilhouetteEdges) {
    global_mesh_collector plain;
    ASSERT_TRUE(api_set_mesh_manager(&plain).ok());
    ASSERT_TRUE(api_facet_entity(block_).ok());
    refinement_->set_silhouette_tol(0.05);
    yf_modal_environment()->set_view(position(100, 20, 30), position(0, 0, 0), vector(0, 0, 1), 1, 30.0);
    global_mesh_collector viewed;
    ASSERT_TRUE(api_set_mesh_manager(&viewed).ok());
    ASSERT_TRUE(api_facet_entity(block_).ok());
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(viewed.polygons.size(), plain.polygons.size());
    EXPECT_EQ(viewed.nodes.size(), plain.nodes.size());
    EXPECT_EQ(viewed.open_or_misoriented_edges(), 0);
}

TEST_F(FacetingRuns, ViewDependentRunKeepsTheSphereClosed) {
    BODY* sphere = nullptr;
    ASSERT_TRUE(api_make_sphere(10, sphere).ok());
    refinement_->set_silhouette_tol(0.05);
    yf_modal_environment()->set_view(position(100, 20, 30), position(0, 0, 0), vector(0, 0, 1), 1, 30.0);
    global_mesh_collector mesh;
    ASSERT_TRUE(api_set_mesh_manager(&mesh).ok());
    const outcome result = api_facet_entity(sphere);
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    ASSERT_TRUE(result.ok()) << result.error_ident();
    EXPECT_GT(mesh.triangle_count(), 0);
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_LE(mesh.max_surface_deviation(), 0.05 * 2.0);
    // Nodes on the outline: the surface normal there is square to the line of sight.
    const position eye(100, 20, 30);
    int on_outline = 0;
    for (const position& p : mesh.nodes) {
        const vector n = p - position(0, 0, 0), sight = p - eye;
        if (std::fabs((n % sight) / (n.len() * sight.len())) < 1e-6) ++on_outline;
    }
    EXPECT_GE(on_outline, 5);
    api_del_entity(sphere);
}

}  // namespace

namespace {

// Grids laid inside faces, or carried to the edges, keep every primitive closed; so does the
// library's own refinement (grid inside, triangles at the fringe only, quadrilaterals within).
TEST(FacetingGrids, EveryGridModeKeepsPrimitivesClosed) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    BODY* (*makers[])() = {[] {
                               BODY* b = nullptr;
                               api_make_frustum(20, 5, 5, 5, b);
                               return b;
                           },
                           [] {
                               BODY* b = nullptr;
                               api_make_sphere(10, b);
                               return b;
                           },
                           [] {
                               BODY* b = nullptr;
                               api_make_torus(10, 2, b);
                               return b;
                           }};
    for (int mode = 0; mode < 3; ++mode) {
        REFINEMENT* r = nullptr;
        if (mode > 0) {
            ASSERT_TRUE(api_create_refinement(r).ok());
            r->set_triang_mode(YF_TRIANG_ALL);
            r->set_grid_mode(mode == 1 ? YF_GRID_INTERIOR : YF_GRID_TO_EDGES);
            r->set_surface_tol(0.05);
            r->set_normal_tol(15);
            ASSERT_TRUE(api_set_default_refinement(r).ok());
        }
        for (auto make : makers) {
            BODY* body = make();
            ASSERT_NE(body, nullptr);
            global_mesh_collector mesh;
            ASSERT_TRUE(api_set_mesh_manager(&mesh).ok());
            EXPECT_TRUE(api_facet_entity(body).ok());
            ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
            EXPECT_GT(mesh.polygons.size(), 40u) << "grid mode " << mode;
            EXPECT_EQ(mesh.open_or_misoriented_edges(), 0) << "grid mode " << mode;
            if (mode > 0) {
                EXPECT_EQ(mesh.triangle_count(), static_cast<int>(mesh.polygons.size()));
            }
            api_del_entity(body);
        }
        ASSERT_TRUE(api_set_default_refinement(nullptr).ok());
        if (r != nullptr) r->remove(1);
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace

namespace {

// The refinement's defaults (a grid inside each face, triangles at its fringe) with a surface
// and a normal tolerance set, on the primitives: every polygon, grid faces split either way
// included, lies within the surface tolerance, the mesh is closed with every edge used once each
// way, and it holds the solid's volume to within the tolerance times its area. Grid faces once
// stood at twice the tolerance (0.194 on the sphere at 0.1).
struct default_refinement_case {
    const char* name;
    double surface_tol;
    BODY* (*make)();
    double volume;
    // Whether faces keep grid quadrilaterals: a cylinder's and a cone's are all fringe, and
    // spheres and whole tori take the ring lattice, which is triangles only.
    bool grid_faces;
};

template <int Kind, int A, int B, int C, int D>
BODY* make_primitive() {
    BODY* b = nullptr;
    if (Kind == 0) api_make_sphere(A, b);
    if (Kind == 1) api_make_torus(A, B, b);
    if (Kind == 2) api_make_frustum(A, B, C, D, b);
    if (Kind == 3) api_make_cuboid(A, B, C, b);
    return b;
}

// Facets the body into the mesh with a default refinement of the surface tolerance given (the
// normal tolerance 28.65 degrees), taken away again afterwards.
outcome facet_with_default_refinement(BODY* body, double surface_tol, global_mesh_collector& mesh) {
    return facet_with_refinement(body, surface_tol, 28.65, mesh);
}

TEST(FacetingDefaults, GridFacetsMeetTheSurfaceTolerance) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    constexpr double pi = 3.14159265358979323846;
    const double sphere = 4.0 / 3.0 * pi * 1000.0, torus = 2.0 * pi * pi * 10.0 * 4.0;
    const default_refinement_case cases[] = {
        {"sphere r10 at 0.1", 0.1, make_primitive<0, 10, 0, 0, 0>, sphere, false},
        {"sphere r10 at 0.01", 0.01, make_primitive<0, 10, 0, 0, 0>, sphere, false},
        {"sphere r10 at 0.001", 0.001, make_primitive<0, 10, 0, 0, 0>, sphere, false},
        {"torus 10/2 at 0.1", 0.1, make_primitive<1, 10, 2, 0, 0>, torus, false},
        {"torus 10/2 at 0.01", 0.01, make_primitive<1, 10, 2, 0, 0>, torus, false},
        {"cylinder r5 h20 at 0.01", 0.01, make_primitive<2, 20, 5, 5, 5>, pi * 25.0 * 20.0, false},
        {"cone r8 to r3 h20 at 0.01", 0.01, make_primitive<2, 20, 8, 8, 3>, pi * 20.0 * (64.0 + 24.0 + 9.0) / 3.0,
         false},
        {"cone r6 to its apex h20 at 0.01", 0.01, make_primitive<2, 20, 6, 6, 0>, pi * 20.0 * 36.0 / 3.0, false},
        {"block 40 x 30 x 20 at 0.01", 0.01, make_primitive<3, 40, 30, 20, 0>, 40.0 * 30.0 * 20.0, false},
    };
    for (const default_refinement_case& c : cases) {
        BODY* body = c.make();
        ASSERT_NE(body, nullptr) << c.name;
        global_mesh_collector mesh;
        EXPECT_TRUE(facet_with_default_refinement(body, c.surface_tol, mesh).ok()) << c.name;
        if (c.grid_faces) {
            EXPECT_LT(mesh.triangle_count(), static_cast<int>(mesh.polygons.size())) << c.name << ": grid faces kept";
        }
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0) << c.name;
        EXPECT_LE(mesh.max_surface_deviation(), c.surface_tol) << c.name;
        double volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(volume, area);
        EXPECT_NEAR(volume, c.volume, c.surface_tol * area) << c.name;
        api_del_entity(body);
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}

// Lean faceting with the refinement's defaults: spheres and whole tori take the ring lattice
// (rings spaced by the bending, every second one shifted half a step, bands of nearly
// equilateral triangles, fewer steps on rings of smaller radius), and a spline face the lattice
// or the grid sampled from its bending both ways, whichever lays fewer triangles. Each stays within the tolerance and closed, with at most
// the triangles given (grid faces counted as two): with one meridian spacing and rings of
// quadrilaterals the sphere at 0.1 took 878, at 0.01 8,224, at 0.001 80,834, the torus at 0.1
// 1,066 and at 0.01 8,250, the spline torus at 0.01 12,642; with the same steps on every ring
// the sphere took 700, 6,688 and 64,820 and the torus at 0.01 6,906; with the seam round the
// axis bisected for the tolerance before the rings were laid across it (nodes between the
// rings) the sphere took 638, 5,792 and 53,374 and the torus 846 and 6,306 (the torus's bands
// along its inner equator, laid for its slanted sides only, left its sides along u over the
// tolerance, and its seam there held nodes off its end rings' lattice), the spline torus 8,076
// and, on its sampled grid rather than a lattice, 7,858; at 0.1 it keeps its grid (1,276), where
// a lattice whose bands along u were not held under the normal tolerance took 1,374 once the
// check had split them.
struct lean_case {
    const char* name;
    double surface_tol;
    bool spline_surface;  // the torus's face on a doubly periodic spline fitted exactly to it
    BODY* (*make)();
    int most_triangles;
};

TEST(FacetingDefaults, SpheresToriAndSplinesTakeFewTrianglesWithinTheTolerance) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    const lean_case cases[] = {
        {"sphere r10 at 0.1", 0.1, false, make_primitive<0, 10, 0, 0, 0>, 615},
        {"sphere r10 at 0.01", 0.01, false, make_primitive<0, 10, 0, 0, 0>, 5700},
        {"sphere r10 at 0.001", 0.001, false, make_primitive<0, 10, 0, 0, 0>, 53300},
        {"torus 10/2 at 0.1", 0.1, false, make_primitive<1, 10, 2, 0, 0>, 765},
        {"torus 10/2 at 0.01", 0.01, false, make_primitive<1, 10, 2, 0, 0>, 5600},
        {"spline torus 10/2 at 0.1", 0.1, true, make_primitive<1, 10, 2, 0, 0>, 1310},
        {"spline torus 10/2 at 0.01", 0.01, true, make_primitive<1, 10, 2, 0, 0>, 7150},
        // Apple and lemon tori on the lattice; on the grid they took 1,336 and 12,898 (the apple),
        // 420 and 4,050 (the lemon).
        {"apple torus 5/10 at 0.1", 0.1, false, make_primitive<1, 5, 10, 0, 0>, 920},
        {"apple torus 5/10 at 0.01", 0.01, false, make_primitive<1, 5, 10, 0, 0>, 7900},
        {"lemon torus -5/10 at 0.1", 0.1, false, make_primitive<1, -5, 10, 0, 0>, 345},
        {"lemon torus -5/10 at 0.01", 0.01, false, make_primitive<1, -5, 10, 0, 0>, 3100},
    };
    for (const lean_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* body = c.make();
        ASSERT_NE(body, nullptr);
        if (c.spline_surface) {
            ASSERT_TRUE(put_face_on_periodic_spline(body));
        }
        global_mesh_collector mesh;
        EXPECT_TRUE(facet_with_default_refinement(body, c.surface_tol, mesh).ok());
        int triangles = 0;
        for (const auto& p : mesh.polygons) triangles += static_cast<int>(p.nodes.size()) - 2;
        EXPECT_LE(triangles, c.most_triangles);
        EXPECT_GT(triangles, c.most_triangles / 2);
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        EXPECT_EQ(mesh.nodes_at_one_place(), 0);
        EXPECT_LE(mesh.max_surface_deviation(), c.surface_tol);
        api_del_entity(body);
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}

// A whole torus's seam along its inner equator lies on the end rings of its lattice: it holds the
// rings' lattice nodes and no others, evenly spaced and as many as the ring next to it has
// steps. Divided
// by the seam cut (six pieces) and its bisection, it held nodes off the lattice's, and the bands
// there strayed and turned past the tolerances (846 triangles at 0.1 where the lattice lays 742).
TEST(FacetingDefaults, TorusSeamAlongItsInnerEquatorTakesTheLatticeNodes) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    BODY* body = make_primitive<1, 10, 2, 0, 0>();
    ASSERT_NE(body, nullptr);
    global_mesh_collector mesh;
    EXPECT_TRUE(facet_with_default_refinement(body, 0.1, mesh).ok());
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_LE(mesh.max_surface_deviation(), 0.1);
    // The inner half's nodes by height; the inner equator lies at height 0, radius 8.
    std::map<long long, std::vector<double>> angles_at;
    for (const position& p : mesh.nodes)
        if (std::hypot(p.x(), p.y()) < 10.0) angles_at[std::llround(p.z() * 1e6)].push_back(std::atan2(p.y(), p.x()));
    ASSERT_EQ(angles_at.count(0), 1u);
    std::vector<double> equator = angles_at[0];
    // The ring just above the equator (the lowest height above it holding more than a few nodes).
    std::size_t next_ring = 0;
    for (const auto& [height, angles] : angles_at)
        if (height > 0 && angles.size() > 4) {
            next_ring = angles.size();
            break;
        }
    // A ring shifted half a step also holds its crossing of the seam round the axis.
    EXPECT_TRUE(equator.size() == next_ring || equator.size() + 1 == next_ring) << equator.size() << " " << next_ring;
    std::sort(equator.begin(), equator.end());
    ASSERT_GT(equator.size(), 4u);
    const double step = 2.0 * 3.14159265358979323846 / static_cast<double>(equator.size());
    for (std::size_t k = 1; k < equator.size(); ++k) EXPECT_NEAR(equator[k] - equator[k - 1], step, 1e-6) << k;
    api_del_entity(body);
    EXPECT_TRUE(api_terminate_faceter().ok());
}

// The rings of a sphere's lattice take fewer steps towards its poles: its mesh nodes, grouped by
// height (each ring lies at one height), count fewer on the rings nearest the poles than on the
// equator's, and never more on a ring than on the next one towards the equator.
TEST(FacetingDefaults, SphereRingsTakeFewerStepsTowardsThePoles) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    BODY* body = make_primitive<0, 10, 0, 0, 0>();
    ASSERT_NE(body, nullptr);
    global_mesh_collector mesh;
    EXPECT_TRUE(facet_with_default_refinement(body, 0.01, mesh).ok());
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_LE(mesh.max_surface_deviation(), 0.01);
    // Nodes by height within 1e-6 (the seam's nodes of the face boundary lie on the rings too);
    // heights with a few nodes only are nodes the tolerance check added, not rings. A ring
    // shifted half a step has one node more or less than its neighbours of the same steps.
    std::map<long long, int> per_height;
    for (const position& p : mesh.nodes) ++per_height[std::llround(p.z() * 1e6)];
    std::vector<int> counts;
    for (const auto& [height, count] : per_height)
        if (count > 4) counts.push_back(count);
    ASSERT_GT(counts.size(), 10u);
    const std::size_t widest = std::max_element(counts.begin(), counts.end()) - counts.begin();
    EXPECT_LT(2 * counts.front(), counts[widest]);
    EXPECT_LT(2 * counts.back(), counts[widest]);
    constexpr int shift_slack = 2;
    for (std::size_t k = 0; k < widest; ++k) EXPECT_LE(counts[k], counts[k + 1] + shift_slack) << "ring " << k;
    for (std::size_t k = widest; k + 1 < counts.size(); ++k)
        EXPECT_GE(counts[k] + shift_slack, counts[k + 1]) << "ring " << k;
    api_del_entity(body);
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace

namespace {

// Faces on surfaces closed both ways whose loops cross the seams: the torus of the "props"
// option (one face bounded by its outer equator and one meridian, each used twice), turned
// about its axis so that the meridian lies off the seams, on the seam round the axis or next
// to it, and the same face on a doubly periodic spline fitted exactly to the torus. Each face's
// loop crosses both seams, so the corner where the seams meet lies inside the face. Each is
// meshed closed within the tolerance and holds the torus's volume.
struct seam_face_case {
    const char* name;
    double turn;  // about the axis
    bool spline_surface;
};

TEST(FacetingSeams, TorusFacesCutByTwoCirclesAreMeshedClosed) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    option_header* props = find_option("props");
    ASSERT_NE(props, nullptr);
    props->push(1);
    constexpr double pi = 3.14159265358979323846;
    constexpr double tol = 0.01;
    const seam_face_case cases[] = {
        {"torus", 0.0, false},         {"torus turned 0.7", 0.7, false}, {"torus turned pi", pi, false},
        {"torus turned pi - 1e-7", pi - 1e-7, false}, {"spline torus", 0.0, true}, {"spline torus turned 2", 2.0, true},
    };
    for (const seam_face_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_torus(10, 2, body).ok());
        if (c.turn != 0.0) {
            ASSERT_TRUE(api_apply_transf(body, rotate_transf(c.turn, vector(0, 0, 1))).ok());
        }
        ENTITY_LIST faces;
        get_faces(body, faces);
        ASSERT_EQ(faces.count(), 1);
        FACE* face = static_cast<FACE*>(faces[0]);
        if (c.spline_surface) {
            ASSERT_TRUE(put_face_on_periodic_spline(body));
            ASSERT_TRUE(face->geometry()->equation().closed_u());
            ASSERT_TRUE(face->geometry()->equation().closed_v());
        }
        global_mesh_collector mesh;
        const outcome faceted = facet_with_default_refinement(body, tol, mesh);
        EXPECT_TRUE(faceted.ok()) << (faceted.ok() ? "" : faceted.error_ident());
        EXPECT_GT(mesh.polygons.size(), 100u);
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        EXPECT_LE(mesh.max_surface_deviation(), tol);
        double volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(volume, area);
        EXPECT_NEAR(volume, 2.0 * pi * pi * 10.0 * 4.0, tol * area);
        api_del_entity(body);
    }
    props->pop();
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace

namespace {

// Rolling back the creation of the refinement that is the faceter's default takes it out of the
// default table: once a later change drops the state that could bring it back, the refinement
// is freed, and the table used to keep pointing at it (faceting then read freed memory).
TEST(FacetingDefaults, RollingBackTheDefaultRefinementsCreationTakesItOutOfTheTable) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    REFINEMENT* r = nullptr;
    ASSERT_TRUE(api_create_refinement(r).ok());
    ASSERT_TRUE(api_modify_refinement(r, 0, 0, 0.02, 20, 0, 0, 0, 0, 0).ok());
    ASSERT_TRUE(api_set_default_refinement(r).ok());
    ASSERT_TRUE(api_note_state(state).ok());
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    ASSERT_EQ(rolled, -1);
    REFINEMENT* now = nullptr;
    ASSERT_TRUE(api_get_default_refinement(now, YF_SURF_ALL).ok());
    EXPECT_NE(now, r);
    // A change now drops the state that held the refinement, which frees it.
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 3, 4, block).ok());
    EXPECT_FALSE(can_roll_forward());
    global_mesh_collector mesh;
    ASSERT_TRUE(api_set_mesh_manager(&mesh).ok());
    EXPECT_TRUE(api_facet_entity(block).ok());
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_GE(mesh.polygons.size(), 6u);
    api_del_entity(block);
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace
