// Trimming and splitting picked curves: the picked side is kept, extensions reach a crossing
// beyond an end, chains close into polygons, middles are removed, splits cut at positions and
// crossings, and refusals change nothing.
#include <cmath>

#include "constructors_fixture.hxx"
#include "construction_support.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology_queries.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

int geomhusk(int entry) { return kernel_geomhusk_errmod.message_code(entry); }

// The tests draw lines in the working plane and pick them with pick_at, whose ray marks the side
// or the place that matters. Trims change the picked edge itself, so the checks read the same
// pointer again afterwards, with ends in working coordinates.
class Trimming : public ConstructorsTest {};

}  // namespace

TEST_F(Trimming, TheSideOfTheCrossingThatIsPickedStays) {
    // The crossing is at x = 2. A pick at 3 lies beyond it and keeps 2 to 4; a pick at 1 lies
    // before it and keeps 0 to 2.
    struct trim_case {
        double pick_x;
        double start_x, end_x;
    } cases[] = {{3.0, 2.0, 4.0}, {1.0, 0.0, 2.0}};
    for (const trim_case& c : cases) {
        // Both lines are drawn anew for each case, because the trim shortens the edge it is given.
        EDGE* line = working_line(0, 0, 4, 0);
        EDGE* across = working_line(2, -1, 2, 1);
        const entity_with_ray boundary = pick_at(across, 2, 0.5);
        ASSERT_TRUE(api_trim_curve(pick_at(line, c.pick_x, 0), nullptr, &boundary).ok());
        expect_ends(line, position(c.start_x, 0, 0), position(c.end_x, 0, 0));
        EXPECT_NEAR(edge_length(line), 2.0, 1e-9);
    }
}

TEST_F(Trimming, ABoundaryBeyondTheEndExtendsTheLine) {
    EDGE* line = working_line(0, 0, 2, 0);
    // The crossing at x = 3 lies one unit past the line's end at 2. The end moves out to it while
    // the start stays at 0.
    EDGE* across = working_line(3, -1, 3, 1);
    const entity_with_ray boundary = pick_at(across, 3, 0);
    ASSERT_TRUE(api_trim_curve(pick_at(line, 1, 0), nullptr, &boundary).ok());
    expect_ends(line, position(0, 0, 0), position(3, 0, 0));
    EXPECT_NEAR(edge_length(line), 3.0, 1e-9);
}

TEST_F(Trimming, OfTwoCrossingsTheOneNearerTheBoundaryPickIsUsed) {
    EDGE* line = working_line(0, 0, 4, 0);
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(to_model(position(2, 0, 0)), 1.0, 0.0, 6.2831853071796, circle).ok());
    // The circle meets the line at x = 1 and x = 3. The pick (1.1, 0.4) is about 0.41 from the
    // first crossing and 1.94 from the second, so the line is cut at 1, and its own pick at 0.5
    // keeps the part from 0 to 1.
    const entity_with_ray near_left = pick_at(circle, 1.1, 0.4);
    ASSERT_TRUE(api_trim_curve(pick_at(line, 0.5, 0), nullptr, &near_left).ok());
    expect_ends(line, position(0, 0, 0), position(1, 0, 0));
}

TEST_F(Trimming, AtItsOwnPickTheHalfBeyondTheMiddleDecides) {
    EDGE* line = working_line(0, 0, 4, 0);
    const position at = to_model(position(3, 0, 0));
    // The pick and the trim point coincide, so the pick cannot name a side. The point at 3 is past
    // the middle at 2, so the end moves and 0 to 3 stays.
    ASSERT_TRUE(api_trim_curve(pick_at(line, 3, 0), &at, nullptr).ok());
    expect_ends(line, position(0, 0, 0), position(3, 0, 0));
    EDGE* other = working_line(0, 0, 4, 0);
    const position low = to_model(position(1, 0, 0));
    // The point at 1 is before the middle, so this time the start moves and 1 to 4 stays.
    ASSERT_TRUE(api_trim_curve(pick_at(other, 1, 0), &low, nullptr).ok());
    expect_ends(other, position(1, 0, 0), position(4, 0, 0));
}

