// Bounded curves: normalised parameters, extensions, picks, the arc constructors, edges and
// spline copies made from them, and bounded curves of edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kept_entities_fixture.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

// Each coordinate is compared on its own, so tol bounds the error per axis, not the distance
// between the points. A mismatch does not stop the test.
void expect_near(const position& got, const position& want, double tol = 1e-9) {
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}

// Used by the two tests that make edges, which hand each edge they get back to keep(). The other
// tests use plain curve objects and need no fixture.
class BoundedCurveEdges : public kept_entities_test {};

}  // namespace

TEST(BoundedLine, ParametersRunFromZeroToOneAndExtendBeyondTheEnds) {
    bounded_line line(position(0, 0, 0), position(4, 0, 0));
    EXPECT_TRUE(line.is_line());
    EXPECT_FALSE(line.is_arc());
    EXPECT_EQ(line.get_start_param(), 0.0);
    EXPECT_EQ(line.get_end_param(), 1.0);
    expect_near(line.eval_position(0.25), position(1, 0, 0));
    position p;
    vector d;
    line.eval(0.5, p, d);
    // The derivative is taken over a parameter running from 0 to 1, so its length is that of the
    // line, 4, not 1.
    EXPECT_NEAR(d.x(), 4.0, 1e-12);
    EXPECT_NEAR(line.param(position(3, 0.5, 0)), 0.75, 1e-12);
    position foot;
    double t = 0.0;
    // The foot is not held to the stretch: x = 6 on a line of length 4 gives 6 / 4 = 1.5.
    // test_point below does reject such a point, though it lies on the infinite line.
    line.point_perp(position(6, 1, 0), foot, t);
    expect_near(foot, position(6, 0, 0));
    EXPECT_NEAR(t, 1.5, 1e-12);
    EXPECT_TRUE(line.test_point(position(2, 0, 0)));
    EXPECT_FALSE(line.test_point(position(6, 0, 0)));
    EXPECT_FALSE(line.periodic());
    EXPECT_EQ(line.param_period(), 0.0);
}

TEST(BoundedArc, FromAnglesAQuarterHasAPeriodOfFourAndPointsBehindItsStartReadAboveOne) {
    bounded_arc arc(position(1, 1, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.0, pi / 2, 1.0);
    EXPECT_TRUE(arc.is_arc());
    expect_near(arc.get_start_pt(), position(3, 1, 0));
    expect_near(arc.get_end_pt(), position(1, 3, 0));
    expect_near(arc.eval_position(0.5), position(1 + std::sqrt(2.0), 1 + std::sqrt(2.0), 0));
    EXPECT_FALSE(arc.periodic());  // a quarter, not a whole turn
    // The quarter takes one unit of parameter, so a full turn takes 2 pi / (pi / 2) = 4. The
    // period is reported even though the arc itself is not periodic.
    EXPECT_NEAR(arc.param_period(), 4.0, 1e-12);
    EXPECT_NEAR(arc.get_radius(), 2.0, 1e-12);
    expect_near(arc.get_center(), position(1, 1, 0));
    // The point a little before the start lies just below a whole period.
    const position behind(1 + 2 * std::cos(-0.1), 1 + 2 * std::sin(-0.1), 0);
    // The result is about 3.936, not -0.064: an angle before the start wraps up by one turn.
    EXPECT_NEAR(arc.param(behind), (2 * pi - 0.1) / (pi / 2), 1e-9);
}

TEST(BoundedArc, ParamOfEvalGivesTheParameterBack) {
    std::unique_ptr<bounded_curve> curves[] = {
        std::make_unique<bounded_line>(position(1, 2, 3), position(-2, 5, 1)),
        std::make_unique<bounded_arc>(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), -1.0, 2.0, 0.5),
        std::make_unique<bounded_arc>(position(1, 0, 0), 2.0, unit_vector(1, 1, 1)),
    };
    // The samples stop short of 1 because on the whole circle 0 and 1 are the same point, so the
    // parameter could not be told from the position.
    for (const auto& c : curves)
        for (double t : {0.0, 0.1, 0.5, 0.93})
            EXPECT_NEAR(c->param(c->eval_position(t)), t, 1e-9) << "t = " << t;
}

TEST(BoundedArc, ThroughThreePointsRunsFromTheFirstPastTheSecondToTheThird) {
    bounded_arc half(position(1, 0, 0), position(0, 1, 0), position(-1, 0, 0), 0);
    expect_near(half.get_center(), position(0, 0, 0));
    EXPECT_NEAR(half.get_radius(), 1.0, 1e-12);
    expect_near(half.eval_position(0.5), position(0, 1, 0));
    EXPECT_NEAR(half.get_normal().z(), 1.0, 1e-12);
    // The end points match the first arc, so the middle point alone selects the lower half.
    bounded_arc other_way(position(1, 0, 0), position(0, -1, 0), position(-1, 0, 0), 0);
    expect_near(other_way.eval_position(0.5), position(0, -1, 0));
    // With the last argument 1 the same three points give the whole circle, so one period is the
    // full 0 to 1.
    bounded_arc full(position(1, 0, 0), position(0, 1, 0), position(-1, 0, 0), 1);
    EXPECT_TRUE(full.periodic());
    EXPECT_NEAR(full.param_period(), 1.0, 1e-12);
    std::string detail;
    const err_mess_type code = catch_error(
        [] { bounded_arc on_a_line(position(0, 0, 0), position(1, 0, 0), position(2, 0, 0), 0); }, &detail);
    EXPECT_EQ(code, kernel_geomhusk_errmod.message_code(9));
}

