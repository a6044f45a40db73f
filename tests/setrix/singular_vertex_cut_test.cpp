// Booleans whose section runs through the singular points of a face: an apple or lemon torus
// cut by a plane through its axis points, a pinched doubly periodic spline cut through its pole,
// and a block touching a lemon at its tip.
#include "body_counts.hxx"
#include "closed_spline_bodies.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

class SingularVertexCut : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override { flush_lost_entities(); }
};

TEST_F(SingularVertexCut, AppleTorusLessAHalfSpaceThroughItsAxis) {
    BODY* blank = nullptr;
    ASSERT_TRUE(api_make_torus(1.0, 2.0, blank).ok());
    BODY* tool = nullptr;
    ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
    api_apply_transf(tool, translate_transf(vector(5, 0, 0)));
    if (std::getenv("TRACE_BOOL2") != nullptr) { find_module_debug("bool2")->set_level(40); find_module_debug("bool1")->set_level(40); }
    const outcome cut = api_boolean(tool, blank, bool_subtract);
    find_module_debug("bool2")->set_level(0); find_module_debug("bool1")->set_level(0);
    EXPECT_TRUE(cut.ok()) << cut.error_ident();
    std::printf("counts %d %d %d\n", count_body(blank).faces, count_body(blank).edges, count_body(blank).vertices);
    api_del_entity(blank);
}

}  // namespace
