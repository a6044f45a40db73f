// Vertex and fringe collectors, grid-flag clearing, polar-triangle removal and the initial
// strips of a box closed in one direction.
#include <gtest/gtest.h>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

// A 2 x 1 rectangle split into two squares by a grid edge down its middle; the outside is
// exterior.
struct two_squares {
    vu_polygon outline;
    YF_VU_NODE* p = nullptr;  // the middle edge, interior sides
    YF_VU_NODE* q = nullptr;
    explicit two_squares(YF_VU_SET& set) {
        outline = make_vu_polygon(set, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}, true, false);
        set.join(outline.inside[1], outline.inside[4], p, q);
        p->set_grid(1);
        q->set_grid(1);
    }
};

int count_loops(YF_VU_ARRAY& array) { return array.count(); }

}  // namespace

TEST(VuCollectors, VerticesByTheirUses) {
    YF_VU_SET set;
    two_squares shape(set);
    YF_VU_ARRAY array;
    yf_vu_collect_vertices(&set, &array, 1, 1, 1, 1);
    EXPECT_EQ(count_loops(array), 6);
    yf_vu_collect_vertices(&set, &array, 0, 0, 1, 1);
    EXPECT_EQ(count_loops(array), 0);
    // Every vertex lies on the boundary: no interior-only vertex.
    yf_vu_collect_vertices(&set, &array, 1, 0, 1, 0);
    EXPECT_EQ(count_loops(array), 0);
    yf_vu_collect_vertices(&set, &array, 0, 1, 1, 0);
    EXPECT_EQ(count_loops(array), 6);
    for (int i = 0; i < array.count(); ++i) {
        void* item = nullptr;
        array.read(i, item);
        EXPECT_EQ(static_cast<YF_VU_NODE*>(item)->get_exterior(), 1);
    }
    // The two ends of the grid edge are skipped without with_grid.
    yf_vu_collect_vertices(&set, &array, 0, 1, 0, 0);
    EXPECT_EQ(count_loops(array), 4);
}

TEST(VuCollectors, FringeFacesWithinADepth) {
    YF_VU_SET set;
    two_squares shape(set);
    // Both squares touch the boundary, so depth 1 already reaches them.
    YF_VU_ARRAY array;
    yf_vu_collect_fringe_faces(&set, 1, &array, 0, 0);
    EXPECT_EQ(array.count(), 2);
    yf_vu_collect_fringe_faces(&set, 0, &array, 0, 0);
    EXPECT_EQ(array.count(), 0);
    yf_vu_collect_fringe_faces(&set, -1, &array, 0, 0);
    EXPECT_EQ(array.count(), 2);
    EXPECT_EQ(set.grab_lock(2), 1);  // released again
    set.free_lock(2);
}

TEST(VuCollectors, InteriorTriangulatedVertices) {
    YF_VU_SET set;
    // A square fanned about its centre: the centre is the one interior vertex, on triangles only.
    vu_polygon square = make_vu_polygon(set, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true, false);
    YF_VU_NODE *p = nullptr, *q = nullptr, *r = nullptr;
    set.join(square.inside[0], square.inside[2], p, q);
    set.split_edge(p, q, r, PAR_POS(1, 1), PAR_POS(1, 1));
    // q and r are the centre's uses on the two halves; each is joined to the corner of its half.
    auto loop_holds = [](YF_VU_NODE* start, YF_VU_NODE* wanted) {
        YF_VU_NODE* k = start;
        do {
            if (k == wanted) return true;
            k = k->fsucc();
        } while (k != start);
        return false;
    };
    YF_VU_NODE* lower = loop_holds(q, square.inside[1]) ? q : r;
    YF_VU_NODE* upper = lower == q ? r : q;
    YF_VU_NODE *a = nullptr, *b = nullptr;
    set.join(lower, square.inside[1], a, b);
    set.join(upper, square.inside[3], a, b);
    YF_VU_ARRAY array;
    yf_vu_collect_interior_trianglulated_vertices(&set, &array);
    ASSERT_EQ(array.count(), 1);
    void* item = nullptr;
    array.read(0, item);
    EXPECT_EQ(static_cast<YF_VU_NODE*>(item)->get_u(), 1.0);
    EXPECT_EQ(static_cast<YF_VU_NODE*>(item)->get_v(), 1.0);
}

TEST(VuCollectors, GridFlagsClearNearTheBoundary) {
    {
        YF_VU_SET set;
        two_squares shape(set);
        yf_vu_remove_grid_flags(&set, -1);
        for (YF_VU_NODE* n : live_nodes(set)) EXPECT_EQ(n->get_grid(), 0);
    }
    YF_VU_SET set;
    two_squares shape(set);
    yf_vu_remove_grid_flags(&set, 0);
    // Both ends of the grid edge are boundary vertices: their uses are cleared.
    EXPECT_EQ(shape.p->get_grid(), 0);
    EXPECT_EQ(shape.q->get_grid(), 0);
}

// A square whose top side is a pole, split by a diagonal: the triangle on the pole edge loses
// its diagonal and the square becomes one loop again.
TEST(VuCollectors, PolarTriangleLosesItsDiagonal) {
    YF_VU_SET set;
    vu_polygon square = make_vu_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false);
    square.inside[2]->set_null(1);
    square.inside[2]->edge_mate()->set_null(1);
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.join(square.inside[0], square.inside[2], p, q);
    const std::size_t before = live_nodes(set).size();
    yf_vu_remove_polar_triangles(&set);
    EXPECT_EQ(live_nodes(set).size(), before - 2);
    YF_VU_ARRAY faces;
    yf_vu_collect_faces(&set, &faces, 1, 1, 0);
    ASSERT_EQ(faces.count(), 1);
    void* item = nullptr;
    faces.read(0, item);
    EXPECT_EQ(yf_vu_face_loop_size(static_cast<YF_VU_NODE*>(item)), 4);
    EXPECT_NEAR(area(static_cast<YF_VU_NODE*>(item)), 1.0, 1e-12);
    for (YF_VU_NODE* n : live_nodes(set)) EXPECT_EQ(n->edge_mate()->edge_mate(), n);
}

TEST(VuCollectors, CylinderStripsBetweenTwoRings) {
    for (int n : {1, 2, 4}) {
        YF_VU_SET set;
        yf_vu_build_cylinder(&set, PAR_BOX(PAR_POS(0, 0), PAR_POS(1, 6)), n, 4, 0, 1);
        YF_VU_ARRAY faces;
        yf_vu_collect_faces(&set, &faces, 1, 1, 0);
        ASSERT_EQ(faces.count(), n);
        double total = 0;
        for (int i = 0; i < faces.count(); ++i) {
            void* item = nullptr;
            faces.read(i, item);
            auto* loop = static_cast<YF_VU_NODE*>(item);
            EXPECT_EQ(yf_vu_face_loop_size(loop), 4);
            EXPECT_NEAR(area(loop), 6.0 / n, 1e-12) << n;
            total += area(loop);
        }
        EXPECT_NEAR(total, 6.0, 1e-12);
        int seam_nodes = 0;
        for (YF_VU_NODE* k : live_nodes(set)) {
            seam_nodes += k->get_seam();
            EXPECT_EQ(k->edge_mate()->edge_mate(), k);
            if (k->get_u() == 1.0 && k->fsucc()->get_u() == 1.0) {
                EXPECT_EQ(k->get_null(), 1);  // the ring at u_hi is singular
            }
        }
        EXPECT_EQ(seam_nodes, 2);
    }
}
