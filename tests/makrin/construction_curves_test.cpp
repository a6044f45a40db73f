// Curves of the construction layer: arcs in the working plane, arcs from a centre and two
// points, on a diameter, tangent lines, Bezier curves, fillets with their tangency, changes to
// lines and ellipses, law edges, points and text.
#include <cmath>

#include "constructors_fixture.hxx"
#include "construction_support.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology_queries.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

// Turns an entry of the geomhusk error module into the number that error_number() returns, so the
// tests can name errors by their entry.
int geomhusk(int entry) { return kernel_geomhusk_errmod.message_code(entry); }

// The cast is unchecked: the edge must have geometry, and its curve must be a circle or an
// ellipse. The reference is good only as long as the edge keeps that geometry.
const ellipse& circle_of(EDGE* edge) { return static_cast<const ellipse&>(edge->geometry()->equation()); }

class ConstructionCurves : public ConstructorsTest {
protected:
    void TearDown() override {
        // The active working system is global, so it is cleared before the base fixture cleans up
        // and cannot leak into the next test.
        api_wcs_set_active(nullptr);
        ConstructorsTest::TearDown();
    }
    // A working system at (1, -2, 3) whose x axis is turned 30 degrees about z and whose
    // plane is tilted 20 degrees about that x axis.
    void activate_turned_system() {
        const position origin(1, -2, 3);
        const vector x(std::cos(pi / 6), std::sin(pi / 6), 0);
        const vector y0(-std::sin(pi / 6), std::cos(pi / 6), 0);
        // y0 and the model z axis are unit vectors perpendicular to x and to each other, so this
        // mix with the cosine and sine of 20 degrees is again a unit vector perpendicular to x.
        const vector y = std::cos(pi / 9) * y0 + std::sin(pi / 9) * vector(0, 0, 1);
        WCS* w = nullptr;
        // The axes are given as points, so the directions are added to the origin first.
        ASSERT_TRUE(api_wcs_create(origin, origin + x, origin + y, w).ok());
        ASSERT_TRUE(api_wcs_set_active(w).ok());
    }
};

}  // namespace

TEST_F(ConstructionCurves, AFullArcLiesInTheWorkingPlaneThroughCentrePlusRadiusAlongX) {
    // This must come before to_model, which converts through the active system.
    activate_turned_system();
    const position centre = to_model(position(2, 1, 0));
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_curve_arc(centre, 1.5, 0.0, 6.2831853071796, arc).ok());
    // A full turn is closed on a single vertex, so the two pointers are equal and not merely the
    // positions.
    EXPECT_EQ(arc->start(), arc->end());
    expect_at(arc->start_pos(), centre + 1.5 * wcs_x_axis());
    // The absolute value accepts a normal pointing either way along the working z axis.
    EXPECT_NEAR(std::fabs(circle_of(arc).normal() % wcs_z_axis()), 1.0, 1e-12);
    EXPECT_NEAR(edge_length(arc), 3.0 * pi, 1e-9);
    EDGE* quarter = nullptr;
    ASSERT_TRUE(api_curve_arc(centre, 1.0, 0.0, pi / 2, quarter).ok());
    // In working coordinates the centre is (2, 1) and a radius of 1 at 90 degrees adds (0, 1),
    // giving (2, 2).
    expect_at(to_wcs(quarter->end_pos()), position(2, 2, 0));
}

