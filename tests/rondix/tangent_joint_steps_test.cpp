// Blends that step from one section to another at a tangent joint, through the public
// functions: a chamfer beside a round (on the rounded-upright block's top loop, across the
// tangent edges down its sides, and on tangent pieces of one straight edge), the concave loop
// round the foot of a rounded boss, and variable rounds beside constant ones across the joints.
// Where one section holds the other the larger's flat face runs between the two; where they
// cross (a chamfer's chord through a round's arc) the request is refused, the body unchanged.
// Each body made is checked (closed topology, edges on their faces, Euler's formula), measured
// against its closed form and saved and restored.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "blended_body_checks.hxx"
#include "rounded_upright_block.hxx"

namespace {

constexpr double quarter_loss = 1.0 - M_PI / 4.0;  // a unit round's section on a right angle

// The loss of a round on one quarter arc of the loop (radius R about the upright axis), its
// radius running linearly in the angle from a to b: the section (1 - pi/4) r^2 swept about the
// axis at its centroid's distance R -+ c r (less for a convex round inside the arc, more for a
// concave one outside it), integrated over the quarter turn.
double arc_round_volume(double R, double a, double b, bool convex) {
    const double squares = (a * a + a * b + b * b) / 3.0;
    const double cubes = (a + b) * (a * a + b * b) / 4.0;
    const double c = round_section_centroid();
    return quarter_loss * (M_PI / 2.0) * (R * squares + (convex ? -c : c) * cubes);
}

// The loss of a round on a straight piece of length l, its radius running linearly from a to b.
double line_round_volume(double length, double a, double b) {
    return quarter_loss * length * (a * a + a * b + b * b) / 3.0;
}

double rounded_block_volume(double R) { return 1000.0 - 4.0 * quarter_loss * R * R * 10.0; }

// The loop's edges in the order asked: the lines first or the arcs first.
ENTITY_LIST listed(const ENTITY_LIST& lines, const ENTITY_LIST& arcs, bool arcs_first) {
    ENTITY_LIST all;
    const ENTITY_LIST* parts[2] = {&lines, &arcs};
    if (arcs_first) std::swap(parts[0], parts[1]);
    for (const ENTITY_LIST* part : parts)
        for (int i = 0; i < part->count(); ++i) all.add((*part)[i]);
    return all;
}

}  // namespace

