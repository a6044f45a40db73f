// Start and stop of the constructors library: use counting, what the first start starts, and
// what loading the library registers.
#include <gtest/gtest.h>

#include "makrin.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/options.hxx"

TEST(ConstructorStartup, OnlyTheFirstStartAndTheLastStopAct) {
    int kernel_users = kernel_use_count();
    EXPECT_EQ(initialize_constructors(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_users + 1);
    EXPECT_EQ(initialize_constructors(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_users + 1);  // the second start starts nothing
    EXPECT_EQ(terminate_constructors(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_users + 1);  // and the first stop stops nothing
    EXPECT_EQ(terminate_constructors(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_users);
}

TEST(ConstructorStartup, StopWithoutStartReturnsZeroAndLeavesTheCount) {
    int kernel_users = kernel_use_count();
    EXPECT_EQ(terminate_constructors(), 0);
    EXPECT_EQ(kernel_use_count(), kernel_users);
    // The count stayed at 0: a start now is a first start again.
    EXPECT_EQ(initialize_constructors(), 1);
    EXPECT_EQ(kernel_use_count(), kernel_users + 1);
    EXPECT_EQ(terminate_constructors(), 1);
}

TEST(ConstructorStartup, PublicPairReportsAStopWithoutStart) {
    EXPECT_TRUE(api_initialize_constructors().ok());
    EXPECT_TRUE(api_terminate_constructors().ok());
    outcome extra = api_terminate_constructors();
    EXPECT_EQ(extra.error_number(), kernel_api_errmod.message_code(0));
}

TEST(ConstructorStartup, LoadingRegistersOptionAndErrorModule) {
    option_header* props = find_option("props");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props, &makrin_props_option);
    EXPECT_EQ(props->value(), 0);
    EXPECT_STREQ(makrin_ewire_errmod.path(), "makrin/kernwire/ewire");
    ASSERT_EQ(makrin_ewire_errmod.entry_count(), 5);
    const char* idents[5] = {"CLOSED_EDGE", "DISCONNECTED_WIRE", "EMPTY_EDGE_LIST", "UNBOUNDED_EDGE",
                             "WIRE_SELF_INTERSECTS"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(find_err_ident(makrin_ewire_errmod.message_code(i)), idents[i]);
    EXPECT_STREQ(find_err_mess(makrin_ewire_errmod.message_code(DISCONNECTED_WIRE)), "Edges for wire are not connected");
}
