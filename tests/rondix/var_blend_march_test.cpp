// Calibration, marching and the end slices of variable-radius blends: the slope a tangent
// neighbour asks for, the cubic radius, the march's steps over flat supports and its refusals,
// the far slices, and setbacks that meet.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "blend_test_support.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs_arrays.hxx"
#include "rondix/blend_geometry.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

class var_blend_march : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The first coordinates (the radii) of a radius function's control points.
std::vector<double> control_radii(bs2_curve f) {
    const bs_curve_arrays a = bs2_curve_arrays(f);
    std::vector<double> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.points[i].x());
    return out;
}

TEST(VarBlendRadius, MidSlopeIsNaughtWhereTheRadiusTurnsOrTheLengthsVanish) {
    struct row {
        double d1, d2, l1, l2, slope;
    };
    const row rows[] = {{1, -1, 5, 5, 0.0}, {1, 2, 5, 5, 0.3}, {1, 2, 0, 0, 0.0}, {-1, -2, 5, 5, -0.3}};
    for (const row& r : rows) EXPECT_NEAR(set_mid_slope(r.d1, r.d2, r.l1, r.l2), r.slope, 1e-12) << r.d1 << " " << r.d2;
}

TEST(VarBlendRadius, CubicRadiusControlValuesFollowTheEndSlopes) {
    const double zero = 0.0, slope = 0.3;
    struct row {
        const double* s0;
        const double* s1;
        std::vector<double> radii;
    };
    const row rows[] = {{nullptr, &zero, {2, 3, 4, 4}}, {&slope, &slope, {2, 3, 3, 4}}};
    for (const row& r : rows) {
        bs2_curve f = make_cubic_radius_function(2.0, 4.0, r.s0, r.s1, 0.0, 10.0);
        ASSERT_NE(f, nullptr);
        const std::vector<double> got = control_radii(f);
        ASSERT_EQ(got.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.radii[i], 1e-12) << i;
        bs2_curve_delete(f);
    }
    // Mend: two radius parameters that coincide give no function, so the two ends stay.
    EXPECT_EQ(make_cubic_radius_function(2.0, 4.0, nullptr, &zero, 3.0, 3.0), nullptr);
}

