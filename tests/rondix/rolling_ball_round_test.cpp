// Rolling-ball rounds and the blend splines as supports: the seed folding, the rolling-ball
// round along a spline edge of the wiggle solid, offsets of pipe and rolling-ball surfaces onto
// their spines, and projections of spine points onto them and onto surfaces of revolution.
#include "blend_test_support.hxx"

#include <memory>

#include "rondix/rolling_ball_round.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The overshoot past a bound is doubled (the 2.0 passed in) and laid off inside it, and the result
// stops at the middle of the range. So -0.3 gives 0 + 2 * 0.3 = 0.6, 10.5 gives 10 - 2 * 0.5 = 9,
// and -7 would give 14 but stops at 5.
TEST(FoldParIntoRange, SeedsBelowTheRangeFoldBackButNotPastTheMiddle) {
    const par_box range(interval(0.0, 10.0), interval(0.0, 10.0));
    const struct {
        double u, folded;
    } cases[] = {{-0.3, 0.6}, {-7.0, 5.0}, {10.5, 9.0}, {4.0, 4.0}};
    for (const auto& c : cases) {
        par_pos uv(c.u, 5.0);
        const bool moved = fold_par_into_range(uv, range, 2.0);
        EXPECT_NEAR(uv.u, c.folded, 1e-12) << c.u;
        // The return value reports a change, so 4.0, already inside, must give false.
        EXPECT_EQ(moved, c.u < 0.0 || c.u > 10.0);
        // Folding u must leave an in-range v exactly as it was, hence the comparison without a
        // tolerance.
        EXPECT_EQ(uv.v, 5.0);
    }
}

// A pipe of radius 3 about a straight spine along x, its springs on either side.
std::unique_ptr<spline> straight_pipe(double radius) {
    // The springs stand at distance 3 whatever radius is passed, so they fit the surface only for
    // radius 3, the value the callers use.
    straight spine(position(0, 0, 0), unit_vector(1, 0, 0));
    straight left(position(0, 3, 0), unit_vector(1, 0, 0));
    straight right(position(0, 0, 3), unit_vector(1, 0, 0));
    // All three lines get the same limits and direction, so one parameter t names the
    // cross-section at x = t on each.
    for (straight* s : {&spine, &left, &right}) s->limit(interval(0.0, 5.0));
    return std::make_unique<spline>(new pipe_spl_sur(radius, spine, left, right));
}

// A ball rolling between the planes z = 0 and y = 0. The spine at y = z = 4 is fixed, so it lies
// at ball distance from both supports only for radius 4.
std::unique_ptr<spline> rolling_ball(double radius) {
    straight spine(position(0, 4, 4), unit_vector(1, 0, 0));
    spine.limit(interval(0.0, 5.0));
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    auto* def = new rb_blend_spl_sur(floor, wall, nullptr, nullptr, spine, interval(0.0, 5.0), radius, radius, 0, 0);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(def->make_approximating_surface(-1.0, nullptr, 2.5, box::infinite()));
    return std::make_unique<spline>(def);
}

TEST(BlendSplineOffsets, PipesAndRollingBallsCollapseOntoTheirSpinesAtTheirRadius) {
    auto pipe = straight_pipe(3.0);
    // The offset runs along the surface normal, so the sign matters: -3 brings a pipe of radius 3
    // down to its spine, while -2 leaves a radius of 1 and gives no result.
    EXPECT_TRUE(offset_surface(*pipe, -3.0, NULL_REF).is_curve());
    EXPECT_EQ(offset_surface(*pipe, -2.0, NULL_REF).type(), pcs_unset);
    spline reversed_pipe(*pipe);
    // Negating turns the normal round, so the collapsing offset changes sign with it.
    reversed_pipe.negate();
    EXPECT_TRUE(offset_surface(reversed_pipe, 3.0, NULL_REF).is_curve());
    auto ball = rolling_ball(4.0);
    // The sign is opposite to the pipe's: this surface's normal points towards its spine, so +4
    // collapses it and -4 does not.
    point_cur_surf onto_spine = offset_surface(*ball, 4.0, NULL_REF);
    ASSERT_TRUE(onto_spine.is_curve());
    position p;
    // The spine starts at x = 0 with a unit direction, so parameter 1 must land on (1, 4, 4).
    onto_spine.pc().cur()->eval(1.0, p);
    EXPECT_NEAR((p - position(1, 4, 4)).len(), 0.0, 1e-9);
    EXPECT_EQ(offset_surface(*ball, -4.0, NULL_REF).type(), pcs_unset);
    spline reversed_ball(*ball);
    reversed_ball.negate();
    EXPECT_TRUE(offset_surface(reversed_ball, -4.0, NULL_REF).is_curve());
}

