// Walks of the intersectors round loops and partner rings are bounded by the coedges of the
// body: a loop whose links never come back to its first coedge raises BROKEN_RING
// ("crossor/topology") rather than ending the walk silently and answering from part of it.
#include <gtest/gtest.h>

#include <string>

#include "crossor/closest_points.hxx"
#include "crossor/containment.hxx"
#include "crossor/edge_relations.hxx"
#include "crossor/enclose_void.hxx"
#include "crossor/topology_errors.hxx"
#include "owned_bodies.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_init.hxx"
#include "test_models.hxx"

namespace {

class BrokenRingWalks : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override {
        made_.clear();
        terminate_kernel();
    }
    owned_bodies made_;
};

TEST_F(BrokenRingWalks, ALoopThatDoesNotComeBackRaises) {
    BODY* cube = made_.keep(test_models::body_of(test_models::cube_faces()));
    FACE* bottom = cube->lump()->shell()->first_face();  // z = 0
    COEDGE* first = bottom->loop()->start();
    COEDGE* last = first->previous();
    const position below(0.5, 0.5, -1.0);
    position foot;
    ENTITY* where = nullptr;
    // Sound: the foot below the bottom face, the face's corner found on its boundary.
    ASSERT_TRUE(api_find_cls_ptto_face(below, bottom, foot).ok());
    EXPECT_LT((foot - position(0.5, 0.5, 0)).len(), resabs);
    EXPECT_TRUE(zq_point_on_boundary(first->start_pos(), bottom, where));
    // The last coedge linked back to the second: the walk from the first circles for ever.
    last->set_next(first->next());
    const outcome closest = api_find_cls_ptto_face(position(2, 2, -1), bottom, foot);
    EXPECT_FALSE(closest.ok());
    EXPECT_STREQ(closest.ok() ? "" : closest.error_ident(), "BROKEN_RING");
    err_mess_type code = 0;
    try {
        zq_point_on_boundary(position(7, 7, 0), bottom, where);
    } catch (const error_exception& e) {
        code = e.code();
    }
    EXPECT_EQ(code, broken_ring_error());
    // Mended, the same calls answer again.
    last->set_next(first);
    EXPECT_TRUE(api_find_cls_ptto_face(position(2, 2, -1), bottom, foot).ok());
    EXPECT_LT((foot - position(1, 1, 0)).len(), resabs);
    EXPECT_FALSE(zq_point_on_boundary(position(7, 7, 0), bottom, where));
}

}  // namespace
