// Blends resting on edges carried to the body: the block (0, 0, 0)-(10, 8, 10)'s two top edges
// (and one top edge with the face y = 8), constant and variable, convex and concave, with the
// help above and below the top. Each either gives the block with the circular segment between
// the blend's arc and the top taken away or added, checked, or is refused with the body as it was.
#include "rondext_models.hxx"
#include "blended_body_checks.hxx"
#include "body_counts.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "rondext/sheet_convexity_split.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/var_radius_forms.hxx"

#include <cmath>

namespace {

enum class support_pair { edge_edge, edge_face };
enum class radius_kind { constant, variable };

struct blended_case {
    support_pair pair;
    radius_kind radius;
    bl_convexity convexity;
    double help_z;
};

straight top_line() {
    straight line(position(0, 4, 10), unit_vector(1, 0, 0), 1.0);
    line.limit(interval(0.0, 10.0));
    return line;
}

outcome request(block& b, const blended_case& c) {
    EDGE* front = b.edge_at(position(5, 0, 10));
    ENTITY* second = c.pair == support_pair::edge_edge ? static_cast<ENTITY*>(b.edge_at(position(5, 8, 10)))
                                                         : static_cast<ENTITY*>(b.face_at(position(5, 8, 5)));
    const position help(5, 4, c.help_z);
    if (c.radius == radius_kind::constant) return api_set_ee_cr_blend(b.body, front, second, c.convexity, help, 5.0);
    const straight def = top_line();
    return api_set_ee_vr_blend(b.body, front, second, c.convexity, help, def, new var_rad_two_ends(5.0, 6.0),
                               nullptr, nullptr);
}

// The circular segment cut off by a chord 8 long from a circle of radius r: the section of what a
// ball of radius r resting on both top edges takes away (help above) or adds (help below).
double top_segment(double r) {
    const double arc = 2.0 * std::asin(4.0 / r);
    return 0.5 * r * r * (arc - std::sin(arc));
}

// The segment's volume along the block, the radius running linearly from r0 at x = 0 to r1 at
// x = 10 (midpoint sums).
double top_segment_volume(double r0, double r1) {
    const int n = 20000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += top_segment(r0 + (r1 - r0) * (i + 0.5) / n) * 10.0 / n;
    return sum;
}

// The change of the block's section under the edge-face round of radius r over the top (ball
// centre (y, z) = (8 - r, 10 - sqrt(16 r - 64))): its upper arc over y in [0, 8] against the top,
// by midpoint sums; and that change along the block, the radius running linearly from r0 at
// x = 0 to r1 at x = 10.
double over_the_top_section(double r) {
    const double yc = 8.0 - r, zc = 10.0 - std::sqrt(r * r - yc * yc);
    const int n = 4000;
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = 8.0 * (i + 0.5) / n;
        area += (zc + std::sqrt(std::max(0.0, r * r - (y - yc) * (y - yc))) - 10.0) * 8.0 / n;
    }
    return area;
}

double over_the_top_volume(double r0, double r1) {
    const int n = 400;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += over_the_top_section(r0 + (r1 - r0) * (i + 0.5) / n) * 10.0 / n;
    return sum;
}

// What a request gives: the error refusing it (0 when made), the volume of the body made and its
// counts (the variable round over the top keeps its two pieces' faces and the edge between them).
struct expected_body {
    err_mess_type error;
    double volume;
    body_counts counts{6, 12, 8};
};

struct block_case {
    blended_case blend;
    expected_body body;
};

// Requests the blend on the block, fixes it and checks the outcome: refused with the block as it
// was, or made with the top between the edges replaced by the blend's face, a sound body of the
// volume expected, which survives saving in text (volume) and binary (counts).
void expect_block_case(const block_case& c) {
    block b(position(0, 0, 0), position(10, 8, 10));
    ASSERT_TRUE(request(b, c.blend).ok());
    const outcome fixed = fix_blends_of(b.body);
    EXPECT_EQ(fixed.error_number(), c.body.error) << fixed.error_ident();
    EXPECT_EQ(count_body(b.body), c.body.error != 0 ? (body_counts{6, 12, 8}) : c.body.counts);
    EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE) != nullptr, c.body.error != 0);
    if (c.body.error != 0) {
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        return;
    }
    // The variable blend's face is a spline fitted within resfit over an area of about 90: its
    // volume is measured to a relative 1e-4 and compared within 1e-2.
    const bool constant = c.blend.radius == radius_kind::constant;
    expect_blended(b.body, c.body.volume, "blend on the block's top edges", constant ? 1e-6 : 1e-2,
                   constant ? 0.0 : 1e-4);
    ENTITY* restored = save_and_restore(b.body, /*text=*/false, 200);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(count_body(restored), c.body.counts);
    restored->lose();
}

