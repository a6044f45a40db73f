// Variable rounds beside rounds of another radius on the tangent pieces of one edge: where the
// radii differ at the shared vertex both rounds end flat across their sections there and the
// larger's flat face runs between the two sections (a step), each variable round keeping the
// linear radius it was given. Each body is checked (closed topology, edges on their faces,
// Euler's formula), measured against the sections swept along the pieces, and saved and
// restored. Mended: every such run was refused with BL_INCONS_SHEET.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "faceting_checks.hxx"
#include "pcurve_checks.hxx"
#include "mass_checks.hxx"
#include "crossor/containment.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"

namespace {

// A round on one piece: constant when `start` equals `end`, else variable from `start` at the
// piece's start vertex to `end` at its end vertex.
struct piece_round {
    double start, end;
};

// The area of (1 - pi/4) r^2 per unit length that a round of radius r removes from a right
// angled edge, integrated along a piece of length l whose radius runs linearly from a to b:
// (1 - pi/4) l (a^2 + a b + b^2) / 3.
double swept_section(double length, const piece_round& r) {
    return (1 - rounded_quarter_turn / 2) * length * (r.start * r.start + r.start * r.end + r.end * r.end) / 3.0;
}

void set_round(EDGE* e, const piece_round& r) {
    ENTITY_LIST one;
    one.add(e);
    if (r.start == r.end)
        ASSERT_TRUE(api_set_const_rounds(one, r.start, 0, 0, 0, 0, 1, 1).ok());
    else
        ASSERT_TRUE(api_set_var_blends(one, r.start, r.end, 0, 0, nullptr, nullptr, nullptr).ok());
}


// The 10-block's top edge along y at x = z = 5 in three tangent pieces (5, 2.5, 2.5 long), the
// first two rounded, the last sharp (the round on the middle piece ends flat there). At the
// joint the smaller section steps to the larger across one flat face, (1 - pi/4) (R^2 - r^2).
TEST(stepped_variable_rounds, a_variable_round_steps_to_a_round_of_another_radius_on_the_next_tangent_piece) {
    started_blending started;
    struct step_case {
        const char* what;
        piece_round first, middle;
        bool middle_listed_first;
    } cases[] = {
        {"variable 1 to 2 into a round of 3", {1, 2}, {3, 3}, false},
        {"the same, the round listed first", {1, 2}, {3, 3}, true},
        {"a round of 3 into variable 2 to 1", {3, 3}, {2, 1}, false},
        {"a round of 2 into variable 3 to 1, the variable the larger", {2, 2}, {3, 1}, true},
        {"a round of 1.5 into variable 1 to 2", {1.5, 1.5}, {1, 2}, false},
        {"variable 1 to 2 into variable 3 to 2.5", {1, 2}, {3, 2.5}, false},
    };
    for (const step_case& k : cases) {
        three_tangent_pieces t;
        set_round(t.first, k.first);
        set_round(t.middle, k.middle);
        ENTITY_LIST both;
        both.add(k.middle_listed_first ? t.middle : t.first);
        both.add(k.middle_listed_first ? t.first : t.middle);
        outcome got = api_fix_blends(both);
        ASSERT_TRUE(got.ok()) << k.what << ": " << got.error_ident() << " " << got.detail();
        // The block's six faces, two rounds, the step's face and the flat end at the sharp piece.
        EXPECT_EQ(count_body(t.block.body), (body_counts{10, 24, 16})) << k.what;
        double area = 0.0;
        EXPECT_EQ(planar_faces_across_y(t.block.body, 0.0, area), 1) << k.what;
        const double small = k.first.end, large = k.middle.start;
        EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * std::fabs(large * large - small * small), 1e-5) << k.what;
        // Within the spline surfaces' fit.
        expect_blended(t.block.body, 1000 - swept_section(5.0, k.first) - swept_section(2.5, k.middle), k.what, 1e-5);
    }
}

