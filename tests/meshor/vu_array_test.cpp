// Loop measures and face collectors over small vertex-use graphs.
#include <gtest/gtest.h>

#include <vector>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

using ring = vu_polygon;

// A closed polygon grown from a free point; the outside loop is flagged exterior.
ring make_ring(YF_VU_SET& set, const std::vector<PAR_POS>& corners) {
    return make_vu_polygon(set, corners, /*mark_exterior=*/true, /*cache_geometry=*/false);
}

const std::vector<PAR_POS> unit_square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

TEST(MeshVuArrayTest, AreaIsSignedByOrientation) {
    YF_VU_SET set;
    ring sq = make_ring(set, unit_square);
    // Each side of the outline has its own node per corner, so the inside loop counts four nodes
    // and not the eight of the whole set.
    ASSERT_EQ(yf_vu_face_loop_size(sq.inside[0]), 4);
    const double a_in = area(sq.inside[0]), a_out = area(sq.outside[0]);
    EXPECT_NEAR(std::abs(a_in), 1.0, 1e-12);
    EXPECT_NEAR(a_in + a_out, 0.0, 1e-12);  // the two sides run opposite ways
    EXPECT_GT(sq.inside[0]->cross() * a_in, 0.0);  // left turns go with positive area
    // The cast picks the node overload, because a bare nullptr would fit the array overload of
    // area as well. A null loop measures zero in both area and size.
    EXPECT_EQ(area(static_cast<YF_VU_NODE*>(nullptr)), 0.0);
    EXPECT_EQ(yf_vu_face_loop_size(nullptr), 0);

    // The sum runs per entry: the null adds nothing and the repeated loop counts twice, which
    // gives 2 * a_in with its sign kept.
    YF_VU_ARRAY loops;
    loops.add(sq.inside[0]);
    loops.add(nullptr);
    loops.add(sq.inside[0]);
    EXPECT_NEAR(area(&loops), 2.0 * a_in, 1e-12);
}