TEST_F(var_blend_march, a_blend_running_tangentially_into_a_round_meets_its_radius_level) {
    three_tangent_pieces t;
    ENTITY_LIST first, middle;
    first.add(t.first);
    middle.add(t.middle);
    ASSERT_TRUE(api_set_var_blends(first, 2.0, 4.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ASSERT_TRUE(api_set_const_rounds(middle, 4.0, 0, 0, 0, 0, 1, 1).ok());
    ATTRIB_VAR_BLEND* a = var_blend_of(t.first);
    ASSERT_NE(a, nullptr);
    int ok = 0;
    ASSERT_TRUE(api_frame("calibrate", [&] { ok = a->calibrate_radius(nullptr, nullptr); }).ok());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(a->two_ends_calibrated(), 1);
    ASSERT_EQ(a->radius_form(), functional);
    const std::vector<double> got = control_radii(a->radius_fcn());
    ASSERT_EQ(got.size(), 4u);
    const double want[4] = {2, 3, 4, 4};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    // At the round the radius is the round's, and it arrives level.
    EXPECT_NEAR(a->eval_end_radius(0), 4.0, 1e-9);
    double slope = 1.0;
    ASSERT_TRUE(api_frame("slope", [&] { slope = a->eval_end_rad_slope(0); }).ok());
    EXPECT_NEAR(slope, 0.0, 1e-9);
}

// A block edge with radius 1 to 2: its surface, slices and contact list after the geometry.
struct rounded_edge {
    block_model block;
    ATTRIB_VAR_BLEND* att = nullptr;
    ffblend_geom* geom = nullptr;
    rounded_edge() {
        ENTITY_LIST edge;
        edge.add(block.top_edges()[0]);
        EXPECT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
        att = var_blend_of(edge[0]);
        EXPECT_TRUE(api_frame("geometry", [&] {
                        geom = att->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite());
                    }).ok());
    }
    ~rounded_edge() {
        if (geom) geom->remove();
    }
};

TEST_F(var_blend_march, flat_supports_march_in_eighths_between_the_far_slices) {
    rounded_edge r;
    ASSERT_NE(r.geom, nullptr);
    list_of_contacts* list = r.att->contact_list();
    ASSERT_NE(list, nullptr);
    const interval v = r.att->v_param_range();
    const double L = v.length();
    // The far slices lie at the first trial, 0.051 of the blend's length beyond each end.
    const double a = list->beginning()->v, b = list->end()->v;
    EXPECT_NEAR(a, v.start_pt() - 0.051 * L, 1e-9);
    EXPECT_NEAR(b, v.end_pt() + 0.051 * L, 1e-9);
    // Linear springs on planes need no refinement: a, a + (b - a)/8, ..., b.
    ASSERT_EQ(list->n_contacts(), 9);
    int k = 0;
    for (v_bl_contacts* s = list->beginning(); s; s = s->next, ++k) EXPECT_NEAR(s->v, a + k * (b - a) / 8, 1e-9) << k;
    // Every slice is a ball of its radius touching both faces.
    for (v_bl_contacts* s = list->beginning(); s; s = s->next) {
        const double radius = 1.0 + (s->v - v.start_pt()) / L;
        EXPECT_NEAR((s->centre - s->left_pt).len(), radius, 1e-9);
        EXPECT_NEAR((s->centre - s->right_pt).len(), radius, 1e-9);
    }
}

TEST_F(var_blend_march, the_step_before_the_end_halves_what_is_left) {
    rounded_edge r;
    ASSERT_NE(r.geom, nullptr);
    list_of_contacts* list = r.att->contact_list();
    const double a = list->beginning()->v, b = list->end()->v, s = (b - a) / 8;
    double v = 0.0;
    std::unique_ptr<v_bl_contacts> near_end, at_end;
    ASSERT_TRUE(api_frame("march", [&] {
                    r.att->march_step(list->beginning(), 1, &v);
                    EXPECT_EQ(r.att->march_step(nullptr, 0, &v), 1);  // the first step: a itself
                    EXPECT_NEAR(v, a, 1e-12);
                    near_end.reset(r.att->eval_springs(b - 1.5 * s, 1, nullptr, 0, 0));
                    ASSERT_NE(near_end, nullptr);
                    EXPECT_EQ(r.att->march_step(near_end.get(), 0, &v), 1);
                    EXPECT_NEAR(v, b - 0.75 * s, 1e-9);
                    at_end.reset(r.att->eval_springs(b - s, 1, nullptr, 0, 0));
                    EXPECT_EQ(r.att->march_step(at_end.get(), 0, &v), 1);
                    EXPECT_NEAR(v, b, 1e-12);
                    EXPECT_EQ(r.att->march_step(at_end.get(), 0, &v), 0);
                }).ok());
}

TEST_F(var_blend_march, an_empty_march_interval_is_refused_with_error_six) {
    rounded_edge r;
    ASSERT_NE(r.geom, nullptr);
    list_of_contacts* list = r.att->contact_list();
    // Keep one slice only: the march interval is a point.
    v_bl_contacts* keep = new v_bl_contacts(*list->beginning());
    list->remove_all();
    list->add(keep);
    double v = 0.0;
    EXPECT_EQ(raised([&] { r.att->march_step(list->beginning(), 1, &v); }), "VBL_EMPTY_MARCH_INTERVAL");
}

TEST_F(var_blend_march, setbacks_that_meet_are_refused_before_any_surface) {
    block_model block;
    ENTITY_LIST edge;
    edge.add(block.top_edges()[0]);
    ASSERT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ATTRIB_VAR_BLEND* a = var_blend_of(edge[0]);
    ASSERT_NE(a, nullptr);
    // On the edge of length 10 the start setback reaches past where the end one begins.
    ASSERT_TRUE(api_frame("setbacks", [&] {
                    a->set_setback_at_start(6.0);
                    a->set_setback_at_end(5.0);
                }).ok());
    EXPECT_EQ(raised([&] { a->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); }),
              "BL_SETBACK_TOO_LARGE");
    EXPECT_EQ(a->blend_splsur(), nullptr);
    EXPECT_EQ(a->cached_geometry(), nullptr);
}

TEST(VarBlendSlices, FarSlicesNeedTheCentreToFollowTheDefiningCurve) {
    v_bl_contacts near, far;
    near.level = far.level = 0;
    near.def_pt = position(0, 0, 0);
    near.centre = position(1, 0, 0);
    far.def_pt = position(0, 0.1, 0);
    far.centre = position(1, 0.5, 0);  // moves 0.5 for 0.1: exactly five times
    EXPECT_EQ(far_slice_ok(&far, &near), 1);
    far.centre = position(1, 0.6, 0);
    EXPECT_EQ(far_slice_ok(&far, &near), 0);
    far.left_rad = -1.0;
    EXPECT_EQ(far_slice_ok(&far, &near), 0);
    EXPECT_EQ(far_slice_ok(nullptr, &near), 0);
    v_bl_contacts lone;
    lone.level = 1;
    lone.def_tan = vector(0, 1, 0);
    lone.centre_deriv = vector(1, 0.1, 0);  // cosine about 0.0995, below 0.15
    EXPECT_EQ(far_slice_ok(&lone, nullptr), 0);
    lone.centre_deriv = vector(1, 0.2, 0);
    EXPECT_EQ(far_slice_ok(&lone, nullptr), 1);
}

}  // namespace