// The L-shape's concave edge split at its middle, a variable round 1 to 2 on the first half
// and a round of 3 on the other: the body gains the two swept sections and steps between them.
TEST(stepped_variable_rounds, a_concave_variable_round_steps_to_a_larger_round) {
    started_blending started;
    l_shape_halves l_shape;
    ASSERT_NE(l_shape.half, nullptr);
    const double before = body_volume(l_shape.body);
    const piece_round variable{1, 2}, round{3, 3};
    set_round(l_shape.half, variable);
    set_round(l_shape.other, round);
    ENTITY_LIST both;
    both.add(l_shape.half);
    both.add(l_shape.other);
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(count_body(l_shape.body), (body_counts{11, 27, 18}));
    double area = 0.0;
    EXPECT_EQ(planar_faces_across_y(l_shape.body, 0.0, area), 1);
    EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * (9 - 4), 1e-5);
    expect_blended(l_shape.body, before + swept_section(5.0, variable) + swept_section(5.0, round), "concave step", 1e-5);
}

// A variable round set on the first two pieces at once (one call over both, 1 to 2) shares its
// radius out along the 7.5 of the two: 1 at y = -5, 5/3 at the inner vertex y = 0, 2 at y = 2.5,
// each piece's blend running between its own two radii, so that the inner vertex is no step.
// Beside a round of another radius on the last piece the true step at y = 2.5 is made (mended:
// each piece ran 1 to 2, the inner vertex read as a step from 2 to 1 and the request was refused
// with BL_INCONS_SHEET). Beside a round of 2 the sequence runs level into it (its last piece's
// radius the cubic 5/3, 11/6, 2, 2), and beside a sharp piece it ends flat. The same two pieces
// as one sequence on a defining curve of their own (`api_smooth_edges_to_curve` over them, then
// `api_set_var_blends` with that curve and the sequence's ends) run from 1 to 2 along the whole
// sequence and step or end flat at y = 2.5 alike (mended: a variable blend's spring was read at
// the edge's own parameter at its simple end, not at v, and the sheet was refused with
// BL_BLEND_TOO_BIG; its radius at the sequence's end was not read, so no step was made).
TEST(stepped_variable_rounds, a_variable_round_over_two_pieces_steps_only_at_the_round_of_another_radius) {
    started_blending started;
    const double inner = 5.0 / 3.0;
    struct sequence_case {
        double round;  // on the last piece, 0 for sharp
        body_counts after;
        int faces_at_step;
        double step_area;  // over (1 - pi/4)
        double middle_squared;  // the middle piece's radius squared, integrated over its length
        double tolerance;
        bool own_curve;  // set as a sequence on a defining curve of its own
    } cases[] = {
        {0.0, {9, 21, 14}, 1, 4.0, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, false},
        {3.0, {10, 24, 16}, 1, 9.0 - 4.0, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, false},
        {1.5, {10, 24, 16}, 1, 4.0 - 2.25, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, false},
        // The cubic's r^2 over the piece, 2.5 times its mean 3.5261905 (to 1e-7); the body lies 9e-5
        // off it, the spline's fit of the cubic.
        {2.0, {9, 21, 14}, 0, 0.0, 2.5 * 3.5261905, 2e-4, false},
        {0.0, {9, 21, 14}, 1, 4.0, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, true},
        {3.0, {10, 24, 16}, 1, 9.0 - 4.0, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, true},
        {1.5, {10, 24, 16}, 1, 4.0 - 2.25, 2.5 * (inner * inner + inner * 2 + 4) / 3, 2e-6, true},
    };
    for (const sequence_case& k : cases) {
        three_tangent_pieces t;
        ENTITY_LIST sequence, all;
        sequence.add(t.first);
        sequence.add(t.middle);
        if (k.own_curve) {
            CURVE* curve = nullptr;
            EDGE* seq_first = nullptr;
            EDGE* seq_last = nullptr;
            ASSERT_TRUE(api_smooth_edges_to_curve(sequence, curve, seq_first, seq_last).ok());
            ASSERT_TRUE(api_set_var_blends(sequence, 1.0, 2.0, 0, 0, curve, seq_first, seq_last).ok());
        } else {
            ASSERT_TRUE(api_set_var_blends(sequence, 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
            // Each piece carries its own end radii.
            const auto* first = static_cast<ATTRIB_VAR_BLEND*>(find_ffblend(t.first));
            const auto* middle = static_cast<ATTRIB_VAR_BLEND*>(find_ffblend(t.middle));
            ASSERT_TRUE(first != nullptr && middle != nullptr);
            EXPECT_NEAR(first->start_rad(), 1.0, 1e-12);
            EXPECT_NEAR(first->end_rad(), inner, 1e-12);
            EXPECT_NEAR(middle->start_rad(), inner, 1e-12);
            EXPECT_NEAR(middle->end_rad(), 2.0, 1e-12);
        }
        all.add(t.first);
        all.add(t.middle);
        if (k.round > 0) {
            set_round(t.last, piece_round{k.round, k.round});
            all.add(t.last);
        }
        outcome got = api_fix_blends(all);
        ASSERT_TRUE(got.ok()) << k.round << " " << k.own_curve << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(t.block.body), k.after) << k.round << " " << k.own_curve;
        double area = 0.0;
        EXPECT_EQ(planar_faces_across_y(t.block.body, 0.0, area), 0) << k.round;
        EXPECT_EQ(planar_faces_across_y(t.block.body, 2.5, area), k.faces_at_step) << k.round;
        EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * k.step_area, 1e-5) << k.round;
        const double lost = swept_section(5.0, {1.0, inner}) + (1 - rounded_quarter_turn / 2) * k.middle_squared +
                            swept_section(2.5, {k.round, k.round});
        expect_blended(t.block.body, 1000 - lost, "sequence", k.tolerance);
    }
}

}  // namespace

