// Variable-radius blends that meet tangent neighbours: the radius joined onto a neighbour's
// (so that the surface can be evaluated past its own ends), through the public functions where
// the sheet builder takes them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_merge.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

class var_blend_joined : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// Two tangent pieces of a block's top edge each with its own variable round: the first half
// from radius 1 to 2, the next quarter from 2 to 3.
struct two_variable_rounds {
    three_tangent_pieces t;
    ATTRIB_VAR_BLEND* first = nullptr;
    ATTRIB_VAR_BLEND* middle = nullptr;
    two_variable_rounds() {
        ENTITY_LIST a, b;
        a.add(t.first);
        b.add(t.middle);
        EXPECT_TRUE(api_set_var_blends(a, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
        EXPECT_TRUE(api_set_var_blends(b, 2.0, 3.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
        first = var_blend_of(t.first);
        middle = var_blend_of(t.middle);
    }
};

TEST_F(var_blend_joined, a_variable_round_runs_on_along_its_tangent_neighbours_radius) {
    two_variable_rounds m;
    ASSERT_NE(m.first, nullptr);
    ASSERT_NE(m.middle, nullptr);
    int calibrated = 0, extended = 0;
    ASSERT_TRUE(api_frame("extend", [&] {
                    calibrated = m.middle->calibrate_radius(nullptr, nullptr);
                    extended = m.middle->extend_rad();
                }).ok());
    EXPECT_EQ(calibrated, 1);
    EXPECT_EQ(extended, 1);
    const var_radius* r = m.middle->blend_splsur()->current_radius();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->form(), VAR_RAD_FUNCTIONAL);
    EXPECT_EQ(m.middle->blend_splsur()->right_radius(), nullptr);  // one object for both sides
    const interval D = m.middle->rad_param_range();
    // Its own stretch keeps its radii; the first piece's length before it (5) carries the first
    // round's radius, back to 1 at the first piece's far end.
    EXPECT_NEAR(r->start_rad(), 2.0, 1e-9);
    EXPECT_NEAR(r->end_rad(), 3.0, 1e-9);
    EXPECT_NEAR(r->radius(D.mid_pt()), 2.5, 1e-9);
    EXPECT_NEAR(r->radius(D.start_pt() - 2.5), 1.5, 1e-9);
    EXPECT_NEAR(r->radius(D.start_pt() - 5.0), 1.0, 1e-9);
    // The slices before the blend's start lie on the neighbour's radius.
    std::unique_ptr<v_bl_contacts> s(m.middle->blend_splsur()->eval_springs(D.start_pt() - 2.5, 0, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->left_rad, 1.5, 1e-9);
    // Extending again starts from the joined radius and changes nothing.
    ASSERT_TRUE(api_frame("again", [&] { extended = m.middle->extend_rad(); }).ok());
    EXPECT_NEAR(m.middle->blend_splsur()->current_radius()->radius(D.start_pt() - 2.5), 1.5, 1e-9);
}

// The first piece's edge turned round before blending: it starts at the joint, so its blend's v
// (which runs along its edge) starts there too and runs against the middle piece's. Its radius,
// 2 at the joint and 1 at the far end, is turned round before it is joined on.
TEST_F(var_blend_joined, a_neighbour_running_against_the_blend_is_turned_round_before_it_is_joined) {
    three_tangent_pieces t;
    bl_reverse_edge(t.first);
    ASSERT_LT((t.first->start_pos() - t.middle->start_pos()).len(), 1e-9);
    ENTITY_LIST a, b;
    a.add(t.first);
    b.add(t.middle);
    ASSERT_TRUE(api_set_var_blends(a, 2.0, 1.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ASSERT_TRUE(api_set_var_blends(b, 2.0, 3.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ATTRIB_VAR_BLEND* first = var_blend_of(t.first);
    ATTRIB_VAR_BLEND* middle = var_blend_of(t.middle);
    ASSERT_NE(middle, nullptr);
    int extended = 0;
    ASSERT_TRUE(api_frame("extend", [&] {
                    middle->calibrate_radius(nullptr, nullptr);
                    extended = middle->extend_rad();
                }).ok());
    ASSERT_EQ(extended, 1);
    const var_radius* r = middle->blend_splsur()->current_radius();
    ASSERT_EQ(r->form(), VAR_RAD_FUNCTIONAL);
    const interval D = middle->rad_param_range();
    const var_radius* theirs = first->blend_splsur()->current_radius();
    const interval P = first->rad_param_range();
    // At distance d before the joint the first round's radius at d from its start.
    for (double d : {0.0, 1.0, 2.5, 5.0})
        EXPECT_NEAR(r->radius(D.start_pt() - d), theirs->radius(P.start_pt() + d), 1e-9) << d;
    EXPECT_NEAR(r->radius(D.start_pt() - 5.0), 1.0, 1e-9);
}

TEST_F(var_blend_joined, an_uncalibrated_blend_is_not_extended) {
    two_variable_rounds m;
    int extended = 1;
    ASSERT_TRUE(api_frame("extend", [&] { extended = m.middle->extend_rad(); }).ok());
    EXPECT_EQ(extended, 0);
}

// The sheet builder does not yet cap a blend that runs on tangentially into another blend (it
// refuses even two constant rounds there), so the joined blend is shown through its geometry
// request on the body: the slices past the blend's start follow the neighbour's radius.
TEST_F(var_blend_joined, the_geometry_of_a_round_after_a_tangent_variable_round_takes_the_neighbours_radius_past_its_start) {
    two_variable_rounds m;
    ffblend_geom* g = nullptr;
    ASSERT_TRUE(api_frame("geometry", [&] { g = m.middle->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); }).ok());
    ASSERT_NE(g, nullptr);
    list_of_contacts* list = m.middle->contact_list();
    ASSERT_NE(list, nullptr);
    const interval D = m.middle->rad_param_range();
    const v_bl_contacts* before = list->beginning();
    ASSERT_LT(before->v, D.start_pt() - resnor);
    // The neighbour's slope is 0.2 per unit of length, the blend's own 0.4.
    EXPECT_NEAR(before->left_rad, 2.0 - 0.2 * (D.start_pt() - before->v), 1e-9);
    int checked = 0;
    for (const v_bl_contacts* s = list->beginning(); s; s = s->next) {
        if (s->v < D.start_pt() - resnor || s->v > D.end_pt() + resnor) continue;
        EXPECT_NEAR(s->left_rad, 2.0 + 0.4 * (s->v - D.start_pt()), 1e-9) << s->v;
        ++checked;
    }
    EXPECT_GE(checked, 2);
    g->remove();
}

}  // namespace