TEST(ProjectPoint, SpecialPointsGiveCirclesOrWholeSurfaces) {
    const plane def(position(0, 0, 0), unit_vector(0, 0, 1));
    // A point on a cylinder's axis: the circle of radius 2 at its height.
    cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    point_cur_surf ring = project_pc(point_cur(position(0, 0, 3), 0.0, NULL_REF), cylinder, NULL_REF, 0.0, def,
                                     NULL_REF, resfit);
    ASSERT_TRUE(ring.is_curve());
    // This has to stop the test on failure, since the cast to ellipse below is valid only for a
    // circle.
    ASSERT_TRUE(ring.pc().is_circle());
    const auto& circle = static_cast<const ellipse&>(*ring.pc().cur());
    EXPECT_NEAR(circle.major_radius(), 2.0, 1e-12);
    EXPECT_NEAR(circle.centre().z(), 3.0, 1e-12);
    EXPECT_NE(ring.pc().aux_surf(), nullptr);
    // The centre of a sphere: the whole sphere; elsewhere on a hollow sphere: nothing.
    sphere ball(position(1, 1, 1), 2.0);
    EXPECT_TRUE(project_pc(point_cur(position(1, 1, 1), 0.0, NULL_REF), ball, NULL_REF, 0.0, def, NULL_REF, resfit)
                    .is_surface());
    sphere hollow(position(1, 1, 1), -2.0);
    // The point is 3 from the centre, so it is neither the centre nor on the surface of radius 2.
    EXPECT_EQ(project_pc(point_cur(position(4, 1, 1), 0.0, NULL_REF), hollow, NULL_REF, 0.0, def, NULL_REF, resfit)
                  .type(),
              pcs_unset);
    // A point of a pipe's spine: the cross-section limited to the pipe's u range.
    auto pipe = straight_pipe(3.0);
    point_cur_surf section =
        project_pc(point_cur(position(2, 0, 0), 0.0, NULL_REF), *pipe, NULL_REF, 0.0, def, NULL_REF, resfit);
    ASSERT_TRUE(section.is_curve());
    EXPECT_TRUE(section.pc().is_circle());
    EXPECT_NE(section.pc().other_pcur(), nullptr);
    // Any other point: its foot.
    point_cur_surf foot = project_pc(point_cur(position(0, 5, 1), 0.0, NULL_REF), cylinder, NULL_REF, 0.0, def,
                                     NULL_REF, resfit);
    ASSERT_TRUE(foot.is_point());
    // The point is 5 from the axis along y. Its foot keeps the height z = 1 and comes in to the
    // radius, y = 2.
    EXPECT_NEAR((foot.pc().pos() - position(0, 2, 1)).len(), 0.0, 1e-9);
}

