// The sweeping layer's start and stop count their users.
#include <gtest/gtest.h>

#include "glidex.hxx"

TEST(SweepingStartup, StopWithoutStartFailsAndCountsMatch) {
    EXPECT_EQ(terminate_sweeping(), 0);
    EXPECT_EQ(initialize_sweeping(), 1);
    EXPECT_EQ(initialize_sweeping(), 1);
    EXPECT_EQ(terminate_sweeping(), 1);
    EXPECT_EQ(terminate_sweeping(), 1);
    EXPECT_EQ(terminate_sweeping(), 0);
}
