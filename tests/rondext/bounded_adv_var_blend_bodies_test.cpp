// Advanced variable blends with a bounding edge carried through to the body, and tangent-edge
// blends at the body stage: the 10-cube's edge x = z = 10 blended with the edge dividing the top (or
// the side) as a bound, the L-block's concave edge with the edge dividing its ledge, and the
// block (0, 0, 0)-(10, 8, 10)'s top edge as a tangent-edge blend's coedge.
#include "rondext_models.hxx"
#include "whole_body_checks.hxx"
#include "rondext/adv_var_blend.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

// The volume between the ball's arc and the cube's corner edge along y in [0, 10], the radius
// running linearly from a to b: (1 - pi/4) times the integral of r^2.
double corner_volume(double a, double b) { return (1.0 - M_PI / 4.0) * 10.0 * (a * a + a * b + b * b) / 3.0; }

// The area cut from the corner (10, 10) of the cube's section by a ball of radius r touching the
// face x = 10 and resting on the line x = 8, z = 10 (the sharp bound): centre (10 - r, 10 - h)
// with h = sqrt(r^2 - (r - 2)^2); the triangle of the corner and the two contacts less the
// circular segment over their chord.
double resting_area(double r) {
    const double h = std::sqrt(r * r - (r - 2.0) * (r - 2.0));
    const double chord = std::sqrt(4.0 + h * h);
    const double angle = 2.0 * std::asin(chord / (2.0 * r));
    return h - 0.5 * r * r * (angle - std::sin(angle));
}

// The volume a ball resting on the sharp bound takes along y in [0, 10], its radius running
// linearly from a to b: the integral of the resting area (Simpson's rule).
double resting_volume(double a, double b) {
    constexpr int steps = 2000;
    double sum = resting_area(a) + resting_area(b);
    for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * resting_area(a + (b - a) * i / steps);
    return sum * 10.0 / steps / 3.0;
}

// The 10-cube with the top divided along x = 8 (the edge x = z = 10 projected 2 into the top), or
// the face x = 10 divided along z = 8.
struct divided_cube : block {
    EDGE* blended = nullptr;
    EDGE* divider = nullptr;
    explicit divided_cube(bool top = true) {
        const outcome made = api_qel_edge_project(body, edge_at(position(10, 5, 10)), 0, 2.0, top ? 1 : 0,
                                                  top ? vector(0, 0, 1) : vector(1, 0, 0));
        EXPECT_TRUE(made.ok()) << made.error_ident();
        blended = edge_at(position(10, 5, 10));
        divider = edge_at(top ? position(8, 5, 10) : position(10, 5, 8));
    }
};

// api_set_qel_blends of a constant radius r on the edge x = z = 10, with the given bounds.
// The radius runs from r at y = 0 to r_end (r when not given) at y = 10.
outcome request_bounded_round(divided_cube& cube, double r, EDGE* bound1, int smooth1, EDGE* bound2, int smooth2,
                              double r_end = -1.0) {
    ENTITY_LIST edges;
    edges.add(cube.blended);
    var_radius* radius = nullptr;
    EXPECT_TRUE(api_make_radius_two_ends(r, r_end < 0.0 ? r : r_end, radius).ok());
    return api_set_qel_blends(edges, radius, nullptr, nullptr, cube.blended->geometry(), cube.blended, cube.blended,
                              bound1, bound2, smooth1, smooth2, 0.0, 0.0, nullptr);
}

// The same, then api_fix_blends.
outcome bounded_round(divided_cube& cube, double r, EDGE* bound1, int smooth1, EDGE* bound2, int smooth2,
                      double r_end) {
    const outcome set = request_bounded_round(cube, r, bound1, smooth1, bound2, smooth2, r_end);
    if (!set.ok()) return set;
    ENTITY_LIST edges;
    edges.add(cube.blended);
    return api_fix_blends(edges);
}

ATTRIB_ADV_VAR_BLEND* advanced_blend_on(EDGE* e) {
    ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, ATTRIB_VAR_BLEND_TYPE);
    return is_ATTRIB_ADV_VAR_BLEND(a) ? static_cast<ATTRIB_ADV_VAR_BLEND*>(a) : nullptr;
}

}  // namespace

