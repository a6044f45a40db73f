// Face boundaries built from the edges' point chains: node pairs per chain point, a loop of
// positive area in the mesh frame, seam snapping on a cylinder, and the parameter box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "attribute_test_models.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "output/face_output.hxx"
#include "output/global_mesh_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/edge_discretise.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/silhouette_insertion.hxx"
#include "pipeline/working_edges.hxx"
#include "pipeline/working_face.hxx"

namespace {

class FaceBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
    }
    void TearDown() override {
        api_del_entity(body_);
        refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }

    // Discretises the face's edges and builds its boundary as the driver does.
    void build(FACE* face, double surface_tol) {
        int id = 0;
        yf_for_each_face_coedge(face, [&](COEDGE* c) { yf_mark_edge_to_tol(c->edge(), id, surface_tol, 0.0, 0.0); });
        working_ = std::make_unique<YF_WORKING_FACE>(face, refinement_, nullptr);
        working_->set_box(working_->mesh_param_range());
        yf_build_face_boundary(working_.get(), &working_->box(), nullptr, 0);
    }

    REFINEMENT* refinement_ = nullptr;
    BODY* body_ = nullptr;
    std::unique_ptr<YF_WORKING_FACE> working_;
};

TEST_F(FaceBoundary, PlanarFaceGetsOnePairPerChainPointAndPositiveArea) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    build(body_->lump()->shell()->first_face(), 0.0);
    YF_VU_SET* set = working_->get_vu_set();
    int interior = 0, exterior = 0;
    set->for_each_live([&](YF_VU_NODE* n) { (n->get_exterior() ? exterior : interior) += 1; });
    EXPECT_EQ(interior, 4);
    EXPECT_EQ(exterior, 4);
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, 1, 1, 0);
    EXPECT_GT(area(&loops), 0.0);
    const PAR_BOX& box = working_->box();
    EXPECT_FALSE(box.empty());
    const double width = box.high().u - box.low().u, height = box.high().v - box.low().v;
    EXPECT_NEAR(width * height, area(&loops), 1e-9);
}

// The side of a cylinder is bounded by its two circles; the seam stage cuts the face along
// the seam, so its loops run between the two copies of the seam at the ends of the period.
TEST_F(FaceBoundary, CylinderSideIsCutAlongItsSeam) {
    ASSERT_TRUE(api_make_frustum(10, 3, 3, 3, body_).ok());
    FACE* side = nullptr;
    for (FACE* f = body_->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        if (is_CONE(f->geometry())) side = f;
    ASSERT_NE(side, nullptr);
    build(side, 0.01);
    const PAR_BOX& box = working_->box();
    const double period = side->geometry()->equation().param_period_v();
    ASSERT_GT(period, 0.0);
    EXPECT_NEAR(box.high().v - box.low().v, period, 1e-9);
    double lowest = 1e300, highest = -1e300;
    working_->get_vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior()) return;
        lowest = std::min(lowest, n->v());
        highest = std::max(highest, n->v());
    });
    EXPECT_NEAR(lowest, box.low().v, resabs);
    EXPECT_NEAR(highest, box.high().v, resabs);
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(working_->get_vu_set(), &loops, 1, 1, 0);
    // The cut face is the whole side: its loops cover the whole box.
    EXPECT_NEAR(std::fabs(area(&loops)), (box.high().u - box.low().u) * period, 1e-6);
    EXPECT_GT(box.high().u - box.low().u, 0.0);
}

// A boundary edge spanning 1.5 grid spacings gets two new points, in the face's graph and in
// the edge's chain; edges spanning less, or running down the ladder, are left alone.
TEST_F(FaceBoundary, EdgesLongerThanTheRulingAreSubdivided) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    FACE* face = body_->lump()->shell()->first_face();
    build(face, 0.0);
    const double height = working_->box().high().v - working_->box().low().v;
    ASSERT_GT(height, 0.0);
    int before = 0;
    working_->get_vu_set()->for_each_live([&](YF_VU_NODE* n) { before += n->get_exterior() ? 0 : 1; });
    auto chain_points = [&] {
        int total = 0;
        yf_for_each_face_coedge(face, [&](COEDGE* c) {
            YF_POINT* first = nullptr;
            YF_POINT* last = nullptr;
            if (!YF_POINT::find(c->edge(), 0, first, last)) return;
            YF_POINT* p = first;
            do {
                ++total;
                p = p->next();
            } while (p != first);
        });
        return total;
    };
    const int chain_before = chain_points();
    yf_vu_subdivide_edges_to_ruling(working_.get(), height / 1.5, nullptr);
    int after = 0;
    working_->get_vu_set()->for_each_live([&](YF_VU_NODE* n) { after += n->get_exterior() ? 0 : 1; });
    EXPECT_EQ(after - before, 2);
    EXPECT_EQ(chain_points() - chain_before, 2);
    yf_vu_subdivide_edges_to_ruling(working_.get(), height, nullptr);
    int again = 0;
    working_->get_vu_set()->for_each_live([&](YF_VU_NODE* n) { again += n->get_exterior() ? 0 : 1; });
    EXPECT_EQ(again, after);
}