namespace {

// The same sequence on pieces cut by the blending library's own split (`bl_split_edge`, at
// y = 0 and y = 2.5 on the top edge along y at x = z = 5), beside a round of 3. There the two
// variable pieces' radii become cubic functions when calibrated (each running on into the
// other), and a piece with a radius function was once taken for a copy of its neighbour's
// request: no step, BL_INCONS_SHEET.
TEST(stepped_variable_rounds, a_variable_sequence_on_split_pieces_steps_once_its_radii_are_functions) {
    started_blending started;
    owned_body block;
    ASSERT_TRUE(api_make_cuboid(10, 10, 10, block.body).ok());
    auto on_line = [](const position& a, const position& b) {
        return std::fabs(a.x() - 5) < 1e-9 && std::fabs(a.z() - 5) < 1e-9 && std::fabs(b.x() - 5) < 1e-9 &&
               std::fabs(b.z() - 5) < 1e-9;
    };
    for (double y : {0.0, 2.5}) {
        ENTITY_LIST line = edges_along(block.body, on_line);
        for (int i = 0; i < line.count(); ++i) {
            auto* e = static_cast<EDGE*>(line[i]);
            if (std::min(e->start_pos().y(), e->end_pos().y()) < y && y < std::max(e->start_pos().y(), e->end_pos().y()))
                bl_split_edge(e, position(5, y, 5));
        }
    }
    EDGE* pieces[3] = {nullptr, nullptr, nullptr};
    ENTITY_LIST line = edges_along(block.body, on_line);
    ASSERT_EQ(line.count(), 3);
    for (int i = 0; i < line.count(); ++i) {
        auto* e = static_cast<EDGE*>(line[i]);
        const double mid = 0.5 * (e->start_pos().y() + e->end_pos().y());
        pieces[mid < 0 ? 0 : mid < 2.5 ? 1 : 2] = e;
    }
    ENTITY_LIST sequence, all;
    sequence.add(pieces[0]);
    sequence.add(pieces[1]);
    ASSERT_TRUE(api_set_var_blends(sequence, 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
    set_round(pieces[2], piece_round{3, 3});
    for (EDGE* e : pieces) all.add(e);
    outcome got = api_fix_blends(all);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(count_body(block.body), (body_counts{10, 24, 16}));
    double area = 0.0;
    EXPECT_EQ(planar_faces_across_y(block.body, 2.5, area), 1);
    EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * (9 - 4), 1e-5);
    const double inner = 5.0 / 3.0;
    expect_blended(block.body,
                   1000 - swept_section(5.0, {1.0, inner}) - swept_section(2.5, {inner, 2.0}) - swept_section(2.5, {3, 3}),
                   "split sequence", 2e-6);
}

}  // namespace

namespace {

// A cylinder of radius 5 and height 10 (z from -5 to 5) whose top circle is cut by the blending
// library's own split into `pieces` tangent pieces (at the far side, x = -5, and for three also
// at y = -5), with the pieces listed.
struct split_cylinder {
    owned_body cylinder;
    ENTITY_LIST top;
    explicit split_cylinder(int pieces) {
        EXPECT_TRUE(api_make_frustum(10, 5, 5, 5, cylinder.body).ok());
        auto on_top = [](const position& a, const position& b) { return a.z() > 4.9 && b.z() > 4.9; };
        ENTITY_LIST circle = edges_along(cylinder.body, on_top);
        EXPECT_EQ(circle.count(), 1);
        if (circle.count() != 1) return;
        bl_split_edge(static_cast<EDGE*>(circle[0]), position(-5, 0, 5));
        if (pieces == 3) {
            ENTITY_LIST halves = edges_along(cylinder.body, on_top);
            for (int i = 0; i < halves.count(); ++i) {
                auto* e = static_cast<EDGE*>(halves[i]);
                if (e->mid_pos().y() < 0) bl_split_edge(e, position(0, -5, 5));
            }
        }
        top = edges_along(cylinder.body, on_top);
        EXPECT_EQ(top.count(), pieces);
    }
};

// The sum over the defining curve's steps of per_turn(r, theta) times the turn about the axis
// that each step makes, r the radius running linearly in the curve's parameter from a at its
// start to b at its end, one period on, and theta the step's middle angle about the axis.
template <class PerTurn>
double along_the_round(const curve& def, double a, double b, PerTurn per_turn) {
    const interval range = def.param_range();
    const double v0 = range.start_pt(), period = def.param_period();
    const int n = 20000;
    double total = 0.0;
    position last = def.eval_position(v0);
    for (int i = 1; i <= n; ++i) {
        const double v = v0 + period * i / n;
        const position p = def.eval_position(v);
        double turn = std::atan2(p.y(), p.x()) - std::atan2(last.y(), last.x());
        turn -= 2 * M_PI * std::round(turn / (2 * M_PI));
        const double r = a + (b - a) * (i - 0.5) / n;
        total += per_turn(r, std::atan2(p.y(), p.x()) - turn / 2) * std::fabs(turn);
        last = p;
    }
    return total;
}

// The volume a convex round takes from the circle's edge when its radius runs linearly in the
// defining curve's parameter from a at the curve's start to b at its end, one period on: each
// half-plane through the axis at angle theta cuts the round's section (1 - pi/4) r^2 with its
// centroid at R - c r from the axis, so the volume is the integral of that over theta (Pappus
// for each slice), taken numerically along the curve, theta measured from its points.
double swept_round_on_circle(const curve& def, double R, double a, double b) {
    const double c = (10 - 3 * M_PI) / (12 - 3 * M_PI);  // the unit section's centroid from its corner
    return along_the_round(def, a, b, [&](double r, double) { return (1 - rounded_quarter_turn / 2) * r * r * (R - c * r); });
}

// The part of that volume on the near side of the plane across the direction at the angle
// `towards` about the axis, `cut` along it: in the half-plane at angle theta the section's
// points at rho = R - r + r sin(phi) from the axis lie r (1 - cos(phi)) under the top, and those
// with rho cos(theta - towards) < cut count, integrated over phi by Simpson's rule.
double swept_round_below(const curve& def, double R, double a, double b, double towards, double cut) {
    return along_the_round(def, a, b, [&](double r, double theta) {
        double reach = R;
        const double along = std::cos(theta - towards);
        if (along > 0) reach = std::min(R, cut / along);
        if (reach <= R - r) return 0.0;
        const double top = std::asin(std::min(1.0, (reach - (R - r)) / r));
        constexpr int steps = 64;
        double sum = 0.0;
        for (int k = 0; k <= steps; ++k) {
            const double phi = top * k / steps;
            const double f = r * (1 - std::cos(phi)) * (R - r + r * std::sin(phi)) * r * std::cos(phi);
            sum += f * (k == 0 || k == steps ? 1 : k % 2 == 1 ? 4 : 2);
        }
        return sum * top / steps / 3;
    });
}

// The farthest that a point of the body's spline faces (a grid of 11 x 81 over each, the
// points inside the face) lies from the round's true surface: in the half-plane through the axis
// at the point, the circle of radius r about (R - r, 5 - r), r linear in the defining curve's
// parameter from a at its start to b at its end. Beside the closing vertex, where the curve's
// parameter is its start or its end, the nearer of the two.
double farthest_off_the_round(BODY* body, const curve& def, double R, double a, double b) {
    const double start = def.param_range().start_pt(), period = def.param_period();
    ENTITY_LIST faces;
    get_faces(body, faces);
    double worst = 0.0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        if (s.type() != spline_type) continue;
        const par_box range = s.param_range();
        for (int iu = 0; iu <= 10; ++iu) {
            for (int iv = 0; iv <= 80; ++iv) {
                const par_pos uv(range.u_range().start_pt() + range.u_range().length() * iu / 10,
                                 range.v_range().start_pt() + range.v_range().length() * iv / 80);
                const position p = s.eval_position(uv);
                if (point_in_face(p, f) == point_outside) continue;
                const double rho = std::hypot(p.x(), p.y());
                double t = def.param(position(R * p.x() / rho, R * p.y() / rho, 5)) - start;
                t -= period * std::floor(t / period);
                double off = 1e300;
                for (double along : {t, t < period / 2 ? t + period : t - period}) {
                    if (along < -0.01 * period || along > 1.01 * period) continue;
                    const double r = a + (b - a) * along / period;
                    off = std::min(off, std::fabs(std::hypot(rho - (R - r), p.z() - (5 - r)) - r));
                }
                worst = std::max(worst, off);
            }
        }
    }
    return worst;
}

}  // namespace