// A chamfer of d (on both faces) beside a round of r at tangent joints: on the rounded-upright
// block the loop's lines chamfered and its arcs rounded (eight joints across the tangent edges
// down the sides), and on the 10-block's top edge in three tangent pieces (y from -5 to 0, 0 to
// 2.5, 2.5 to 5) the first chamfered and the middle rounded (the last sharp: the round ends flat
// there). At each joint the chamfer's chord and the round's arc lie in the plane across it: the
// chamfer's triangle holds the arc when d >= r (at d = r the two share their corners and the step
// face is the lens between chord and arc alone, with no straight sides: 16 fewer edges and
// vertices on the block, 2 on the pieces), the round's region holds the chord when the chord
// keeps out of the ball, d <= r (2 - sqrt 2); otherwise the chord crosses the arc, there is no
// one face between them and the request is refused with the body unchanged. Each step face has
// the area |d^2 / 2 - (1 - pi/4) r^2|. Mended: every such request was refused with
// BL_INCONS_SHEET.
TEST(tangent_joint_steps, a_chamfer_beside_a_round_steps_where_one_section_holds_the_other) {
    started_blending started;
    struct chamfer_case {
        double d, r;
        bool builds;
        body_counts on_block, on_pieces;
    } cases[] = {{1.0, 1.0, true, {26, 48, 24}, {10, 22, 14}},
                 {1.5, 1.0, true, {26, 64, 40}, {10, 24, 16}},
                 {0.5, 1.5, true, {26, 64, 40}, {10, 24, 16}},
                 {1.0, 1.5, false, {}, {}}};
    for (const chamfer_case& k : cases) {
        for (bool on_block : {true, false}) {
            for (bool round_first : {false, true}) {
                std::unique_ptr<rounded_upright_block> block;
                std::unique_ptr<three_tangent_pieces> pieces;
                BODY* body = nullptr;
                ENTITY_LIST chamfered, rounded;
                if (on_block) {
                    block = std::make_unique<rounded_upright_block>();
                    body = block->block.body;
                    chamfered = block->lines;
                    rounded = block->arcs;
                } else {
                    pieces = std::make_unique<three_tangent_pieces>();
                    body = pieces->block.body;
                    chamfered.add(pieces->first);
                    rounded.add(pieces->middle);
                }
                const std::string what = std::to_string(k.d) + " beside " + std::to_string(k.r) +
                                         (on_block ? " on the block" : " on the pieces") +
                                         (round_first ? ", round first" : "");
                const body_counts before = count_body(body);
                const double volume = body_volume(body);
                ASSERT_TRUE(api_set_const_chamfers(chamfered, k.d, k.d, 0, 0, 0, 0, 1, 1).ok());
                ASSERT_TRUE(api_set_const_rounds(rounded, k.r, 0, 0, 0, 0, 1, 1).ok());
                ENTITY_LIST both = listed(chamfered, rounded, round_first);
                outcome fixed = api_fix_blends(both);
                if (!k.builds) {
                    EXPECT_STREQ(fixed.ok() ? "" : fixed.error_ident(), "BL_INCONS_SHEET") << what;
                    EXPECT_EQ(count_body(body), before) << what;
                    EXPECT_NEAR(body_volume(body), volume, 1e-9) << what;
                    EXPECT_EQ(body_fault(body), "") << what;
                    continue;
                }
                EXPECT_TRUE(fixed.ok()) << what << ": " << fixed.error_ident() << " " << fixed.detail();
                if (!fixed.ok()) continue;
                EXPECT_EQ(count_body(body), on_block ? k.on_block : k.on_pieces) << what;
                double area = 0.0;
                const int steps = on_block ? joint_step_faces(body, area) : planar_faces_across_y(body, 0.0, area);
                EXPECT_EQ(steps, on_block ? 8 : 1) << what;
                EXPECT_NEAR(area, steps * std::fabs(k.d * k.d / 2 - quarter_loss * k.r * k.r), 1e-6) << what;
                const double lost = on_block ? 4.0 * (10.0 - 2.0 * upright_radius) * k.d * k.d / 2.0 +
                                                   4.0 * arc_round_volume(upright_radius, k.r, k.r, true)
                                             : 5.0 * k.d * k.d / 2.0 + line_round_volume(2.5, k.r, k.r);
                expect_blended(body, volume - lost, what.c_str(), 1e-9);
            }
        }
    }
}

namespace {

// A 20 x 20 x 10 base (z from -5 to 5) with the rounded-upright block standing on it (z from 5
// to 15): the boss's foot is a concave loop of four lines and four quarter arcs at z = 5, which
// meet at the feet of the boss's tangent edges.
struct rounded_boss {
    owned_body base;
    ENTITY_LIST lines, arcs;
    rounded_boss() {
        EXPECT_TRUE(api_make_cuboid(20, 20, 10, base.body).ok());
        BODY* boss = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, boss).ok());
        ENTITY_LIST all, upright;
        get_edges(boss, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (std::fabs(e->start_pos().z() - e->end_pos().z()) > 1.0) upright.add(e);
        }
        EXPECT_TRUE(api_blend_edges(upright, upright_radius).ok());
        EXPECT_TRUE(api_apply_transf(boss, translate_transf(vector(0, 0, 10))).ok());
        EXPECT_TRUE(api_unite(boss, base.body).ok());
        all.clear();
        get_edges(base.body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            const position a = e->start_pos(), b = e->end_pos();
            const bool foot = std::fabs(a.z() - 5) < 1e-9 && std::fabs(b.z() - 5) < 1e-9 && std::fabs(a.x()) < 5.1 &&
                              std::fabs(a.y()) < 5.1 && std::fabs(b.x()) < 5.1 && std::fabs(b.y()) < 5.1;
            if (foot) (e->geometry()->equation().type() == ellipse_type ? arcs : lines).add(e);
        }
    }
};

