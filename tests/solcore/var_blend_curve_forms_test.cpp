// The variable-radius blend surfaces that touch curves, and radius objects joined end to end:
// curve-surface and curve-curve slices against closed forms, their saved forms, the refusal of
// a side without geometry, and the connected radius with its own start and end parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

using geometry_test::distance;

// A ball rolling along y on the floor z = 0 and touching the line x = 3, z = 1 (a wire above
// the floor): the centre (x, v, r) lies at r from the line, so (3 - x)^2 + (r - 1)^2 = r^2.
// The defining curve runs along y through (2, 0, 0).
struct floor_and_wire {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    plane wall{position(3, 0, 0), unit_vector(-1, 0, 0)};
    straight wire{position(3, 0, 1), unit_vector(0, 1, 0)};
    straight low_wire{position(0, 0, 1), unit_vector(0, 1, 0)};
    straight def{position(2, 0, 0), unit_vector(0, 1, 0)};
};

double centre_x(double r) { return 3.0 - std::sqrt(r * r - (r - 1.0) * (r - 1.0)); }

TEST(VarBlendCurveForms, ACurveSurfaceBallTouchesTheWireAtItsRadius) {
    floor_and_wire g;
    auto* rad = new var_rad_two_ends(1.5, 2.5);
    rad->calibrate(0.0, 10.0);
    // The floor on the right (against its normal for a convex blend: the ball stands below the
    // floor's reversed normal), the wire on the left.
    plane floor_facing_down(position(0, 0, 0), unit_vector(0, 0, -1));
    crv_srf_v_bl_spl_sur s(&g.wall, &g.wire, &floor_facing_down, nullptr, /*convex=*/1, g.def, interval(0.0, 10.0), rad);
    EXPECT_EQ(s.kind_id(), crv_srf_v_bl_spl_sur::id());
    EXPECT_STREQ(s.left_support()->type_name(), "curve_on_surface");
    EXPECT_STREQ(s.right_support()->type_name(), "surface");
    for (double v : {0.0, 5.0, 10.0}) {
        std::unique_ptr<v_bl_contacts> c(s.eval_springs(v, 1, nullptr));
        ASSERT_NE(c, nullptr) << v;
        const double r = 1.5 + v / 10.0;
        EXPECT_NEAR(distance(c->centre, position(centre_x(r), v, r)), 0.0, 1e-9) << v;
        EXPECT_NEAR(distance(c->left_pt, position(3, v, 1)), 0.0, 1e-9);
        EXPECT_NEAR(distance(c->right_pt, position(centre_x(r), v, 0)), 0.0, 1e-9);
        // The contact on the wire carries the wire's surface (the wall) at the foot itself.
        EXPECT_NEAR(distance(c->left_svec.N(), vector(-1, 0, 0)), 0.0, 1e-12);
        EXPECT_NEAR(c->left_rad_deriv, 0.1, 1e-12);
    }
}

TEST(VarBlendCurveForms, ACurveCurveBallHangsBetweenTwoWiresAtItsRadius) {
    floor_and_wire g;
    auto* rad = new var_rad_two_ends(2.0, 2.0);
    rad->calibrate(0.0, 10.0);
    // Wires 3 apart at height 1; the defining curve midway above them: the centre lies at
    // sqrt(r^2 - 1.5^2) above the wires' plane.
    straight mid(position(1.5, 0, 2), unit_vector(0, 1, 0));
    crv_crv_v_bl_spl_sur s(&g.wall, &g.wire, nullptr, &g.low_wire, /*convex=*/1, mid, interval(0.0, 10.0), rad);
    EXPECT_STREQ(s.right_support()->type_name(), "curve_on_surface");
    std::unique_ptr<v_bl_contacts> c(s.eval_springs(4.0, 0, nullptr));
    ASSERT_NE(c, nullptr);
    const double h = std::sqrt(4.0 - 2.25);
    EXPECT_NEAR(c->centre.z(), 1.0 + h, 1e-9);
    EXPECT_NEAR(c->centre.x(), 1.5, 1e-9);
    EXPECT_NEAR(distance(c->left_pt, position(3, 4, 1)), 0.0, 1e-9);
    EXPECT_NEAR(distance(c->right_pt, position(0, 4, 1)), 0.0, 1e-9);
}