TEST_F(ConstructionCurves, AnArcFromACentreAndTwoPoints) {
    EDGE* full = nullptr;
    // Both points lie in the same direction from the centre. The angle between them is zero, which
    // is taken as a whole circle, and the radius of 2 comes from the first point.
    ASSERT_TRUE(api_curve_arc_center_edge(position(0, 0, 0), position(2, 0, 0), position(5, 0, 0), nullptr, full).ok());
    EXPECT_EQ(full->start(), full->end());
    EXPECT_NEAR(circle_of(full).major_radius(), 2.0, 1e-12);
    EDGE* quarter = nullptr;
    // The second point gives only the direction of the end: (0, 7, 0) is seven away, yet the arc
    // ends at radius 2, at (0, 2, 0). A quarter turn of that radius is pi long.
    ASSERT_TRUE(api_curve_arc_center_edge(position(0, 0, 0), position(2, 0, 0), position(0, 7, 0), nullptr, quarter).ok());
    expect_at(quarter->end_pos(), position(0, 2, 0));
    EXPECT_NEAR(edge_length(quarter), pi, 1e-9);

    EDGE* untouched = nullptr;
    // The first point coincides with the centre, so there is no radius.
    EXPECT_EQ(api_curve_arc_center_edge(position(1, 1, 0), position(1, 1, 0), position(2, 1, 0), nullptr, untouched)
                  .error_number(),
              geomhusk(10));
    const unit_vector z(0, 0, 1);
    // With the normal given as z, the second point lies straight above the centre and has no
    // direction in the plane to end the arc at.
    EXPECT_EQ(api_curve_arc_center_edge(position(0, 0, 0), position(1, 0, 0), position(0, 0, 4), &z, untouched)
                  .error_number(),
              geomhusk(10));
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(ConstructionCurves, ADiagonalMakesTheHalfCircleThroughMinusOneOrTheWholeCircle) {
    EDGE* half = nullptr;
    // The centre is (1, 0, 0) and the radius 1. Going counterclockwise about z from (0, 0, 0), at
    // 180 degrees, to (2, 0, 0), at 360, the middle is at 270 degrees, which is (1, -1, 0).
    ASSERT_TRUE(api_curve_arc_diagonal(position(0, 0, 0), position(2, 0, 0), 0, half).ok());
    expect_at(half->start_pos(), position(0, 0, 0));
    expect_at(half->end_pos(), position(2, 0, 0));
    expect_at(half->mid_pos(), position(1, -1, 0));
    EXPECT_NEAR(circle_of(half).normal().z(), 1.0, 1e-12);
    EDGE* whole = nullptr;
    ASSERT_TRUE(api_curve_arc_diagonal(position(0, 0, 0), position(2, 0, 0), 1, whole).ok());
    EXPECT_EQ(whole->start(), whole->end());
    // The bounded curve is handed to the caller, and the pointer wrapper deletes it.
    std::unique_ptr<bounded_curve> c(get_bounded_curve(whole, 1));
    EXPECT_TRUE(c->test_point(position(2, 0, 0)));
}

TEST_F(ConstructionCurves, ThreePointArcsAndEllipses) {
    EDGE* arc = nullptr;
    // The middle point decides which half is made: the ends alone would fit the lower half circle
    // as well.
    ASSERT_TRUE(api_curve_arc_3pt(position(1, 0, 0), position(0, 1, 0), position(-1, 0, 0), 0, arc).ok());
    expect_at(arc->mid_pos(), position(0, 1, 0));
    EDGE* none = nullptr;
    // The three points are on one line, so no circle passes through them.
    EXPECT_EQ(api_curve_arc_3pt(position(0, 0, 0), position(1, 1, 1), position(2, 2, 2), 0, none).error_number(),
              geomhusk(9));
    EXPECT_EQ(none, nullptr);
    EDGE* ellipse_edge = nullptr;
    // The second point is the end of the major axis, three from the centre, and the ratio 0.5
    // makes the minor radius 1.5.
    ASSERT_TRUE(api_curve_ellipse(position(0, 0, 0), position(3, 0, 0), 0.5, 0.0, 6.2831853071796, ellipse_edge).ok());
    EXPECT_NEAR(circle_of(ellipse_edge).major_radius(), 3.0, 1e-12);
    EXPECT_NEAR(circle_of(ellipse_edge).minor_radius(), 1.5, 1e-12);
    EXPECT_NEAR(std::fabs(circle_of(ellipse_edge).normal().z()), 1.0, 1e-12);
}

TEST_F(ConstructionCurves, TangentLinesFromPointsAndCurves) {
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 1.0, 0.0, 6.2831853071796, circle).ok());
    // Two tangents from (3, 0, 0) touch the unit circle, at x = 1/3 and y = plus or minus
    // sqrt(8)/3. The pick near the top selects the upper one.
    const entity_with_ray on_top = pick_at(circle, 0.3, 0.9);
    const position from(3, 0, 0);
    EDGE* line = nullptr;
    ASSERT_TRUE(api_curve_line_tangent(&from, nullptr, nullptr, &on_top, line).ok());
    const position touch = line->end_pos();
    EXPECT_NEAR(touch.x(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(touch.y(), std::sqrt(8.0) / 3.0, 1e-6);
    EXPECT_NEAR((touch - position(0, 0, 0)) % (touch - from), 0.0, 1e-6);  // tangent: radius ⟂ line

    const position to(5, 5, 0);
    EDGE* plain = nullptr;
    // Where a point is given as well as a curve, the point wins: the line ends at (5, 5, 0) and is
    // not made tangent to the circle.
    ASSERT_TRUE(api_curve_line_tangent(&from, &on_top, &to, &on_top, plain).ok());
    expect_at(plain->end_pos(), to);
    EDGE* refused = nullptr;
    // The second end has neither a point nor a curve, so there is nothing to run the line to.
    EXPECT_EQ(api_curve_line_tangent(&from, &on_top, nullptr, nullptr, refused).error_number(), geomhusk(11));

    EDGE* other = nullptr;
    ASSERT_TRUE(api_curve_arc(position(5, 0, 0), 1.0, 0.0, 6.2831853071796, other).ok());
    EDGE* bridge = nullptr;
    // Two separate circles have four common tangents. With both picks at the top the upper outer
    // one is chosen, and as the radii are equal it runs level at y = 1.
    const entity_with_ray other_top = pick_at(other, 5, 1);
    ASSERT_TRUE(api_curve_line_tangent(nullptr, &on_top, nullptr, &other_top, bridge).ok());
    EXPECT_NEAR(bridge->start_pos().y(), 1.0, 1e-5);
    EXPECT_NEAR(bridge->end_pos().y(), 1.0, 1e-5);
}

TEST_F(ConstructionCurves, ABezierWhoseEndsMeetIsClosed) {
    EDGE* open = nullptr;
    ASSERT_TRUE(api_curve_bezier(position(0, 0, 0), position(1, 2, 0), position(3, 2, 0), position(4, 0, 0), open).ok());
    expect_at(open->start_pos(), position(0, 0, 0));
    expect_at(open->end_pos(), position(4, 0, 0));
    // At the middle parameter the control points weigh 1, 3, 3 and 1 eighths: x = (0 + 3 + 9 + 4)
    // / 8 = 2 and y = (6 + 6) / 8 = 1.5.
    expect_at(open->mid_pos(), position(2, 1.5, 0));
    EDGE* closed = nullptr;
    const outcome r =
        api_curve_bezier(position(0, 0, 0), position(2, 3, 0), position(-2, 3, 0), position(0, 0, 0), closed);
    ASSERT_TRUE(r.ok()) << r.error_ident();
    EXPECT_TRUE(same_point(closed->start_pos(), closed->end_pos()));
}

TEST_F(ConstructionCurves, AFilletBetweenTwoLinesTouchesBothAndTrimsThem) {
    EDGE* a = working_line(-1, 0, 4, 0);
    EDGE* b = working_line(0, -1, 0, 4);
    EDGE* fillet = nullptr;
    // The lines cross at the origin and leave four corners. The picks on the positive halves
    // choose the corner whose centre is (1, 1), with contacts at (1, 0) and (0, 1). The two flags
    // ask for the first and second line to be trimmed.
    ASSERT_TRUE(api_curve_fillet(pick_at(a, 3, 0), pick_at(b, 0, 3), 1.0, 1, 1, fillet).ok());
    const ellipse& arc = circle_of(fillet);
    expect_at(arc.centre(), position(1, 1, 0));
    EXPECT_NEAR(arc.major_radius(), 1.0, 1e-9);
    EXPECT_NEAR(edge_length(fillet), pi / 2, 1e-9);
    // Trimming keeps the picked side: the part from -1 to the contact at 1 is gone.
    expect_ends(a, position(1, 0, 0), position(4, 0, 0));
    expect_ends(b, position(0, 1, 0), position(0, 4, 0));
    // Tangency: at each contact the fillet runs along the line.
    const double tf0 = fillet->start_param(), tf1 = fillet->end_param();
    // The absolute value is needed because the arc may run against the line's own direction and
    // still be tangent.
    EXPECT_NEAR(std::fabs(arc.eval_direction(tf0) % unit_vector(1, 0, 0)), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(arc.eval_direction(tf1) % unit_vector(0, 1, 0)), 1.0, 1e-9);
}

TEST_F(ConstructionCurves, AFilletInsideACircleHasItsCentreOnTheCircleOfRMinusR) {
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 3.0, 0.0, 6.2831853071796, circle).ok());
    EDGE* line = working_line(-4, 1, 4, 1);
    EDGE* fillet = nullptr;
    // The centre is 3 - 0.5 = 2.5 from the origin and 0.5 above the line, at y = 1.5. That leaves
    // x = plus or minus 2, since 2.5 squared less 1.5 squared is 4.
    ASSERT_TRUE(api_curve_fillet(pick_at(line, 1, 1), pick_at(circle, 1.0, 2.8), 0.5, 0, 0, fillet).ok());
    const ellipse& arc = circle_of(fillet);
    EXPECT_NEAR((arc.centre() - position(0, 0, 0)).len(), 2.5, 1e-6);
    EXPECT_NEAR(arc.centre().y(), 1.5, 1e-6);  // 0.5 above the line
    EXPECT_NEAR(arc.major_radius(), 0.5, 1e-9);
}