#include "solcore/sphere.hxx"

namespace {

// Regression: a step below the smallest one (a support curving hard under a fast spring) or a
// step that is not a number ends the march with error 2 instead of stepping on for ever.
TEST_F(var_blend_march, a_vanishing_or_undefined_step_is_refused_with_error_two) {
    rounded_edge r;
    ASSERT_NE(r.geom, nullptr);
    list_of_contacts* list = r.att->contact_list();
    sphere ball(position(0, 0, 0), 1.0);
    v_bl_contacts fast(*list->beginning());
    fast.left_svec = contact_svec(&ball, par_pos(0.0, 0.0));
    fast.right_svec = contact_svec(&ball, par_pos(0.0, 0.0));
    const position at = ball.eval_position(par_pos(0.0, 0.0));
    const vector along = (at - position(0, 0, 0)) * vector(0, 0, 1);  // tangent to the ball there
    for (double speed : {1e9, std::nan("")}) {
        fast.left_tan = fast.right_tan = along * speed;
        double v = 0.0;
        EXPECT_EQ(raised([&] {
                      r.att->march_step(list->beginning(), 1, &v);
                      r.att->march_step(nullptr, 0, &v);  // the first step, at the start
                      r.att->march_step(&fast, 0, &v);
                  }),
                  "VBL_MARCH_FAILED")
            << speed;
    }
}

}  // namespace

namespace {

// Regression: the tangent neighbours' curves join in front of and behind the blend's own, each
// running the blend's way, and the blend's own part keeps its v.
TEST_F(var_blend_march, the_defining_curve_takes_on_its_tangent_neighbours_and_keeps_its_v) {
    three_tangent_pieces t;
    ENTITY_LIST middle, before, after;
    middle.add(t.middle);
    before.add(t.first);
    after.add(t.last);
    // Rounds that continue the blend: each of the radius the blend has at its end.
    ASSERT_TRUE(api_set_var_blends(middle, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ASSERT_TRUE(api_set_const_rounds(before, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(after, 2.0, 0, 0, 0, 0, 1, 1).ok());
    ATTRIB_VAR_BLEND* a = var_blend_of(t.middle);
    ASSERT_NE(a, nullptr);
    const interval v = a->base_v_range();
    ASSERT_TRUE(api_frame("extend", [&] {
                    a->make_blend_surf();
                    EXPECT_EQ(a->extend_def_crv(), 1);
                }).ok());
    const curve* d = a->blend_splsur()->def_curve();
    ASSERT_NE(d, nullptr);
    const interval r = d->param_range();
    const double first_len = (t.first->end_pos() - t.first->start_pos()).len();
    const double last_len = (t.last->end_pos() - t.last->start_pos()).len();
    EXPECT_NEAR(r.start_pt(), v.start_pt() - first_len, 1e-6);
    EXPECT_NEAR(r.end_pt(), v.end_pt() + last_len, 1e-6);
    // The blend's own ends stay where they were in v; the neighbours' far ends come last.
    EXPECT_LT((d->eval_position(v.start_pt()) - t.middle->start_pos()).len(), 1e-6);
    EXPECT_LT((d->eval_position(v.end_pt()) - t.middle->end_pos()).len(), 1e-6);
    EXPECT_LT((d->eval_position(r.start_pt()) - t.first->start_pos()).len(), 1e-6);
    EXPECT_LT((d->eval_position(r.end_pt()) - t.last->end_pos()).len(), 1e-6);
}

}  // namespace

namespace {

// The far-slice trials halve from 0.051 of the length four times and stop: with slices legal
// only to 0.007 of the length below the start, the fourth trial (0.006375) is taken there; with
// them legal only to 0.004 above the end, a fifth trial (0.0031875) would be legal, but none is
// made, so nothing is found above.
TEST_F(var_blend_march, far_slices_take_the_fourth_trial_and_never_a_fifth) {
    rounded_edge r;
    ASSERT_NE(r.geom, nullptr);
    var_blend_spl_sur* surf = r.att->blend_splsur();
    list_of_contacts* list = r.att->contact_list();
    const interval v = r.att->v_param_range();
    const double L = v.length();
    list->remove_all();
    list->add(surf->eval_springs(v.start_pt(), 1, nullptr));
    list->add(surf->eval_springs(v.end_pt(), 1, nullptr));
    ASSERT_EQ(list->n_contacts(), 2);
    surf->update_legal_range(v.start_pt() - 0.007 * L, 0);
    surf->update_legal_range(v.end_pt() + 0.004 * L, 1);
    v_bl_contacts* chain = nullptr;
    ASSERT_TRUE(api_frame("far", [&] { chain = find_far_slices(r.att); }).ok());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_NEAR(chain->v, v.start_pt() - 0.006375 * L, 1e-9);
    delete_chain(chain);
}

}  // namespace