TEST_F(Trimming, RefusalsNameTheirReasonAndMoveNothing) {
    EDGE* line = working_line(0, 0, 4, 0);
    EDGE* parallel = working_line(0, 1, 4, 1);
    const entity_with_ray apart = pick_at(parallel, 2, 1);
    // With neither a position nor a boundary there is nothing to trim to. The next call does have
    // a boundary, but a parallel line never crosses, and that has its own entry.
    EXPECT_EQ(api_trim_curve(pick_at(line, 3, 0), nullptr, nullptr).error_number(), geomhusk(6));
    EXPECT_EQ(api_trim_curve(pick_at(line, 3, 0), nullptr, &apart).error_number(), geomhusk(7));
    expect_ends(line, position(0, 0, 0), position(4, 0, 0));
    APOINT* point = nullptr;
    ASSERT_TRUE(api_create_point(position(0, 0, 0), point).ok());
    // A point entity is no curve to trim. The boundary passed with it is a real picked edge, so
    // the refusal comes from the entity.
    EXPECT_EQ(api_trim_curve(entity_with_ray(point, pick_ray()), nullptr, &apart).error_number(), geomhusk(2));
    BODY* block = nullptr;
    ASSERT_TRUE(api_solid_block(position(0, 0, 0), position(1, 1, 1), block).ok());
    ENTITY_LIST edges;
    get_edges(block, edges);
    const position at(0.5, 0.5, 0.5);
    // An edge that belongs to a solid is refused even with a trim position supplied; moving its
    // ends would break the faces that share it.
    EXPECT_EQ(api_trim_curve(entity_with_ray(edges[0], pick_ray()), &at, nullptr).error_number(), geomhusk(5));
}

TEST_F(Trimming, TwoCrossingLinesKeepTheirPickedArms) {
    EDGE* a = working_line(0, 0, 4, 4);
    EDGE* b = working_line(0, 4, 4, 0);
    // The diagonals cross at (2, 2). The pick (3, 3) keeps the end arm of the first and (1, 3) the
    // start arm of the second, so one call trims the start of one edge and the end of the other.
    ASSERT_TRUE(api_trim_2curves(pick_at(a, 3, 3), pick_at(b, 1, 3)).ok());
    expect_ends(a, position(2, 2, 0), position(4, 4, 0));
    expect_ends(b, position(0, 4, 0), position(2, 2, 0));
}

TEST_F(Trimming, AClosedChainOfFourLinesBecomesAPolygon) {
    const overrunning_rectangle sketch;
    ENTITY_LIST edges;
    // The third argument closes the chain, so the last line is also trimmed against the first.
    // Each line overruns its corners by one unit; the bottom goes from -1 to 5 down to 0 to 4.
    ASSERT_TRUE(api_trim_chain(4, sketch.picks, 1, edges).ok());
    ASSERT_EQ(edges.count(), 4);
    expect_ends(sketch.bottom, position(0, 0, 0), position(4, 0, 0));
    expect_ends(sketch.right, position(4, 0, 0), position(4, 3, 0));
    expect_ends(sketch.top, position(4, 3, 0), position(0, 3, 0));
    expect_ends(sketch.left, position(0, 3, 0), position(0, 0, 0));
    // A chain of one pick has no neighbour to be trimmed against.
    EXPECT_EQ(api_trim_chain(1, sketch.picks, 0, edges).error_number(), geomhusk(6));
}

TEST_F(Trimming, AnEdgePickedTwiceInAChainWorksOnACopyTheSecondTime) {
    EDGE* base = working_line(0, 0, 6, 0);
    EDGE* left = working_line(1, -1, 1, 2);
    EDGE* right = working_line(5, -1, 5, 2);
    // The base comes up second and fourth, between the same two uprights. Its first use already
    // trims it, so the fourth place needs an edge of its own.
    const entity_with_ray picks[] = {pick_at(left, 1, 1), pick_at(base, 3, 0), pick_at(right, 5, 1),
                                     pick_at(base, 3, 0)};
    ENTITY_LIST edges;
    ASSERT_TRUE(api_trim_chain(4, picks, 0, edges).ok());
    ASSERT_EQ(edges.count(), 4);
    // The first use works on the picked edge itself; only the repeated one is replaced by another
    // edge.
    EXPECT_EQ(edges[1], base);
    ASSERT_NE(edges[3], base);
    EXPECT_TRUE(is_EDGE(edges[3]));
    // Both pieces lie on the base line.
    EXPECT_NEAR(to_wcs(static_cast<EDGE*>(edges[3])->start_pos()).y(), 0.0, 1e-9);
    EXPECT_NEAR(to_wcs(static_cast<EDGE*>(edges[3])->end_pos()).y(), 0.0, 1e-9);
}

