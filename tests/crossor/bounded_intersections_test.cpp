// Intersections of bounded curves: on the whole equations the crossing beyond a line's end is
// found at a parameter above 1; within the stretches it is not, and parameters are bounded.
#include <gtest/gtest.h>

#include <cmath>

#include "crossor/bounded_intersections.hxx"

TEST(BoundedIntersections, WholeEquationsFindTheCrossingOnAnExtension) {
    bounded_line line(position(0, 0, 0), position(2, 0, 0));
    bounded_line upright(position(3, -1, 0), position(3, 1, 0));
    // The last argument 0 asks for the whole equations. The crossing at x = 3 lies 3 / 2 = 1.5
    // along a line that ends at x = 2, while the upright, from y = -1 to 1, is met halfway at 0.5.
    curve_curve_int* whole = intersect_bcrv_bcrv(line, upright, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_NEAR(whole->param1, 1.5, 1e-9);
    EXPECT_NEAR(whole->param2, 0.5, 1e-9);
    EXPECT_NEAR(whole->int_point.x(), 3.0, 1e-9);
    EXPECT_EQ(whole->next, nullptr);
    delete_curve_curve_ints(whole);
    // With 1 the same pair is held to its stretches: 1.5 is past the end at 1, so the list is null
    // and there is nothing to delete.
    EXPECT_EQ(intersect_bcrv_bcrv(line, upright, 1), nullptr);
}

TEST(BoundedIntersections, ALineThroughACircleMeetsItTwiceInOrderAlongTheLine) {
    bounded_line line(position(-3, 0.5, 0), position(3, 0.5, 0));
    bounded_arc arc(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 0.0, 3.14159265358979, 1.0);
    curve_curve_int* both = intersect_bcrv_bcrv(line, arc, 1);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(both->next, nullptr);
    // On the unit circle at height 0.5, x^2 = 1 - 0.25.
    const double x = std::sqrt(0.75);
    EXPECT_NEAR(both->int_point.x(), -x, 1e-7);
    EXPECT_NEAR(both->next->int_point.x(), x, 1e-7);
    EXPECT_NEAR(both->param2, 5.0 / 6.0, 1e-7);  // 150 degrees of a half turn
    // The list follows the line, so the arc's parameter falls from 5/6 to 1/6 (30 of 180 degrees).
    EXPECT_NEAR(both->next->param2, 1.0 / 6.0, 1e-7);
    delete_curve_curve_ints(both);
}

TEST(BoundedIntersections, ALineThroughTheCentreOfAWholeCircleMeetsItAtBothSides) {
    bounded_line line(position(0, 0, 0), position(4, 0, 0));
    bounded_arc circle(position(2, 0, 0), 1.0, unit_vector(0, 0, 1));
    curve_curve_int* both = intersect_bcrv_bcrv(line, circle, 0);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(both->next, nullptr);
    EXPECT_NEAR(both->int_point.x(), 1.0, 1e-7);
    // The circle spans x = 1 to 3, so its near side is 1 / 4 of the way along the line.
    EXPECT_NEAR(both->param1, 0.25, 1e-7);
    EXPECT_NEAR(both->next->int_point.x(), 3.0, 1e-7);
    EXPECT_EQ(both->next->next, nullptr);
    delete_curve_curve_ints(both);
}
