// The cross-sections of variable-radius blends on the 10-cube's round between its top and the
// face x = 10: circular, elliptical through the contacts of unequal radii, a rotational ellipse
// of its own semi-axes and angle, and a fixed width between the contacts. Each is checked on the
// fitted surface at the middle of its section against the closed form.
#include "rondext_models.hxx"
#include "rondext/blend_geom.hxx"
#include "solcore/attrib.hxx"
#include "solcore/options.hxx"
#include "solcore/surface.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

#include <cmath>

namespace {

// The cube's round over the edge's line, helped from (9, 5, 9): the top is the left support.
ATT_BL_VR* cube_round(block& cube, var_radius* left, var_radius* right, var_cross_section* section) {
    straight line(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    line.limit(interval(0.0, 10.0));
    EXPECT_TRUE(api_set_ee_vr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                    bl_convexity_convex, position(9, 5, 9), line, left, right, section)
                    .ok());
    return static_cast<ATT_BL_VR*>(find_attrib(cube.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

}  // namespace

// The middle of each section in the plane y = 5 (x, z), and the ends of the section (its
// springs on the top and on x = 10). A quarter ellipse about (cx, cz) with semi-axes ax along x
// and az along z has its middle at (cx + ax cos 45, cz + az sin 45).
TEST(VarSections, SectionsOfTheCubeRound) {
    const double c45 = std::sqrt(0.5);
    struct {
        const char* name;
        var_radius* left;
        var_radius* right;
        int section;
        double mid_x, mid_z;    // the section's middle
        double top_x, side_z;  // the spring on the top (z = 10) and on x = 10
    } cases[] = {
        // The ball's quarter circle of radius 1.5 about (8.5, 8.5).
        {"circular", new var_rad_two_ends(1.5, 1.5), nullptr, VAR_SECTION_CIRCULAR, 8.5 + 1.5 * c45, 8.5 + 1.5 * c45,
         8.5, 8.5},
        // Radius 1 from the top, 2 from x = 10: the quarter ellipse about (8, 9) touching both.
        {"elliptical", new var_rad_two_ends(1, 1), new var_rad_two_ends(2, 2), VAR_SECTION_ELLIPTICAL, 8 + 2 * c45,
         9 + c45, 8.0, 9.0},
        // Semi-axes 2 along the top's normal and 1 across: the ellipse about (9, 8) touching both.
        {"rotational ellipse", new var_rad_rot_ellipse(2, 2, 1, 1, 0, 0, 1), nullptr, VAR_SECTION_ELLIPTICAL,
         9 + c45, 8 + 2 * c45, 9.0, 8.0},
        // Contacts 2 apart across the right angle: the ball of radius sqrt(2).
        {"fixed width", new var_rad_fixed_width(2.0), nullptr, VAR_SECTION_CIRCULAR, 10 - std::sqrt(2.0) + c45 * std::sqrt(2.0),
         10 - std::sqrt(2.0) + c45 * std::sqrt(2.0), 10 - std::sqrt(2.0), 10 - std::sqrt(2.0)},
    };
    // A constant circular request would become a constant round.
    option_header* simple = find_option("blend_make_simple");
    ASSERT_NE(simple, nullptr);
    simple->push(0);
    for (const auto& c : cases) {
        block cube;
        ATT_BL_VR* att = cube_round(cube, c.left, c.right, new var_cross_section(c.section));
        ASSERT_TRUE(is_ATT_BL_VR(att)) << c.name;
        ASSERT_EQ(att->which_support_is_left(), 1);
        ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0) << c.name;
        ASSERT_NE(att->geometry(), nullptr) << c.name;
        const surface* sf = att->geometry()->blend_surface();
        ASSERT_NE(sf, nullptr);
        const position mid = sf->eval_position(par_pos(0.5, 5.0));
        EXPECT_NEAR(mid.x(), c.mid_x, 1e-6) << c.name;
        EXPECT_NEAR(mid.y(), 5.0, 1e-6) << c.name;
        EXPECT_NEAR(mid.z(), c.mid_z, 1e-6) << c.name;
        const position on_top = sf->eval_position(par_pos(0.0, 5.0));
        const position on_side = sf->eval_position(par_pos(1.0, 5.0));
        EXPECT_NEAR(on_top.z(), 10.0, 1e-6) << c.name;
        EXPECT_NEAR(on_top.x(), c.top_x, 1e-6) << c.name;
        EXPECT_NEAR(on_side.x(), 10.0, 1e-6) << c.name;
        EXPECT_NEAR(on_side.z(), c.side_z, 1e-6) << c.name;
    }
    simple->pop();
}

// A fixed width on supports that turn apart keeps the chord and grows the ball: with the planes
// at 90 degrees the radius is width / sqrt(2), with the contacts exactly the width apart.
TEST(VarSections, FixedWidthKeepsTheChord) {
    block cube;
    ATT_BL_VR* att = cube_round(cube, new var_rad_fixed_width(3.0), nullptr, nullptr);
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    ASSERT_NE(att->contact_list(), nullptr);
    for (const v_bl_contacts* s = att->contact_list()->beginning(); s; s = s->next) {
        EXPECT_NEAR((s->left_pt - s->right_pt).len(), 3.0, 1e-9);
        EXPECT_NEAR(s->left_rad, 3.0 / std::sqrt(2.0), 1e-9);
    }
}
