// Blends that step from one section to another at a tangent joint, through the public
// functions: a chamfer beside a round or beside a chamfer of other setbacks (on the
// rounded-upright block's top loop, across the tangent edges down its sides, and on tangent
// pieces of one straight edge), the concave loop round the foot of a rounded boss, and variable
// rounds beside constant ones across the joints. Where one section holds the other the larger's
// flat face runs between the two; where they cross (a chamfer's chord through a round's arc or
// through another chamfer's chord) the request is refused, the body unchanged.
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

// Chamfers each edge with setback `top` on the block's top face (z = 5) and `side` on its other
// face, whichever side of the edge the top lies: a chamfer's left range is on the face of the
// edge's forward coedge.
void chamfer_top_and_side(const ENTITY_LIST& edges, double top, double side) {
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge()->sense() == FORWARD ? e->coedge() : e->coedge()->partner();
        FACE* left = c->loop()->face();
        const surface& s = left->geometry()->equation();
        const bool left_is_top = s.type() == plane_type &&
                                 std::fabs(std::fabs(static_cast<const plane&>(s).normal().z()) - 1) < 1e-12 &&
                                 std::fabs(static_cast<const plane&>(s).root_point().z() - 5) < 1e-12;
        ENTITY_LIST one;
        one.add(e);
        ASSERT_TRUE(api_set_const_chamfers(one, left_is_top ? top : side, left_is_top ? side : top, 0, 0, 0, 0, 1, 1).ok());
        const auto* chamfer = static_cast<const ATTRIB_FFBLEND*>(find_ffblend(e));
        ASSERT_EQ(chamfer->left_face(), left);
    }
}

// Two blends meeting at tangent joints: on the rounded-upright block the loop's lines first and
// its arcs second (or the arcs first), eight joints across the tangent edges down the sides; or
// on the 10-block's top edge in three tangent pieces (y from -5 to 0, 0 to 2.5, 2.5 to 5) the
// first piece and the middle one, a joint across y = 0.
enum joint_model { lines_then_arcs, arcs_then_lines, tangent_pieces };

struct joint_pair {
    std::unique_ptr<rounded_upright_block> block;
    std::unique_ptr<three_tangent_pieces> pieces;
    BODY* body = nullptr;
    ENTITY_LIST first, second;
    explicit joint_pair(joint_model on) {
        if (on == tangent_pieces) {
            pieces = std::make_unique<three_tangent_pieces>();
            body = pieces->block.body;
            first.add(pieces->first);
            second.add(pieces->middle);
            return;
        }
        block = std::make_unique<rounded_upright_block>();
        body = block->block.body;
        first = on == lines_then_arcs ? block->lines : block->arcs;
        second = on == lines_then_arcs ? block->arcs : block->lines;
    }
    // The step faces across the joints and their area.
    int step_faces(double& area) const {
        return block ? joint_step_faces(body, area) : planar_faces_across_y(body, 0.0, area);
    }
};

// A refused request: its error, and the body as it was before (counts, volume, soundness).
void expect_refused(const outcome& fixed, const char* error, BODY* body, const body_counts& before, double volume,
                    const std::string& what) {
    EXPECT_STREQ(fixed.ok() ? "" : fixed.error_ident(), error) << what;
    EXPECT_EQ(count_body(body), before) << what;
    EXPECT_NEAR(body_volume(body), volume, 1e-9) << what;
    EXPECT_EQ(body_fault(body), "") << what;
}

}  // namespace

