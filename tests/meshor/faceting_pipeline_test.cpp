// Faceting of whole bodies through the public functions: triangle and node counts of a block,
// shared boundary nodes, STL output, tolerances met on curved primitives (measured against the
// true surfaces), watertightness, meshes from surfaces, and a model left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "meshor_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_queries.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "pipeline/working_face.hxx"

namespace {

class Faceting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api_initialize_faceter().ok()); }
    void TearDown() override {
        for (BODY* b : bodies_) api_del_entity(b);
        // The default must let go of the refinement before the next line removes it, and both
        // happen while the faceter is still running.
        api_set_default_refinement(nullptr);
        if (refinement_ != nullptr) refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }

    // Returns its argument so that a call that makes a body can be wrapped directly; TearDown
    // deletes what is kept here.
    BODY* keep(BODY* b) {
        bodies_.push_back(b);
        return b;
    }

    // A default refinement for every surface: triangles everywhere, no grid.
    REFINEMENT* use_refinement(double surface_tol, double normal_tol, YF_GRID_MODE grid = YF_GRID_NONE) {
        // The fixture has room for one refinement, which TearDown removes, so a test calls this
        // once.
        EXPECT_TRUE(api_create_refinement(refinement_).ok());
        refinement_->set_triang_mode(YF_TRIANG_ALL);
        refinement_->set_grid_mode(grid);
        refinement_->set_surface_tol(surface_tol);
        refinement_->set_normal_tol(normal_tol);
        EXPECT_TRUE(api_set_default_refinement(refinement_).ok());
        return refinement_;
    }

    void facet_globally(BODY* body, global_mesh_collector& collector) {
        MESH_MANAGER* saved = nullptr;
        ASSERT_TRUE(api_get_mesh_manager(saved).ok());
        ASSERT_TRUE(api_set_mesh_manager(&collector).ok());
        const outcome result = api_facet_entity(body);
        // The warnings are copied right after the run, before another interface call is made.
        warnings_ = get_warnings();
        // The manager is put back before the result is checked: a failed ASSERT returns from here,
        // and the collector, a local of the calling test, would otherwise stay current.
        api_set_mesh_manager(saved);
        ASSERT_TRUE(result.ok()) << result.error_ident();
    }

    std::vector<BODY*> bodies_;
    REFINEMENT* refinement_ = nullptr;
    // The warnings of the last faceting run.
    std::vector<err_mess_type> warnings_;
};

BODY* make_block() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(10, 20, 30, b).ok());
    return b;
}

// This test uses no fixture, so the faceter has not been started. It relies on the other tests to
// pair their starts and stops.
TEST(FacetingNotStarted, FacetingFailsWithTheFaceterError) {
    BODY* block = make_block();
    const outcome result = api_facet_entity(block);
    EXPECT_EQ(result.error_number(), faceter_api_error(FACETER_NOT_STARTED));
    EXPECT_STREQ(result.error_ident(), "FACETER_NOT_STARTED");
    api_del_entity(block);
}

TEST_F(Faceting, BlockGivesTwelveTrianglesOnEightNodes) {
    // Zero switches both tolerances off, which leaves the triangles that the outline of each face
    // needs by itself.
    use_refinement(0.0, 0.0);
    BODY* block = keep(make_block());
    global_mesh_collector mesh;
    facet_globally(block, mesh);
    EXPECT_EQ(mesh.triangle_count(), 12);
    EXPECT_EQ(static_cast<int>(mesh.polygons.size()), 12);
    // Six faces of two triangles give 12. Counted face by face there would be 24 corners, so 8
    // nodes show that neighbouring faces share theirs.
    EXPECT_EQ(static_cast<int>(mesh.nodes.size()), 8);
    EXPECT_EQ(mesh.counted_polygons, 12);
    EXPECT_EQ(mesh.counted_nodes, 8);
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
}

TEST_F(Faceting, BlockStlHasTwelveFacets) {
    REFINEMENT* r = use_refinement(0.0, 0.0);
    BODY* block = keep(make_block());
    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    {
        STL_MESH_MANAGER stl(r);
        stl.set_output_file(fp);
        ASSERT_TRUE(api_set_mesh_manager(&stl).ok());
        EXPECT_TRUE(api_facet_entity(block).ok());
        // The manager is taken out while it still exists; it is destroyed at the end of this
        // block, before the file is read.
        ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    }
    std::rewind(fp);
    char line[256];
    int facets = 0, vertices = 0;
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        if (std::strstr(line, "facet normal") != nullptr) ++facets;
        if (std::strstr(line, "vertex") != nullptr) ++vertices;
    }
    std::fclose(fp);
    EXPECT_EQ(facets, 12);
    // Each of the 12 facets lists three vertices.
    EXPECT_EQ(vertices, 36);
}

