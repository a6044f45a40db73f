// Where a variable-radius blend's spring crosses a neighbour's: two variable blends and a
// variable blend with a round on perpendicular edges of a block corner, and edges that continue
// each other.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "blend_test_support.hxx"
#include "rondix/var_blend_springs.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

class var_blend_springs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

const position corner(5, 5, 5);

// The two top edges of the block at its corner (5, 5, 5): a runs along y, b along x.
struct corner_edges {
    block_model block;
    EDGE* a = nullptr;
    EDGE* b = nullptr;
    corner_edges() {
        ENTITY_LIST top = block.top_edges();
        for (int i = 0; i < top.count(); ++i) {
            auto* e = static_cast<EDGE*>(top[i]);
            const bool at = (e->start_pos() - corner).len() < 1e-9 || (e->end_pos() - corner).len() < 1e-9;
            if (!at) continue;
            if (std::fabs(e->start_pos().x() - 5) < 1e-9 && std::fabs(e->end_pos().x() - 5) < 1e-9) a = e;
            else b = e;
        }
    }
    static int corner_at_start(EDGE* e) { return (e->start_pos() - corner).len() < 1e-9; }
    // The side of the blend whose face is the top face.
    static int top_side(ATTRIB_FFBLEND* att) {
        const surface& s = att->left_face()->geometry()->equation();
        const position p = s.eval_position(s.param(corner));
        return std::fabs(std::fabs(s.eval_normal(s.param(p)).z()) - 1.0) < 1e-9 ? 1 : 0;
    }
};

void set_var(EDGE* e, double r0, double r1) {
    ENTITY_LIST l;
    l.add(e);
    ASSERT_TRUE(api_set_var_blends(l, r0, r1, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
}

TEST_F(var_blend_springs, blends_at_a_right_angle_start_at_each_others_radius_and_meet) {
    corner_edges c;
    ASSERT_NE(c.a, nullptr);
    ASSERT_NE(c.b, nullptr);
    set_var(c.a, 1.0, 2.0);
    set_var(c.b, 1.5, 2.5);
    ATTRIB_VAR_BLEND* a = var_blend_of(c.a);
    ATTRIB_VAR_BLEND* b = var_blend_of(c.b);
    const int sa = corner_edges::corner_at_start(c.a), sb = corner_edges::corner_at_start(c.b);
    const double ra = a->eval_end_radius(sa), rb = b->eval_end_radius(sb);
    const par_pos guess = guess_spring_crossing(a, sa, b, sb);
    const interval va = a->base_v_range(), vb = b->base_v_range();
    // At a right angle: x1 = r2, x2 = r1, in from each corner end.
    EXPECT_NEAR(guess.u, sa ? va.start_pt() + rb : va.end_pt() - rb, 1e-9);
    EXPECT_NEAR(guess.v, sb ? vb.start_pt() + ra : vb.end_pt() - ra, 1e-9);

    v_bl_contacts* mine = nullptr;
    v_bl_contacts* theirs = nullptr;
    ASSERT_TRUE(api_frame("springs", [&] {
                    mine = a->int_spring_crvs(sa, corner_edges::top_side(a), b, sb, corner_edges::top_side(b), &theirs);
                }).ok());
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    const position& p = mine->spring_pt(corner_edges::top_side(a));
    const position& q = theirs->spring_pt(corner_edges::top_side(b));
    EXPECT_LT((p - q).len(), resabs / 100);
    // On the top face, each spring in by its own blend's radius there.
    EXPECT_NEAR(p.z(), 5.0, 1e-9);
    EXPECT_NEAR(5.0 - p.x(), mine->left_rad, 1e-9);
    EXPECT_NEAR(5.0 - p.y(), theirs->left_rad, 1e-9);
    delete mine;
    delete theirs;
}

TEST_F(var_blend_springs, a_blend_meets_a_rounds_spring_where_its_offset_is_a_ball_centre) {
    corner_edges c;
    set_var(c.a, 1.0, 2.0);
    ENTITY_LIST lb;
    lb.add(c.b);
    ASSERT_TRUE(api_set_const_rounds(lb, 1.5, 0, 0, 0, 0, 1, 1).ok());
    ATTRIB_VAR_BLEND* a = var_blend_of(c.a);
    auto* round = static_cast<ATTRIB_FFBLEND*>(find_blend(c.b));
    const int sa = corner_edges::corner_at_start(c.a), sb = corner_edges::corner_at_start(c.b);
    v_bl_contacts* mine = nullptr;
    v_bl_contacts* theirs = nullptr;
    ASSERT_TRUE(api_frame("springs", [&] {
                    mine = a->int_spring_crvs(sa, corner_edges::top_side(a), round, sb, corner_edges::top_side(round),
                                              &theirs);
                }).ok());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(theirs, nullptr);  // a round gives no slice of its own
    const position& p = mine->spring_pt(corner_edges::top_side(a));
    EXPECT_NEAR(p.y(), 5.0 - 1.5, 1e-6);
    EXPECT_NEAR(p.z(), 5.0, 1e-9);
    // The slice came from the secant steps with an uncalibrated radius: level 0.
    EXPECT_EQ(mine->level, 0);
    delete mine;
}

TEST_F(var_blend_springs, edges_that_continue_each_other_give_no_crossing) {
    three_tangent_pieces t;
    set_var(t.first, 1.0, 2.0);
    set_var(t.middle, 2.0, 3.0);
    ATTRIB_VAR_BLEND* a = var_blend_of(t.first);
    ATTRIB_VAR_BLEND* b = var_blend_of(t.middle);
    EXPECT_EQ(edges_join_tangent(a, 0, b, 1), 1);
    EXPECT_EQ(edges_meet_smoothly(a, 0, b, 1), 1);
    EXPECT_EQ(edges_join_tangent(a, 1, b, 1), 0);  // the far ends do not meet
    v_bl_contacts* theirs = reinterpret_cast<v_bl_contacts*>(1);
    v_bl_contacts* mine = nullptr;
    ASSERT_TRUE(api_frame("springs", [&] { mine = a->int_spring_crvs(0, 1, b, 1, 1, &theirs); }).ok());
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(theirs, nullptr);
}

TEST(VarBlendSpringSteps, ClosestPointsOfTwoLinesAndTheSecant) {
    double s = 0, t = 0;
    // x axis and the line through (0, 1, 1) along y: closest at s = 0, t = -1.
    closest_line_params(position(0, 0, 0), vector(1, 0, 0), position(0, 1, 1), vector(0, 1, 0), s, t);
    EXPECT_NEAR(s, 0.0, 1e-12);
    EXPECT_NEAR(t, -1.0, 1e-12);
    closest_line_params(position(0, 0, 0), vector(1, 0, 0), position(3, 0, 1), vector(2, 0, 0), s, t);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.0);
    // Through (1, 2) and (0, 4) the secant h = 4 - 2 v has its root at 2: one step on from 1.
    EXPECT_NEAR(secant_step(1.0, 2.0, 0.0, 4.0), 1.0, 1e-12);
    EXPECT_EQ(secant_step(1.0, 2.0, 0.0, 2.0), 0.0);
}

}  // namespace

