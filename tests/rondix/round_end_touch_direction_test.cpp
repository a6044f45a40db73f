// The derivative of a round's end curve at the point where the two surfaces it lies on touch:
// the curve's own direction there, not the rounding of their normals' cross product (which
// pointed 90 degrees off at the end of the mitred corner's curve, where both rounds touch the
// block's top).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "solcore/intcurve.hxx"

namespace {

// The largest angle, over every intcurve edge of the body, between the curve's derivative and
// its chord over a hundred-thousandth of the edge's range (one-sided at the ends).
double worst_derivative_angle(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    double worst = 0.0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() == nullptr || e->geometry()->equation().type() != intcurve_type) continue;
        const curve& k = e->geometry()->equation();
        const interval r = e->param_range();
        const interval own = e->sense() == REVERSED ? interval(-r.end_pt(), -r.start_pt()) : r;
        constexpr int samples = 2000;
        for (int j = 0; j <= samples; ++j) {
            const double t = own.interpolate(double(j) / samples), h = 1e-5 * own.length();
            position p, before, after;
            vector d;
            k.eval(t, p, &d);
            k.eval(std::max(own.start_pt(), t - h), before);
            k.eval(std::min(own.end_pt(), t + h), after);
            const vector chord = after - before;
            if (d.len() == 0.0 || chord.len() == 0.0) continue;
            worst = std::max(worst, std::acos(std::min(1.0, std::fabs((chord / chord.len()) % (d / d.len())))));
        }
    }
    return worst;
}

class round_end_touch_direction : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(round_end_touch_direction, unequal_rounds_at_a_mitred_corner_end_along_their_curve) {
    // Radius 1 along y and 1.5 along x at the corner (5, 5, 5) of the 10-block: the rounds'
    // curve ends at (4, 3.5, 5), where both cylinders touch the top plane and so each other.
    block_model block;
    ENTITY_LIST three = edges_at_corner(block.body, position(5, 5, 5));
    EDGE *along_y = nullptr, *along_x = nullptr;
    for (int i = 0; i < three.count(); ++i) {
        auto* e = static_cast<EDGE*>(three[i]);
        const vector d = e->end_pos() - e->start_pos();
        if (std::fabs(d.y()) > 1) along_y = e;
        if (std::fabs(d.x()) > 1) along_x = e;
    }
    ASSERT_NE(along_y, nullptr);
    ASSERT_NE(along_x, nullptr);
    ENTITY_LIST first, second, both;
    first.add(along_y);
    second.add(along_x);
    both.add(along_y);
    both.add(along_x);
    ASSERT_TRUE(api_set_const_rounds(first, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(second, 1.5, 0, 0, 0, 0, 1, 1).ok());
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_LT(worst_derivative_angle(block.body), 2e-3);
}

TEST_F(round_end_touch_direction, side_edge_rounds_ending_in_a_tangent_cylinder_end_along_their_curves) {
    // The block united with the upright cylinder of radius 5 about (0, 5), tangent to its side
    // faces: the round of a top side edge ends in the cylinder along a curve from the point where
    // the round's surface touches it.
    for (double side : {5.0, -5.0})
        for (double r : {0.5, 1.0, 2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << "edge x = " << side << ", radius " << r);
            owned_body m;
            BODY* cylinder = nullptr;
            ASSERT_TRUE(api_make_cuboid(10, 10, 10, m.body).ok());
            ASSERT_TRUE(api_solid_cylinder_cone(position(0, 5, -5), position(0, 5, 5), 5, 5, 5, nullptr, cylinder).ok());
            ASSERT_TRUE(api_unite(cylinder, m.body).ok());
            ENTITY_LIST all, edge;
            get_edges(m.body, all);
            for (int i = 0; i < all.count(); ++i) {
                auto* e = static_cast<EDGE*>(all[i]);
                const position a = e->start_pos(), b = e->end_pos();
                if (std::fabs(a.x() - side) < 1e-9 && std::fabs(b.x() - side) < 1e-9 && a.z() > 5 - 1e-9 && b.z() > 5 - 1e-9)
                    edge.add(e);
            }
            ASSERT_EQ(edge.count(), 1);
            outcome made = api_blend_edges(edge, r);
            ASSERT_TRUE(made.ok()) << made.error_ident() << " " << made.detail();
            EXPECT_LT(worst_derivative_angle(m.body), 2e-3);
        }
}

}  // namespace