// A variable round set over a closed sequence on a defining curve of its own: the top circle of a
// cylinder cut into two or three tangent pieces, smoothed to one periodic curve and given a
// radius from a at the sequence's start to b at its end, all the way round. The inner vertices
// run on level; at the closing vertex (x = 5, y = 0) the radius comes back from b to a, so the
// two end pieces step there in the plane through the axis, one step face of (1 - pi/4) |b^2 -
// a^2|. The volume is checked against the sections integrated round the curve. Mended: the
// sheet was refused with VBL_BAD_SLICE, then BL_INCONS_SHEET: a piece's last slice was started
// from its first one, on the far side of the circle, and settled on the wrong branch; its own
// end inside the sequence was left out of the fit, so its section there missed the springs; and
// its defining curve was cut at that end and its last span continued, in place of the
// sequence's own curve running on.
TEST(stepped_variable_rounds, a_closed_variable_sequence_steps_at_its_closing_vertex) {
    started_blending started;
    struct closed_case {
        int pieces;
        double a, b;
        body_counts after;
        int steps;
    } cases[] = {{2, 1.0, 1.5, {6, 10, 7}, 1}, {3, 1.0, 1.5, {7, 13, 9}, 1}, {2, 1.5, 1.0, {6, 10, 7}, 1},
                 {2, 1.0, 1.0, {4, 3, 3}, 0}};
    for (const closed_case& k : cases) {
        const std::string what = std::to_string(k.pieces) + " pieces, " + std::to_string(k.a) + " to " + std::to_string(k.b);
        split_cylinder m(k.pieces);
        CURVE* curve = nullptr;
        EDGE* first = nullptr;
        EDGE* last = nullptr;
        ASSERT_TRUE(api_smooth_edges_to_curve(m.top, curve, first, last).ok()) << what;
        ASSERT_TRUE(curve->equation().periodic()) << what;
        ASSERT_TRUE(api_set_var_blends(m.top, k.a, k.b, 0, 0, curve, first, last).ok()) << what;
        // The sequence starts and ends at the circle's own vertex.
        const position closing(5, 0, 5);
        ASSERT_LT((curve->equation().eval_position(curve->equation().param_range().start_pt()) - closing).len(), 1e-9);
        const double lost = swept_round_on_circle(curve->equation(), 5.0, k.a, k.b);
        // The curve goes with the blends once they are made; equal radii give constant rounds,
        // which take no use of it, and it stays the caller's.
        const std::unique_ptr<::curve> def(curve->equation().make_copy());
        if (curve->use_count() == 0) curve->lose();
        outcome got = api_fix_blends(m.top);
        ASSERT_TRUE(got.ok()) << what << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(m.cylinder.body), k.after) << what;
        double area = 0.0;
        EXPECT_EQ(planar_faces_across_y(m.cylinder.body, 0.0, area), k.steps) << what;
        EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * std::fabs(k.b * k.b - k.a * k.a), 1e-5) << what;
        // The spline faces follow the linear radius within the fit; the volume lies 6e-3 under the
        // integral for every radius range (the fit of the sweep round the circle, not of the
        // radius), and the springs beside the cylinder within 2.5e-4 of it: tolerant edges and
        // vertices that say so (the torus of the equal radii is exact). Before, the springs
        // claimed exactness and the body passed its check only at resfit.
        EXPECT_LT(farthest_off_the_round(m.cylinder.body, *def, 5.0, k.a, k.b), resfit) << what;
        // Every parameter curve lies on its edge: the section between the two pieces had one 9.9
        // off on the far side of its spline face and the other shrunk to a point.
        const pcurve_coverage_report pcurves = check_pcurve_coverage(m.cylinder.body);
        EXPECT_TRUE(pcurves.sound()) << what << ": " << pcurves.why;
        expect_blended(m.cylinder.body, M_PI * 25 * 10 - lost, what.c_str(), 1e-2, 1e-6);
        int tolerant = 0;
        EXPECT_EQ(tolerance_fault(m.cylinder.body, &tolerant), "") << what;
        if (k.a != k.b) {
            EXPECT_GT(tolerant, 0) << what;
        } else {
            EXPECT_EQ(tolerant, 0) << what;
        }
        ENTITY* restored = save_and_restore(m.cylinder.body, /*text=*/false, 200);
        ASSERT_NE(restored, nullptr) << what;
        int restored_tolerant = 0;
        EXPECT_EQ(tolerance_fault(static_cast<BODY*>(restored), &restored_tolerant), "") << what;
        EXPECT_EQ(restored_tolerant, tolerant) << what;
        restored->lose();
    }
}


