// The rolling-ball surface between curves, points and surfaces: the ball touches a curve or a
// point at its radius, the search for where it stops moving along a curve limits the legal
// range, and the forms save and restore as themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "curvix/bs3_curve.hxx"

#include <memory>
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

namespace {

// Two lines 1.2 apart along x, r = 1: the centres run along x at height 0.8 over their middle.
struct parallel_lines {
    straight a{position(0, -0.6, 0), unit_vector(1, 0, 0)};
    straight b{position(0, 0.6, 0), unit_vector(1, 0, 0)};
    straight spine{position(0, 0.1, 0.7), unit_vector(1, 0, 0)};
    parallel_lines() { spine.limit(interval(0.0, 5.0)); }
};

TEST(RollingBallEntityForms, CurvesAreTouchedAtTheRadius) {
    parallel_lines l;
    rb_blend_spl_sur def(l.a, l.b, nullptr, nullptr, l.spine, interval(), 1.0, 1.0, 0, 3);
    EXPECT_STREQ(def.type_name(), "rbentsur");
    EXPECT_EQ(def.closure(), 0);
    rb_section s;
    def.compute_section(2.0, 0, 0, 0, s, 0);
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(geometry_test::distance(s.centre, position(2, 0, 0.8)), 0.0, 1e-9);
    EXPECT_NEAR(geometry_test::distance(s.contact[0], position(2, -0.6, 0)), 0.0, 1e-9);
    EXPECT_NEAR(geometry_test::distance(s.contact[1], position(2, 0.6, 0)), 0.0, 1e-9);
    // Nothing stops the ball along parallel lines: the legal range stays the spine's.
    double found = -1.0;
    EXPECT_EQ(def.find_stationary_pt(2.0, 1, 0, found), 0);
    EXPECT_EQ(def.find_stationary_pt(2.0, 0, 0, found), 0);
    EXPECT_EQ(def.legal_range().start_pt(), 0.0);
    EXPECT_EQ(def.legal_range().end_pt(), 5.0);
    // One-sided from 2: the blend runs forwards only.
    rb_blend_spl_sur one_way(l.a, l.b, nullptr, nullptr, l.spine, interval(), 1.0, 1.0, 0, 3);
    one_way.find_stationary_pt(2.0, 1, 1, found);
    EXPECT_EQ(one_way.legal_range().start_pt(), 2.0);
    EXPECT_EQ(one_way.legal_range().end_pt(), 5.0);
}

TEST(RollingBallEntityForms, PointAndPlaneTouchTheBall) {
    // The vertex 1.5 over the floor, r = 1: the centres circle it at height 1, sqrt(0.75) out.
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    ellipse spine(position(0, 0, 1), unit_vector(0, 0, 1), vector(0.9, 0, 0), 1.0);
    rb_blend_spl_sur def(position(0, 0, 1.5), floor, nullptr, spine, interval(), 1.0, 1.0, 0, 3);
    EXPECT_TRUE(def.periodic_v());
    rb_section s;
    def.compute_section(0.5, 0, 0, 0, s, 0);
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(std::hypot(s.centre.x(), s.centre.y()), std::sqrt(0.75), 1e-9);
    EXPECT_NEAR(s.centre.z(), 1.0, 1e-9);
    EXPECT_NEAR(geometry_test::distance(s.contact[0], position(0, 0, 1.5)), 0.0, 0.0);
    EXPECT_NEAR(s.contact[1].z(), 0.0, 1e-12);
}

// A line along x and a vertex 1.5 over it, r = 1: the centres form one loop over
// x in [-sqrt(0.75), sqrt(0.75)], on which the contact with the line stops at both ends. The
// spine given is a rough ellipse about the loop; the sections find the true centres.
TEST(RollingBallEntityForms, StationaryPointsLimitTheLegalRange) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    ellipse spine(position(0, 0, 0.9), unit_vector(0, 0, 1), vector(std::sqrt(0.75), 0, 0), 0.7);
    rb_blend_spl_sur def(line, position(0, 0, 1.5), spine, interval(), 1.0, 1.0, 0, 3);
    EXPECT_TRUE(def.periodic_v());
    const double start = M_PI / 2.0;
    double forward = 0.0, backward = 0.0;
    ASSERT_EQ(def.find_stationary_pt(start, 1, 0, forward), 1);
    ASSERT_EQ(def.find_stationary_pt(start, 0, 0, backward), 1);
    EXPECT_NEAR(forward, M_PI, 0.05);
    EXPECT_NEAR(backward, 0.0, 0.05);
    EXPECT_FALSE(def.periodic_v());
    EXPECT_NEAR(def.legal_range().start_pt(), backward, 0.0);
    EXPECT_NEAR(def.legal_range().end_pt(), forward, 0.0);
    // At the stationary points the ball sits right over the line's farthest contacts.
    rb_section s;
    def.compute_section(forward, 0, 0, 0, s, 0);
    EXPECT_NEAR(std::fabs(s.contact[0].x()), std::sqrt(0.75), 1e-3);
    EXPECT_TRUE(def.make_approximating_surface(-1.0, nullptr, start, box::infinite()));
    EXPECT_NEAR(def.param_range_v().length(), forward - backward, 1e-12);
}

