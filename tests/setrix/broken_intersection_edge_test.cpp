// A Boolean whose result would hold an intersection edge whose curve has left its spline (every
// point on the surfaces, the spline bent off them) is refused by the result check, and the
// bodies stay as they were.
#include "boolean_pair_fixture.hxx"
#include "random_solids.hxx"
#include "setrix_test_support.hxx"

#include "body_counts.hxx"
#include "broken_curves.hxx"
#include "setrix.hxx"
#include "solcore/intcurve_checks.hxx"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace {

random_solid solid(solid_kind kind, double a, double b, double c, const transf& placement = transf()) {
    random_solid s;
    s.kind = kind, s.a = a, s.b = b, s.c = c;
    s.place(placement);
    return s;
}

class BrokenIntersectionEdge : public boolean_pair_fixture {};

TEST_F(BrokenIntersectionEdge, AResultHoldingOneIsRefusedAndChangesNothing) {
    // Two crossing cylinders united: their intersection edges are marched curves.
    blank = solid(solid_kind::cylinder, 1, 4, 0).make();
    tool = solid(solid_kind::cylinder, 0.4, 4, 0, rotate_transf(std::numbers::pi / 2, vector(0, 1, 0))).make();
    ASSERT_TRUE(run(bool_unite).ok());
    EDGE* edge = first_intcurve_edge(blank);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(intcurve_edge_fault(edge), "");
    bend_intcurve_spline(edge, vector(0, 0, 0.05));
    const std::string fault = intcurve_edge_fault(edge);
    EXPECT_NE(fault, "");
    // A block far away united with the body: the result holds the broken edge untouched.
    const body_counts before = count_body(blank);
    const double volume = measure_volume(blank).value;
    tool = solid(solid_kind::cuboid, 1, 1, 1, translate_transf(vector(10, 0, 0))).make();
    const outcome refused = run(bool_unite);
    ASSERT_FALSE(refused.ok());
    EXPECT_STREQ(refused.error_ident(), "INTERNAL_INCONS");
    EXPECT_EQ(refused.detail(), "result of the Boolean: " + fault);
    EXPECT_EQ(count_body(blank), before);
    EXPECT_NEAR(measure_volume(blank).value, volume, 1e-6 * volume);
    EXPECT_EQ(intcurve_edge_fault(first_intcurve_edge(blank)), fault);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(count_body(tool), (body_counts{6, 12, 8}));
}

}  // namespace