// A smooth bound is one the ball runs free across: it rolls on both faces, and the round of
// radius 1.5, whose springs x = 8.5 and z = 8.5 lie inside the bound, is the plain round of the
// corner, the strip between spring and bound kept (8 faces), with the bound on the top's side or
// on the side's; so is the variable round of 1 to 1.5, and that of 1 to 2, whose spring reaches
// the bound at its end (the strip a triangle: 17 edges, 11 vertices). A bound beside neither of
// the blend's faces (the cube's bottom edge x = 0) leaves the sides undecided: given sharp, it is
// taken as smooth, and the round is the same. A sharp bound is touched: the ball of radius 3 or 4
// rests on the dividing line and the face x = 10, and the strip between goes (7 faces); so does
// the variable ball of 2 to 3 (once refused with BL_NO_CAP: its springs' crossings with the end
// faces were taken off their strips' fits and the spine's feet, not at the spring's own v).
TEST(BoundedAdvVarBlendBodies, SmoothBoundIsRunAcrossAndSharpBoundIsTouched) {
    const struct {
        const char* name;
        bool top_divided, far_bound;
        double r, r_end;
        int smooth;
        body_counts counts;
        double removed;  // the volume taken from the corner
    } cases[] = {
        {"smooth bound on the top", true, false, 1.5, 1.5, 1, {8, 18, 12}, corner_volume(1.5, 1.5)},
        {"smooth bound on the side", false, false, 1.5, 1.5, 1, {8, 18, 12}, corner_volume(1.5, 1.5)},
        {"smooth bound, radius 1 to 1.5", true, false, 1.0, 1.5, 1, {8, 18, 12}, corner_volume(1.0, 1.5)},
        {"smooth bound reached at the end", true, false, 1.0, 2.0, 1, {8, 17, 11}, corner_volume(1.0, 2.0)},
        {"bound beside neither face", true, true, 1.5, 1.5, 0, {8, 18, 12}, corner_volume(1.5, 1.5)},
        {"sharp bound, ball of 3 resting on it", true, false, 3.0, 3.0, 0, {7, 15, 10}, 10.0 * resting_area(3.0)},
        {"sharp bound, ball of 4 resting on it", true, false, 4.0, 4.0, 0, {7, 15, 10}, 10.0 * resting_area(4.0)},
        {"sharp bound, ball of 2 to 3 resting on it", true, false, 2.0, 3.0, 0, {7, 15, 10}, resting_volume(2.0, 3.0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        divided_cube cube(c.top_divided);
        EDGE* bound = c.far_bound ? cube.edge_at(position(0, 5, 0)) : cube.divider;
        ASSERT_TRUE(cube.blended && bound);
        ASSERT_TRUE(request_bounded_round(cube, c.r, bound, c.smooth, nullptr, 0, c.r_end).ok());
        const ATTRIB_ADV_VAR_BLEND* att = advanced_blend_on(cube.blended);
        ASSERT_NE(att, nullptr);
        // The bound lies on the side of the face it divides; an undecided one is the left one.
        const bool on_right = !c.top_divided && !c.far_bound;
        EXPECT_EQ(on_right ? att->right_bound_edge() : att->left_bound_edge(), bound);
        EXPECT_EQ(on_right ? att->right_bound_smooth() : att->left_bound_smooth(), c.far_bound ? 1 : c.smooth);
        ENTITY_LIST edges;
        edges.add(cube.blended);
        const outcome fixed = api_fix_blends(edges);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
        EXPECT_EQ(count_body(cube.body), c.counts);
        const double volume = checked_volume(cube.body);
        EXPECT_NEAR(volume, 1000.0 - c.removed, 1e-3);
        EXPECT_EQ(genus_zero_closure_fault(cube.body), "");
        expect_body_saves_and_restores(cube.body, volume);
    }
}

// What is not built is refused with the body as it was: two bounding edges of which one or both
// are smooth fit no surface (BL_NOT_IMPLEM); a smooth bound that the spring would cross (radius
// 3, spring x = 7 beyond the bound x = 8; or 1 to 2.1, beyond it near y = 10 only) asks the sheet
// to leave its face for the one beyond, which is not built (BL_NOT_IMPLEM); a ball below radius 2 resting
// on the sharp bound x = 8 has its centre beyond the bound, and its arc rises over the top from the
// bound before it comes down to the face x = 10 (adding material and taking it away): no body is
// bounded by it (BL_NOT_IMPLEM), also where the radius is below 2 only over part of the edge.
TEST(BoundedAdvVarBlendBodies, UnbuiltBoundsAreRefusedWithTheBodyUnchanged) {
    const err_mess_type not_implemented = blending_error_code(BL_NOT_IMPLEM);
    const struct {
        const char* name;
        double r, r_end;
        int smooth1, smooth2;
        bool second_bound;
        err_mess_type error;
    } cases[] = {{"both bounds smooth", 1.5, 1.5, 1, 1, true, not_implemented},
                 {"one smooth of two bounds", 1.5, 1.5, 1, 0, true, not_implemented},
                 {"smooth bound crossed by the spring", 3.0, 3.0, 1, 0, false, not_implemented},
                 {"smooth bound crossed near the end", 1.0, 2.1, 1, 0, false, not_implemented},
                 {"sharp bound, arc rising over the top", 1.5, 1.5, 0, 0, false, not_implemented},
                 {"sharp bound, arc just rising over the top", 1.9, 1.9, 0, 0, false, not_implemented},
                 {"sharp bound, arc rising at the start", 1.5, 2.5, 0, 0, false, not_implemented}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        divided_cube cube;
        EDGE* bottom = cube.edge_at(position(10, 5, 0));
        ASSERT_TRUE(cube.blended && cube.divider && bottom);
        const outcome fixed =
            bounded_round(cube, c.r, cube.divider, c.smooth1, c.second_bound ? bottom : nullptr, c.smooth2, c.r_end);
        EXPECT_EQ(fixed.error_number(), c.error) << fixed.error_ident();
        EXPECT_EQ(count_body(cube.body), (body_counts{7, 15, 10}));
        EXPECT_NEAR(body_volume(cube.body), 1000.0, 1e-9);
        EXPECT_EQ(genus_zero_closure_fault(cube.body), "");
    }
}

// A tangent-edge blend proper (a variable radius, so that the request is not reduced to a
// constant-radius blend): the block (0, 0, 0)-(10, 8, 10)'s top edge y = 0 as a coedge with the
// face y = 8. No surface is defined for a blend on a coedge; the stand-in made for it has the ball
// touch the edge's curve and the face (radius 5 to 5.5: centre 8 - r from the face and
// sqrt(16 r - 64) below the top), and its arc rises over the top from the edge and comes down to
// the face inside the block. The driver's
// sheet making refuses it, convex or concave, radius 5 or 2 (which could not reach across the 8
// between them), and with its geometry made beforehand, leaving the body as it was.
TEST(BoundedAdvVarBlendBodies, TangentEdgeBlendIsRefusedWithTheBodyUnchanged) {
    const struct {
        double r;
        bl_convexity convexity;
        bool geometry_first;
    } cases[] = {{5.0, bl_convexity_convex, false}, {5.0, bl_convexity_concave, false},
                 {2.0, bl_convexity_convex, false}, {2.0, bl_convexity_concave, false},
                 {5.0, bl_convexity_convex, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.r << " convexity " << c.convexity << " geometry first "
                                        << c.geometry_first);
        block b(position(0, 0, 0), position(10, 8, 10));
        EDGE* edge = b.edge_at(position(5, 0, 10));
        FACE* face = b.face_at(position(5, 8, 5));
        ASSERT_TRUE(edge && face);
        straight def(position(0, 3, 6), unit_vector(1, 0, 0), 1.0);
        def.limit(interval(0.0, 10.0));
        ASSERT_TRUE(api_set_ee_vr_blend(b.body, edge->coedge(), face, c.convexity, position(5, 3, 6), def,
                                        new var_rad_two_ends(c.r, c.r + 0.5), nullptr, nullptr)
                        .ok());
        auto* att = static_cast<ATT_BL_TAN_ED*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_TAN_ED(att));
        if (c.geometry_first) {
            ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
            ASSERT_NE(att->geometry(), nullptr);
        }
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_EQ(fixed.error_number(), abl_code(ABL_GEOM_NOT_IMPL)) << fixed.error_ident();
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
    }
}

// The concave edge of the L-block (the 10-cube with (0, 0, 10)-(10, 5, 15) on it) between its
// ledge z = 10 and its step y = 5, the ledge divided along y = 7 (the edge projected 2 into it) and
// the dividing edge the ledge side's bound. Smooth, the concave ball of radius 1.5 rolls on both
// faces and fills the corner: 10 faces, 1250 + 22.5 (1 - pi/4). Sharp, with radius 3, the ball
// that rests on the bound and touches the step's plane is found below the ledge (the slice search
// starts at the edge and reaches the ball inside the material first); its section runs from the
// bound into the ledge, which a concave blend never does, and the request is refused
// (BL_NOT_IMPLEM) with the body as it was.
TEST(BoundedAdvVarBlendBodies, ConcaveRoundOnTheLBlocksLedge) {
    for (const int smooth : {1, 0}) {
        SCOPED_TRACE(smooth ? "smooth" : "sharp");
        block cube;
        add_l_block_step(cube);
        ASSERT_TRUE(api_qel_edge_project(cube.body, cube.edge_at(position(5, 5, 10)), 0, 2.0, 1, vector(0, 0, 1)).ok());
        EDGE* concave = cube.edge_at(position(5, 5, 10));
        EDGE* bound = cube.edge_at(position(5, 7, 10));
        ASSERT_TRUE(concave && bound);
        const body_counts before = count_body(cube.body);
        ENTITY_LIST edges;
        edges.add(concave);
        const double r = smooth ? 1.5 : 3.0;
        var_radius* radius = nullptr;
        ASSERT_TRUE(api_make_radius_two_ends(r, r, radius).ok());
        ASSERT_TRUE(api_set_qel_blends(edges, radius, nullptr, nullptr, concave->geometry(), concave, concave, bound,
                                       nullptr, smooth, 0, 0.0, 0.0, nullptr)
                        .ok());
        const outcome fixed = api_fix_blends(edges);
        if (!smooth) {
            EXPECT_EQ(fixed.error_number(), blending_error_code(BL_NOT_IMPLEM)) << fixed.error_ident();
            EXPECT_EQ(count_body(cube.body), before);
            EXPECT_NEAR(body_volume(cube.body), 1250.0, 1e-9);
            continue;
        }
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
        EXPECT_EQ(count_body(cube.body), (body_counts{10, 24, 16}));
        const double volume = checked_volume(cube.body);
        EXPECT_NEAR(volume, 1250.0 + corner_volume(r, r), 1e-3);
        EXPECT_EQ(genus_zero_closure_fault(cube.body), "");
        expect_body_saves_and_restores(cube.body, volume);
    }
}
