// Nearest points of bounded faces (on the surface or, when the foot falls off the face, on
// its edges and vertices), edge convexity between two faces and the edges around a vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossor/closest_points.hxx"
#include "crossor/containment.hxx"
#include "crossor/edge_convexity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/tolerance.hxx"
#include "test_models.hxx"

using namespace test_models;

namespace {

using ClosestConvexity = kept_bodies_test;

// One row of the nearest-point table: the foot of point on the face picked by model must land on
// expected. The name is printed with a failure, since all rows share one loop.
struct closest_case {
    const char* name;
    // Indexes the faces array in the test, so the two must keep the same order.
    int model;  // 0 square with hole, 1 cylinder side, 2 sphere cap
    position point;
    position expected;
};

TEST_F(ClosestConvexity, NearestPointsOfTrimmedFaces) {
    FACE* faces[] = {keep(square_with_hole())->lump()->shell()->first_face(),
                     keep(cylinder_faces(1, 2))->lump()->shell()->first_face(),
                     keep(sphere_cap(0.5))->lump()->shell()->first_face()};
    const closest_case cases[] = {
        {"above_the_face", 0, {0.5, 0.5, 3}, {0.5, 0.5, 0}},
        {"above_the_hole", 0, {2, 1.5, 5}, {2, 1, 0}},
        {"beyond_a_corner", 0, {-1, -2, 0}, {0, 0, 0}},
        {"beside_an_edge", 0, {6, 2, 1}, {4, 2, 0}},
        {"beside_the_side", 1, {3, 0, 0.25}, {1, 0, 0.25}},
        {"above_the_rim", 1, {2, 0, 3}, {1, 0, 1}},
        {"on_the_cap", 2, {0, 0, 3}, {0, 0, 1}},
        {"below_the_rim", 2, {2, 0, 0}, {std::sqrt(0.75), 0, 0.5}},
    };
    for (const closest_case& c : cases) {
        position foot;
        const outcome r = api_find_cls_ptto_face(c.point, faces[c.model], foot);
        // A failed call ends the test here, before foot is compared.
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_LT((foot - c.expected).len(), 1e-6) << c.name;
    }
}

TEST_F(ClosestConvexity, MovedFaceAndRefusedFace) {
    BODY* b = keep(square_with_hole());
    // The face's own geometry stays at the origin; the point passed in and the foot returned are
    // both in the moved body's space.
    b->set_transform(new TRANSFORM(translate_transf(vector(10, 0, 0))));
    position foot;
    ASSERT_TRUE(api_find_cls_ptto_face(position(10.5, 0.5, 3), b->lump()->shell()->first_face(), foot).ok());
    EXPECT_LT((foot - position(10.5, 0.5, 0)).len(), 1e-9);
    EXPECT_FALSE(api_find_cls_ptto_face(position(), nullptr, foot).ok());
}

// A negative angle folds the squares into a ridge, a positive one into a valley. An angle of 1e-7
// still counts as concave with tol 0.0, but is smooth once tol is 1e-6.
TEST_F(ClosestConvexity, HingedFacesConvexity) {
    struct cvx_case {
        const char* name;
        double angle;
        double tol;
        bl_ed_convexity expected;
    } cases[] = {
        {"ridge", -0.5, 0.0, bl_ed_convex},
        {"valley", 0.5, 0.0, bl_ed_concave},
        {"flat", 0.0, 0.0, bl_ed_smooth},
        {"nearly_flat_default_tolerance", 1e-7, 0.0, bl_ed_concave},
        {"nearly_flat_loose_tolerance", 1e-7, 1e-6, bl_ed_smooth},
        {"folded_back", std::acos(-1.0), 0.0, bl_ed_cusp},
    };
    for (const cvx_case& c : cases) {
        BODY* b = keep(hinged_squares(c.angle));
        FACE* first = b->lump()->shell()->first_face();
        // The hinge is the edge the two faces share.
        EDGE* hinge = nullptr;
        // The coedges form a ring, so the walk has no end condition of its own and stops at the
        // hinge or after one full turn. A null partner, or a coedge that is its own partner, means
        // no second face.
        for (COEDGE* e = first->loop()->start();; e = e->next()) {
            if (e->partner() != nullptr && e->partner() != e) {
                hinge = e->edge();
                break;
            }
            if (e->next() == first->loop()->start()) break;
        }
        ASSERT_NE(hinge, nullptr) << c.name;
        EXPECT_EQ(bl_edge_mid_cvx(hinge, c.tol), c.expected) << c.name;
        // Both faces are flat, so the angle at the hinge's start equals that at its middle.
        EXPECT_EQ(bl_edge_param_convex(hinge, hinge->start_param(), c.tol), c.expected) << c.name;
        // An edge of the sheet's boundary has one face only.
        EDGE* boundary = nullptr;
        // This walk has no full-turn check: it ends because the square has sides other than the
        // hinge.
        for (COEDGE* e = first->loop()->start(); boundary == nullptr; e = e->next())
            if (e->partner() == nullptr || e->partner() == e) boundary = e->edge();
        EXPECT_EQ(bl_edge_mid_convex(boundary), bl_ed_undefined_cvxty) << c.name;
    }
    EXPECT_STREQ(bl_ed_convexity_name(bl_ed_concave_smooth), "concave_smooth");
}

TEST_F(ClosestConvexity, CubeEdgesAreConvexAndMeetThreeAtACorner) {
    BODY* b = keep(cube_faces());
    ENTITY_LIST edges;
    // Any corner would serve, as three edges meet at each one of a cube.
    VERTEX* corner = b->lump()->shell()->first_face()->loop()->start()->start();
    EXPECT_EQ(zq_q_edges_around_vertex(corner, edges), 3);
    for (int i = 0; i < edges.count(); ++i)
        EXPECT_EQ(bl_edge_mid_convex(static_cast<EDGE*>(edges[i])), bl_ed_convex);
    // The same cube is a closed shell: its centre is inside, a corner on it.
    EXPECT_EQ(point_in_shell(position(0.5, 0.5, 0.5), b->lump()->shell()), point_inside);
    EXPECT_EQ(point_in_shell(position(1, 1, 1), b->lump()->shell()), point_boundary);
}

}  // namespace