namespace {

// Points a few resabs either side of the round of 1 to 1.5, at the place where the Boolean's
// check of a cut at x = 0 sampled it: the containment's first ray there lies 1e-3 off the
// round's tangent plane. Mended: the points 2e-6 to 6e-6 outside were found inside (the ray
// met a wave of the fitted surface 1.8e-3 on, leaving it), and the cut was refused.
void expect_sides_told_apart_where_the_first_ray_grazes(BODY* body) {
    const position near(-0.042093650831969573, -4.5976080977557308, 4.5974187875838801);
    ENTITY_LIST faces;
    get_faces(body, faces);
    FACE* round = nullptr;
    position foot;
    double best = 1e300;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry()->equation().type() != spline_type) continue;
        position q;
        f->geometry()->equation().point_perp(near, q);
        if ((q - near).len() < best) best = (q - near).len(), round = f, foot = q;
    }
    ASSERT_NE(round, nullptr);
    ASSERT_LT(best, 1e-3);
    ASSERT_EQ(point_in_face(foot, round), point_inside);
    vector n = round->geometry()->equation().point_normal(foot);
    if (round->sense() == REVERSED) n = -n;
    for (double d : {2e-6, 4e-6, 6e-6, 1e-5}) {
        EXPECT_EQ(point_in_body(foot + d * n, body), point_outside) << d << " outside";
        EXPECT_EQ(point_in_body(foot - d * n, body), point_inside) << d << " inside";
    }
}

}  // namespace

