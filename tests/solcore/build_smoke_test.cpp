// Checks that the kernel layer links into a test program.
#include <gtest/gtest.h>
#include <solcore.hxx>

TEST(Build, KernelLinks) { EXPECT_EQ(1 + 1, 2); }
