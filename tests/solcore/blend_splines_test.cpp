// The blend spline kinds: a pipe about a straight spine is the cylinder between its springs
// with the normal its radius's sign gives, a rolling-ball surface between two planes is the same
// quarter cylinder, a strip crosses its surface along the curve, the projection interpolator
// lands on the surface; every kind saves and restores as itself, in both file forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "curvix.hxx"
#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/copy.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

namespace {

// The ball of radius 1 rolling along x in the corner of the floor z = 0 and the wall y = 0:
// centre (t, 1, 1), left contact (t, 1, 0) on the floor, right contact (t, 0, 1) on the wall.
struct corner {
    straight spine{position(0, 1, 1), unit_vector(1, 0, 0)};
    straight left{position(0, 1, 0), unit_vector(1, 0, 0)};
    straight right{position(0, 0, 1), unit_vector(1, 0, 0)};
    corner() {
        for (straight* s : {&spine, &left, &right}) s->limit(interval(0.0, 4.0));
    }
};

TEST(PipeSurface, StraightSpineGivesTheQuarterCylinderBetweenTheSprings) {
    corner c;
    bs2_curve on_left = nullptr, on_right = nullptr;
    spline pipe(new pipe_spl_sur(1.0, c.spine, c.left, c.right, &on_left, &on_right));
    for (double u : {0.0, 0.25, 0.5, 1.0})
        for (double v : {0.0, 1.5, 4.0}) {
            position p = pipe.eval_position(par_pos(u, v));
            EXPECT_NEAR(std::hypot(p.y() - 1.0, p.z() - 1.0), 1.0, 1e-3) << u << " " << v;
            EXPECT_NEAR(p.x(), v, 1e-3);
            // The short way round: towards the corner, never behind the centre.
            EXPECT_LE(p.y(), 1.0 + 1e-3);
            EXPECT_LE(p.z(), 1.0 + 1e-3);
        }
    EXPECT_NEAR(geometry_test::distance(pipe.eval_position(par_pos(0, 2)), position(2, 1, 0)), 0.0, 1e-3);
    EXPECT_NEAR(geometry_test::distance(pipe.eval_position(par_pos(1, 2)), position(2, 0, 1)), 0.0, 1e-3);
    // Round from the floor to the wall about +x the normal points at the spine.
    const unit_vector n = pipe.eval_normal(par_pos(0.5, 2.0));
    EXPECT_GT(n % unit_vector(0, 1, 1), 0.99);
    // The springs' parameter curves are the u = 0 and u = 1 lines over the spine's range.
    ASSERT_NE(on_left, nullptr);
    ASSERT_NE(on_right, nullptr);
    EXPECT_NEAR(bs2_curve_position(3.0, on_left).u, 0.0, 1e-12);
    EXPECT_NEAR(bs2_curve_position(3.0, on_right).u, 1.0, 1e-12);
    EXPECT_NEAR(bs2_curve_position(3.0, on_right).v, 3.0, 1e-12);
    bs2_curve_delete(on_left);
    bs2_curve_delete(on_right);
}

TEST(PipeSurface, SpineWithoutAFiniteRangeIsRefused) {
    straight endless(position(0, 0, 0), unit_vector(1, 0, 0));
    EXPECT_THROW(pipe_spl_sur(1.0, endless, endless, endless), error_exception);
}

TEST(RollingBallSurface, PlanesGiveTheBallsContactsAndTheQuarterCylinder) {
    corner c;
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    rb_blend_spl_sur def(floor, wall, nullptr, nullptr, c.spine, interval(0.0, 4.0), 1.0, 1.0, 0, 0);
    rb_section section;
    def.compute_section(2.0, -1, 1, 0, section, 1);
    EXPECT_TRUE(section.valid);
    EXPECT_NEAR(geometry_test::distance(section.centre, position(2, 1, 1)), 0.0, 1e-9);
    EXPECT_NEAR(geometry_test::distance(section.contact[0], position(2, 1, 0)), 0.0, 1e-9);
    EXPECT_NEAR(geometry_test::distance(section.contact[1], position(2, 0, 1)), 0.0, 1e-9);
    EXPECT_NEAR(section.contact_deriv[0].x(), 1.0, 1e-6);
    ASSERT_TRUE(def.make_approximating_surface(-1.0, nullptr, 2.0, box::infinite()));
    spline s(def.copy());
    position mid = s.eval_position(par_pos(0.5, 1.0));
    EXPECT_NEAR(std::hypot(mid.y() - 1.0, mid.z() - 1.0), 1.0, 1e-3);
    def.def_cvec().overwrite(nullptr, 0);
    def.def_cvec().estimate_and_relax(position(3.0, 1.0, 0.0));
    EXPECT_NEAR(def.def_cvec().t(), 3.0, 1e-9);
}

TEST(StripSurface, CrossesItsSurfaceAlongTheCurve) {
    corner c;
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    std::unique_ptr<spline> strip(stripc(c.left, floor, nullptr));
    for (double v : {0.0, 2.0, 4.0}) {
        position on = strip->eval_position(par_pos(0.0, v));
        EXPECT_NEAR(geometry_test::distance(on, position(v, 1, 0)), 0.0, 1e-6);
        // The strip stands along the floor's normal.
        EXPECT_NEAR(std::fabs(strip->eval_normal(par_pos(0.0, v)) % unit_vector(0, 0, 1)), 0.0, 1e-6);
    }
}

// A strip along a curve its fit cannot follow within resabs (a wave on the floor): the strip
// is evaluated from the curve itself, so the curve lies in it exactly and a point u along the
// normal is the curve's point moved by u; the fit only bounds it. Crossings with the floor's
// edges are then the curve's own (a variable round's spring used to miss them).
TEST(StripSurface, HoldsItsCurveExactlyWhereItsFitDoesNot) {
    constexpr int n = 41;
    position pts[n];
    for (int i = 0; i < n; ++i) {
        const double x = 4.0 * i / (n - 1);
        pts[i] = position(x, 0.05 * std::sin(7 * x), 0);
    }
    intcurve wave(bs3_curve_interp(n, pts, nullptr, nullptr));
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    std::unique_ptr<spline> strip(stripc(wave, floor, nullptr));
    const interval r = wave.param_range();
    for (int i = 0; i <= 32; ++i) {
        const double v = r.start_pt() + r.length() * i / 32;
        const position on = wave.eval_position(v);
        EXPECT_LT(geometry_test::distance(strip->eval_position(par_pos(0.0, v)), on), 1e-12) << v;
        EXPECT_LT(geometry_test::distance(strip->eval_position(par_pos(0.2, v)), on + vector(0, 0, 0.2)), 1e-12) << v;
        // First derivatives agree with differences of the strip's own points.
        position p;
        vector d[2];
        strip->eval(par_pos(0.1, v), p, d);
        const double h = 1e-6;
        const vector dv = (strip->eval_position(par_pos(0.1, v + h)) - strip->eval_position(par_pos(0.1, v - h))) / (2 * h);
        EXPECT_LT((d[1] - dv).len(), 1e-4) << v;
        EXPECT_LT((d[0] - vector(0, 0, 1)).len(), 1e-6) << v;
    }
}

TEST(ProjectionInterpolator, FitsTheFeetOfTheSourceCurve) {
    straight source(position(0, 0, 3), unit_vector(1, 0, 0));
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    position pts[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    vector tans[3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    proj_int_interp interp(source, interval(0.0, 2.0), floor, nullptr, 1, 3, pts, tans, nullptr, 1e-6);
    intcurve made(interp);
    EXPECT_STREQ(made.get_int_cur().type_name(), "projintcur");
    position p = made.eval_position(made.param_range().mid_pt());
    EXPECT_NEAR(p.z(), 0.0, 1e-6);
    EXPECT_NEAR(p.y(), 0.0, 1e-6);
}

TEST(CheckCurve, ATurningBackCurveHasAnIllegalRegion) {
    // A curve through (1, 0) twice: it loops round and crosses itself.
    position pts[5] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    intcurve loop(bs3_curve_interp(5, pts, nullptr, nullptr));
    interval bad;
    EXPECT_FALSE(check_curve_ok(loop, bad));
    EXPECT_TRUE(bad.finite());
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    line.limit(interval(0.0, 1.0));
    EXPECT_TRUE(check_curve_ok(line, bad));
}

TEST(DebugTime, ReadsNonNegativeSecondsSinceTheStart) {
    debug_time_init();
    EXPECT_GE(debug_time(), 0.0);
}

class BlendSplineSave : public ::testing::TestWithParam<bool> {};

TEST_P(BlendSplineSave, EveryKindRoundTripsAsItself) {
    const bool text = GetParam();
    corner c;
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    spline pipe(new pipe_spl_sur(-1.0, c.spine, c.left, c.right));
    rb_blend_spl_sur* ball = new rb_blend_spl_sur(floor, wall, nullptr, nullptr, c.spine, interval(0.0, 4.0), 1.0,
                                                  1.0, 0, 0);
    ASSERT_TRUE(ball->make_approximating_surface(-1.0, nullptr, 2.0, box::infinite()));
    spline rolling(ball, /*reversed=*/true);
    std::unique_ptr<spline> strip(stripc(c.left, floor, nullptr));
    position pts[3] = {{0, 1, 1}, {2, 1, 1}, {4, 1, 1}};
    intcurve spine(new off_int_cur(bs3_curve_interp(3, pts, nullptr, nullptr), 1e-6, floor, wall, -1.0, -1.0,
                                   nullptr, nullptr));
    auto* projected_kind = new proj_int_cur(spine, interval(0.0, 4.0),
                                            bs3_curve_make_line(position(0, 1, 0), position(4, 1, 0), 0.0, 4.0), 1e-6,
                                            nullptr, &floor, 0, nullptr, nullptr);
    projected_kind->set_other_surface(pipe, bs2_curve_make_line(par_pos(0, 0), par_pos(0, 4)));
    intcurve projected(projected_kind);
    ENTITY_LIST list;
    const surface* surfaces[3] = {&pipe, &rolling, strip.get()};
    const curve* curves[2] = {&spine, &projected};
    for (const surface* s : surfaces) list.add(make_surface(*s));
    for (const curve* cu : curves) list.add(make_curve(*cu));
    std::string bytes = save_list(list, text);
    ENTITY_LIST back;
    outcome result = restore_list(bytes, text, back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 5);
    const char* surface_kinds[3] = {"pipesur", "rbblnsur", "stripsur"};
    for (int i = 0; i < 3; ++i) {
        const auto& s = static_cast<const spline&>(static_cast<SURFACE*>(back[i])->equation());
        EXPECT_STREQ(s.get_spl_sur().type_name(), surface_kinds[i]);
        EXPECT_EQ(s.reversed(), static_cast<const spline*>(surfaces[i])->reversed());
        EXPECT_LT(geometry_test::distance(s.eval_position(par_pos(0.0, 1.0)), surfaces[i]->eval_position(par_pos(0.0, 1.0))),
                  1e-12);
    }
    const auto& pipe_back = static_cast<const pipe_spl_sur&>(
        static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur());
    EXPECT_EQ(pipe_back.radius(), -1.0);
    ASSERT_NE(pipe_back.spine(), nullptr);
    const auto& ball_back = static_cast<const rb_blend_spl_sur&>(
        static_cast<const spline&>(static_cast<SURFACE*>(back[1])->equation()).get_spl_sur());
    EXPECT_EQ(ball_back.radius(), 1.0);
    EXPECT_EQ(ball_back.param_range_v().end_pt(), 4.0);
    const char* curve_kinds[2] = {"offintcur", "projintcur"};
    for (int i = 0; i < 2; ++i) {
        const auto& cu = static_cast<const intcurve&>(static_cast<CURVE*>(back[3 + i])->equation());
        EXPECT_STREQ(cu.get_int_cur().type_name(), curve_kinds[i]);
        EXPECT_TRUE(cu.equal(*curves[i])) << i;
    }
    const auto& off_back = static_cast<const off_int_cur&>(
        static_cast<const intcurve&>(static_cast<CURVE*>(back[3])->equation()).get_int_cur());
    EXPECT_EQ(off_back.offset(1), -1.0);
    const auto& proj_back = static_cast<const intcurve&>(static_cast<CURVE*>(back[4])->equation());
    ASSERT_NE(proj_back.surf1(), nullptr);
    EXPECT_EQ(proj_back.surf1()->type(), spline_type);
    EXPECT_TRUE(proj_back.pcur_present(1));
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, BlendSplineSave, ::testing::Bool());

}  // namespace

namespace {

// A closed tube about the z axis, periodic in v: u round the tube, v round the axis.
std::unique_ptr<spline> ring_tube() {
    std::vector<position> grid;
    const int nu = 7, nv = 17;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double a = 6.283185307179586 * j / (nv - 1);
            const double r = 3.0 + 0.5 * std::cos(0.5 * i), z = 0.5 * std::sin(0.5 * i);
            grid.emplace_back(r * std::cos(a), r * std::sin(a), z);
        }
    bs3_surface s = bs3_surface_intp(nu, nv, grid.data(), nullptr, nullptr, nullptr, nullptr);
    bs3_surface_set_periodic_v(s);
    return std::make_unique<spline>(s, 1e-4);
}

TEST(SplineSplitV, PeriodicSurfaceKeepsItsShapeWithTheSeamMoved) {
    auto tube = ring_tube();
    ASSERT_GT(tube->param_period_v(), 0.0);
    const interval before = tube->param_range_v();
    const double at = before.interpolate(0.3);
    const position seam_point = tube->eval_position(par_pos(0.5, at));
    EXPECT_EQ(tube->split_v(at), nullptr);
    const interval after = tube->param_range_v();
    EXPECT_NEAR(after.start_pt(), at, 1e-12);
    EXPECT_NEAR(after.length(), before.length(), 1e-12);
    EXPECT_GT(tube->param_period_v(), 0.0);
    EXPECT_LT(geometry_test::distance(tube->eval_position(par_pos(0.5, after.start_pt())), seam_point), 2e-4);
    EXPECT_EQ(tube->split_v(before.end_pt() + 100.0), nullptr);
}

TEST(SplineSplitV, OpenSurfaceKeepsTheLowPartAndReturnsTheRest) {
    corner c;
    spline pipe(new pipe_spl_sur(1.0, c.spine, c.left, c.right));
    const position far_end = pipe.eval_position(par_pos(0.5, 4.0));
    std::unique_ptr<spline> rest(pipe.split_v(1.5));
    ASSERT_NE(rest, nullptr);
    EXPECT_NEAR(pipe.param_range_v().end_pt(), 1.5, 1e-12);
    EXPECT_NEAR(rest->param_range_v().start_pt(), 1.5, 1e-12);
    EXPECT_STREQ(rest->get_spl_sur().type_name(), "pipesur");
    EXPECT_LT(geometry_test::distance(rest->eval_position(par_pos(0.5, 4.0)), far_end), 1e-9);
}

}  // namespace