// A user rounds the cylinder's top with the closed variable sequence and then cuts it: a block
// beyond a plane (x = 0, 0.3, 2 or y = 3.5) subtracted, or intersected, across the round's fitted springs,
// which lie up to 2.4e-4 off the cylinder (tolerant edges). The face-face curves on the
// cylinder meet the springs' points within the springs' tolerance; the new edges ending there
// and their vertices carry that tolerance. Each piece is checked (body and tolerance checks;
// pcurves on their edges and a watertight mesh holding its volume where the blend left those
// sound), the two pieces together are the body, and each is the cylinder's part less the
// round's part beyond the plane, integrated apart (to the fit's 1e-2, as the whole body). The
// exact torus (1 to 1) is cut as before, with no tolerant edge. Before, every cut across the
// tolerant springs was refused with INCONS_FACE in stage two; then, reading the springs'
// tolerance, the result check refused "an edge whose curve does not end at its vertices" and,
// at x = 0, a face's sides, from a containment ray grazing the fitted round.
TEST(stepped_variable_rounds, a_closed_variable_sequence_is_cut_across_its_tolerant_springs) {
    started_blending started;
    ASSERT_TRUE(api_initialize_faceter().ok());
    for (double b : {1.5, 1.01, 1.0}) {
        split_cylinder m(2);
        CURVE* curve = nullptr;
        EDGE* first = nullptr;
        EDGE* last = nullptr;
        ASSERT_TRUE(api_smooth_edges_to_curve(m.top, curve, first, last).ok());
        ASSERT_TRUE(api_set_var_blends(m.top, 1.0, b, 0, 0, curve, first, last).ok());
        const std::unique_ptr<::curve> def(curve->equation().make_copy());
        if (curve->use_count() == 0) curve->lose();
        ASSERT_TRUE(api_fix_blends(m.top).ok()) << b;
        // The springs' tolerances as the blend measured them: before, up to 8.45 (the
        // measurement's inversions, started from a far sample, settled on the far side of the
        // round), and at 1 to 1.01 2% under the spring's gap (the refined peaks were the first
        // eight along it, not the largest).
        EXPECT_EQ(tolerance_fault(m.cylinder.body), "") << b;
        const double whole = body_volume(m.cylinder.body);
        if (b == 1.5) expect_sides_told_apart_where_the_first_ray_grazes(m.cylinder.body);
        const double R = 5.0;
        // Blocks beyond the planes x = 0, 0.3 and 2, and y = 3.5 (a plane the springs'
        // tolerances, once measured 8 off, sent to BAD_CONTAINMENT in stage one).
        const struct {
            double towards, cut;
        } planes[] = {{0, 0.0}, {0, 0.3}, {0, 2.0}, {M_PI / 2, 3.5}};
        for (const auto& plane : planes) {
            const double cut = plane.cut;
            double pieces = 0.0;
            for (bool keep_below : {true, false}) {
                const std::string what = "1 to " + std::to_string(b) + (plane.towards == 0 ? ", x = " : ", y = ") +
                                         std::to_string(cut) + (keep_below ? ", subtracted" : ", intersected");
                owned_body piece;
                ASSERT_TRUE(api_copy_body(m.cylinder.body, piece.body).ok());
                BODY* block = nullptr;
                const position low = plane.towards == 0 ? position(cut, -10, -10) : position(-10, cut, -10);
                ASSERT_TRUE(api_solid_block(low, position(10, 10, 10), block).ok());
                const outcome got = keep_below ? api_subtract(block, piece.body) : api_intersect(block, piece.body);
                if (!got.ok()) delete_body(block);
                ASSERT_TRUE(got.ok()) << what << ": " << got.error_ident() << " " << got.detail();
                EXPECT_EQ(body_fault(piece.body), "") << what;
                int tolerant = 0;
                EXPECT_EQ(tolerance_fault(piece.body, &tolerant), "") << what;
                if (b == 1.0) EXPECT_EQ(tolerant, 0) << what;
                else EXPECT_GT(tolerant, 0) << what;
                const double volume = body_volume(piece.body);
                pieces += volume;
                // The cylinder's part: the disc less (or the segment beyond the plane) over the height 10.
                const double beyond = R * R * std::acos(cut / R) - cut * std::sqrt(R * R - cut * cut);
                const double below_round = swept_round_below(*def, R, 1.0, b, plane.towards, cut);
                const double expected = keep_below ? 10 * (M_PI * R * R - beyond) - below_round
                                                   : 10 * beyond - (swept_round_on_circle(*def, R, 1.0, b) - below_round);
                EXPECT_NEAR(volume, expected, 1e-2) << what;
                const pcurve_coverage_report pcurves = check_pcurve_coverage(piece.body);
                EXPECT_TRUE(pcurves.sound()) << what << ": " << pcurves.why;
                EXPECT_EQ(watertight_mesh_fault(piece.body, 1e-2, volume, 1e-2), "") << what;
            }
            EXPECT_NEAR(pieces, whole, 1e-6 * whole) << b << " at " << plane.towards << ", " << cut;
        }
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}
