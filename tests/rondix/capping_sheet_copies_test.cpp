// The capping search's nodes along the sheet face each keep their own capping sheet, a copy of
// their parent's with their own piece laid on: a round on a block's top edge whose two ends run
// over the end faces and the chamfers of the block's vertical corner edges is capped in two
// steps at each end, one end's search walking each way round the open coedge.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "rondix/blending_api.hxx"
#include "solcore/options.hxx"

namespace {

class capping_sheet_copies : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

}  // namespace

TEST_F(capping_sheet_copies, round_between_two_chamfered_corners_is_capped_in_two_steps_at_each_end) {
    double volumes[2] = {0.0, 0.0};
    for (int new_capping : {1, 0}) {
        SCOPED_TRACE(new_capping ? "capping search" : "builder's own end");
        block_model block;
        BODY* b = block.body;
        // The vertical edges at y = 5 chamfered by 0.5, then the top edge at y = z = 5 rounded.
        ENTITY_LIST corners = edges_along(b, [](const position& p, const position& q) {
            return std::fabs(p.x() - q.x()) + std::fabs(std::fabs(p.x()) - 5) + std::fabs(p.y() - 5) + std::fabs(q.y() - 5) < 1e-9;
        });
        ASSERT_EQ(corners.count(), 2);
        ASSERT_TRUE(api_chamfer_edges(corners, 0.5).ok());
        ASSERT_EQ(count_body(b), (body_counts{8, 18, 12}));
        ENTITY_LIST top = edges_along(b, [](const position& p, const position& q) {
            return std::fabs(p.y() - 5) + std::fabs(q.y() - 5) + std::fabs(p.z() - 5) + std::fabs(q.z() - 5) < 1e-9;
        });
        ASSERT_EQ(top.count(), 1);
        bl_new_capping.push(new_capping);
        outcome got = api_blend_edges(top, 1.0);
        bl_new_capping.pop();
        ASSERT_TRUE(got.ok()) << got.error_ident();
        // The round's face and its two springs; each end's section is two edges, on the end
        // face and on the chamfer, meeting on their common edge.
        EXPECT_EQ(count_body(b), (body_counts{9, 21, 14}));
        EXPECT_EQ(edges_without_geometry(b), 0);
        volumes[new_capping] = body_volume(b);
        // The chamfers take 2 x 10 x 0.5^2 / 2; the round takes less than its section along
        // the whole top edge, as the chamfers have taken its ends' corners already.
        double chamfered = 1000.0 - 2.5;
        EXPECT_LT(volumes[new_capping], chamfered - 9.0 * (1.0 - M_PI / 4.0));
        EXPECT_GT(volumes[new_capping], chamfered - 10.0 * (1.0 - M_PI / 4.0));
        expect_blended(b, volumes[new_capping], "round between chamfers", 1e-9);
    }
    EXPECT_NEAR(volumes[1], volumes[0], 1e-9);
}