// A chamfer (setback t on the top, s on the other face) beside a round of r at tangent joints:
// on the rounded-upright block the loop's lines chamfered and its arcs rounded, or the arcs
// chamfered and the lines rounded (eight joints across the tangent edges down the sides), and on
// the 10-block's top edge in three tangent pieces (y from -5 to 0, 0 to 2.5, 2.5 to 5) the first
// chamfered and the middle rounded (the last sharp: the round ends flat there). At each joint the
// chamfer's chord and the round's arc lie in the plane across it: the chamfer's triangle holds
// the arc when both setbacks are at least r (where one equals r the chord and the arc share that
// corner, the two sheets' corners there become one and the step face loses that straight side:
// 8 fewer edges and vertices on the block, 1 on the pieces; at t = s = r the step face is the
// lens between chord and arc alone, 16 and 2 fewer), the round's region holds the chord when the
// chord keeps out of the ball, t = s <= r (2 - sqrt 2); otherwise the chord crosses the arc, there
// is no one face between them and the request is refused with the body unchanged. Each step face
// has the area |t s / 2 - (1 - pi/4) r^2|; a chamfered arc loses its triangle swept about the
// upright axis at its centroid, R - t / 3. Mended: every such request was refused with
// BL_INCONS_SHEET, and a chamfer sharing one corner with the round's arc still was.
TEST(tangent_joint_steps, a_chamfer_beside_a_round_steps_where_one_section_holds_the_other) {
    started_blending started;
    struct chamfer_case {
        double t, s, r;
        bool builds;
        body_counts on_block, on_pieces;
    } cases[] = {{1.0, 1.0, 1.0, true, {26, 48, 24}, {10, 22, 14}},
                 {1.5, 1.5, 1.0, true, {26, 64, 40}, {10, 24, 16}},
                 {0.5, 0.5, 1.5, true, {26, 64, 40}, {10, 24, 16}},
                 {1.0, 1.5, 1.0, true, {26, 56, 32}, {10, 23, 15}},
                 {1.5, 1.0, 1.0, true, {26, 56, 32}, {10, 23, 15}},
                 {1.0, 1.0, 1.5, false, {}, {}},
                 {1.0, 0.5, 1.0, false, {}, {}}};
    for (const chamfer_case& k : cases) {
        for (joint_model on : {lines_then_arcs, arcs_then_lines, tangent_pieces}) {
            for (bool round_first : {false, true}) {
                joint_pair m(on);
                const char* names[] = {" on the block's lines", " on the block's arcs", " on the pieces"};
                const std::string what = "(" + std::to_string(k.t) + ", " + std::to_string(k.s) + ") beside " +
                                         std::to_string(k.r) + names[on] + (round_first ? ", round first" : "");
                const body_counts before = count_body(m.body);
                const double volume = body_volume(m.body);
                chamfer_top_and_side(m.first, k.t, k.s);
                ASSERT_TRUE(api_set_const_rounds(m.second, k.r, 0, 0, 0, 0, 1, 1).ok());
                outcome fixed = api_fix_blends(listed(m.first, m.second, round_first));
                if (!k.builds) {
                    expect_refused(fixed, "BL_INCONS_SHEET", m.body, before, volume, what);
                    continue;
                }
                EXPECT_TRUE(fixed.ok()) << what << ": " << fixed.error_ident() << " " << fixed.detail();
                if (!fixed.ok()) continue;
                EXPECT_EQ(count_body(m.body), on != tangent_pieces ? k.on_block : k.on_pieces) << what;
                double area = 0.0;
                const int steps = m.step_faces(area);
                EXPECT_EQ(steps, on != tangent_pieces ? 8 : 1) << what;
                EXPECT_NEAR(area, steps * std::fabs(k.t * k.s / 2 - quarter_loss * k.r * k.r), 1e-6) << what;
                const double triangle = k.t * k.s / 2;
                const double line = 10.0 - 2.0 * upright_radius;
                const double lost =
                    on == lines_then_arcs   ? 4.0 * line * triangle + 4.0 * arc_round_volume(upright_radius, k.r, k.r, true)
                    : on == arcs_then_lines ? 4.0 * (M_PI / 2) * (upright_radius - k.t / 3) * triangle +
                                                  4.0 * line_round_volume(line, k.r, k.r)
                                            : 5.0 * triangle + line_round_volume(2.5, k.r, k.r);
                expect_blended(m.body, volume - lost, what.c_str(), 1e-9);
            }
        }
    }
}