// The cases of one radius kind of the block's top edges (and of its edge y = 0 with the face
// y = 8), with the help above (20) or below (0, 6) the top.
void expect_block_cases(radius_kind kind) {
    const err_mess_type not_implemented = blending_error_code(BL_NOT_IMPLEM);
    const err_mess_type radius_small = abl_code(ABL_RADIUS_SMALL);
    const err_mess_type no_variable_geometry = kernel_vrbln_errmod.message_code(3);
    const double chip = top_segment(5.0) * 10.0;
    // The edge-face round over the top (ball centre (y, z) = (3, 6)): the segment of chord 6 over
    // y in [0, 6] added, the corner beyond the arc from (6, 10) to (8, 6) taken away.
    const double bump = 12.5 * (2.0 * std::asin(0.6) - std::sin(2.0 * std::asin(0.6)));
    const double corner = 8.0 - (12.5 * M_PI / 2.0 - 6.0 - 12.5 * std::asin(0.6));
    const double over_the_top = 800.0 + 10.0 * (bump - corner);
    const double variable_chip = top_segment_volume(5.0, 6.0);
    const auto ee = support_pair::edge_edge, ef = support_pair::edge_face;
    const auto constant = radius_kind::constant, variable = radius_kind::variable;
    const auto convex = bl_convexity_convex, concave = bl_convexity_concave;
    const block_case cases[] = {
        {{ee, constant, convex, 20}, {not_implemented, 800}},
        {{ee, constant, convex, 0}, {0, 800 + chip}},
        {{ee, constant, concave, 20}, {0, 800 - chip}},
        {{ee, constant, concave, 0}, {not_implemented, 800}},
        {{ef, constant, convex, 20}, {not_implemented, 800}},
        {{ef, constant, convex, 6}, {0, over_the_top}},
        {{ef, constant, concave, 6}, {radius_small, 800}},
        {{ee, variable, convex, 20}, {not_implemented, 800}},
        {{ee, variable, convex, 0}, {0, 800 + variable_chip}},
        {{ee, variable, concave, 20}, {0, 800 - variable_chip}},
        {{ee, variable, concave, 0}, {not_implemented, 800}},
        {{ef, variable, convex, 20}, {not_implemented, 800}},
        {{ef, variable, convex, 6}, {0, 800 + over_the_top_volume(5.0, 6.0), {7, 15, 10}}},
        {{ef, variable, concave, 6}, {no_variable_geometry, 800}},
    };
    int index = 0;
    for (const block_case& c : cases) {
        SCOPED_TRACE(index++);
        if (c.blend.radius == kind) expect_block_case(c);
    }
}

}  // namespace

// A convex blend keeps the material on its ball's side and a concave one across it. Resting on
// both top edges, the sheet changes the segment between its arc and the top: with the help above
// the arc dips into the block and the segment is taken away, which keeps the material across the
// arc from the ball (concave: 800 - 111.82); with the help below it rises over the top and the
// segment is added on the ball's side (convex: 800 + 111.82). The body is checked, measured and
// saved. Convex with the help above once gave only the segment itself, 111.82, and concave the
// whole block, both reported as success: such requests, and concave with the help below, are
// refused (BL_NOT_IMPLEM) with the body as it was. The round between the edge and the face
// y = 8, whose arc leaves the edge over the top and comes down to the face inside the block, adds
// material at one side and takes it away at the other: it is built in two pieces split where the
// arc crosses the top (constant: 800 + 10 (4.09 - 2.41) = 816.79; variable, radius 5 to 6 along
// the edge: 779.61, the pieces' faces kept apart). Where the ball cannot be placed
// the geometry's own error comes first (the concave edge-face ball: the edge and the face are 8
// apart, the radius 5; the variable form's slices fail, code 3 of the kernel's variable-blend
// module). The variable bump, radius 5 to 6 along the edge, is capped at its ends over the top,
// outside the block's box: the end capping looks for the blend surface's meeting with the end
// faces within the blend's size of that box (it once looked within the box and refused the bump,
// BL_NO_CAP_EXTN).
TEST(EdgeSupportBlendedBodies, BlendsOnBlockEdgesGiveTheirBodiesOrAreRefusedWithTheBodyUnchanged) {
    EXPECT_NEAR(top_segment(5.0) * 10.0, 111.8238, 1e-4);
    expect_block_cases(radius_kind::constant);
}