TEST_F(Faceting, NeighbouringFacesShareBoundaryPositionsExactly) {
    use_refinement(0.01, 15.0);
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(20, 5, 5, 5, cylinder).ok());
    keep(cylinder);
    ASSERT_GT(FacetEntity(cylinder), 0);
    ENTITY_LIST edges;
    get_edges(cylinder, edges);
    edges.init();
    int checked = 0;
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        ASSERT_TRUE(YF_POINT::find(e, 0, first, last));
        EDGE* edge = static_cast<EDGE*>(e);
        // The walk over the partners visits each face that meets at this edge, so the mesh on
        // either side is checked against the same points.
        COEDGE* c = edge->coedge();
        do {
            INDEXED_MESH* mesh = GetMesh(c->loop()->face());
            ASSERT_NE(mesh, nullptr);
            YF_POINT* p = first;
            // The points form a closed ring, so the loop tests at its end: it handles the first
            // point and stops on returning to it.
            do {
                bool found = false;
                for (int i = 0; i < mesh->get_num_vertex() && !found; ++i) {
                    const position& q = mesh->get_position(i);
                    // The comparison is exact on purpose. A neighbour that computed the position
                    // anew could differ in the last bit, which would leave a crack between the two
                    // meshes.
                    found = q.x() == p->get_position().x() && q.y() == p->get_position().y() &&
                            q.z() == p->get_position().z();
                }
                EXPECT_TRUE(found);
                ++checked;
                p = p->next();
            } while (p != first);
            // An edge with a single coedge may have no partner, so the loop also ends on null.
            c = c->partner();
        } while (c != nullptr && c != edge->coedge());
    }
    // A point is counted once for each face it is looked up in; this keeps the test from passing
    // with little or nothing compared.
    EXPECT_GT(checked, 24);
}

struct primitive_case {
    const char* name;
    // The table holds a function and not a body, so the body is made inside the test, after SetUp
    // has started the faceter.
    BODY* (*make)();
    double surface_tol;
    double normal_tol;
};

BODY* sphere10() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_sphere(10, b).ok());
    return b;
}
BODY* torus10_2() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_torus(10, 2, b).ok());
    return b;
}
BODY* cylinder5() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(20, 5, 5, 5, b).ok());
    return b;
}
BODY* cone() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(10, 6, 6, 2, b).ok());
    return b;
}
BODY* block() { return make_block(); }

class FacetingPrimitives : public Faceting, public ::testing::WithParamInterface<primitive_case> {};

TEST_P(FacetingPrimitives, MeetTolerancesAndCloseUp) {
    const primitive_case& c = GetParam();
    use_refinement(c.surface_tol, c.normal_tol);
    BODY* body = keep(c.make());
    ASSERT_NE(body, nullptr);
    global_mesh_collector mesh;
    facet_globally(body, mesh);
    ASSERT_GT(mesh.triangle_count(), 0);
    EXPECT_EQ(mesh.triangle_count(), static_cast<int>(mesh.polygons.size()));
    // The mesh is closed when each triangle edge is matched by a neighbour that runs along it in
    // the opposite direction.
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    // The factor leaves room for rounding in the measurement: with 0.01 a deviation up to 0.010001
    // passes. The angle below has a fixed allowance of 1e-6 for the same purpose.
    EXPECT_LE(mesh.max_surface_deviation(), c.surface_tol * 1.0001);
    EXPECT_LE(mesh.max_normal_turn(), c.normal_tol + 1e-6);
    // The mesh met its tolerances, so no stage may report that it stopped with edges failing.
    for (err_mess_type w : warnings_) EXPECT_STRNE(find_err_ident(w), "YF_MESH_SPLIT_LIMIT");
}