TEST(BoundedArc, AboutACentreTurnsFromOnePointTowardsTheOther) {
    bounded_arc arc(position(0, 0, 0), position(2, 0, 0), position(0, 5, 0), unit_vector(0, 0, 1));
    expect_near(arc.get_end_pt(), position(0, 2, 0));  // the radius is the first point's
    // With the normal turned over, going from +x to +y takes 270 degrees instead of 90, which puts
    // the middle at 135 degrees clockwise.
    bounded_arc clockwise(position(0, 0, 0), position(2, 0, 0), position(0, 5, 0), unit_vector(0, 0, -1));
    expect_near(clockwise.eval_position(0.5), position(-std::sqrt(2.0), -std::sqrt(2.0), 0));
    // The second point lies in the same direction as the first, which is taken as a full turn and
    // not as an empty arc.
    bounded_arc whole(position(0, 0, 0), position(2, 0, 0), position(7, 0, 0), unit_vector(0, 0, 1));
    EXPECT_TRUE(whole.periodic());
}

TEST(BoundedCurvePick, TheRayFindsTheParameterUnderIt) {
    bounded_line line(position(0, 0, 0), position(4, 0, 0));
    EXPECT_NEAR(line.eval_t(pick_ray(position(3, 0.1, 5), unit_vector(0, 0, -1))), 0.75, 1e-12);
    // Unclamped, x = 9 would give 9 / 4 = 2.25.
    EXPECT_EQ(line.eval_t(pick_ray(position(9, 0, 5), unit_vector(0, 0, -1))), 1.0);  // kept on the stretch
    bounded_arc circle(position(0, 0, 0), 1.0, unit_vector(0, 0, 1));
    const position at(std::cos(2.0), std::sin(2.0), 0);
    // This ray starts above the circle and points away from it, so a pick must count points behind
    // the ray's origin too.
    EXPECT_NEAR(circle.eval_t(pick_ray(at + vector(0, 0, 3), unit_vector(0, 0, 1))), circle.param(at), 1e-9);
    // A slanted ray through the point.
    EXPECT_NEAR(circle.eval_t(pick_ray(at + vector(1, 1, 3), normalise(vector(-1, -1, -3)))), circle.param(at), 1e-9);
}

TEST(BoundedCurveSpline, TheSplineCopyRunsOverZeroToOneWithTheSameParameters) {
    bounded_arc arc(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.3, 2.5, 1.0);
    bs3_curve bs = arc.make_bs3_curve();
    ASSERT_NE(bs, nullptr);
    const interval r = bs3_curve_range(bs);
    EXPECT_NEAR(r.start_pt(), 0.0, 1e-12);
    EXPECT_NEAR(r.end_pt(), 1.0, 1e-12);
    // The positions are held to 1e-5, far looser than the range ends above, which leaves room for
    // a fitted spline.
    for (double t : {0.0, 0.3, 0.7, 1.0}) EXPECT_LT((bs3_curve_position(t, bs) - arc.eval_position(t)).len(), 1e-5);
    // The spline belongs to the caller, who has to delete it.
    bs3_curve_delete(bs);
}

TEST_F(BoundedCurveEdges, MakeEdgeGivesAFreeEdgeFromStartToEndAndOneVertexForAWholeCircle) {
    // The bounded line is a temporary that is gone after this statement, so the edge has to stand
    // without it.
    EDGE* line = keep(bounded_line(position(1, 0, 0), position(1, 3, 0)).make_edge());
    expect_near(line->start_pos(), position(1, 0, 0));
    expect_near(line->end_pos(), position(1, 3, 0));
    EXPECT_EQ(line->owner(), nullptr);
    EDGE* circle = keep(bounded_arc(position(0, 0, 0), 2.0, unit_vector(0, 0, 1)).make_edge());
    EXPECT_EQ(circle->start(), circle->end());
    // The edge's range is in radians, unlike the 0 to 1 of the bounded curve it came from.
    EXPECT_NEAR(circle->param_range().length(), 2 * pi, 1e-9);
    const err_mess_type code = catch_error([] { bounded_line(position(1, 1, 1), position(1, 1, 1)).make_edge(); });
    EXPECT_EQ(code, kernel_api_errmod.message_code(3));
}

TEST_F(BoundedCurveEdges, TheBoundedCurveOfAReversedEdgeRunsTheEdgesWay) {
    VERTEX* a = new VERTEX(new APOINT(position(4, 0, 0)));
    VERTEX* b = new VERTEX(new APOINT(position(0, 0, 0)));
    // The straight runs towards +x while the edge goes from x = 4 to x = 0, so the sense must be
    // REVERSED for the two to agree.
    EDGE* edge = keep(new EDGE(a, b, new STRAIGHT(position(0, 0, 0), unit_vector(1, 0, 0)), REVERSED));
    std::unique_ptr<bounded_curve> c(get_bounded_curve(edge, 1));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_line());
    expect_near(c->get_start_pt(), position(4, 0, 0));
    expect_near(c->get_end_pt(), position(0, 0, 0));
    // A quarter of the way from x = 4 is 4 - 0.25 * 4 = 3. Following the straight's own direction
    // would give 1.
    expect_near(c->eval_position(0.25), position(3, 0, 0));
    // An edge without a curve gives null instead of raising an error, so callers need to test the
    // result.
    EDGE* bare = keep(new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0)))));
    EXPECT_EQ(get_bounded_curve(bare, 1), nullptr);
}
