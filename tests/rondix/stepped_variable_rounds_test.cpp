// Variable rounds beside rounds of another radius on the tangent pieces of one edge: where the
// radii differ at the shared vertex both rounds end flat across their sections there and the
// larger's flat face runs between the two sections (a step), each variable round keeping the
// linear radius it was given. Each body is checked (closed topology, edges on their faces,
// Euler's formula), measured against the sections swept along the pieces, and saved and
// restored. Mended: every such run was refused with BL_INCONS_SHEET.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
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

// The planar faces across y through y = 0 (the vertex between the first two pieces) and their
// total area.
int step_faces_at_joint(BODY* body, double& area) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    int n = 0;
    area = 0.0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        if (s.type() != plane_type) continue;
        const auto& p = static_cast<const plane&>(s);
        if (std::fabs(std::fabs(p.normal().y()) - 1) > 1e-9 || std::fabs(p.root_point().y()) > 1e-9) continue;
        ++n;
        area += entity_area(f);
    }
    return n;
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
        EXPECT_EQ(step_faces_at_joint(t.block.body, area), 1) << k.what;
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
    EXPECT_EQ(step_faces_at_joint(l_shape.body, area), 1);
    EXPECT_NEAR(area, (1 - rounded_quarter_turn / 2) * (9 - 4), 1e-5);
    expect_blended(l_shape.body, before + swept_section(5.0, variable) + swept_section(5.0, round), "concave step", 1e-5);
}

// A variable round set on the first two pieces at once (one sequence, 1 to 2 over both) beside a
// round on the last: the sequence's pieces carry its end radii, not their own, so no step is
// taken there (its inner vertex would read as a step from 2 to 1), and the request is refused
// as before with the body unchanged.
TEST(stepped_variable_rounds, a_variable_sequence_beside_a_round_is_refused_and_changes_nothing) {
    started_blending started;
    for (double round : {2.0, 3.0}) {
        three_tangent_pieces t;
        ENTITY_LIST sequence, all;
        sequence.add(t.first);
        sequence.add(t.middle);
        ASSERT_TRUE(api_set_var_blends(sequence, 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
        set_round(t.last, piece_round{round, round});
        all.add(t.first);
        all.add(t.middle);
        all.add(t.last);
        outcome got = api_fix_blends(all);
        EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_INCONS_SHEET") << round;
        EXPECT_EQ(count_body(t.block.body), (body_counts{6, 14, 10})) << round;
        EXPECT_NEAR(body_volume(t.block.body), 1000.0, 1e-9) << round;
    }
}

}  // namespace