// The defining curve exactly midway between the wires, at their height: from its own point the
// two contact conditions are parallel planes and meet nowhere. Without a seed the search round
// the defining curve's point finds a ball (either branch, sqrt(r^2 - 1.5^2) off the wires'
// plane, is a true one); a seed picks the side, and later slices without a hint, and copies of
// the surface, keep it.
TEST(VarBlendCurveForms, ASeedOrTheSearchRoundTheDefiningCurveStartsADegenerateSlice) {
    floor_and_wire g;
    const double h = std::sqrt(4.0 - 2.25);
    straight level(position(1.5, 0, 1), unit_vector(0, 1, 0));
    auto* rad = new var_rad_two_ends(2.0, 2.0);
    rad->calibrate(0.0, 10.0);
    crv_crv_v_bl_spl_sur s(nullptr, &g.wire, nullptr, &g.low_wire, /*convex=*/1, level, interval(0.0, 10.0), rad);
    std::unique_ptr<v_bl_contacts> any(s.eval_springs(4.0, 0, nullptr));
    ASSERT_NE(any, nullptr);
    EXPECT_NEAR(any->centre.x(), 1.5, 1e-9);
    EXPECT_NEAR(std::fabs(any->centre.z() - 1.0), h, 1e-9);
    for (double side : {+1.0, -1.0}) {
        crv_crv_v_bl_spl_sur seeded(nullptr, &g.wire, nullptr, &g.low_wire, 1, level, interval(0.0, 10.0),
                                    new var_rad_two_ends(2.0, 2.0));
        seeded.calibrate_radius(0.0, 10.0);
        std::unique_ptr<v_bl_contacts> first(seeded.eval_springs_near(4.0, 1, position(1.5, 4, 1 + 3 * side)));
        ASSERT_NE(first, nullptr);
        EXPECT_NEAR(first->centre.z(), 1.0 + side * h, 1e-9);
        // A later slice without a hint starts on the seeded side.
        std::unique_ptr<v_bl_contacts> later(seeded.eval_springs(7.0, 0, nullptr));
        ASSERT_NE(later, nullptr);
        EXPECT_NEAR(later->centre.z(), 1.0 + side * h, 1e-9);
        // A copy of the surface keeps the side.
        std::unique_ptr<spl_sur> copy(seeded.copy());
        std::unique_ptr<v_bl_contacts> copied(static_cast<var_blend_spl_sur*>(copy.get())->eval_springs(2.0, 0, nullptr));
        ASSERT_NE(copied, nullptr);
        EXPECT_NEAR(copied->centre.z(), 1.0 + side * h, 1e-9);
    }
}

