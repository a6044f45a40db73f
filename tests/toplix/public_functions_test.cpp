// Start-up counting and the public functions with their argument checks.

#include <gtest/gtest.h>

#include "euler_fixtures.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

// Checks the start and stop counting of the Euler operators and the api_ functions that separate,
// combine, expand and flatten bodies. Failures are read from the returned outcome, and the body is
// then inspected to see that it was kept. The start-up tests rely on balanced calls, because the
// count they examine outlives a single call. The body tests build their input with the fixtures
// and end by discarding it.
TEST(EulerOpsStartup, CountsStartsAndStopsOnlyAtTheLast) {
    EXPECT_EQ(terminate_euler_ops(), 0);  // nothing started yet
    const int kernel_before = kernel_use_count();
    EXPECT_EQ(initialize_euler_ops(), 1);
    const int kernel_started = kernel_use_count();
    EXPECT_GT(kernel_started, kernel_before);
    EXPECT_EQ(initialize_euler_ops(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_started);  // the second start only counts
    EXPECT_EQ(terminate_euler_ops(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_started);  // others remain: nothing stopped
    EXPECT_EQ(terminate_euler_ops(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_before);
    // One stop more than there were starts returns 0 and must leave the kernel's use count alone.
    EXPECT_EQ(terminate_euler_ops(), 0);
    EXPECT_EQ(kernel_use_count(), kernel_before);
}

TEST(EulerOpsStartup, PublicPairSucceeds) {
    EXPECT_TRUE(api_initialize_euler_ops().ok());
    EXPECT_TRUE(api_terminate_euler_ops().ok());
    // A stop without a start fails with the kernel's generic failure.
    const outcome unmatched = api_terminate_euler_ops();
    EXPECT_FALSE(unmatched.ok());
}

TEST(ApiSeparateBody, OneLumpGivesTheBodyItself) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    int n = 0;
    BODY** bodies = nullptr;
    ASSERT_TRUE(api_separate_body(body, n, bodies).ok());
    ASSERT_EQ(n, 1);
    EXPECT_EQ(bodies[0], body);
    // The caller owns the array; deleting it does not remove the bodies it points to.
    delete[] bodies;
    discard(body);
}

TEST(ApiSeparateBody, TwoLumpsGiveTwoBodies) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    // The first argument is absorbed into the second, so only `body` remains to be discarded and
    // it now has two lumps.
    ASSERT_TRUE(api_combine_body(build_cube(position(3, 0, 0), 1.0), body).ok());
    int n = 0;
    BODY** bodies = nullptr;
    ASSERT_TRUE(api_separate_body(body, n, bodies).ok());
    ASSERT_EQ(n, 2);
    EXPECT_EQ(bodies[0], body);
    EXPECT_NE(bodies[1], body);
    // Entry 0 is `body` itself, which discard handles below, so only the new body is lost here.
    bodies[1]->lose();
    delete[] bodies;
    discard(body);
}

TEST(ApiCombineBody, NullBodyFailsInTheCheckBeforeAnythingChanges) {
    BODY* to = build_cube(position(0, 0, 0), 1.0);
    LUMP* lump = to->lump();
    // Passes null as the first argument, then as the second; `to` must survive both with its
    // single lump.
    for (int which = 0; which < 2; ++which) {
        const outcome result = which == 0 ? api_combine_body(nullptr, to) : api_combine_body(to, nullptr);
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(to->is_lost());
        EXPECT_EQ(to->lump(), lump);
        EXPECT_EQ(lump->next(), nullptr);
    }
    discard(to);
}

TEST(ApiCombineBody, BodyWithItselfIsRefusedAndKept) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    const outcome result = api_combine_body(body, body);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(body->is_lost());
    EXPECT_EQ(count_topology(body).faces, 6);
    discard(body);
}

TEST(ApiExpandAndFlatten, RoundTripThroughThePublicFunctions) {
    // 48 sides and two caps make 50 faces, enough for the expansion to create subshells.
    BODY* body = build_prism(48, 10.0, 1.0, M_PI / 48.0);
    ASSERT_TRUE(api_expand_body(body).ok());
    EXPECT_NE(body->lump()->shell()->subshell(), nullptr);
    ASSERT_TRUE(api_flatten_body(body).ok());
    EXPECT_EQ(body->lump()->shell()->subshell(), nullptr);
    EXPECT_EQ(count_topology(body).faces, 50);
    EXPECT_FALSE(api_expand_body(nullptr).ok());
    EXPECT_FALSE(api_flatten_body(nullptr).ok());
    discard(body);
}

}  // namespace