// The variable forms, radius 5 to 6 along the edges: concave with the help above takes away the
// segment of radius r(x) (800 - 96.15), and the bump with the help below adds it (800 + 96.15);
// the rest as for the constant radius.
TEST(EdgeSupportBlendedBodies, VariableBlendsOnBlockEdgesGiveTheirBodiesOrAreRefusedWithTheBodyUnchanged) {
    EXPECT_NEAR(top_segment_volume(5.0, 6.0), 96.1513, 1e-4);
    expect_block_cases(radius_kind::variable);
}

// The round between the block's top edge y = 0 and its face y = 8, convex with the help (5, 4, 6):
// the ball's centre (y, z) = (8 - r, 10 - sqrt(16 r - 64)) and its arc from the edge (0, 10) to
// the face rises over the top and crosses the top's plane again at y = 2 (8 - r), where the sheet
// goes from adding material (concave, at the edge) to taking it away (convex, at the face): y = 6
// for the constant radius 5, y = 6 - 0.2 x for the variable one running from 5 at x = 0 to 6 at
// x = 10. The split is found on the top face and changes nothing; the fix then builds the
// round in its two pieces. The block's two top edges (one
// convexity) and the convex request with the help above (not covered) have no split.
TEST(EdgeSupportBlendedBodies, EdgeFaceRoundOverTheTopSplitsWhereItCrossesTheTopsPlane) {
    for (const radius_kind kind : {radius_kind::constant, radius_kind::variable}) {
        SCOPED_TRACE(kind == radius_kind::constant ? "constant" : "variable");
        block b(position(0, 0, 0), position(10, 8, 10));
        ASSERT_TRUE(request(b, {support_pair::edge_face, kind, bl_convexity_convex, 6}).ok());
        auto* att = static_cast<ATT_BL_ENT_ENT*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_NE(att, nullptr);
        ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
        sheet_convexity_split split;
        ASSERT_TRUE(find_sheet_convexity_split(att, split));
        EXPECT_EQ(split.crossed, b.face_at(position(5, 4, 10)));
        EXPECT_EQ(split.edge_side, bl_convexity_concave);
        EXPECT_EQ(split.face_side, bl_convexity_convex);
        ASSERT_NE(split.crossing, nullptr);
        const double tolerance = kind == radius_kind::constant ? 1e-9 : 1e-4;
        int inside_block = 0;
        for (int i = 0; i <= 20; ++i) {
            position p;
            split.crossing->eval(split.range.interpolate(i / 20.0), p);
            EXPECT_NEAR(p.z(), 10.0, tolerance);
            if (p.x() < 0.0 || p.x() > 10.0) continue;
            ++inside_block;
            EXPECT_NEAR(p.y(), kind == radius_kind::constant ? 6.0 : 6.0 - 0.2 * p.x(), tolerance);
        }
        EXPECT_GT(inside_block, 5);
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_TRUE(fixed.ok()) << fixed.error_ident();
        // The variable round's two pieces are fitted apart: two faces and the edge between them.
        EXPECT_EQ(count_body(b.body), kind == radius_kind::constant ? (body_counts{6, 12, 8}) : (body_counts{7, 15, 10}));
    }
    for (const blended_case& none : {blended_case{support_pair::edge_edge, radius_kind::constant, bl_convexity_concave, 20},
                                     blended_case{support_pair::edge_face, radius_kind::constant, bl_convexity_convex, 20}}) {
        block b(position(0, 0, 0), position(10, 8, 10));
        ASSERT_TRUE(request(b, none).ok());
        auto* att = static_cast<ATT_BL_ENT_ENT*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_NE(att, nullptr);
        ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
        sheet_convexity_split split;
        EXPECT_FALSE(find_sheet_convexity_split(att, split));
        EXPECT_EQ(split.crossing, nullptr);
    }
}