// Sections by the cross-section on the floor z = 0 and the wall x = 3 (a right-angled corner,
// the ball above the floor and before the wall): an elliptical section of unequal radii is the quarter ellipse through the
// contacts, a rotational ellipse its own ellipse touching both planes, and a fixed width keeps
// the contacts the width apart.
TEST(VarBlendCurveForms, SectionsFollowTheCrossSectionAndTheRadiusForm) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, -1));
    plane wall(position(3, 0, 0), unit_vector(1, 0, 0));
    straight corner(position(3, 0, 0), unit_vector(0, 1, 0));
    const var_cross_section elliptical(VAR_SECTION_ELLIPTICAL);
    const double c45 = std::sqrt(0.5);
    // The middle of the contacts' span (u = 0.5 of the rational quadratic between the
    // control points 2 and 4): on the ellipse, half way round towards the corner (3, 0).
    auto middle = [](const ratBez_section& sec) {
        const position& a = sec.ctrlpts[2];
        const position& m = sec.ctrlpts[3];
        const position& b = sec.ctrlpts[4];
        const double wa = sec.weights[2], wm = sec.weights[3], wb = sec.weights[4];
        const vector num = 0.25 * wa * (a - position(0, 0, 0)) + 0.5 * wm * (m - position(0, 0, 0)) +
                           0.25 * wb * (b - position(0, 0, 0));
        const double den = 0.25 * wa + 0.5 * wm + 0.25 * wb;
        return position(0, 0, 0) + num / den;
    };
    {
        // Radius 1 from the floor (left), 2 from the wall: the ellipse about (x, z) = (1, 1)
        // with semi-axes 2 along x and 1 along z.
        srf_srf_v_bl_spl_sur s(floor, wall, 1, corner, interval(0.0, 10.0), new var_rad_two_ends(1, 1),
                               new var_rad_two_ends(2, 2));
        s.set_cross_section(&elliptical);
        std::unique_ptr<v_bl_contacts> c(s.eval_springs(5.0, 0, nullptr));
        ASSERT_NE(c, nullptr);
        std::unique_ptr<ratBez_section> sec(s.get_section(c.get(), 0));
        ASSERT_NE(sec, nullptr);
        EXPECT_NEAR(distance(middle(*sec), position(1 + 2 * c45, 5, 1 - c45)), 0.0, 1e-9);
        // A copy keeps the section. Without one the unequal radii take the same conic (no
        // circle touches both planes at the contacts); equal radii the ball's arc.
        std::unique_ptr<spl_sur> copy(s.copy());
        ASSERT_NE(static_cast<var_blend_spl_sur*>(copy.get())->cross_section(), nullptr);
        s.set_cross_section(nullptr);
        std::unique_ptr<ratBez_section> unequal(s.get_section(c.get(), 0));
        EXPECT_NEAR(distance(middle(*unequal), middle(*sec)), 0.0, 1e-9);
        srf_srf_v_bl_spl_sur round(floor, wall, 1, corner, interval(0.0, 10.0), new var_rad_two_ends(1, 1));
        std::unique_ptr<v_bl_contacts> rc(round.eval_springs(5.0, 0, nullptr));
        ASSERT_NE(rc, nullptr);
        std::unique_ptr<ratBez_section> arc(round.get_section(rc.get(), 0));
        EXPECT_NEAR(distance(middle(*arc), position(2 + c45, 5, 1 - c45)), 0.0, 1e-9);
    }
    {
        // Semi-axes 2 along the floor's normal and 1 across: centre (x, z) = (2, 2), touching the
        // floor at (2, 0) and the wall at (3, 2).
        srf_srf_v_bl_spl_sur s(floor, wall, 1, corner, interval(0.0, 10.0), new var_rad_rot_ellipse(2, 2, 1, 1, 0, 0, 1));
        s.calibrate_radius(0.0, 10.0);
        s.set_cross_section(&elliptical);
        std::unique_ptr<v_bl_contacts> c(s.eval_springs(5.0, 0, nullptr));
        ASSERT_NE(c, nullptr);
        std::unique_ptr<ratBez_section> sec(s.get_section(c.get(), 0));
        ASSERT_NE(sec, nullptr);
        EXPECT_NEAR(distance(sec->ctrlpts[2], position(2, 5, 0)), 0.0, 1e-9);
        EXPECT_NEAR(distance(sec->ctrlpts[4], position(3, 5, 2)), 0.0, 1e-9);
        EXPECT_NEAR(distance(middle(*sec), position(2 + c45, 5, 2 - 2 * c45)), 0.0, 1e-9);
    }
    {
        srf_srf_v_bl_spl_sur s(floor, wall, 1, corner, interval(0.0, 10.0), new var_rad_fixed_width(2.0));
        std::unique_ptr<v_bl_contacts> c(s.eval_springs(5.0, 0, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(distance(c->left_pt, c->right_pt), 2.0, 1e-9);
        EXPECT_NEAR(c->left_rad, std::sqrt(2.0), 1e-9);
    }
}

TEST(VarBlendCurveForms, ASideWithNeitherCurveNorSurfaceIsRefused) {
    floor_and_wire g;
    outcome o = api_frame("form", [&] {
        crv_crv_v_bl_spl_sur s(&g.wall, &g.wire, nullptr, nullptr, 1, g.def, interval(0.0, 1.0),
                               new var_rad_two_ends(1.0, 1.0), new var_rad_two_ends(2.0, 2.0));
    });
    EXPECT_STREQ(o.error_ident(), "VBL_NO_SURFACE");
}

// A wire slanted across the sections (x = 3 + 0.2 y, z = 1) that the sections cross rather than
// touch: the contact lies where the wire crosses the section's plane y = v, the centre in that
// plane at r from it and r above the floor, (3 + 0.2 v - x)^2 + (r - 1)^2 = r^2. Touched at its
// nearest point instead, the ball's contact leaves the plane (the section tilts). The kind is
// kept through save and restore (text and binary).
TEST(VarBlendCurveForms, ASlantedWireCrossedBySectionsIsTouchedInTheSectionsPlane) {
    floor_and_wire g;
    plane floor_facing_down(position(0, 0, 0), unit_vector(0, 0, -1));
    const straight slanted(position(3, 0, 1), unit_vector(0.2, 1, 0), 1.0);
    auto make = [&] {
        auto* rad = new var_rad_two_ends(1.5, 2.5);
        rad->calibrate(0.0, 10.0);
        return std::make_unique<crv_srf_v_bl_spl_sur>(&g.wall, &slanted, &floor_facing_down, nullptr, 1, g.def,
                                                      interval(0.0, 10.0), rad);
    };
    std::unique_ptr<crv_srf_v_bl_spl_sur> touched = make(), crossed = make();
    EXPECT_FALSE(crossed->set_contact_in_section(0));  // the floor: a surface support
    ASSERT_TRUE(crossed->set_contact_in_section(1));
    EXPECT_STREQ(crossed->left_support()->type_name(), "curve_in_section");
    for (double v : {0.0, 5.0, 10.0}) {
        SCOPED_TRACE(v);
        const double r = 1.5 + v / 10.0;
        const double x = 3.0 + 0.2 * v - std::sqrt(r * r - (r - 1.0) * (r - 1.0));
        std::unique_ptr<v_bl_contacts> c(crossed->eval_springs(v, 1, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(distance(c->left_pt, position(3.0 + 0.2 * v, v, 1)), 0.0, 1e-9);
        EXPECT_NEAR(distance(c->centre, position(x, v, r)), 0.0, 1e-9);
        EXPECT_NEAR(distance(c->right_pt, position(x, v, 0)), 0.0, 1e-9);
        std::unique_ptr<v_bl_contacts> t(touched->eval_springs(v, 1, nullptr));
        ASSERT_NE(t, nullptr);
        EXPECT_GT(std::fabs(t->left_pt.y() - v), 1e-3);
    }
    ASSERT_TRUE(crossed->make_approximating_surface(0.0, 10.0, 4));
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        spline made(crossed->copy());
        ENTITY_LIST list, back;
        list.add(make_surface(made));
        const outcome result = restore_list(save_list(list, text), text, back);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        ASSERT_EQ(back.count(), 1);
        const auto& def = static_cast<const var_blend_spl_sur&>(
            static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur());
        EXPECT_STREQ(def.left_support()->type_name(), "curve_in_section");
        std::unique_ptr<v_bl_contacts> x(def.eval_springs(6.0, 0, nullptr)), y(crossed->eval_springs(6.0, 0, nullptr));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_LT(distance(x->left_pt, y->left_pt), 1e-12);
        for (const ENTITY_LIST* l : {&list, &back})
            for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
        flush_lost_entities();
    }
}

class VarBlendCurveFormSave : public ::testing::TestWithParam<bool> {};

TEST_P(VarBlendCurveFormSave, BothFormsRestoreAsThemselvesWithTheirCurveSupports) {
    floor_and_wire g;
    plane floor_facing_down(position(0, 0, 0), unit_vector(0, 0, -1));
    auto* r1 = new var_rad_two_ends(1.5, 2.5);
    r1->calibrate(0.0, 10.0);
    auto* r2 = new var_rad_two_ends(2.0, 2.0);
    r2->calibrate(0.0, 10.0);
    straight mid(position(1.5, 0, 2), unit_vector(0, 1, 0));
    crv_srf_v_bl_spl_sur a(&g.wall, &g.wire, &floor_facing_down, nullptr, 1, g.def, interval(0.0, 10.0), r1);
    crv_crv_v_bl_spl_sur b(&g.wall, &g.wire, nullptr, &g.low_wire, 1, mid, interval(0.0, 10.0), r2);
    ASSERT_TRUE(a.make_approximating_surface(0.0, 10.0, 4));
    ASSERT_TRUE(b.make_approximating_surface(0.0, 10.0, 3));
    spline sa(a.copy()), sb(b.copy());
    ENTITY_LIST list;
    list.add(make_surface(sa));
    list.add(make_surface(sb));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, GetParam()), GetParam(), back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 2);
    const var_blend_spl_sur* made[2] = {&a, &b};
    const char* names[2] = {"crvsrfvblsur", "crvcrvvblsur"};
    const int ids[2] = {crv_srf_v_bl_spl_sur::id(), crv_crv_v_bl_spl_sur::id()};
    for (int k = 0; k < 2; ++k) {
        const auto& def = static_cast<const var_blend_spl_sur&>(
            static_cast<const spline&>(static_cast<SURFACE*>(back[k])->equation()).get_spl_sur());
        EXPECT_STREQ(def.type_name(), names[k]);
        EXPECT_EQ(def.kind_id(), ids[k]);
        EXPECT_STREQ(def.left_support()->type_name(), "curve_on_surface");
        std::unique_ptr<v_bl_contacts> x(def.eval_springs(6.0, 0, nullptr)), y(made[k]->eval_springs(6.0, 0, nullptr));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_LT(distance(x->centre, y->centre), 1e-12) << names[k];
        EXPECT_LT(distance(x->right_pt, y->right_pt), 1e-12) << names[k];
    }
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, VarBlendCurveFormSave, ::testing::Bool());