namespace {

TEST_F(var_blend_springs, a_blend_ending_at_a_vertex_blend_ends_where_the_springs_cross) {
    corner_edges c;
    set_var(c.a, 1.0, 2.0);
    set_var(c.b, 1.5, 2.5);
    VERTEX* v = (c.a->start_pos() - corner).len() < 1e-9 ? c.a->start() : c.a->end();
    ASSERT_TRUE(api_set_vblend(v, 1.0, -1.0, slope_continuous, bl_v_unset).ok());
    ATTRIB_VAR_BLEND* a = var_blend_of(c.a);
    ATTRIB_VAR_BLEND* b = var_blend_of(c.b);
    const int sa = corner_edges::corner_at_start(c.a), sb = corner_edges::corner_at_start(c.b);
    v_bl_contacts* at_vertex = nullptr;
    v_bl_contacts* crossing = nullptr;
    v_bl_contacts* theirs = nullptr;
    ASSERT_TRUE(api_frame("vertex", [&] {
                    at_vertex = a->get_vert_blend_slice(sa);
                    crossing = a->int_spring_crvs(sa, corner_edges::top_side(a), b, sb, corner_edges::top_side(b),
                                                  &theirs);
                }).ok());
    ASSERT_NE(at_vertex, nullptr);
    ASSERT_NE(crossing, nullptr);
    // Only the top face has a blended neighbour round the corner: its crossing is the end.
    EXPECT_NEAR(at_vertex->v, crossing->v, 1e-9);
    // The neighbour was handed its own end slice.
    ASSERT_NE(b->contact_list(), nullptr);
    EXPECT_NE(sb ? b->contact_list()->first_slice() : b->contact_list()->last_slice(), nullptr);
    delete at_vertex;
    delete crossing;
    delete theirs;
}

}  // namespace