// The face's edge splitter refuses the kind of edge it is not allowed to split; without grid
// lines carried to the edges a boundary split lands at the position given, on the coedge.
TEST_F(FaceBoundary, EdgeSplitterHonoursTheAllowedKindsAndSplitsAtTheFraction) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    build(body_->lump()->shell()->first_face(), 0.0);
    YF_VU_SET* set = working_->get_vu_set();
    YF_VU_NODE* inside = nullptr;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (inside == nullptr && !n->get_exterior()) inside = n;
    });
    ASSERT_NE(inside, nullptr);
    const int nodes = set->node_count();
    YF_VU_NODE* a = nullptr;
    YF_VU_NODE* b = nullptr;
    const PAR_POS start = inside->get_par_pos(), end = inside->fsucc()->get_par_pos();
    const PAR_POS mid(0.5 * (start.u + end.u), 0.5 * (start.v + end.v));
    EXPECT_EQ(yf_split_edge(working_.get(), inside, mid, 0.5, end - start, a, b, 0, 1), 0);
    EXPECT_EQ(set->node_count(), nodes);
    EXPECT_EQ(working_->get_split_count(), 0);
    ASSERT_EQ(yf_split_edge(working_.get(), inside, mid, 0.5, end - start, a, b, 1, 0), 1);
    EXPECT_EQ(set->node_count(), nodes + 2);
    EXPECT_EQ(working_->get_split_count(), 1);
    EXPECT_EQ(a->u(), mid.u);
    EXPECT_EQ(a->v(), mid.v);
    EXPECT_EQ(yf_model_coedge(a), yf_model_coedge(inside));
}

// A node the mesher puts on a boundary edge of one face goes into the edge's point chain (with
// the next id of the run's counter), and from the chain into the neighbouring face's boundary, so
// that both faces keep sharing every point of the edge.
TEST_F(FaceBoundary, BoundaryPointsPassBetweenNeighboursThroughTheEdge) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    FACE* face = body_->lump()->shell()->first_face();
    build(face, 0.0);
    YF_VU_SET* set = working_->get_vu_set();
    YF_VU_NODE* inside = nullptr;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (inside == nullptr && !n->get_exterior() && yf_model_coedge(n) != nullptr) inside = n;
    });
    ASSERT_NE(inside, nullptr);
    COEDGE* coedge = yf_model_coedge(inside);
    ASSERT_NE(coedge->partner(), nullptr);
    FACE* neighbour_face = coedge->partner()->loop()->face();
    auto neighbour = std::make_unique<YF_WORKING_FACE>(neighbour_face, refinement_, nullptr);
    neighbour->set_box(neighbour->mesh_param_range());
    yf_build_face_boundary(neighbour.get(), &neighbour->box(), nullptr, 0);
    auto chain_points = [&] {
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        if (!YF_POINT::find(coedge->edge(), 0, first, last)) return 0;
        int total = 0;
        YF_POINT* p = first;
        do {
            ++total;
            p = p->next();
        } while (p != first && total < 1000);
        return total;
    };
    auto interior_uses = [](YF_WORKING_FACE* w) {
        int n = 0;
        w->get_vu_set()->for_each_live([&](YF_VU_NODE* k) { n += k->get_exterior() ? 0 : 1; });
        return n;
    };
    const int chain_before = chain_points(), neighbour_before = interior_uses(neighbour.get());
    const PAR_POS start = inside->get_par_pos(), end = inside->fsucc()->get_par_pos();
    const PAR_POS mid(0.5 * (start.u + end.u), 0.5 * (start.v + end.v));
    YF_VU_NODE* a = nullptr;
    YF_VU_NODE* b = nullptr;
    ASSERT_EQ(yf_split_edge(working_.get(), inside, mid, 0.5, end - start, a, b, 1, 0), 1);
    int next_id = 100;
    yf_vu_model_merge(working_.get(), nullptr, next_id, YF_MERGE_TO_MODEL);
    EXPECT_EQ(chain_points(), chain_before + 1);
    EXPECT_EQ(next_id, 101);
    {
        // The new chain point stands where the split put the node.
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        ASSERT_TRUE(YF_POINT::find(coedge->edge(), 0, first, last));
        const position split_at = working_->external_position(a);
        double nearest = 1e300;
        YF_POINT* p = first;
        for (int guard = 0; guard < 1000; ++guard) {
            nearest = std::min(nearest, (p->get_position() - split_at).len());
            p = p->next();
            if (p == first) break;
        }
        EXPECT_LT(nearest, resabs);
    }
    // A second merge finds the point in the chain already.
    yf_vu_model_merge(working_.get(), nullptr, next_id, YF_MERGE_TO_MODEL);
    EXPECT_EQ(chain_points(), chain_before + 1);
    yf_vu_model_merge(neighbour.get(), nullptr, next_id, YF_MERGE_FROM_MODEL);
    EXPECT_EQ(interior_uses(neighbour.get()), neighbour_before + 1);
    yf_vu_model_merge(neighbour.get(), nullptr, next_id, YF_MERGE_FROM_MODEL);
    EXPECT_EQ(interior_uses(neighbour.get()), neighbour_before + 1);
}