// ---- connected radii -------------------------------------------------------------------------

TEST(VarRadiusConnect, TwoPiecesJoinIntoOneRadiusOverBothRanges) {
    var_rad_two_ends a(1.0, 2.0);
    a.set_param_range(-5.0, 0.0);
    var_rad_two_ends b(2.0, 3.0);
    b.set_param_range(0.0, 2.5);
    std::unique_ptr<var_radius> j(var_radius_connect(&a, &b));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->form(), VAR_RAD_FUNCTIONAL);
    EXPECT_NEAR(j->param_range().start_pt(), -5.0, 1e-12);
    EXPECT_NEAR(j->param_range().end_pt(), 2.5, 1e-12);
    for (double v : {-5.0, -2.5, 0.0, 1.0, 2.5}) {
        const double want = v <= 0.0 ? 2.0 + v / 5.0 : 2.0 + v / 2.5;
        EXPECT_NEAR(j->radius(v), want, 1e-12) << v;
    }
    // A functional piece keeps its own shape when it is joined on.
    std::unique_ptr<var_radius> again(var_radius_connect(j.get(), &b));
    EXPECT_EQ(again, nullptr);  // j ends at 2.5 where b starts at 0: they do not meet
    var_rad_two_ends c(3.0, 1.0);
    c.set_param_range(2.5, 4.5);
    std::unique_ptr<var_radius> three(var_radius_connect(j.get(), &c));
    ASSERT_NE(three, nullptr);
    EXPECT_NEAR(three->radius(-2.5), 1.5, 1e-12);
    EXPECT_NEAR(three->radius(3.5), 2.0, 1e-12);
}