class RollingBallEntitySave : public ::testing::TestWithParam<bool> {};

TEST_P(RollingBallEntitySave, CurvePointAndSurfaceSupportsRoundTrip) {
    parallel_lines l;
    // The vertex 1.5 over the floor of the point-and-plane case above.
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    ellipse circle(position(0, 0, 1), unit_vector(0, 0, 1), vector(0.9, 0, 0), 1.0);
    auto* two_curves = new rb_blend_spl_sur(l.a, l.b, nullptr, nullptr, l.spine, interval(), 1.0, 1.0, 0, 3);
    auto* point_surface = new rb_blend_spl_sur(position(0, 0, 1.5), floor, nullptr, circle, interval(), 1.0, 1.0, 0, 3);
    ASSERT_TRUE(two_curves->make_approximating_surface(-1.0, nullptr, 1.0, box::infinite()));
    ASSERT_TRUE(point_surface->make_approximating_surface(-1.0, nullptr, 1.0, box::infinite()));
    spline s1(two_curves), s2(point_surface);
    ENTITY_LIST list;
    list.add(make_surface(s1));
    list.add(make_surface(s2));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, GetParam()), GetParam(), back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& def = static_cast<const rb_blend_spl_sur&>(
            static_cast<const spline&>(static_cast<SURFACE*>(back[i])->equation()).get_spl_sur());
        EXPECT_STREQ(def.type_name(), "rbentsur");
        const auto& before = static_cast<const rb_blend_spl_sur&>(i == 0 ? s1.get_spl_sur() : s2.get_spl_sur());
        rb_section a, b;
        def.compute_section(2.5, 0, 0, 0, a, 0);
        before.compute_section(2.5, 0, 0, 0, b, 0);
        EXPECT_LT(geometry_test::distance(a.centre, b.centre), 1e-12);
        EXPECT_LT(geometry_test::distance(a.contact[0], b.contact[0]), 1e-12);
        EXPECT_LT(geometry_test::distance(a.contact[1], b.contact[1]), 1e-12);
    }
    EXPECT_NE(static_cast<const rb_blend_spl_sur&>(
                  static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur())
                  .support_curve(1),
              nullptr);
    EXPECT_TRUE(static_cast<const rb_blend_spl_sur&>(
                    static_cast<const spline&>(static_cast<SURFACE*>(back[1])->equation()).get_spl_sur())
                    .support_is_point(0));
    for (const ENTITY_LIST* l2 : {&list, &back})
        for (int i = 0; i < l2->count(); ++i) delete_entity((*l2)[i]);
    flush_lost_entities();
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, RollingBallEntitySave, ::testing::Bool());

}  // namespace

TEST(ExtendedCurve, SplineContinuesItsEndSpansAndAnalyticCurvesAreUnlimited) {
    position pts[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    intcurve arc(bs3_curve_interp(3, pts, nullptr, nullptr));
    const interval own = arc.param_range();
    const interval wanted(own.start_pt() - 0.25 * own.length(), own.end_pt() + 0.25 * own.length());
    std::unique_ptr<curve> longer(extended_curve(arc, &wanted));
    EXPECT_TRUE(longer->param_range() >> wanted);
    // Inside the old range the shape is unchanged.
    const double mid = own.mid_pt();
    EXPECT_LT(geometry_test::distance(longer->eval_position(mid), arc.eval_position(mid)), 1e-12);
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    line.limit(interval(0.0, 1.0));
    std::unique_ptr<curve> endless(extended_curve(line));
    EXPECT_FALSE(endless->param_range().finite());
}