// Two chamfers at tangent joints, their setbacks matched face by face: on the rounded-upright
// block the lines chamfered (top t1, side s1) and the arcs (top t2 on the top, s2 down the
// upright's cylinder), and on the 10-block's three tangent pieces the first (t1, s1) and the
// middle (t2, s2). Where the setbacks differ the two chords lie in the plane across the joint:
// where one triangle holds the other (both setbacks of one at least the other's) the larger's
// flat face runs between the chords, a quadrilateral, or a triangle with one straight side where
// the setbacks on one face are equal (the two corners there become one: 8 fewer edges and
// vertices on the block, 1 on the pieces); where the chords cross (one larger on the top, the
// other down the side) there is no one face between them and the request is refused with the
// body unchanged. One section on both runs on as before. Each step face has the area
// |t1 s1 - t2 s2| / 2; each line loses t1 s1 / 2 along it, each arc its triangle swept about the
// upright axis at its centroid, R - t2 / 3 (Pappus). Mended: every chamfer of other setbacks
// beside another was refused with BL_INCONS_SHEET.
TEST(tangent_joint_steps, two_chamfers_of_other_setbacks_step_where_one_section_holds_the_other) {
    started_blending started;
    struct chamfer_pair {
        double t1, s1, t2, s2;
        bool builds;
        body_counts on_block, on_pieces;
    } cases[] = {{1.0, 1.0, 0.5, 0.5, true, {26, 64, 40}, {10, 24, 16}},
                 {0.5, 0.5, 1.0, 1.0, true, {26, 64, 40}, {10, 24, 16}},
                 {1.0, 0.5, 1.0, 1.0, true, {26, 56, 32}, {10, 23, 15}},
                 {1.0, 1.0, 0.5, 1.0, true, {26, 56, 32}, {10, 23, 15}},
                 {1.0, 0.5, 1.0, 0.5, true, {18, 40, 24}, {8, 18, 12}},
                 {1.0, 0.5, 0.5, 1.0, false, {}, {}}};
    for (const chamfer_pair& k : cases) {
        for (joint_model on : {lines_then_arcs, tangent_pieces}) {
            for (bool second_first : {false, true}) {
                joint_pair m(on);
                const bool on_block = on != tangent_pieces;
                const std::string what = "(" + std::to_string(k.t1) + ", " + std::to_string(k.s1) + ") beside (" +
                                         std::to_string(k.t2) + ", " + std::to_string(k.s2) + ")" +
                                         (on_block ? " on the block" : " on the pieces") +
                                         (second_first ? ", listed the other way" : "");
                const body_counts before = count_body(m.body);
                const double volume = body_volume(m.body);
                chamfer_top_and_side(m.first, k.t1, k.s1);
                chamfer_top_and_side(m.second, k.t2, k.s2);
                outcome fixed = api_fix_blends(listed(m.first, m.second, second_first));
                if (!k.builds) {
                    expect_refused(fixed, "BL_INCONS_SHEET", m.body, before, volume, what);
                    continue;
                }
                EXPECT_TRUE(fixed.ok()) << what << ": " << fixed.error_ident() << " " << fixed.detail();
                if (!fixed.ok()) continue;
                EXPECT_EQ(count_body(m.body), on_block ? k.on_block : k.on_pieces) << what;
                const double step = std::fabs(k.t1 * k.s1 - k.t2 * k.s2) / 2;
                double area = 0.0;
                const int steps = m.step_faces(area);
                EXPECT_EQ(steps, step > 0 ? (on_block ? 8 : 1) : 0) << what;
                EXPECT_NEAR(area, steps * step, 1e-6) << what;
                const double lost =
                    on_block ? 4.0 * (10.0 - 2.0 * upright_radius) * k.t1 * k.s1 / 2 +
                                   4.0 * (M_PI / 2) * (upright_radius - k.t2 / 3) * k.t2 * k.s2 / 2
                             : 5.0 * k.t1 * k.s1 / 2 + 2.5 * k.t2 * k.s2 / 2;
                expect_blended(m.body, volume - lost, what.c_str(), 1e-9);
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

// A variable round over a sequence that runs across the tangent joints between faces is not
// built, and is refused with the body unchanged. On a curve of its own (one line and the arc
// after it, the rest of the loop rounded 0.5, or the whole top loop as a closed sequence) the
// sequence's curve, smooth to the second derivative, departs from the line and the arc by up to
// 0.015, so the slices at the joint are not in the plane across it and the line's spring meets
// the tangent edge past the joint (BL_INCONS_SHEET). Given as one request without a curve (each
// piece its share of the radius) the line's end at its step to the round of 0.5 is not made
// flat (BL_END_TOO_CMPLX).
TEST(tangent_joint_steps, a_variable_sequence_across_the_tangent_joints_is_refused_and_changes_nothing) {
    started_blending started;
    struct refused_case {
        const char* what;
        bool whole_loop, own_curve;
        const char* error;
    } cases[] = {{"a line and an arc on their own curve", false, true, "BL_INCONS_SHEET"},
                 {"the closed loop on its own curve", true, true, "BL_INCONS_SHEET"},
                 {"a line and an arc shared out", false, false, "BL_END_TOO_CMPLX"}};
    for (const refused_case& k : cases) {
        rounded_upright_block m;
        ENTITY_LIST sequence, rest, loop = m.loop();
        auto* line = static_cast<EDGE*>(m.lines[0]);
        sequence.add(line);
        for (int i = 0; i < m.arcs.count() && !k.whole_loop; ++i) {
            auto* arc = static_cast<EDGE*>(m.arcs[i]);
            if (arc->start() == line->end() || arc->end() == line->end()) sequence.add(arc);
        }
        if (k.whole_loop) sequence = loop;
        ASSERT_EQ(sequence.count(), k.whole_loop ? 8 : 2) << k.what;
        for (int i = 0; i < loop.count(); ++i)
            if (sequence.lookup(loop[i]) < 0) rest.add(loop[i]);
        const body_counts before = count_body(m.block.body);
        const double volume = body_volume(m.block.body);
        CURVE* curve = nullptr;
        EDGE* first = nullptr;
        EDGE* last = nullptr;
        if (k.own_curve) {
            ASSERT_TRUE(api_smooth_edges_to_curve(sequence, curve, first, last).ok()) << k.what;
        }
        ASSERT_TRUE(api_set_var_blends(sequence, 1.0, 1.5, 0, 0, curve, first, last).ok()) << k.what;
        if (rest.count() > 0) {
            ASSERT_TRUE(api_set_const_rounds(rest, 0.5, 0, 0, 0, 0, 1, 1).ok()) << k.what;
        }
        expect_refused(api_fix_blends(loop), k.error, m.block.body, before, volume, k.what);
    }
}

// The 10-block's uprights each with a variable round of its own, 2 to 2.5: the top loop's arcs
// lie between the top and the variable rounds' faces, and the tangent edges down the sides are
// those faces' springs, which lean as the radius grows, so the plane across a joint meets the
// tangent edge at the joint's vertex only. Equal rounds run through the joints; rounds of unequal
// radii on the lines and the arcs are taken as steps, but the arc's round (marched on the
// variable face) ends with its springs on the top and on the side plane past the joint (x =
// 2.975 for the joint at x = 3 with radius 0.5), neither on the tangent edge, so its end is not
// made flat and no capping faces are found. Refused with BL_NO_CAP, the body unchanged.
TEST(tangent_joint_steps, unequal_rounds_across_the_joints_beside_variable_uprights_are_refused_and_change_nothing) {
    started_blending started;
    for (const auto& [line_r, arc_r] : {std::pair{1.0, 0.5}, std::pair{0.5, 1.0}}) {
        block_model block;
        const ENTITY_LIST upright = edges_along(
            block.body, [](const position& a, const position& b) { return std::fabs(a.z() - b.z()) > 1.0; });
        ASSERT_EQ(upright.count(), 4);
        set_variable_rounds(upright, 2.0, 2.5);
        ASSERT_TRUE(api_fix_blends(upright).ok());
        ENTITY_LIST top = block.top_edges(), lines, arcs;
        for (int i = 0; i < top.count(); ++i) {
            auto* e = static_cast<EDGE*>(top[i]);
            (e->geometry()->equation().type() == straight_type ? lines : arcs).add(e);
        }
        ASSERT_EQ(lines.count(), 4);
        ASSERT_EQ(arcs.count(), 4);
        const body_counts before = count_body(block.body);
        const double volume = body_volume(block.body);
        ASSERT_TRUE(api_set_const_rounds(lines, line_r, 0, 0, 0, 0, 1, 1).ok());
        ASSERT_TRUE(api_set_const_rounds(arcs, arc_r, 0, 0, 0, 0, 1, 1).ok());
        expect_refused(api_fix_blends(top), "BL_NO_CAP", block.body, before, volume,
                       std::to_string(line_r) + " beside " + std::to_string(arc_r));
    }
}