// The sheet of a round on the block's top edges, made in a sheet body of the test's own, carries
// what the blend does to the block, not the request's convexity: the concave round with the
// help above takes the segment away (its face's marker and sheet convexity convex), the convex
// one with the help below adds it (concave); the request keeps its own convexity.
TEST(EdgeSupportBlendedBodies, SheetOfARoundOnTheTopEdgesCarriesWhatItDoesToTheBlock) {
    const struct {
        bl_convexity asked;
        double help_z;
        bl_convexity sheet;
        bl_ed_convexity marker;
    } cases[] = {
        {bl_convexity_concave, 20, bl_convexity_convex, bl_ed_convex},
        {bl_convexity_convex, 0, bl_convexity_concave, bl_ed_concave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help_z);
        block b(position(0, 0, 0), position(10, 8, 10));
        auto* att = new ATT_BL_CR(b.body, c.asked, position(5, 4, c.help_z), 5.0);
        ASSERT_EQ(att->set_entities(b.edge_at(position(5, 0, 10)), b.edge_at(position(5, 8, 10))), 1);
        BODY* sheet = new BODY();
        ENTITY_LIST blends, deletions;
        blends.add(att);
        const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
        EXPECT_EQ(raised, 0) << find_err_ident(raised);
        EXPECT_EQ(att->convexity(), c.asked);
        EXPECT_EQ(att->sheet_convexity(), c.sheet);
        ASSERT_EQ(att->nfaces(), 1);
        auto* marker = static_cast<ATTRIB_EXPBLEND*>(
            find_attrib(att->sheet_face(0), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->cvxty(), c.marker);
        init_attrib_efint_list(1);
        sheet->lose();
    }
}

// A round resting on the rims of a slot 2 wide and 4 deep along the block's top (y in [3, 5],
// z in [6, 10]), radius 2. Concave with the help above, the ball's centre lies sqrt(3) over the
// rims and its arc dips 2 - sqrt(3) below their level, leaving each rim into the slot, outside
// the material: the slot below the arc is filled, 720 + 10 (8 - the segment of
// chord 2, 2 (pi/3 - sin(pi/3))), and the body has the two top strips and the trough for its top
// (8 faces). With the ball in the slot (help below the rims) the concave arc bulges over the rims
// and its ball lies on the side it would add: refused, as convex requests with the ball above
// are. The convex bump over the slot fills the slot and adds the segment over the rims, 720 + 10
// (8 + the segment), with the same faces; its end caps run down round the notch of each end face
// (their walk once stopped where the bump's cylinder, carried on round the ball, meets the slot's
// walls below the rims, and left the notch unfilled: ABL_ENDCAP_FAIL). Refused, the slotted
// block stays as it was (10 faces, 720).
TEST(EdgeSupportBlendedBodies, RoundOnTheRimsOfASlotFillsTheSlotUnderItsArcOrIsRefused) {
    const double segment = 2.0 * (M_PI / 3.0 - std::sin(M_PI / 3.0));
    const struct {
        bl_convexity convexity;
        double help_z;
        expected_body body;
    } cases[] = {
        {bl_convexity_concave, 20, {0, 720.0 + 10.0 * (8.0 - segment)}},
        {bl_convexity_concave, 7, {blending_error_code(BL_NOT_IMPLEM), 720}},
        {bl_convexity_convex, 20, {blending_error_code(BL_NOT_IMPLEM), 720}},
        {bl_convexity_convex, 7, {0, 720.0 + 10.0 * (8.0 + segment)}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        block b(position(0, 0, 0), position(10, 8, 10));
        BODY* slot = nullptr;
        ASSERT_TRUE(api_solid_block(position(-1, 3, 6), position(11, 5, 11), slot).ok());
        change_body_trans(slot, nullptr);
        ASSERT_TRUE(api_subtract(slot, b.body).ok());
        ASSERT_EQ(count_body(b.body), (body_counts{10, 24, 16}));
        EDGE* near_rim = b.edge_at(position(5, 3, 10));
        EDGE* far_rim = b.edge_at(position(5, 5, 10));
        ASSERT_TRUE(near_rim && far_rim);
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, near_rim, far_rim, c.convexity, position(5, 4, c.help_z), 2.0).ok());
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_EQ(fixed.error_number(), c.body.error) << fixed.error_ident();
        if (c.body.error != 0) {
            EXPECT_EQ(count_body(b.body), (body_counts{10, 24, 16}));
            EXPECT_NEAR(body_volume(b.body), c.body.volume, 1e-9);
            continue;
        }
        EXPECT_EQ(count_body(b.body), (body_counts{8, 18, 12}));
        expect_blended(b.body, c.body.volume, "round on the slot's rims", 1e-6);
        ENTITY* restored = save_and_restore(b.body, /*text=*/false, 200);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(count_body(restored), (body_counts{8, 18, 12}));
        restored->lose();
    }
}

