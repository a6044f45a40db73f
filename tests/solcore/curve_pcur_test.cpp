// Parameter curves of a curve as new pcurves: an intcurve's first and second, the second
// negated, and none for an analytic curve or an index it does not hold.
#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

#include <gtest/gtest.h>

#include <memory>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"

namespace {

TEST(CurvePcur, IntcurveGivesEachParameterCurveAsANewCopy) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    intcurve line(bs3_curve_make_line(position(0, 0, 0), position(2, 0, 0)), 1e-6, &floor, &wall,
                  bs2_curve_make_line(par_pos(0, 0), par_pos(2, 0)), bs2_curve_make_line(par_pos(0, 0), par_pos(0, 2)));
    std::unique_ptr<pcurve> first(line.pcur(1));
    std::unique_ptr<pcurve> second(line.pcur(2));
    std::unique_ptr<pcurve> negated(line.pcur(-2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(negated, nullptr);
    interval r = second->param_range();
    double t = r.start_pt() + 0.25 * r.length();
    par_pos a = second->eval_position(t);
    par_pos b = negated->eval_position(-t);
    EXPECT_NEAR(a.u, b.u, 1e-12);
    EXPECT_NEAR(a.v, b.v, 1e-12);
    EXPECT_NEAR(first->eval_position(first->param_range().end_pt()).u, 2.0, 1e-9);
    EXPECT_NE(first->cur(), line.pcur1()); // a copy, not the curve's own
    EXPECT_EQ(line.pcur(3), nullptr);
    EXPECT_EQ(line.pcur(0), nullptr);
}

TEST(CurvePcur, CurvesWithoutParameterCurvesGiveNull) {
    straight axis(position(0, 0, 0), unit_vector(1, 0, 0));
    EXPECT_EQ(axis.pcur(1), nullptr);
    intcurve bare(bs3_curve_make_line(position(0, 0, 0), position(1, 0, 0)));
    EXPECT_EQ(bare.pcur(1), nullptr);
    EXPECT_EQ(bare.pcur(-2), nullptr);
}

} // namespace
