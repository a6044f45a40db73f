// Scratch reproduction of the Boolean-stage refusals met by blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../support/mass_checks.hxx"
#include "blend_test_support.hxx"

namespace {

class boolean_stage_blends : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_blending(), 1);
        if (const char* m = std::getenv("BB_TRACE")) {
            static std::FILE* fp = std::fopen("/tmp/bb/trace.txt", "w");
            set_debug_file(fp);
            set_module_debug(m, std::atoi(std::getenv("BB_LEVEL")));
        }
    }
    void TearDown() override { terminate_blending(); }
};

TEST_F(boolean_stage_blends, unequal_rounds) {
    block_model block;
    ENTITY_LIST three = edges_at_corner(block.body, position(5, 5, 5));
    ENTITY_LIST small, large, both;
    small.add(three[0]);
    large.add(three[1]);
    both.add(three[0]);
    both.add(three[1]);
    ASSERT_TRUE(api_set_const_rounds(small, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(large, 1.5, 0, 0, 0, 0, 1, 1).ok());
    outcome got = api_fix_blends(both);
    EXPECT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    std::printf("volume %.8f\n", body_volume(block.body));
}

TEST_F(boolean_stage_blends, round_and_chamfer) {
    block_model block;
    ENTITY_LIST three = edges_at_corner(block.body, position(5, 5, 5));
    ENTITY_LIST small, large, both;
    small.add(three[0]);
    large.add(three[1]);
    both.add(three[0]);
    both.add(three[1]);
    ASSERT_TRUE(api_set_const_rounds(small, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_chamfers(large, 1.0, 1.0, 0, 0, 0, 0, 1, 1).ok());
    outcome got = api_fix_blends(both);
    EXPECT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    std::printf("volume %.8f\n", body_volume(block.body));
}

TEST_F(boolean_stage_blends, four_chamfers) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    outcome got = api_chamfer_edges(top, 1.0);
    EXPECT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    std::printf("volume %.8f\n", body_volume(block.body));
}

TEST_F(boolean_stage_blends, prism_top_edges) {
    for (int n = 2; n <= 5; ++n) {
        owned_body prism;
        ASSERT_TRUE(api_make_prism(10, 5, 5, 12, prism.body).ok());
        ENTITY_LIST all, top;
        get_edges(prism.body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9) top.add(e);
        }
        // consecutive: start from top[0], chain
        ENTITY_LIST chosen;
        EDGE* e = static_cast<EDGE*>(top[0]);
        chosen.add(e);
        VERTEX* v = e->end();
        while (chosen.iteration_count() < n) {
            for (int i = 0; i < top.count(); ++i) {
                auto* f = static_cast<EDGE*>(top[i]);
                if (chosen.lookup(f) >= 0) continue;
                if (f->start() == v || f->end() == v) {
                    chosen.add(f);
                    v = f->start() == v ? f->end() : f->start();
                    break;
                }
            }
        }
        outcome got = api_blend_edges(chosen, 1.0);
        EXPECT_TRUE(got.ok()) << n << " " << got.error_ident() << " " << got.detail();
        std::printf("n %d volume %.8f\n", n, body_volume(prism.body));
    }
}

}  // namespace
