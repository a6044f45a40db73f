// The sections of a variable-radius blend surface shaped by thumbweights and by a loft curve, on
// the round of radius 1.5 of the edge x = z = 5 along y (the top z = 5 the left support): the
// ball's quarter circle about (3.5, y, 3.5) from the left contact (3.5, y, 5) to the right one
// (5, y, 3.5), its corner at (5, y, 5).
#include <gtest/gtest.h>

#include "var_block_edge.hxx"

#include <cmath>
#include <memory>

#include "geometry_test_support.hxx"
#include "thumbweighted_arc.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"

namespace {

using geometry_test::distance;

constexpr double r = 1.5;

struct round_edge : var_block_edge_supports {
    std::unique_ptr<srf_srf_v_bl_spl_sur> surf;
    explicit round_edge(const curve* loft = nullptr) {
        auto* rad = new var_rad_two_ends(r, r);
        rad->calibrate(-5.0, 5.0);
        surf = std::make_unique<srf_srf_v_bl_spl_sur>(top, side, /*convex=*/1, edge, interval(-5.0, 5.0), rad,
                                                      nullptr, nullptr, loft);
    }
    // The section of the slice at y = 0 and its cross curve.
    std::unique_ptr<ratBez_section> section() {
        std::unique_ptr<v_bl_contacts> s(surf->eval_springs(0.0, 1, nullptr));
        EXPECT_NE(s, nullptr);
        return std::unique_ptr<ratBez_section>(s ? surf->get_section(s.get(), 1) : nullptr);
    }
};

// The thumbweighted quarter circle at t of its span, in (x, z), the inner points drawn to their
// contacts by the weights.
position weighted_arc(double first, double second, double t) {
    const planar_point p = thumbweighted_quarter({5.0, 5.0}, r, first, second, t);
    return position(p.x, 0.0, p.z);
}

}  // namespace

// Unit weights keep the ball's arc; smaller ones pull the shoulders towards the contacts, each
// on its own side; a weight of 0 leaves position continuity only. The fit takes the cubic
// sections and reproduces them.
TEST(VarBlendShapedSections, ThumbweightsDrawTheArcsShouldersToTheContacts) {
    const struct {
        double first, second;
    } cases[] = {{1.0, 1.0}, {0.5, 0.5}, {1.0, 0.3}, {0.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        round_edge b;
        const var_cross_section weights(VAR_SECTION_THUMBWEIGHTS, c.first, c.second);
        b.surf->set_cross_section(&weights);
        std::unique_ptr<ratBez_section> sec = b.section();
        ASSERT_NE(sec, nullptr);
        EXPECT_EQ(sec->degree, 3);
        EXPECT_EQ(sec->n_ctrlpts(), 10);
        EXPECT_NEAR(distance(sec->ctrlpts[sec->left_contact()], position(3.5, 0, 5)), 0.0, 1e-9);
        EXPECT_NEAR(distance(sec->ctrlpts[sec->right_contact()], position(5, 0, 3.5)), 0.0, 1e-9);
        bs3_curve arc = var_blend_spl_sur::make_cross_curve(*sec);
        ASSERT_NE(arc, nullptr);
        for (double t : {0.0, 0.25, 0.5, 0.8, 1.0})
            EXPECT_NEAR(distance(bs3_curve_position(t, arc), weighted_arc(c.first, c.second, t)), 0.0, 1e-9) << t;
        if (c.first == 1.0 && c.second == 1.0) {
            for (double t : {0.2, 0.5, 0.7}) EXPECT_NEAR(distance(bs3_curve_position(t, arc), position(3.5, 0, 3.5)), r, 1e-9);
        }
        bs3_curve_delete(arc);
        EXPECT_EQ(weights.continuity(), c.first == 0.0 ? 1 : 2);
        ASSERT_TRUE(b.surf->make_approximating_surface(-4.0, 4.0, 9));
        EXPECT_NEAR(distance(bs3_surface_position(par_pos(0.5, 0.0), b.surf->sur()), weighted_arc(c.first, c.second, 0.5)),
                    0.0, 1e-6);
    }
}

// The section passes through the loft curve where it crosses the section's plane: on the corner's
// bisector the loft point is the section's middle; off it, the point the conic reaches at the
// parameter its barycentric coordinates give. A loft beyond the corner makes no section.
TEST(VarBlendShapedSections, LoftCurveIsASectionPointOfTheConic) {
    const struct {
        double x, z;
        bool made;
    } cases[] = {{4.7, 4.7, true}, {4.0, 4.8, true}, {5.5, 5.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
        const straight loft(position(c.x, -7.0, c.z), unit_vector(0, 1, 0), 1.0);
        round_edge b(&loft);
        ASSERT_NE(b.surf->loft_curve(), nullptr);
        std::unique_ptr<ratBez_section> sec = b.section();
        if (!c.made) {
            EXPECT_EQ(sec, nullptr);
            continue;
        }
        ASSERT_NE(sec, nullptr);
        // Barycentric coordinates of the loft point against the left contact, the corner and the
        // right contact; the conic (1, w, 1) reaches it at t = sqrt(b2) / (sqrt(b0) + sqrt(b2)).
        const double b0 = (5.0 - c.x) / r, b2 = (5.0 - c.z) / r;
        const double t = std::sqrt(b2) / (std::sqrt(b0) + std::sqrt(b2));
        bs3_curve arc = var_blend_spl_sur::make_cross_curve(*sec);
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(distance(bs3_curve_position(t, arc), position(c.x, 0, c.z)), 0.0, 1e-9);
        // Still tangent to both supports at the contacts.
        vector d0, d1;
        position p;
        bs3_curve_eval(0.0, arc, p, &d0);
        bs3_curve_eval(1.0, arc, p, &d1);
        EXPECT_NEAR(std::fabs(d0.z()), 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(d1.x()), 0.0, 1e-9);
        bs3_curve_delete(arc);
        // A copy of the surface keeps its own loft curve.
        std::unique_ptr<spl_sur> copy(b.surf->copy());
        const auto* again = static_cast<const var_blend_spl_sur*>(copy.get());
        ASSERT_NE(again->loft_curve(), nullptr);
        EXPECT_NE(again->loft_curve(), b.surf->loft_curve());
    }
}