TEST_F(Trimming, AMiddleTrimOfACircleRemovesThePickedArc) {
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 2.0, 0.0, 6.2831853071796, circle).ok());
    const position a(2, 0, 0), b(0, 2, 0);
    // The pointer starts out non-null, so the null check below proves that the call cleared it.
    EDGE* second = circle;
    // The pick at 45 degrees lies on the quarter between the two trim points, and that quarter
    // goes. A closed curve cut at two points leaves a single piece, from (0, 2) the long way round
    // to (2, 0), with length 3/4 of 4 pi = 3 pi.
    ASSERT_TRUE(api_trim_middle(pick_at(circle, std::sqrt(2.0), std::sqrt(2.0)), &a, nullptr, &b, nullptr, second).ok());
    EXPECT_EQ(second, nullptr);
    expect_ends(circle, position(0, 2, 0), position(2, 0, 0));
    EXPECT_NEAR(edge_length(circle), 3.0 * pi, 1e-6);
}

TEST_F(Trimming, AMiddleTrimOfALineLeavesTwoPiecesUnlessTheTrimPointsAreItsEnds) {
    EDGE* line = working_line(0, 0, 6, 0);
    // The trim points are given in descending order along the line; the pieces must still come out
    // as 0 to 2 in the original edge and 4 to 6 in the second.
    const position a(4, 0, 0), b(2, 0, 0);
    EDGE* second = nullptr;
    ASSERT_TRUE(api_trim_middle(pick_at(line, 3, 0), &a, nullptr, &b, nullptr, second).ok());
    expect_ends(line, position(0, 0, 0), position(2, 0, 0));
    ASSERT_NE(second, nullptr);
    expect_ends(second, position(4, 0, 0), position(6, 0, 0));
    EDGE* whole = working_line(0, 0, 6, 0);
    const position s(0, 0, 0), e(6, 0, 0);
    EDGE* none = whole;
    // Trim points at both ends leave nothing outside the picked middle, so no second piece exists
    // and the pointer is cleared.
    ASSERT_TRUE(api_trim_middle(pick_at(whole, 3, 0), &s, nullptr, &e, nullptr, none).ok());
    EXPECT_EQ(none, nullptr);
}

TEST_F(Trimming, SplittingCutsAtAPositionOrACrossingAndRefusesAPointOffTheCurve) {
    EDGE* line = working_line(0, 0, 4, 0);
    ENTITY_LIST pieces;
    const position middle(2, 0, 0);
    ASSERT_TRUE(api_split_curve(line, &middle, nullptr, pieces).ok());
    ASSERT_EQ(pieces.count(), 2);
    // The original edge keeps the first half, and the second half is a new edge placed after it in
    // the list.
    expect_ends(line, position(0, 0, 0), position(2, 0, 0));
    expect_ends(static_cast<EDGE*>(pieces[1]), position(2, 0, 0), position(4, 0, 0));

    ENTITY_LIST unchanged;
    // After the first split the line ends at (2, 0), so this position is an end already. The call
    // succeeds and lists the edge as one piece.
    const position end(2, 0, 0);
    ASSERT_TRUE(api_split_curve(line, &end, nullptr, unchanged).ok());
    EXPECT_EQ(unchanged.count(), 1);

    ENTITY_LIST refused;
    // This point is one unit off the line; it is refused and not moved to the nearest place on the
    // curve.
    const position off(1, 1, 0);
    EXPECT_EQ(api_split_curve(line, &off, nullptr, refused).error_number(), geomhusk(16));

    EDGE* long_line = working_line(0, 0, 6, 0);
    EDGE* zigzag = nullptr;
    // The heights change sign three times from point to point, so the spline must cross the line
    // at least three times between x = 1 and x = 4.
    const position points[] = {position(1, -1, 0), position(2, 1, 0), position(3, -1, 0), position(4, 1, 0)};
    ASSERT_TRUE(api_curve_spline(4, points, nullptr, nullptr, zigzag).ok());
    ENTITY_LIST cut;
    ASSERT_TRUE(api_split_curve(long_line, nullptr, zigzag, cut).ok());
    EXPECT_GE(cut.count(), 3);
    double total = 0.0;
    for (int i = 0; i < cut.count(); ++i) total += edge_length(static_cast<EDGE*>(cut[i]));
    // The pieces must add up to the original 6, which shows that no stretch was lost or counted
    // twice.
    EXPECT_NEAR(total, 6.0, 1e-6);
}

TEST_F(Trimming, AnEdgeSplitAgainstItselfIsCutWhereItCrossesItself) {
    EDGE* loop = nullptr;
    const position points[] = {position(0, 0, 0), position(2, 2, 0), position(2, 0, 0), position(0, 2, 0)};
    ASSERT_TRUE(api_curve_spline(4, points, nullptr, nullptr, loop).ok());
    // The length is taken before the split, since splitting shortens the edge it is given.
    const double before = edge_length(loop);
    ENTITY_LIST pieces;
    ASSERT_TRUE(api_split_curve(loop, nullptr, loop, pieces).ok());
    // One self-crossing is passed twice along the curve, so it cuts at two parameters and gives
    // three pieces: the lead-in, the loop and the tail.
    ASSERT_EQ(pieces.count(), 3);
    double total = 0.0;
    for (int i = 0; i < pieces.count(); ++i) total += edge_length(static_cast<EDGE*>(pieces[i]));
    EXPECT_NEAR(total, before, 1e-6);
    // The middle piece is the loop, so it starts and ends at the crossing.
    expect_at(static_cast<EDGE*>(pieces[1])->start_pos(), static_cast<EDGE*>(pieces[1])->end_pos(), 1e-5);
}

