// Faces on element-mesh surfaces: their facets are the element mesh itself, node for node, and
// a neighbouring analytic face shares the positions of the mesh's boundary nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <set>
#include <vector>

#include "faceting_checks.hxx"
#include "meshor.hxx"
#include "element_mesh_patch.hxx"
#include "solcore/copy.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"

namespace {

EDGE* straight_edge(VERTEX* a, VERTEX* b) {
    const position p = a->geometry()->coords(), q = b->geometry()->coords();
    return new EDGE(a, b, make_curve(straight(p, normalise(q - p))));
}

// A sheet of two faces: the element-mesh face and a plane face below v = 0 sharing the
// mesh's edge along v = 0.
BODY* make_mesh_and_plane_sheet(const grid_patch& patch, FACE*& mesh_face, FACE*& plane_face) {
    mesh_face = patch.face();
    COEDGE* first = mesh_face->loop()->start();
    EDGE* shared = first->edge();
    VERTEX* a = shared->start();
    VERTEX* b = shared->end();
    auto* c = new VERTEX(new APOINT(2, -1, 0));
    auto* d = new VERTEX(new APOINT(0, -1, 0));
    auto* c1 = new COEDGE(straight_edge(a, d), FORWARD, nullptr);
    auto* c2 = new COEDGE(straight_edge(d, c), FORWARD, c1);
    auto* c3 = new COEDGE(straight_edge(c, b), FORWARD, c2);
    auto* c4 = new COEDGE(shared, REVERSED, c3);
    c4->set_next(c1);
    c1->set_previous(c4);
    plane_face = new FACE(new LOOP(c1), nullptr, make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1))));
    mesh_face->set_next(plane_face);
    return new BODY(new LUMP(new SHELL(mesh_face)));
}