TEST_F(ConstructionCurves, AFilletBetweenTwoArcsTouchesBoth) {
    EDGE* left = nullptr;
    EDGE* right = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 2.0, 0.0, 6.2831853071796, left).ok());
    ASSERT_TRUE(api_curve_arc(position(5, 0, 0), 2.0, 0.0, 6.2831853071796, right).ok());
    EDGE* fillet = nullptr;
    // The centres are 5 apart and the fillet's centre is 3 from both, so it is at x = 2.5 and y =
    // plus or minus sqrt(9 - 6.25), about 1.66. The picks above the axis select the positive one.
    ASSERT_TRUE(api_curve_fillet(pick_at(left, 1.5, 1.3), pick_at(right, 3.5, 1.3), 1.0, 0, 0, fillet).ok());
    const ellipse& arc = circle_of(fillet);
    EXPECT_NEAR((arc.centre() - position(0, 0, 0)).len(), 3.0, 1e-6);  // outside both: R + r
    EXPECT_NEAR((arc.centre() - position(5, 0, 0)).len(), 3.0, 1e-6);
    EXPECT_GT(arc.centre().y(), 0.0);
    // The fillet starts on the first picked curve and ends on the second.
    EXPECT_NEAR(distance(fillet->start_pos(), position(0, 0, 0)), 2.0, 1e-6);
    EXPECT_NEAR(distance(fillet->end_pos(), position(5, 0, 0)), 2.0, 1e-6);
}