TEST(VarRadiusConnect, PiecesThatDoNotMeetAreNotJoined) {
    var_rad_two_ends a(1.0, 2.0), b(2.5, 3.0), none(1.0, 1.0);
    a.set_param_range(0.0, 1.0);
    b.set_param_range(1.0, 2.0);
    EXPECT_EQ(var_radius_connect(&a, &b), nullptr);     // radii 2 and 2.5 at the joint
    b.set_param_range(1.5, 2.0);
    EXPECT_EQ(var_radius_connect(&a, &b), nullptr);     // a gap in v
    EXPECT_EQ(var_radius_connect(&a, &none), nullptr);  // no range
    EXPECT_EQ(var_radius_connect(nullptr, &a), nullptr);
}

TEST(VarRadiusConnect, StartAndEndParametersMoveTheEndsAloneAndCalibrationCarriesThePieces) {
    var_rad_two_ends a(1.0, 2.0), b(2.0, 3.0);
    a.set_param_range(-5.0, 0.0);
    b.set_param_range(0.0, 2.5);
    std::unique_ptr<var_radius> j(var_radius_connect(&a, &b));
    ASSERT_NE(j, nullptr);
    j->set_start_param(0.0);
    j->set_end_param(2.5);
    EXPECT_NEAR(j->start_rad(), 2.0, 1e-12);
    EXPECT_NEAR(j->end_rad(), 3.0, 1e-12);
    EXPECT_NEAR(j->radius(-2.5), 1.5, 1e-12);  // the piece before the start stays
    // Calibrating to the range it has changes nothing; to a new one moves the pieces with it.
    j->calibrate(0.0, 2.5);
    EXPECT_NEAR(j->radius(-2.5), 1.5, 1e-12);
    j->calibrate(0.0, 5.0);
    EXPECT_NEAR(j->start_rad(), 2.0, 1e-12);
    EXPECT_NEAR(j->end_rad(), 3.0, 1e-12);
    EXPECT_NEAR(j->radius(-5.0), 1.5, 1e-12);
    // A saved connected radius keeps both its range and its pieces.
    std::unique_ptr<var_radius> copy(j->copy());
    EXPECT_TRUE(*copy == *j);
}

}  // namespace

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"

