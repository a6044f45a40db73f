// An omitted reference passed from one library into another built with hidden symbols is still
// recognised as omitted: the constructors library, called from here as the Booleans call it,
// takes the curve's ends for the NULL_REF positions instead of the sentinel's zero position.
#include <gtest/gtest.h>

#include "curvix/bs3_curve.hxx"
#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

TEST(NullRefAcrossLibraries, OmittedEdgeEndsAreTheCurveEnds) {
    ASSERT_EQ(initialize_constructors(), 1);
    bs3_curve line = bs3_curve_make_line(position(1, 2, 3), position(4, 2, 3));
    EDGE* edge = make_edge_bs3_curve(line, NULL_REF, NULL_REF);
    ASSERT_NE(edge, nullptr);
    const position start = edge->start()->geometry()->coords();
    const position end = edge->end()->geometry()->coords();
    EXPECT_LT((start - position(1, 2, 3)).len(), 1e-9);
    EXPECT_LT((end - position(4, 2, 3)).len(), 1e-9);
    edge->lose();
    bs3_curve_delete(line);
    flush_lost_entities();
    terminate_constructors();
}

}  // namespace
