// Edges on B-spline curves: end vertices from the curve or the caller, closed curves, the
// caller keeping its curve, and interpolated cubics.
#include <gtest/gtest.h>

#include <cmath>

#include "curvix/bs3_curve.hxx"
#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

// Makes edges from B-spline curves and from interpolated points, then reads back their vertices
// and curves. The curve tests build a bs3_curve, hand it to an edge maker, lose the edge and
// delete the curve themselves, because the edge does not take the curve over. The cubic test
// passes plain points, so it has no curve to delete.
class SplineEdges : public ConstructorsTest {};

TEST_F(SplineEdges, OmittedPositionsAreTheCurveEnds) {
    bs3_curve line = bs3_curve_make_line(position(0, 0, 0), position(3, 4, 0));
    EDGE* edge = nullptr;
    ASSERT_TRUE(api_mk_ed_bs3_curve(line, edge).ok());
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(same_point(vertex_at(edge->start()), position(0, 0, 0)));
    EXPECT_TRUE(same_point(vertex_at(edge->end()), position(3, 4, 0)));
    EXPECT_EQ(edge->geometry()->equation().type(), intcurve_type);
    edge->lose();
    // The caller's curve is untouched and still usable.
    EXPECT_TRUE(same_point(bs3_curve_position(bs3_curve_range(line).end_pt(), line), position(3, 4, 0)));
    bs3_curve_delete(line);
}

TEST_F(SplineEdges, GivenPositionsStandAsGiven) {
    bs3_curve line = bs3_curve_make_line(position(0, 0, 0), position(1, 0, 0));
    position start(0, 0.5, 0);
    // NULL_REF leaves the end to the curve, while the given start (0, 0.5, 0) lies half a unit off
    // the line and must still be kept, neither projected nor refused.
    EDGE* edge = make_edge_bs3_curve(line, start, NULL_REF);
    EXPECT_TRUE(same_point(vertex_at(edge->start()), start));
    EXPECT_TRUE(same_point(vertex_at(edge->end()), position(1, 0, 0)));
    edge->lose();
    bs3_curve_delete(line);
}

TEST_F(SplineEdges, ClosedCurveHasOneVertex) {
    // The four points do not repeat the first one, since the periodic interpolation closes the
    // ring itself.
    const position ring[4] = {position(1, 0, 0), position(0, 1, 0), position(-1, 0, 0), position(0, -1, 0)};
    bs3_curve closed = bs3_curve_interp_periodic(4, ring);
    ASSERT_NE(closed, nullptr);
    EDGE* edge = make_edge_bs3_curve(closed, NULL_REF, NULL_REF);
    ASSERT_NE(edge, nullptr);
    // Compares vertex pointers, not positions: two vertices at the same place would fail.
    EXPECT_EQ(edge->start(), edge->end());
    EXPECT_EQ(classify_wire_edge(edge), 5);
    edge->lose();
    bs3_curve_delete(closed);
}

TEST_F(SplineEdges, CubicRunsThroughItsPoints) {
    const position points[3] = {position(0, 0, 0), position(1, 1, 0), position(2, 0, 0)};
    EDGE* edge = nullptr;
    ASSERT_TRUE(api_mk_ed_cubic(3, points, unit_vector(0, 1, 0), unit_vector(0, -1, 0), 0.0, edge).ok());
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(same_point(vertex_at(edge->start()), points[0]));
    EXPECT_TRUE(same_point(vertex_at(edge->end()), points[2]));
    const curve& c = edge->geometry()->equation();
    // The vertices cover the first and last points, so the inner point needs its own check against
    // the curve.
    EXPECT_TRUE(c.test_point(points[1]));
    // The start direction is the one given.
    unit_vector d = c.eval_direction(c.param_range().start_pt());
    EXPECT_NEAR(d.y(), 1.0, 1e-9);
    edge->lose();
}

}  // namespace