// Rounds resting on the L-block's edges (the 10-cube with (0, 0, 10)-(10, 5, 15) on it), at a
// convex and at the concave edge. Between the step's top edge (y = 5, z = 15) and the ledge's back
// edge (y = 10, z = 10), radius 6, concave with the help out beyond the step: the arc spans the
// corner and fills it, 1250 + 10 (12.5 - the segment of the chord sqrt(50)), replacing the step
// and the ledge (7 faces). Between the concave edge at the step's foot (y = 5, z = 10) and the
// ledge's back edge, radius 5: concave with the help above, the arc dips into the ledge (1250 -
// the segment of chord 5, 12.5 (pi/3 - sin(pi/3)) along 10); convex with the help below, it rises
// over it (1250 + the segment); convex with the help above is refused, the body as it was.
TEST(EdgeSupportBlendedBodies, RoundsOnTheLBlocksConvexAndConcaveEdgesGiveTheirBodies) {
    auto segment = [](double r, double chord) {
        const double arc = 2.0 * std::asin(chord / (2.0 * r));
        return 0.5 * r * r * (arc - std::sin(arc));
    };
    const double ledge_segment = 10.0 * segment(5.0, 5.0);
    const struct {
        position first, second, help;
        double radius;
        bl_convexity convexity;
        expected_body body;
        body_counts counts;
    } cases[] = {
        {position(5, 5, 15), position(5, 10, 10), position(5, 11, 16), 6.0, bl_convexity_concave,
         {0, 1250.0 + 10.0 * (12.5 - segment(6.0, std::sqrt(50.0)))}, {7, 15, 10}},
        {position(5, 5, 10), position(5, 10, 10), position(5, 7.5, 20), 5.0, bl_convexity_concave,
         {0, 1250.0 - ledge_segment}, {8, 18, 12}},
        {position(5, 5, 10), position(5, 10, 10), position(5, 7.5, 0), 5.0, bl_convexity_convex,
         {0, 1250.0 + ledge_segment}, {8, 18, 12}},
        {position(5, 5, 10), position(5, 10, 10), position(5, 7.5, 20), 5.0, bl_convexity_convex,
         {blending_error_code(BL_NOT_IMPLEM), 1250.0}, {8, 18, 12}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        block b;
        add_l_block_step(b);
        ASSERT_EQ(count_body(b.body), (body_counts{8, 18, 12}));
        EDGE* first = b.edge_at(c.first);
        EDGE* second = b.edge_at(c.second);
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, first, second, c.convexity, c.help, c.radius).ok());
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_EQ(fixed.error_number(), c.body.error) << fixed.error_ident();
        EXPECT_EQ(count_body(b.body), c.counts);
        if (c.body.error != 0) {
            EXPECT_NEAR(body_volume(b.body), c.body.volume, 1e-9);
            continue;
        }
        expect_blended(b.body, c.body.volume, "round on the L-block's edges", 1e-6);
    }
}

// A ball resting on a vertex takes the same refusal where its sheet bounds no body: the 10-cube's
// vertex (0, 0, 10) with its bottom face, radius 6 (the torus of centre (0, 0, 6) and major radius
// sqrt(20) is made; its arc from the corner crosses the axis, and the ball swallows the corner's
// edges), the body as it was.
TEST(EdgeSupportBlendedBodies, BlendOnACubeVertexIsRefusedWithTheBodyUnchanged) {
    block cube;
    VERTEX* corner = vertex_at_point(cube.body, position(0, 0, 10));
    FACE* bottom = cube.face_at(position(5, 5, 0));
    ASSERT_TRUE(corner && bottom);
    ASSERT_TRUE(api_set_ee_cr_blend(cube.body, corner, bottom, bl_convexity_concave, position(1, 1, 6), 6.0).ok());
    expect_fix_refused(cube.body, blending_error_code(BL_NOT_IMPLEM), body_counts{6, 12, 8}, 1000.0);
}

// The tangent-edge blend (the top edge y = 0 as a coedge, with the face y = 8) rests on its
// coedge's face rather than on the bare edge; it is refused as well (its geometry is not built
// for the body), convex and concave, the body as it was.
TEST(EdgeSupportBlendedBodies, TangentEdgeBlendOnTheBlockIsRefusedWithTheBodyUnchanged) {
    for (double r : {5.0, 2.0})
        for (auto convexity : {bl_convexity_convex, bl_convexity_concave}) {
            SCOPED_TRACE(r);
            block b(position(0, 0, 0), position(10, 8, 10));
            EDGE* edge = b.edge_at(position(5, 0, 10));
            FACE* face = b.face_at(position(5, 8, 5));
            ASSERT_TRUE(edge && face);
            const straight def = top_line();
            ASSERT_TRUE(api_set_ee_vr_blend(b.body, edge->coedge(), face, convexity, position(5, 3, 6), def,
                                            new var_rad_two_ends(r, r), nullptr, nullptr)
                            .ok());
            const outcome fixed = fix_blends_of(b.body);
            EXPECT_EQ(fixed.error_number(), abl_code(ABL_GEOM_NOT_IMPL)) << fixed.error_ident();
            EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
            EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        }
}
