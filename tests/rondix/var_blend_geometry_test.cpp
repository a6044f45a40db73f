// The geometry of variable-radius blends through the public functions: a block edge rounded
// with a radius running from 1 to 2, the body it makes, its save and restore, and the geometry
// request's refusals.
#include <gtest/gtest.h>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/blend_geometry.hxx"
#include "setrix.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

class var_blend_geometry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The volume a round of radius r(x) = 1 + x / 10 takes off a 10-cube edge, sections normal to
// the edge: (1 - pi / 4) times the integral of r squared.
double var_round_volume() { return 1000.0 - (1.0 - M_PI / 4.0) * 70.0 / 3.0; }

TEST_F(var_blend_geometry, a_block_edge_rounded_from_radius_one_to_two_keeps_its_volume_through_a_save) {
    block_model block;
    ENTITY_LIST edge;
    edge.add(block.top_edges()[0]);
    ASSERT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    outcome fixed = api_fix_blends(edge);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const body_counts after = count_body(block.body);
    EXPECT_EQ(after.faces, 7);
    EXPECT_EQ(after.edges, 15);
    EXPECT_EQ(after.vertices, 10);
    // The fit lies within resfit of the true surface; over the blend's area that bounds the
    // volume's error well inside 1e-3.
    EXPECT_NEAR(body_volume(block.body), var_round_volume(), 1e-3);

    ENTITY* restored = save_and_restore(block.body, /*text=*/true, SAVE_VERSION_CURRENT);
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(is_BODY(restored));
    auto* copy = static_cast<BODY*>(restored);
    const body_counts again = count_body(copy);
    EXPECT_EQ(again.faces, 7);
    EXPECT_EQ(again.edges, 15);
    EXPECT_EQ(again.vertices, 10);
    EXPECT_NEAR(body_volume(copy), var_round_volume(), 1e-3);
    copy->lose();
}

TEST_F(var_blend_geometry, the_geometry_is_made_once_and_handed_out_with_a_use_each_time) {
    block_model block;
    ENTITY_LIST edge;
    edge.add(block.top_edges()[0]);
    ASSERT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ATTRIB_VAR_BLEND* att = var_blend_of(edge[0]);
    ASSERT_NE(att, nullptr);
    ffblend_geom* g = nullptr;
    ASSERT_TRUE(api_frame("test", [&] { g = att->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); }).ok());
    ASSERT_NE(g, nullptr);
    const int uses = g->use_count();
    ffblend_geom* again = nullptr;
    ASSERT_TRUE(
        api_frame("test", [&] { again = att->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); }).ok());
    EXPECT_EQ(again, g);
    // The history copy of the attribute holds a use of its own as well.
    EXPECT_GT(g->use_count(), uses);
    // The springs lie on the two faces at the radius's distance from the edge: at the start
    // radius 1 and at the end radius 2.
    ASSERT_TRUE(g->right_spring.is_curve());
    EXPECT_GT(att->contact_list()->n_contacts(), 2);
    const interval rp = att->rad_param_range();
    for (double at : {0.0, 0.5, 1.0}) {
        const double t = rp.start_pt() + at * rp.length();
        const position spine = g->spine.cur()->eval_position(t);
        const position right = g->right_spring.cur()->eval_position(t);
        const double r = 1.0 + at;
        EXPECT_NEAR((right - spine).len(), r, 1e-4) << t;
    }
    g->remove();
    again->remove();
}

}  // namespace

namespace {

TEST_F(var_blend_geometry, a_closed_edge_whose_radius_does_not_come_back_is_refused_and_the_body_kept) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_frustum(10, 5, 5, 5, body).ok());
    ENTITY_LIST edges, top;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() == e->end() && e->start_pos().z() > 1.0) top.add(e);
    }
    ASSERT_EQ(top.iteration_count(), 1);
    ASSERT_TRUE(api_set_var_blends(top, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    const body_counts before = count_body(body);
    const double volume = body_volume(body);
    outcome fixed = api_fix_blends(top);
    EXPECT_STREQ(fixed.error_ident(), "VBL_BAD_SLICE");
    EXPECT_TRUE(count_body(body) == before);
    EXPECT_NEAR(body_volume(body), volume, 1e-9);
    body->lose();
    flush_lost_entities();
}

}  // namespace

namespace {

// The refusal above is for the radius that does not come back, not for closed edges: the
// same rim with a variable blend whose radius returns is rounded all round. Pappus: the corner
// section (1 - pi / 4) r^2 turned about the axis at 5 minus its centroid's distance from the
// corner, r (10 - 3 pi) / (3 (4 - pi)).
TEST_F(var_blend_geometry, a_closed_edge_whose_radius_comes_back_is_rounded_all_round) {
    owned_body rod;
    ASSERT_TRUE(api_make_frustum(10, 5, 5, 5, rod.body).ok());
    ENTITY_LIST edges, top;
    get_edges(rod.body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() == e->end() && e->start_pos().z() > 1.0) top.add(e);
    }
    ASSERT_EQ(top.iteration_count(), 1);
    ASSERT_TRUE(api_set_var_blends(top, 1.5, 1.5, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    const double before = body_volume(rod.body);
    outcome fixed = api_fix_blends(top);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const body_counts after = count_body(rod.body);
    EXPECT_EQ(after.faces, 4);
    EXPECT_EQ(after.edges, 3);
    const double r = 1.5;
    const double area = (1.0 - M_PI / 4.0) * r * r;
    const double centroid = r * (10.0 - 3.0 * M_PI) / (3.0 * (4.0 - M_PI));
    EXPECT_NEAR(before - body_volume(rod.body), 2.0 * M_PI * (5.0 - centroid) * area, 1e-3);
}

}  // namespace