class ElementMeshFaces : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
        refinement_->set_triang_mode(YF_TRIANG_ALL);
        refinement_->set_grid_mode(YF_GRID_NONE);
        // Far finer than the patch's elements: a parametric face would be refined.
        refinement_->set_surface_tol(0.001);
        refinement_->set_normal_tol(5.0);
        ASSERT_TRUE(api_set_default_refinement(refinement_).ok());
        body_ = make_mesh_and_plane_sheet(patch_, mesh_face_, plane_face_);
    }
    void TearDown() override {
        api_del_entity(body_);
        api_set_default_refinement(nullptr);
        refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }

    void facet(global_mesh_collector& collector) {
        MESH_MANAGER* saved = nullptr;
        ASSERT_TRUE(api_get_mesh_manager(saved).ok());
        ASSERT_TRUE(api_set_mesh_manager(&collector).ok());
        const outcome result = api_facet_entity(body_);
        api_set_mesh_manager(saved);
        ASSERT_TRUE(result.ok()) << result.error_ident();
    }

    // The node positions of a polygon, as sorted coordinate triples.
    static std::vector<std::array<double, 3>> corners_of(const global_mesh_collector& mesh,
                                                         const global_mesh_collector::polygon& p) {
        std::vector<std::array<double, 3>> out;
        for (int n : p.nodes) {
            const position& q = mesh.nodes[static_cast<std::size_t>(n)];
            out.push_back({q.x(), q.y(), q.z()});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The area of the patch's triangles.
    double patch_area() const {
        double total = 0.0;
        for (const auto& t : patch_.triangles) {
            const position& o = patch_.coords[static_cast<std::size_t>(t[0])];
            const position& a = patch_.coords[static_cast<std::size_t>(t[1])];
            const position& b = patch_.coords[static_cast<std::size_t>(t[2])];
            total += 0.5 * ((a - o) * (b - o)).len();
        }
        return total;
    }

    grid_patch patch_;
    REFINEMENT* refinement_ = nullptr;
    BODY* body_ = nullptr;
    FACE* mesh_face_ = nullptr;
    FACE* plane_face_ = nullptr;
};

TEST_F(ElementMeshFaces, MeshFaceFacetsAreExactlyItsElements) {
    global_mesh_collector mesh;
    facet(mesh);
    std::set<std::vector<std::array<double, 3>>> elements;
    for (const auto& t : patch_.triangles) {
        std::vector<std::array<double, 3>> corners;
        for (int k : t) {
            const position& q = patch_.coords[static_cast<std::size_t>(k)];
            corners.push_back({q.x(), q.y(), q.z()});
        }
        std::sort(corners.begin(), corners.end());
        elements.insert(corners);
    }
    std::set<std::vector<std::array<double, 3>>> facets;
    for (const auto& p : mesh.polygons) {
        if (p.face != mesh_face_) continue;
        ASSERT_EQ(p.nodes.size(), 3u);
        facets.insert(corners_of(mesh, p));
    }
    // Node positions bit for bit, one facet per element and nothing else.
    EXPECT_EQ(facets, elements);
    EXPECT_EQ(std::count_if(mesh.polygons.begin(), mesh.polygons.end(),
                            [&](const auto& p) { return p.face == mesh_face_; }),
              8);
}

TEST_F(ElementMeshFaces, MeshFacetsKeepTheElementOrientation) {
    global_mesh_collector mesh;
    facet(mesh);
    int checked = 0;
    for (const auto& p : mesh.polygons) {
        if (p.face != mesh_face_) continue;
        const position& a = mesh.nodes[static_cast<std::size_t>(p.nodes[0])];
        const position& b = mesh.nodes[static_cast<std::size_t>(p.nodes[1])];
        const position& c = mesh.nodes[static_cast<std::size_t>(p.nodes[2])];
        // The patch faces up (+z), as its counterclockwise elements do.
        EXPECT_GT(((b - a) * (c - a)).z(), 0.0);
        ++checked;
    }
    EXPECT_EQ(checked, 8);
}

TEST_F(ElementMeshFaces, NeighbouringPlaneFaceSharesTheBoundaryNodes) {
    global_mesh_collector mesh;
    facet(mesh);
    std::set<int> mesh_nodes, plane_nodes;
    for (const auto& p : mesh.polygons)
        for (int n : p.nodes) (p.face == mesh_face_ ? mesh_nodes : plane_nodes).insert(n);
    std::set<int> shared;
    std::set_intersection(mesh_nodes.begin(), mesh_nodes.end(), plane_nodes.begin(), plane_nodes.end(),
                          std::inserter(shared, shared.begin()));
    // The three nodes along v = 0, the middle one included although the plane needs none.
    ASSERT_EQ(shared.size(), 3u);
    std::set<double> xs;
    for (int n : shared) {
        const position& q = mesh.nodes[static_cast<std::size_t>(n)];
        EXPECT_EQ(q.y(), 0.0);
        EXPECT_EQ(q.z(), 0.0);
        xs.insert(q.x());
    }
    EXPECT_EQ(xs, (std::set<double>{0.0, 1.0, 2.0}));
    // The two faces meet without a gap: each facet side along v = 0 is used once by each face,
    // in opposite directions.
    std::map<std::pair<int, int>, int> sides;  // directed side -> +1 mesh face, -1 plane face
    for (const auto& p : mesh.polygons)
        for (std::size_t i = 0; i < p.nodes.size(); ++i) {
            const int a = p.nodes[i], b = p.nodes[(i + 1) % p.nodes.size()];
            if (shared.count(a) && shared.count(b)) sides[{a, b}] += p.face == mesh_face_ ? 1 : -1;
        }
    ASSERT_EQ(sides.size(), 4u);
    for (const auto& [side, face] : sides) EXPECT_EQ(sides.at({side.second, side.first}), -face);
}

TEST_F(ElementMeshFaces, MaximumEdgeLengthSplitsTheBoundaryElementsForBothFaces) {
    // The shared edge's two elements, 1 long each, are cut in three by a maximum length of
    // 0.4; the mesh face keeps its eight elements, those along the edge taking the new nodes.
    refinement_->set_max_edge_length(0.4);
    global_mesh_collector mesh;
    facet(mesh);
    std::set<int> mesh_nodes, plane_nodes;
    int mesh_polygons = 0;
    for (const auto& p : mesh.polygons) {
        if (p.face == mesh_face_) ++mesh_polygons;
        for (int n : p.nodes) (p.face == mesh_face_ ? mesh_nodes : plane_nodes).insert(n);
    }
    EXPECT_EQ(mesh_polygons, 8);
    std::set<double> shared_xs;
    for (int n : mesh_nodes) {
        if (!plane_nodes.count(n)) continue;
        const position& q = mesh.nodes[static_cast<std::size_t>(n)];
        EXPECT_EQ(q.y(), 0.0);
        shared_xs.insert(q.x());
    }
    ASSERT_EQ(shared_xs.size(), 7u);
    int k = 0;
    for (double x : shared_xs) EXPECT_NEAR(x, k++ / 3.0, 1e-12);
    // The facets still cover the patch: their areas add up to the elements' area.
    double facet_area = 0.0;
    for (const auto& p : mesh.polygons) {
        if (p.face != mesh_face_) continue;
        const position& o = mesh.nodes[static_cast<std::size_t>(p.nodes[0])];
        for (std::size_t i = 1; i + 1 < p.nodes.size(); ++i) {
            const position& a = mesh.nodes[static_cast<std::size_t>(p.nodes[i])];
            const position& b = mesh.nodes[static_cast<std::size_t>(p.nodes[i + 1])];
            facet_area += 0.5 * ((a - o) * (b - o)).len();
        }
    }
    EXPECT_NEAR(facet_area, patch_area(), 1e-12);
}

// The patch with curve nodes inside the sides of its lower edge (u = 0.5, 1.25, 1.75), shared
// with the plane face, and of its right edge (v = 0.5).
class NonConformingElementMeshFaces : public ElementMeshFaces {
protected:
    void SetUp() override {
        patch_.side_nodes = {{0, 0.5}, {1, 0.25}, {1, 0.75}, {2, 0.5}};
        ElementMeshFaces::SetUp();
    }
};

TEST_F(NonConformingElementMeshFaces, CurveNodesInsideSidesBecomeCornersOfTheirElementsPolygons) {
    global_mesh_collector mesh;
    facet(mesh);
    std::vector<std::size_t> sizes;
    std::set<int> mesh_nodes, plane_nodes;
    double facet_area = 0.0;
    std::map<std::pair<int, int>, int> sides;  // directed side -> uses
    for (const auto& p : mesh.polygons) {
        for (int n : p.nodes) (p.face == mesh_face_ ? mesh_nodes : plane_nodes).insert(n);
        for (std::size_t i = 0; i < p.nodes.size(); ++i) ++sides[{p.nodes[i], p.nodes[(i + 1) % p.nodes.size()]}];
        if (p.face != mesh_face_) continue;
        sizes.push_back(p.nodes.size());
        // Newell's normal: twice the polygon's area vector, facing up as the elements do.
        vector twice(0, 0, 0);
        for (std::size_t i = 0; i < p.nodes.size(); ++i) {
            const position& a = mesh.nodes[static_cast<std::size_t>(p.nodes[i])];
            const position& b = mesh.nodes[static_cast<std::size_t>(p.nodes[(i + 1) % p.nodes.size()])];
            twice = twice + (a - position(0, 0, 0)) * (b - position(0, 0, 0));
        }
        EXPECT_GT(twice.z(), 0.0);
        facet_area += 0.5 * twice.len();
    }
    // One polygon per element: the one under u = 0.5 takes one more corner, the one under
    // u = 1.25 and 1.75 and beside v = 0.5 three more.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 3, 3, 3, 4, 6}));
    EXPECT_EQ(mesh_nodes.size(), 9u + 4u);
    std::set<double> shared_xs;
    for (int n : mesh_nodes)
        if (plane_nodes.count(n)) shared_xs.insert(mesh.nodes[static_cast<std::size_t>(n)].x());
    EXPECT_EQ(shared_xs, (std::set<double>{0.0, 0.5, 1.0, 1.25, 1.75, 2.0}));
    // No crack: every side used twice is used once each way, and a side used once lies on the
    // sheet's free boundary (off v = 0, where the two faces meet).
    for (const auto& [side, uses] : sides) {
        EXPECT_EQ(uses, 1);
        if (sides.count({side.second, side.first})) continue;
        const position& a = mesh.nodes[static_cast<std::size_t>(side.first)];
        const position& b = mesh.nodes[static_cast<std::size_t>(side.second)];
        EXPECT_FALSE(a.y() == 0.0 && b.y() == 0.0 && a.x() >= 0.0 && b.x() >= 0.0);
    }
    EXPECT_NEAR(facet_area, patch_area(), 1e-12);
}

TEST_F(ElementMeshFaces, ReversedMeshFaceStillFacetsAsItsElements) {
    // A face of opposite sense to its mesh surface (its loop running the other way round): the
    // same elements, each facet turned over.
    reverse_face(mesh_face_);
    global_mesh_collector mesh;
    facet(mesh);
    int facets = 0;
    for (const auto& p : mesh.polygons) {
        if (p.face != mesh_face_) continue;
        ASSERT_EQ(p.nodes.size(), 3u);
        const position& a = mesh.nodes[static_cast<std::size_t>(p.nodes[0])];
        const position& b = mesh.nodes[static_cast<std::size_t>(p.nodes[1])];
        const position& c = mesh.nodes[static_cast<std::size_t>(p.nodes[2])];
        EXPECT_LT(((b - a) * (c - a)).z(), 0.0);
        ++facets;
    }
    EXPECT_EQ(facets, 8);
}

}  // namespace