// The last argument uses the name field as the suffix of the test's name, so names must be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Primitives, FacetingPrimitives,
                         ::testing::Values(primitive_case{"block", block, 0.01, 15.0},
                                           primitive_case{"sphere", sphere10, 0.01, 15.0},
                                           primitive_case{"coarse_sphere", sphere10, 0.1, 28.65},
                                           primitive_case{"fine_sphere", sphere10, 0.001, 28.65},
                                           primitive_case{"torus", torus10_2, 0.01, 15.0},
                                           primitive_case{"coarse_torus", torus10_2, 0.1, 28.65},
                                           primitive_case{"cylinder", cylinder5, 0.01, 15.0},
                                           primitive_case{"cone", cone, 0.01, 15.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refinement that cannot finish (its level check stopped at a node limit far below what a
// sphere of radius 10 at 0.005 needs) leaves facets over the tolerance: the faceting is refused
// with YF_MESH_TOLERANCE_UNMET instead of handing that mesh out as a success, and the body is
// left as it was. With the limit restored the same body facets within the tolerance.
TEST_F(Faceting, MeshLeftOverItsToleranceIsRefused) {
    use_refinement(0.005, 28.65);
    BODY* body = keep(sphere10());
    const std::string before = save_text(body, 200);
    const int keep_limit = yf_max_refinement_nodes;
    // This limit is a global that later tests would inherit, so the old value is put back before
    // the refusal is checked.
    yf_max_refinement_nodes = 2000;
    global_mesh_collector refused_mesh;
    MESH_MANAGER* saved = nullptr;
    // The manager is exchanged by hand because facet_globally() expects the run to succeed.
    ASSERT_TRUE(api_get_mesh_manager(saved).ok());
    ASSERT_TRUE(api_set_mesh_manager(&refused_mesh).ok());
    const outcome refused = api_facet_entity(body);
    api_set_mesh_manager(saved);
    yf_max_refinement_nodes = keep_limit;
    ASSERT_FALSE(refused.ok());
    EXPECT_STREQ(refused.error_ident(), "YF_MESH_TOLERANCE_UNMET");
    // The refusal comes before any polygon reaches the manager, so a caller isn't left with part
    // of a mesh.
    EXPECT_TRUE(refused_mesh.polygons.empty());
    EXPECT_EQ(save_text(body, 200), before);
    global_mesh_collector mesh;
    facet_globally(body, mesh);
    EXPECT_LE(mesh.max_surface_deviation(), 0.005);
}

TEST_F(Faceting, ModelIsUnchangedByFaceting) {
    use_refinement(0.01, 15.0);
    BODY* body = keep(cylinder5());
    // The side's surface is limited to the face's own extent along the axis: faceting removes
    // limits only on a copy of the equation, never on the model.
    api_frame("limit", [&] {
        for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
            if (is_CONE(f->geometry())) f->geometry()->equation_for_update().limit_u(yf_face_boundary_param_box(f).u_range());
    });
    // The text is taken after the limits are set, so a limit that faceting removed from the model
    // would show as a difference.
    const std::string before = save_text(body, 200);
    global_mesh_collector mesh;
    facet_globally(body, mesh);
    ASSERT_GT(mesh.triangle_count(), 0);
    // The faceter's own records (edge and vertex point chains) are taken off before comparing.
    ENTITY_LIST edges, vertices;
    get_edges(body, edges);
    get_vertices(body, vertices);
    // Losing attributes changes the model, so it is done inside an operation.
    api_frame("strip", [&] {
        for (ENTITY_LIST* list : {&edges, &vertices}) {
            list->init();
            // The point chains are the one thing taken off. Anything else that faceting left on
            // the body would still make the comparison fail.
            for (ENTITY* e = list->next(); e != nullptr; e = list->next())
                if (ATTRIB_YIB_POINTLIST_HEADER* h = ATTRIB_YIB_POINTLIST_HEADER::find(e)) h->lose();
        }
    });
    EXPECT_EQ(save_text(body, 200), before);
}

TEST_F(Faceting, MeshFromPlaneSurface) {
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    // The surface is meshed over 0 to 2 by 0 to 1 with one division each way: 2 by 2 vertices make
    // 4, and the single cell is cut into two triangles.
    INDEXED_MESH* mesh = CreateMeshFromSurface(&p, 0, 2, 0, 1, 1, 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_num_vertex(), 4);
    EXPECT_EQ(mesh->get_num_polygon(), 2);
    for (int i = 0; i < mesh->get_num_vertex(); ++i) EXPECT_DOUBLE_EQ(mesh->get_position(i).z(), 0.0);
    // The caller owns the mesh and deletes it.
    delete mesh;
    // With zero divisions in one direction there is no cell to fill, and the result is null
    // instead of an empty mesh.
    EXPECT_EQ(CreateMeshFromSurface(&p, 0, 1, 0, 1, 0, 1), nullptr);
}

}  // namespace