TEST(ProjectCurve, SplineCurvesAreRefittedOntoTheTarget) {
    // The points all have z = 2, so the projection has a real distance to cover before it reaches
    // the floor.
    position pts[4] = {{0, 0, 2}, {1, 0.5, 2}, {2, 0.2, 2}, {3, 1, 2}};
    intcurve wave(bs3_curve_interp(4, pts, nullptr, nullptr));
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    // The last argument is the fit tolerance, and the check on z below allows the same 1e-4.
    point_cur_surf on_floor = project_pc(point_cur(wave), floor, NULL_REF, 0.0, NULL_REF, NULL_REF, 1e-4);
    ASSERT_TRUE(on_floor.is_curve());
    const curve& c = *on_floor.pc().cur();
    // Samples are fractions of the result's own range, so nothing is assumed about how the
    // refitted curve is parametrised.
    for (double s : {0.0, 0.5, 1.0}) {
        position p;
        c.eval(on_floor.pc().range().interpolate(s), p);
        EXPECT_NEAR(p.z(), 0.0, 1e-4);
    }
}

TEST(IntervalOverlap, WrapsOnAPeriodicCurve) {
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    const double pi = 3.14159265358979;
    // Both intervals straddle pi. The overlap runs from the later start, pi - 0.1, to the earlier
    // end, pi + 0.2, which makes its length 0.3.
    interval both = interval_overlap(interval(pi - 0.2, pi + 0.2), interval(pi - 0.1, pi + 0.5), circle);
    EXPECT_NEAR(both.start_pt(), pi - 0.1, 1e-9);
    EXPECT_NEAR(both.length(), 0.3, 1e-9);
    EXPECT_TRUE(interval_overlap(interval(), interval(0.0, 1.0), circle).empty());
}

TEST(RollingBallRound, SplineEdgeGivesARollingBallSurfaceWithItsSpineOneFromBothSupports) {
    wiggle_model w;
    ASSERT_NE(w.edge, nullptr);
    auto* att = new ATTRIB_CONST_ROUND(w.edge, 1.0);
    // Declared outside the lambda so that the result outlives the frame, which reports failure
    // through the outcome instead.
    ffblend_geom* g = nullptr;
    outcome made = api_frame("rolling_ball", [&] { g = rb_ffround_geometry(att, 0, 0, nullptr, nullptr, nullptr); });
    ASSERT_TRUE(made.ok()) << made.error_ident();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->blend_surf, nullptr);
    const auto& s = static_cast<const spline&>(*g->blend_surf);
    // The name confirms that the blend is held as a rolling-ball surface, not merely as some
    // spline.
    EXPECT_STREQ(s.get_spl_sur().type_name(), "rbblnsur");
    const surface& left = *g->left_spring.other_surf();
    const surface& right = *g->right_spring.other_surf();
    const curve& spine = *g->spine.cur();
    const interval r = g->spine.range();
    // Nine interior stations at tenths of the spine's range; the two ends are left out.
    for (int i = 1; i < 10; ++i) {
        position p, foot;
        spine.eval(r.interpolate(0.1 * i), p);
        left.point_perp(p, foot);
        // The ball has radius 1, so its centre must be that far from its foot on either support.
        EXPECT_NEAR((p - foot).len(), 1.0, 1e-3) << i;
        right.point_perp(p, foot);
        EXPECT_NEAR((p - foot).len(), 1.0, 1e-3) << i;
        position on_left, on_right;
        // The springs are evaluated at the spine's parameter, which relies on all three curves
        // sharing one parametrisation.
        g->left_spring.cur()->eval(r.interpolate(0.1 * i), on_left);
        g->right_spring.cur()->eval(r.interpolate(0.1 * i), on_right);
        left.point_perp(on_left, foot);
        // The springs are fitted curves, so they may leave their support by the surface's own fit
        // tolerance plus a small margin.
        EXPECT_LT((on_left - foot).len(), s.fitol() + 1e-6) << i;
        right.point_perp(on_right, foot);
        EXPECT_LT((on_right - foot).len(), s.fitol() + 1e-6) << i;
    }
    // Releases the use held here. It comes last because the surfaces and curves above are
    // references reached through g.
    g->remove();
}

}  // namespace