TEST(MeshVuArrayTest, CentroidOfSquareAndDegenerateLoop) {
    YF_VU_SET set;
    ring sq = make_ring(set, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // The two sides have opposite areas, so exactly one is positive. Choosing it by sign keeps the
    // test free of any assumption about which side make_ring runs counterclockwise.
    YF_VU_NODE* ccw = area(sq.inside[0]) > 0 ? sq.inside[0] : sq.outside[0];
    PAR_POS c;
    double a2 = -1;
    centroid(ccw, c, a2);
    // The third argument receives twice the area: the 2 x 2 square has area 4, so 8 is expected.
    EXPECT_NEAR(a2, 8.0, 1e-12);
    EXPECT_NEAR(c.u, 1.0, 1e-12);
    EXPECT_NEAR(c.v, 1.0, 1e-12);

    // A lone edge is a two-node loop without area, so no area-weighted mean exists. The result
    // falls back to the position of the node passed in, (3, 4), and not to the midpoint (4, 5).
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    p->set_par_pos(3, 4);
    q->set_par_pos(5, 6);
    centroid(p, c, a2);
    EXPECT_EQ(a2, 0.0);
    EXPECT_EQ(c.u, 3.0);
    EXPECT_EQ(c.v, 4.0);
}

TEST(MeshVuArrayTest, CollectFacesSkipsBackAndSplitsInteriorFromExterior) {
    YF_VU_SET set;
    ring front = make_ring(set, unit_square);
    ring back = make_ring(set, {{2, 0}, {3, 0}, {3, 1}});
    // Only the inside nodes get the back flag, so the triangle's exterior loop is still collected
    // when back faces are skipped.
    for (YF_VU_NODE* n : back.inside) n->set_back(1);
    // Back nodes still count as interior: 4 from the square plus 3 from the triangle.
    EXPECT_EQ(yf_vu_count_interior(&set), 7);

    struct row {
        int interior, skip_back;
        int expected;
    };
    // Skipping back faces drops the triangle from the interior rows, 2 to 1, and changes nothing
    // in the exterior rows.
    for (const row& r : {row{1, 1, 1}, row{1, 0, 2}, row{0, 1, 2}, row{0, 0, 2}}) {
        YF_VU_ARRAY array;
        array.add(nullptr);  // kept: clear_first is off
        yf_vu_collect_faces(&set, &array, r.interior, 0, r.skip_back);
        EXPECT_EQ(array.count(), r.expected + 1) << r.interior << r.skip_back;
        yf_vu_collect_faces(&set, &array, r.interior, 1, r.skip_back);
        ASSERT_EQ(array.count(), r.expected);
        for (int i = 0; i < array.count(); ++i) {
            void* p = nullptr;
            array.read(i, p);
            EXPECT_EQ(static_cast<YF_VU_NODE*>(p)->get_exterior(), r.interior ? 0 : 1);
        }
    }
    YF_VU_ARRAY faces;
    yf_vu_collect_faces(&set, &faces, 1, 1, 1);
    YF_VU_NODE* only = nullptr;
    // The one-argument read advances a cursor kept in the array, so it is rewound first; the
    // second read then reports the end.
    faces.reset_traversal();
    ASSERT_TRUE(faces.read(only));
    EXPECT_EQ(yf_vu_face_loop_size(only), 4);
    EXPECT_EQ(only->get_back(), 0);
    EXPECT_FALSE(faces.read(only));

    int visited = 0;
    faces.add(nullptr);
    // The callback runs once per node, not per face, and the null entry is passed over: the square
    // alone gives 4.
    yf_vu_loop_on_faces(&faces, [](YF_VU_NODE*, void* d) { ++*static_cast<int*>(d); }, &visited);
    EXPECT_EQ(visited, 4);
}

TEST(MeshVuArrayTest, SearchFindsFirstLiveNodeById) {
    YF_VU_SET set;
    ring sq = make_ring(set, unit_square);
    const int id = sq.inside[2]->get_id();
    YF_VU_NODE* found = search(&set, id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_id(), id);
    // This id lies far above those of a set with eight nodes, so the search runs to the end and
    // returns null.
    EXPECT_EQ(search(&set, 1 << 20), nullptr);
}

TEST(MeshVuArrayTest, BoundsSingularityAndGridFaces) {
    YF_VU_SET set;
    ring sq = make_ring(set, unit_square);
    ring tri = make_ring(set, {{5, -1}, {6, -1}, {6, 7}});
    YF_VU_ARRAY loops;
    loops.add(sq.inside[0]);
    loops.add(nullptr);
    PAR_BOX box = yf_uv_bounds(&loops);
    EXPECT_EQ(box.low().u, 0.0);
    EXPECT_EQ(box.high().v, 1.0);
    PAR_BOX all;
    tri.outside[0]->set_par_pos(-9, -9);  // exterior nodes stay out of the set's box
    // The return value counts both sides, 2 * (4 + 3) = 14, although the exterior nodes leave the
    // box alone.
    EXPECT_EQ(yf_uv_bounds(&set, all), 14);
    EXPECT_EQ(all.low().u, 0.0);
    EXPECT_EQ(all.low().v, -1.0);
    EXPECT_EQ(all.high().u, 6.0);
    EXPECT_EQ(all.high().v, 7.0);

    YF_VU_ARRAY empty;
    // With no loop to contradict it, an empty list passes as singular. Below, a single node
    // without the null flag is enough to turn the answer to 0.
    EXPECT_EQ(yf_vu_singular_loops_only(&empty), 1);
    for (YF_VU_NODE* n : sq.inside) n->set_null(1);
    EXPECT_EQ(yf_vu_singular_loops_only(&loops), 1);
    sq.inside[3]->set_null(0);
    EXPECT_EQ(yf_vu_singular_loops_only(&loops), 0);

    for (YF_VU_NODE* n : sq.inside) n->set_grid(1);
    for (YF_VU_NODE* n : tri.inside) n->set_grid(1);
    // The triangle's one non-grid edge is also a seam. It makes the triangle a non-grid face while
    // seams count, and stops doing so once they are skipped; the square is all grid and never
    // qualifies.
    tri.inside[1]->set_grid(0);
    tri.inside[1]->set_seam(1);
    struct row {
        int skip_seams;
        int expected;
    };
    for (const row& r : {row{0, 1}, row{1, 0}}) {
        YF_VU_ARRAY faces;
        faces.add(nullptr);  // emptied first
        yf_vu_collect_non_grid_faces(&set, &faces, r.skip_seams);
        EXPECT_EQ(faces.count(), r.expected) << r.skip_seams;
    }
    YF_VU_ARRAY corner;
    corner.add(sq.inside[1]);
    // The outer use of the same corner is flagged too, to show that clearing goes round the whole
    // vertex and not just to the listed node.
    sq.outside[1]->set_grid(1);
    yf_vu_clear_grid_markers_around_vertices(&corner);
    EXPECT_EQ(sq.inside[1]->get_grid(), 0);
    EXPECT_EQ(sq.outside[1]->get_grid(), 0);
    EXPECT_EQ(sq.inside[0]->get_grid(), 1);  // other vertices untouched
}