namespace {

// A fit to a tolerance takes as many sections as a curved round needs: a concave round of 0.5
// about a boss of radius 2 over half a turn lies within resfit of the ball everywhere.
TEST(VarBlendRefit, AFitToAToleranceFollowsACurvedRoundBetweenItsSections) {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    cone boss{position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0};
    ellipse circle{position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0};
    srf_srf_v_bl_spl_sur s(floor, boss, /*convex=*/0, circle, interval(0.0, M_PI), new var_rad_two_ends(0.5, 0.5));
    ASSERT_TRUE(s.old_make_approximating_surface(resfit));
    EXPECT_EQ(s.param_range_v(), interval(0.0, M_PI));
    for (double v = 0.05; v < M_PI; v += 0.1) {
        const vector radial(std::cos(v), std::sin(v), 0);
        const position centre = position(0, 0, 0.5) + 2.5 * radial;
        const position p = bs3_surface_position(par_pos(0.5, v), s.sur());
        EXPECT_LT(std::fabs((p - centre).len() - 0.5), resfit) << v;
    }
    // A tolerance no fit within the bound meets stores nothing.
    srf_srf_v_bl_spl_sur t(floor, boss, 0, circle, interval(0.0, M_PI), new var_rad_two_ends(0.5, 0.5));
    EXPECT_FALSE(t.old_make_approximating_surface(1e-15));
    EXPECT_EQ(t.sur(), nullptr);
}

}  // namespace