// The base and the boss with the foot's round of radius r on the lines and arc_r on the arcs:
// each line gains (1 - pi/4) r^2 along its 10 - 2R, each arc its section swept about the upright
// axis at R plus its centroid's distance.
double boss_volume(double R, double line_a, double line_b, double arc_a, double arc_b) {
    return 4000.0 + rounded_block_volume(R) + 4.0 * line_round_volume(10.0 - 2.0 * R, line_a, line_b) +
           4.0 * arc_round_volume(R, arc_a, arc_b, false);
}

}  // namespace

// The concave loop round the boss's foot: one radius runs through the joints; unequal radii on
// the lines and the arcs step in the planes across the joints, the step faces of
// (1 - pi/4) |r^2 - arc_r^2| each. Mended: the stepping ends were taken as mixed (the tangent
// edge up the boss is convex-smooth beside the concave rounds) and refused with BL_NO_CUTS_MIXED.
TEST(tangent_joint_steps, the_concave_loop_round_a_rounded_boss_rounds_and_steps_across_its_tangent_joints) {
    started_blending started;
    struct concave_case {
        double line_r, arc_r;
        bool arcs_first;
    } cases[] = {{1.0, 1.0, false}, {1.0, 0.5, false}, {1.0, 1.5, false}, {1.0, 1.5, true}};
    for (const concave_case& k : cases) {
        rounded_boss m;
        ASSERT_EQ(m.lines.count(), 4);
        ASSERT_EQ(m.arcs.count(), 4);
        ASSERT_EQ(count_body(m.base.body), (body_counts{15, 36, 24}));
        ASSERT_TRUE(api_set_const_rounds(m.lines, k.line_r, 0, 0, 0, 0, 1, 1).ok());
        ASSERT_TRUE(api_set_const_rounds(m.arcs, k.arc_r, 0, 0, 0, 0, 1, 1).ok());
        ENTITY_LIST loop = listed(m.lines, m.arcs, k.arcs_first);
        outcome fixed = api_fix_blends(loop);
        EXPECT_TRUE(fixed.ok()) << k.line_r << " " << k.arc_r << ": " << fixed.error_ident() << " " << fixed.detail();
        if (!fixed.ok()) continue;
        double area = 0.0;
        const bool steps = k.line_r != k.arc_r;
        // Eight rounds, and eight step faces with their straight sides where the radii differ.
        EXPECT_EQ(count_body(m.base.body), steps ? (body_counts{31, 76, 48}) : (body_counts{23, 52, 32}));
        EXPECT_EQ(joint_step_faces(m.base.body, area), steps ? 8 : 0) << k.line_r << " " << k.arc_r;
        EXPECT_NEAR(area, 8 * quarter_loss * std::fabs(k.line_r * k.line_r - k.arc_r * k.arc_r), 1e-6);
        expect_blended(m.base.body, boss_volume(upright_radius, k.line_r, k.line_r, k.arc_r, k.arc_r), "concave loop",
                       1e-9);
    }
}

namespace {

// Each edge of the list with a variable round of its own from a at its start to b at its end.
void set_variable_rounds(const ENTITY_LIST& edges, double a, double b) {
    for (int i = 0; i < edges.count(); ++i) {
        ENTITY_LIST one;
        one.add(edges[i]);
        ASSERT_TRUE(api_set_var_blends(one, a, b, 0, 0, nullptr, nullptr, nullptr).ok());
    }
}

// The rounded-upright block's convex top loop or the rounded boss's concave foot: its body,
// lines and arcs.
struct loop_model {
    std::unique_ptr<rounded_upright_block> convex;
    std::unique_ptr<rounded_boss> concave;
    BODY* body = nullptr;
    ENTITY_LIST lines, arcs;
    explicit loop_model(bool is_concave) {
        if (is_concave) {
            concave = std::make_unique<rounded_boss>();
            body = concave->base.body;
            lines = concave->lines;
            arcs = concave->arcs;
        } else {
            convex = std::make_unique<rounded_upright_block>();
            body = convex->block.body;
            lines = convex->lines;
            arcs = convex->arcs;
        }
    }
};

}  // namespace

