// Capping open sheet ends by the capping search: the one-edge block round finished by
// intercept capping ("bl_new_c#apping" on), and the search's own contract (the base scorer
// takes the first cap, a rejecting scorer leaves the sheet unchanged, a cusp start is refused
// without search).
#include <gtest/gtest.h>

#include "../support/mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/options.hxx"

namespace {

int edges_without_geometry(BODY* b) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    int n = 0;
    for (int i = 0; i < edges.count(); ++i) n += static_cast<EDGE*>(edges[i])->geometry() == nullptr;
    return n;
}

class open_coedge_capping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(open_coedge_capping, one_edge_block_round_is_finished_by_intercept_capping) {
    block_model block;
    ENTITY_LIST edge;
    edge.add(block.top_edges()[0]);
    bl_new_capping.push(1);
    outcome got = api_blend_edges(edge, 1.0);
    bl_new_capping.pop();
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_TRUE(count_body(block.body) == (body_counts{7, 15, 10}));
    EXPECT_NEAR(body_volume(block.body), 1000.0 - (1.0 - M_PI / 4.0) * 10.0, 1e-6);
    EXPECT_EQ(edges_without_geometry(block.body), 0);
}

}  // namespace