TEST_F(Trimming, EdgesOfBodiesAreCopiedIntoAWireAndAFaceInTheListIsRefused) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_solid_block(position(0, 0, 0), position(2, 2, 2), block).ok());
    // The move puts the block at x from 10 to 12, well away from where it was made, so a copy that
    // ignored the body's transform would show up near x = 0.
    ASSERT_TRUE(api_apply_transf(block, translate_transf(vector(10, 0, 0))).ok());
    ENTITY_LIST edges;
    get_edges(block, edges);
    ENTITY_LIST one;
    one.add(edges[0]);
    BODY* wire = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(one, wire).ok());
    ASSERT_NE(wire, nullptr);
    EXPECT_NEAR(wire_len(wire), 2.0, 1e-9);
    ENTITY_LIST wire_edges;
    get_edges(wire, wire_edges);
    // The wire gets an edge of its own, so the block keeps the one it had.
    EXPECT_NE(wire_edges[0], edges[0]);
    EXPECT_GE(static_cast<EDGE*>(wire_edges[0])->start_pos().x(), 9.0 - 1e-9);  // under the body's transform

    ENTITY_LIST with_face;
    ENTITY_LIST faces;
    get_faces(block, faces);
    with_face.add(edges[1]);
    with_face.add(faces[0]);
    BODY* refused = nullptr;
    // The list starts with a good edge, so the face behind it must be noticed and no wire built
    // from the edge alone.
    EXPECT_EQ(create_wire_from_edge_list(with_face, refused).error_number(), kernel_api_errmod.message_code(18));
    EXPECT_EQ(refused, nullptr);
}

TEST_F(Trimming, AnUpdateThatWouldTurnALineInsideOutIsRefusedAndMovesNothing) {
    EDGE* line = working_line(0, 0, 4, 0);
    // The new start at 3 lies beyond the new end at 1, against the direction of the line. Both
    // ends must be refused together, or the edge would be left half moved.
    const outcome result = update_edge(line, position(3, 0, 0), position(1, 0, 0));
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(3));
    expect_ends(line, position(0, 0, 0), position(4, 0, 0));
    EXPECT_NEAR(edge_length(line), 4.0, 1e-9);
    // Ends in the right order are accepted even past the old end at 4: the edge now runs from 1 to
    // 6, a length of 5.
    ASSERT_TRUE(update_edge(line, position(1, 0, 0), position(6, 0, 0)).ok());
    expect_ends(line, position(1, 0, 0), position(6, 0, 0));
    EXPECT_NEAR(edge_length(line), 5.0, 1e-9);
}

TEST_F(Trimming, AnArcTrimmedToABoundaryBehindItsStartIsExtendedRoundItsCircle) {
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 2.0, 0.0, pi / 2, arc).ok());
    // The boundary crosses the circle at -20 degrees, just behind the arc's start at 0.
    const double behind = -20.0 * pi / 180.0;
    EDGE* radial = working_line(0, 0, 3 * std::cos(behind), 3 * std::sin(behind));
    const entity_with_ray boundary = pick_at(radial, 2.5 * std::cos(behind), 2.5 * std::sin(behind));
    // Picking at 10 degrees names the part of the arc next to its start as the one to keep.
    const double near_start = 10.0 * pi / 180.0;
    ASSERT_TRUE(api_trim_curve(pick_at(arc, 2 * std::cos(near_start), 2 * std::sin(near_start)), nullptr, &boundary).ok());
    expect_ends(arc, position(2 * std::cos(behind), 2 * std::sin(behind), 0), position(0, 2, 0));
    // The arc now sweeps 90 + 20 = 110 degrees at radius 2, about 3.84. Going the other way round
    // to the boundary would give a different length.
    EXPECT_NEAR(edge_length(arc), 2.0 * (pi / 2 - behind), 1e-6);
    std::unique_ptr<bounded_curve> c(get_bounded_curve(arc, 1));
    // The old start (2, 0) is now an inner point of the arc and must still lie on it.
    EXPECT_TRUE(c->test_point(position(2, 0, 0)));
}
