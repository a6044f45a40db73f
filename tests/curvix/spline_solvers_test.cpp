// Tangency solvers in a plane, checked against circles and lines with known answers.
#include <gtest/gtest.h>

#include "spline_fixtures.hxx"

namespace {

// The circle is built about the origin and then moved in place, so parameter 1 is still its top,
// now at centre + (0, r, 0).
bs3_curve circle_at(double r, const vector& centre) {
    bs3_curve c = rational_circle(r);
    bs3_curve_trans(c, translate_transf(centre));
    return c;
}

TEST(SplineSolvers, TangentPointsFromAPointOnACircle) {
    bs3_curve c = rational_circle(1.0);
    position pts[20];
    int count = -1;
    ASSERT_NE(bs3_curve_line_tan_pt_crv(position(2, 0, 0), c, unit_vector(0, 0, 1), 20, count, pts), 0);
    ASSERT_EQ(count, 2);
    // The tangent points from (2, 0) lie at x = 1/2, y = +-sqrt(3)/2.
    for (int i = 0; i < 2; ++i) {
        // The touch point's x is r * r / d = 1 / 2 for a point at distance d = 2. The test fixes
        // no order for the two points, so y is compared by size.
        EXPECT_NEAR(pts[i].x(), 0.5, 1e-9);
        EXPECT_NEAR(std::fabs(pts[i].y()), std::sqrt(3.0) / 2, 1e-9);
    }
    // From inside there is none.
    ASSERT_NE(bs3_curve_line_tan_pt_crv(position(0.2, 0, 0), c, unit_vector(0, 0, 1), 20, count, pts), 0);
    // Finding no tangent is still a success: the call returns nonzero and reports a count of 0.
    EXPECT_EQ(count, 0);
    bs3_curve_delete(c);
}

TEST(SplineSolvers, LineTangentToTwoCircles) {
    bs3_curve a = circle_at(1.0, vector(0, 0, 0)), b = circle_at(1.0, vector(4, 0, 0));
    // Two separate circles have four common tangents. The parameters go in as starting points and
    // come back as the touch points, and these starts must lead to the upper outer line, y = 1.
    double t1 = 0.9, t2 = 1.1;  // near the tops (parameter 1 is (0, r))
    position p1, p2;
    ASSERT_NE(bs3_curve_line_tan_2crv(a, t1, b, t2, unit_vector(0, 0, 1), p1, p2), 0);
    EXPECT_LT((p1 - position(0, 1, 0)).len(), 1e-8);
    EXPECT_LT((p2 - position(4, 1, 0)).len(), 1e-8);
    EXPECT_NEAR(t1, 1.0, 1e-7);
    bs3_curve_delete(a);
    bs3_curve_delete(b);
}

TEST(SplineSolvers, CircleTangentToThreeLinesIsTheIncircle) {
    // Triangle (0,0), (4,0), (0,3): incircle radius 1 centred at (1, 1).
    bs3_curve l1 = bs3_curve_make_line({-1, 0, 0}, {5, 0, 0});
    bs3_curve l2 = bs3_curve_make_line({0, -1, 0}, {0, 4, 0});
    bs3_curve l3 = bs3_curve_make_line({4, 0, 0}, {0, 3, 0});
    double t1 = 0.3, t2 = 0.4, t3 = 0.5;
    double radius = 0;
    position centre;
    // Unlike the line solvers above, this one returns 0 on success. Three lines have four tangent
    // circles, the incircle and three excircles, and these starts must lead to the incircle.
    ASSERT_EQ(bs3_curve_arc_3curve(l1, t1, l2, t2, l3, t3, unit_vector(0, 0, 1), radius, centre), 0);
    // The radius follows from the sides: (3 + 4 - 5) / 2 = 1.
    EXPECT_NEAR(radius, 1.0, 1e-9);
    EXPECT_LT((centre - position(1, 1, 0)).len(), 1e-9);
    EXPECT_LT((bs3_curve_position(t1, l1) - position(1, 0, 0)).len(), 1e-9);
    EXPECT_LT((bs3_curve_position(t2, l2) - position(0, 1, 0)).len(), 1e-9);
    for (bs3_curve c : {l1, l2, l3}) delete c;
}

TEST(SplineSolvers, FilletBetweenTwoLinesTouchesBoth) {
    bs3_curve l1 = bs3_curve_make_line({0, 0, 0}, {10, 0, 0});
    bs3_curve l2 = bs3_curve_make_line({0, 0, 0}, {0, 10, 0});
    bs3_curve arc = bs3_curve_fillet_curves(l1, 2.0, 0.5, l2, 2.0, 0.5, unit_vector(0, 0, 1));
    ASSERT_NE(arc, nullptr);
    EXPECT_LT((bs3_curve_start(arc) - position(2, 0, 0)).len(), 1e-9);
    EXPECT_LT((bs3_curve_end(arc) - position(0, 2, 0)).len(), 1e-9);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR((bs3_curve_position(i / 10.0, arc) - position(2, 2, 0)).len(), 2.0, 1e-9);
    EXPECT_EQ(bs3_curve_fillet_curves(l1, -1.0, 0.5, l2, 2.0, 0.5, unit_vector(0, 0, 1)), nullptr);
    for (bs3_curve c : {l1, l2, arc}) delete c;
}

TEST(SplineSolvers, MoreTangentPointsThanTheArrayHoldsFailsWithThoseItHolds) {
    bs3_curve c = rational_circle(1.0);
    position pts[2];
    int count = -1;
    // Two tangent points from (2, 0): an array of one cannot hold them.
    EXPECT_EQ(bs3_curve_line_tan_pt_crv(position(2, 0, 0), c, unit_vector(0, 0, 1), 1, count, pts), 0);
    EXPECT_EQ(bs_last_error(), bs_capacity_reached);
    // The count is the number stored, not the number found, so pts may be read up to it even after
    // the failure.
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(pts[0].x(), 0.5, 1e-9);
    EXPECT_NE(bs3_curve_line_tan_pt_crv(position(2, 0, 0), c, unit_vector(0, 0, 1), 2, count, pts), 0);
    EXPECT_EQ(count, 2);
    bs3_curve_delete(c);
}

TEST(SplineSolvers, ATangencySolveThatReachesItsNewtonBoundFails) {
    bs3_curve a = circle_at(1.0, vector(0, 0, 0)), b = circle_at(1.0, vector(4, 0, 0));
    // The limit is shared state reached through a returned reference. It is put back before any
    // check, because a failing ASSERT leaves the test at once and later solves would run with a
    // bound of 1.
    const int kept = bs_tangency_newton_limit();
    bs_tangency_newton_limit() = 1;
    double t1 = 0.9, t2 = 1.1;
    position p1, p2;
    const int found = bs3_curve_line_tan_2crv(a, t1, b, t2, unit_vector(0, 0, 1), p1, p2);
    bs_tangency_newton_limit() = kept;
    EXPECT_EQ(found, 0);
    EXPECT_EQ(bs_last_error(), bs_fit_failed);
    // The start parameters are left as they were, not moved to an unconverged point.
    EXPECT_EQ(t1, 0.9);
    EXPECT_EQ(t2, 1.1);
    // The same starts now converge under the usual bound, which shows that the limit alone caused
    // the failure.
    ASSERT_NE(bs3_curve_line_tan_2crv(a, t1, b, t2, unit_vector(0, 0, 1), p1, p2), 0);
    EXPECT_LT((p1 - position(0, 1, 0)).len(), 1e-8);
    bs3_curve_delete(a);
    bs3_curve_delete(b);
}

}  // namespace