// Variable rounds beside constant ones across the tangent joints, convex on the rounded-upright
// block's top loop and concave round the boss's foot: each line (or each arc) a variable round of
// its own from a to b, the pieces of the other kind a constant round of another radius. Every
// joint steps; each line loses (or gains) its linear radius's section swept along it, each arc
// its section swept about the upright axis at the centroid's distance, within the spline
// surfaces' fit. Mended: the arcs' variable rounds were refused (VBL_BAD_SLICE: a quarter arc's
// surface was taken as periodic), then found no end at the joint.
// One case of the table below: which edges take the variable round (from a to b), the other
// edges' constant radius, the counts after, and the volume tolerance of the spline surfaces' fit.
struct variable_case {
    const char* what;
    bool concave, on_arcs;
    double a, b, other;
    body_counts after;
    double tolerance;  // the spline surfaces' fit: along the arcs 6e-5 of volume per arc
};

// Each case is a test of its own: measuring the variable rounds' spline faces to full accuracy
// takes seconds, and apart they run side by side.
class variable_joint_steps : public testing::TestWithParam<variable_case> {};

// Shown in failure messages: the case's own words.
void PrintTo(const variable_case& k, std::ostream* os) { *os << k.what; }

TEST_P(variable_joint_steps, variable_rounds_step_to_constant_rounds_across_the_tangent_joints) {
    started_blending started;
    const variable_case& k = GetParam();
    loop_model m(k.concave);
    set_variable_rounds(k.on_arcs ? m.arcs : m.lines, k.a, k.b);
    ASSERT_TRUE(api_set_const_rounds(k.on_arcs ? m.lines : m.arcs, k.other, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST loop = listed(m.lines, m.arcs, false);
    outcome fixed = api_fix_blends(loop);
    ASSERT_TRUE(fixed.ok()) << k.what << ": " << fixed.error_ident() << " " << fixed.detail();
    EXPECT_EQ(count_body(m.body), k.after) << k.what;
    double area = 0.0;
    EXPECT_EQ(joint_step_faces(m.body, area), 8) << k.what;
    const double r2 = k.other * k.other;
    EXPECT_NEAR(area, 4 * quarter_loss * (std::fabs(k.a * k.a - r2) + std::fabs(k.b * k.b - r2)), 1e-5) << k.what;
    const double line_a = k.on_arcs ? k.other : k.a, line_b = k.on_arcs ? k.other : k.b;
    const double arc_a = k.on_arcs ? k.a : k.other, arc_b = k.on_arcs ? k.b : k.other;
    const double volume = k.concave ? boss_volume(upright_radius, line_a, line_b, arc_a, arc_b)
                                    : rounded_block_volume(upright_radius) -
                                          4.0 * line_round_volume(10.0 - 2.0 * upright_radius, line_a, line_b) -
                                          4.0 * arc_round_volume(upright_radius, arc_a, arc_b, true);
    expect_blended(m.body, volume, k.what, k.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    tangent_joint_steps, variable_joint_steps,
    testing::Values(variable_case{"convex, variable lines 1 to 1.5, arcs 0.5", false, false, 1.0, 1.5, 0.5, {26, 64, 40}, 1e-5},
                    variable_case{"concave, variable lines 1 to 1.5, arcs 0.5", true, false, 1.0, 1.5, 0.5, {31, 76, 48}, 1e-5},
                    variable_case{"convex, variable arcs 0.5 to 1.5, lines 1", false, true, 0.5, 1.5, 1.0, {26, 64, 40}, 4e-4},
                    variable_case{"concave, variable arcs 0.5 to 1.5, lines 1", true, true, 0.5, 1.5, 1.0, {31, 76, 48}, 4e-4}),
    [](const testing::TestParamInfo<variable_case>& info) {
        return std::string(info.param.concave ? "concave" : "convex") + (info.param.on_arcs ? "_arcs" : "_lines");
    });
