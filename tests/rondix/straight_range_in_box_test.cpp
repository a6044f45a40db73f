// The parameter range over which a line's points project into a box, and the blending
// library's reference-counted start.
#include <gtest/gtest.h>

#include "rondix/blending_startup.hxx"
#include "rondix/rondext_hooks.hxx"
#include "rondix/straight_range_in_box.hxx"
#include "solcore/straight.hxx"

// The expected range is the box's projection onto the line, not the stretch of line inside the
// box, and it is in the line's own parameter, so a scale of 2 halves it.
TEST(StraightRangeInBox, ScaledAndObliqueLines) {
    struct line_case {
        straight line;
        box region;
        double low;
        double high;
    };
    // In the oblique case the corner (1, 1) projects to 0.6 + 0.8 = 1.4, though the line leaves
    // the box at 1.25, where y reaches 1. In the last, x = 5 - t, so x from 3 down to 1 gives 2 to
    // 4.
    const line_case cases[] = {
        {straight(position(0, 0, 0), unit_vector(1, 0, 0), 2.0), box(position(1, -1, -1), position(3, 1, 1)), 0.5, 1.5},
        {straight(position(0, 0, 0), unit_vector(0.6, 0.8, 0), 1.0), box(position(0, 0, 0), position(1, 1, 1)), 0.0, 1.4},
        {straight(position(5, 0, 0), unit_vector(-1, 0, 0), 1.0), box(position(1, 0, 0), position(3, 0, 0)), 2.0, 4.0},
    };
    for (const line_case& c : cases) {
        interval r = straight_range_in_box(c.line, c.region);
        ASSERT_TRUE(r.finite());
        EXPECT_NEAR(r.start_pt(), c.low, 1e-12);
        EXPECT_NEAR(r.end_pt(), c.high, 1e-12);
    }
}

TEST(StraightRangeInBox, EmptyBoxOrStillLineGivesNothing) {
    // A default box holds no points to project.
    EXPECT_TRUE(straight_range_in_box(straight(position(), unit_vector(1, 0, 0)), box()).empty());
    // With scale 0 every parameter gives the same point, so no range can be solved for.
    EXPECT_TRUE(straight_range_in_box(straight(position(), unit_vector(1, 0, 0), 0.0),
                                      box(position(0, 0, 0), position(1, 1, 1)))
                    .empty());
}

TEST(BlendingStartup, CountedStartAndHooksUnsetWithoutTheAdvancedLibrary) {
    // This needs a start count of zero on entry, so earlier tests in the process must have
    // balanced their starts.
    EXPECT_EQ(terminate_blending(), 0);
    EXPECT_EQ(initialize_blending(), 1);
    // The results are success flags, not the count: a nested start also returns 1, and two stops
    // succeed before the third returns 0.
    EXPECT_EQ(initialize_blending(), 1);
    EXPECT_EQ(terminate_blending(), 1);
    EXPECT_EQ(terminate_blending(), 1);
    EXPECT_EQ(terminate_blending(), 0);
    EXPECT_EQ(do_rondext_processing_function, nullptr);
    EXPECT_EQ(rondext_cleanup_function, nullptr);
}