TEST_F(ConstructionCurves, ChangingALineOrAnEllipse) {
    EDGE* line = working_line(0, 0, 1, 0);
    // The edge is changed in place: the caller's pointer stays and both ends move.
    ASSERT_TRUE(api_modify_line(line, position(0, 1, 0), position(0, 5, 0)).ok());
    expect_at(line->end_pos(), position(0, 5, 0));
    EXPECT_NEAR(edge_length(line), 4.0, 1e-9);

    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 1.0, 0.0, 6.2831853071796, circle).ok());
    EXPECT_EQ(api_modify_line(circle, position(0, 0, 0), position(1, 0, 0)).error_number(), geomhusk(3));
    BODY* block = nullptr;
    ASSERT_TRUE(api_solid_block(position(0, 0, 0), position(1, 1, 1), block).ok());
    ENTITY_LIST edges;
    get_edges(block, edges);
    // This edge is straight, so its kind is right; it is refused because it belongs to a block.
    EXPECT_EQ(api_modify_line(static_cast<EDGE*>(edges[0]), position(0, 0, 0), position(2, 0, 0)).error_number(),
              geomhusk(5));
    EXPECT_EQ(api_modify_ellipse(line, position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0, 1).error_number(),
              geomhusk(4));

    // The range begins at 0.5 rather than 0, so the start moves along the ellipse to (1 + 2 cos
    // 0.5, 1 + sin 0.5), the minor radius being 2 * 0.5 = 1. A full turn from there keeps the edge
    // closed.
    ASSERT_TRUE(api_modify_ellipse(circle, position(1, 1, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.5,
                                   0.5 + 6.2831853071796)
                    .ok());
    EXPECT_EQ(circle->start(), circle->end());
    expect_at(circle->start_pos(), position(1 + 2 * std::cos(0.5), 1 + std::sin(0.5), 0));

    EDGE* arc = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 1.0, 0.0, pi, arc).ok());
    // The vertex is remembered now because the edge lets go of it in the next call.
    VERTEX* old_end = arc->end();
    // Equal start and end parameters mean a whole circle. The half circle closes on its start
    // vertex, and the end vertex it no longer needs is lost.
    ASSERT_TRUE(api_modify_ellipse(arc, position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0, 0).ok());
    EXPECT_EQ(arc->start(), arc->end());
    EXPECT_TRUE(old_end->is_lost());
}

TEST_F(ConstructionCurves, SplineEdgesAndSplineCopies) {
    const position points[] = {position(0, 0, 0), position(1, 1, 0), position(2, 0, 0), position(3, 1, 0)};
    EDGE* spline = nullptr;
    ASSERT_TRUE(api_curve_spline(4, points, nullptr, nullptr, spline).ok());
    expect_at(spline->start_pos(), points[0]);
    expect_at(spline->end_pos(), points[3]);
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_curve_arc(position(0, 0, 0), 2.0, 0.0, pi / 2, arc).ok());
    EDGE* copy = nullptr;
    ASSERT_TRUE(edge_to_spline(arc, copy).ok());
    EXPECT_TRUE(is_INTCURVE(copy->geometry()));
    expect_at(copy->start_pos(), position(2, 0, 0));
    expect_at(copy->end_pos(), position(0, 2, 0));
    // The quarter circle of radius 2 is pi long. The tolerance is wider than for true arcs because
    // the spline is allowed to approximate the circle.
    EXPECT_NEAR(edge_length(copy), pi, 1e-5);
}