// Working edges: an edge shared by two collected faces is one working edge, counted by both,
// with the tighter of each positive tolerance (an unset one, 0, takes the other's); the set is
// read back in the order the edges were first met.
TEST_F(FaceBoundary, WorkingEdgesTakeTheTightestTolerancesOfTheirFaces) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    FACE* first = body_->lump()->shell()->first_face();
    COEDGE* shared = first->loop()->start();
    ASSERT_NE(shared->partner(), nullptr);
    FACE* second = shared->partner()->loop()->face();
    YF_WORKING_EDGE_SET edges;
    yf_collect_face_edges(first, &edges, /*surface_tol=*/0.5, /*max_edge_length=*/0.0, /*normal_tol=*/20.0);
    yf_collect_face_edges(second, &edges, /*surface_tol=*/0.2, /*max_edge_length=*/3.0, /*normal_tol=*/30.0);
    YF_WORKING_EDGE* w = edges.find(shared->edge());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->get_count(), 2);
    EXPECT_DOUBLE_EQ(w->get_surface_tol(), 0.2);
    EXPECT_DOUBLE_EQ(w->get_max_edge_length(), 3.0);
    EXPECT_DOUBLE_EQ(w->get_normal_tol(), 20.0);
    // Seven distinct edges: four round the first face and three more round the second.
    std::vector<EDGE*> order;
    edges.reset_traversal();
    YF_WORKING_EDGE* e = nullptr;
    EDGE* model = nullptr;
    double stol = 0.0, hmax = 0.0, ntol = 0.0;
    int count = 0, twice = 0;
    while (edges.read(e, model, stol, hmax, ntol, count)) {
        order.push_back(model);
        twice += count == 2;
    }
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(twice, 1);
    EXPECT_EQ(order.front(), shared->edge());  // the first face's first coedge comes first
    EXPECT_FALSE(edges.read(e, model, stol, hmax, ntol, count));
    EXPECT_EQ(model, nullptr);
}

// Edges are counted by the faces of the set they bound; the connected faces of one block face
// are its four neighbours.
TEST_F(FaceBoundary, FaceSetCountsEdgeFacesAndCollectsNeighbours) {
    ASSERT_TRUE(api_make_cuboid(4, 6, 8, body_).ok());
    FACE* first = body_->lump()->shell()->first_face();
    YF_WORKING_FACE_SET set(yf_modal_environment(), body_);
    set.add_face(new YF_WORKING_FACE(first, refinement_, nullptr));
    COEDGE* c = first->loop()->start();
    EXPECT_EQ(set.face_count_of_edge(c->edge()), 1);
    FACE* neighbour = c->partner()->loop()->face();
    set.add_face(new YF_WORKING_FACE(neighbour, refinement_, nullptr));
    EXPECT_EQ(set.face_count_of_edge(c->edge()), 2);
    EXPECT_EQ(set.face_count_of_edge(nullptr), 0);
    EXPECT_NE(set.lookup(neighbour), nullptr);

    YF_WORKING_FACE_SET just_one(yf_modal_environment(), body_);
    just_one.add_face(new YF_WORKING_FACE(first, refinement_, nullptr));
    YF_WORKING_FACE_SET neighbours(yf_modal_environment(), body_);
    REFINEMENT_ARRAY table;
    table.insert(refinement_, YF_SURF_ALL);
    yf_collect_connected_faces(&just_one, &neighbours, nullptr, table, nullptr, 0);
    EXPECT_EQ(neighbours.count(), 4);
    EXPECT_EQ(neighbours.lookup(first), nullptr);
    EXPECT_NE(neighbours.lookup(neighbour), nullptr);
}

// Four points next to a vertex: the first at the target length, the others halving the gap
// back towards the vertex.
TEST(EdgeJunctions, RefinementNextToAVertexHalvesTowardsIt) {
    attribute_models models;
    EDGE* edge = models.edge();
    int id = 0;
    yf_mark_edge_to_tol(edge, id, 0.0, 0.0, 0.0);
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    ASSERT_TRUE(YF_POINT::find(edge, 0, first, last));
    ASSERT_EQ(first->next(), last);
    yf_refine_edge_near_vertex(edge->geometry(), 0.1, first, 0);
    const double expected[] = {0.0125, 0.025, 0.05, 0.1, 1.0};
    YF_POINT* p = first->next();
    for (double x : expected) {
        EXPECT_NEAR(p->get_position().x(), x, 1e-12);
        p = p->next();
    }
    EXPECT_EQ(p, first);
}

}  // namespace
