// Rounds that stop inside a straight run of their edge (the edge split at a vertex, the piece
// beyond left sharp): the round's sheet ends flat across its section at that vertex, and the
// body steps from the round back to the sharp edge there. Each body is checked (closed topology,
// edges on their faces, Euler's formula), measured against the round's section swept along its
// piece and saved and restored.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"

namespace {

class flat_sheet_ends : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The planar faces of the body whose normal runs along y, other than the block's two end faces
// y = -5 and y = 5: the flat ends.
int faces_across_y_inside(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        if (s.type() != plane_type) continue;
        const auto& p = static_cast<const plane&>(s);
        if (std::fabs(std::fabs(p.normal().y()) - 1) < 1e-9 && std::fabs(p.root_point().y()) < 4.9) ++n;
    }
    return n;
}

// The 10-block's top edge along y at x = z = 5 in three tangent pieces (y from -5 to 0, 0 to
// 2.5, 2.5 to 5); a round of radius r on one piece loses (1 - pi/4) r^2 along that piece's
// length, ending flat at each vertex inside the edge.
TEST_F(flat_sheet_ends, a_round_on_one_tangent_piece_ends_flat_where_the_edge_runs_on_sharp) {
    struct piece_case {
        const char* what;
        int piece;  // 0 first, 1 middle, 2 last
        double radius, length;
        int flat_ends;
        body_counts counts;
    } cases[] = {
        {"first piece, radius 1", 0, 1.0, 5.0, 1, {8, 19, 13}},
        {"middle piece, radius 1", 1, 1.0, 2.5, 2, {9, 21, 14}},
        {"last piece, radius 2", 2, 2.0, 2.5, 1, {8, 19, 13}},
    };
    for (const piece_case& k : cases) {
        three_tangent_pieces t;
        EDGE* pieces[3] = {t.first, t.middle, t.last};
        ENTITY_LIST one;
        one.add(pieces[k.piece]);
        ASSERT_TRUE(api_set_const_rounds(one, k.radius, 0, 0, 0, 0, 1, 1).ok()) << k.what;
        outcome got = api_fix_blends(one);
        ASSERT_TRUE(got.ok()) << k.what << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(t.block.body), k.counts) << k.what;
        EXPECT_EQ(faces_across_y_inside(t.block.body), k.flat_ends) << k.what;
        const double section = (1 - rounded_quarter_turn / 2) * k.radius * k.radius;
        expect_blended(t.block.body, 1000 - k.length * section, k.what);
    }
}

// A variable round from radius 1 to 2 along the first piece (5 long) ends flat at the vertex
// where the edge runs on sharp: it loses (1 - pi/4) times the integral of r^2 over the piece,
// 5 (1 + 2 + 4) / 3; its spline surface's fit stands within 1e-5 of that.
TEST_F(flat_sheet_ends, a_variable_round_on_one_tangent_piece_ends_flat_across_its_spline_section) {
    three_tangent_pieces t;
    ENTITY_LIST one;
    one.add(t.first);
    ASSERT_TRUE(api_set_var_blends(one, 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
    outcome got = api_fix_blends(one);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(count_body(t.block.body), (body_counts{8, 19, 13}));
    EXPECT_EQ(faces_across_y_inside(t.block.body), 1);
    expect_blended(t.block.body, 1000 - (1 - rounded_quarter_turn / 2) * 35.0 / 3.0, "variable", 1e-5, 1e-8);
}

// The L-shape's concave edge (10 long) split at its middle, the round of radius 1 on one half
// and on the other none or one of radius 2: each round adds (1 - pi/4) r^2 along 5 and ends
// flat at the middle vertex, where the larger's flat face runs between the two sections.
TEST_F(flat_sheet_ends, a_concave_round_on_half_an_edge_ends_flat_at_its_middle) {
    struct half_case {
        const char* what;
        double other_radius;  // 0: the other half stays sharp
        body_counts counts;
    } cases[] = {
        {"the other half sharp", 0.0, {10, 24, 16}},
        {"the other half of radius 2", 2.0, {11, 27, 18}},
    };
    for (const half_case& k : cases) {
        l_shape_halves l_shape;
        EDGE* half = l_shape.half;
        EDGE* other = l_shape.other;
        ASSERT_NE(half, nullptr);
        const double before = body_volume(l_shape.body);
        ENTITY_LIST one, both;
        one.add(half);
        both.add(half);
        ASSERT_TRUE(api_set_const_rounds(one, 1.0, 0, 0, 0, 0, 1, 1).ok());
        if (k.other_radius > 0) {
            ENTITY_LIST second;
            second.add(other);
            both.add(other);
            ASSERT_TRUE(api_set_const_rounds(second, k.other_radius, 0, 0, 0, 0, 1, 1).ok());
        }
        outcome got = api_fix_blends(both);
        ASSERT_TRUE(got.ok()) << k.what << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(l_shape.body), k.counts) << k.what;
        const double added = 5 * (1 - rounded_quarter_turn / 2) * (1 + k.other_radius * k.other_radius);
        expect_blended(l_shape.body, before + added, k.what);
    }
}

}  // namespace