TEST_F(ConstructionCurves, LawEdgesPointsAndText) {
    // This law yields a single number, whereas an edge needs a law that yields a position.
    constant_law* flat = new constant_law(1.0);
    EDGE* none = nullptr;
    EXPECT_EQ(api_edge_law(flat, 0.0, 1.0, &none).error_number(), kernel_law_errmod.message_code(33));
    EXPECT_EQ(none, nullptr);
    // The refused call does not take over the law, so the caller still has to release it, through
    // remove and not delete.
    flat->remove();

    APOINT* point = nullptr;
    ASSERT_TRUE(api_create_point(position(1, 2, 3), point).ok());
    expect_at(point->coords(), position(1, 2, 3));
    EXPECT_EQ(point->use_count(), 1);
    TEXT_ENT* text = nullptr;
    ASSERT_TRUE(api_create_text(position(0, 1, 0), "label", "sans", 12, text).ok());
    EXPECT_STREQ(text->text(), "label");
    EXPECT_EQ(text->height(), 12.0);
}

TEST_F(ConstructionCurves, ABezierThatFailsItsCheckIsNotHandedOut) {
    EDGE* looped = nullptr;
    // The curve crosses itself: parameters near 0.11 and 0.89 both give the point (1, 0.9).
    const outcome result =
        api_curve_bezier(position(0, 0, 0), position(4, 3, 0), position(-2, 3, 0), position(2, 0, 0), looped);
    // The refusal carries a number from another error module than the geometric refusals above, so
    // geomhusk() would not match it.
    EXPECT_EQ(result.error_number(), kernel_zqapi_errmod.message_code(4));
    EXPECT_EQ(looped, nullptr);
}

TEST_F(ConstructionCurves, AFilletWhoseContactLiesBeyondALinesStartExtendsTheLine) {
    EDGE* a = working_line(2, 0, 5, 0);
    EDGE* b = working_line(0, -1, 0, 4);
    EDGE* fillet = nullptr;
    // The contact at (1, 0) lies before the line's start at (2, 0), so trimming moves that end
    // outwards and the line grows from 3 to 4. The second flag is 0, which leaves b as it was.
    ASSERT_TRUE(api_curve_fillet(pick_at(a, 3, 0), pick_at(b, 0, 3), 1.0, 1, 0, fillet).ok());
    expect_ends(a, position(1, 0, 0), position(5, 0, 0));
    expect_ends(b, position(0, -1, 0), position(0, 4, 0));  // not trimmed
}

TEST_F(ConstructionCurves, TheCircleTangentToThreeSidesOfATriangleIsItsIncircle) {
    EDGE* base = working_line(0, 0, 4, 0);
    // The sides are 4, 5 and 3 long with the right angle at the origin, so the inscribed radius is
    // (3 + 4 - 5) / 2 = 1 and the centre is (1, 1).
    EDGE* slope = working_line(4, 0, 0, 3);
    EDGE* side = working_line(0, 3, 0, 0);
    EDGE* circle = nullptr;
    // The picks tell which curves to touch and roughly where. The circle really meets the slope at
    // (1.6, 1.8), not at the picked (2, 1.5).
    ASSERT_TRUE(api_curve_arc_3curve(pick_at(base, 1, 0), pick_at(slope, 2, 1.5), pick_at(side, 0, 1), 1, circle).ok());
    const ellipse& c = circle_of(circle);
    expect_at(c.centre(), position(1, 1, 0), 1e-5);
    EXPECT_NEAR(c.major_radius(), 1.0, 1e-5);
    EDGE* arc = nullptr;
    // With the flag at 0 the same circle is cut to an arc from the contact on the first curve to
    // the contact on the third.
    ASSERT_TRUE(api_curve_arc_3curve(pick_at(base, 1, 0), pick_at(slope, 2, 1.5), pick_at(side, 0, 1), 0, arc).ok());
    expect_at(arc->start_pos(), position(1, 0, 0), 1e-5);
    expect_at(arc->end_pos(), position(0, 1, 0), 1e-5);
}
