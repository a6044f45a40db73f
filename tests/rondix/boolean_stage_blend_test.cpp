// Blends whose sheets are right but whose meeting with the body the Booleans' graph walk used
// to refuse: unequal rounds and a round beside a chamfer at a mitred corner, chamfers round a
// block's top, and runs of rounded top edges of a 12-sided prism. Each blended body is checked
// (closed topology, edges on their faces, Euler's formula) and measured against its closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

namespace {

class boolean_stage_blends : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The two edges at the corner (5, 5, 5) of the 10-block along y (at x = z = 5) and along x
// (at y = z = 5); the edge along z stays unblended.
struct corner_pair {
    EDGE* along_y = nullptr;
    EDGE* along_x = nullptr;
    explicit corner_pair(BODY* body) {
        ENTITY_LIST three = edges_at_corner(body, position(5, 5, 5));
        for (int i = 0; i < three.count(); ++i) {
            auto* e = static_cast<EDGE*>(three[i]);
            const vector d = e->end_pos() - e->start_pos();
            if (std::fabs(d.y()) > 1) along_y = e;
            if (std::fabs(d.x()) > 1) along_x = e;
        }
    }
};

ENTITY_LIST listed(std::initializer_list<EDGE*> edges) {
    ENTITY_LIST l;
    for (EDGE* e : edges) l.add(e);
    return l;
}

// The corner of the 10-block rounded with radius 1 along y and 1.5 along x: the body loses
// each round's region along its whole edge, and their overlap at the corner once,
// the integral over z of the two sections' widths: (1 - sqrt(1 - u^2))(1.5 - sqrt(2.25 - (u + 0.5)^2)).
TEST_F(boolean_stage_blends, unequal_rounds_at_a_mitred_corner) {
    block_model block;
    corner_pair at(block.body);
    ASSERT_NE(at.along_y, nullptr);
    ASSERT_NE(at.along_x, nullptr);
    ASSERT_TRUE(api_set_const_rounds(listed({at.along_y}), 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(listed({at.along_x}), 1.5, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST both = listed({at.along_y, at.along_x});
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    const int n = 200000;
    double overlap = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = (i + 0.5) / n;
        overlap += (1 - std::sqrt(1 - u * u)) * (1.5 - std::sqrt(2.25 - (u + 0.5) * (u + 0.5))) / n;
    }
    const double corner = 1 - rounded_quarter_turn / 2;  // 1 - pi/4, a unit round's section
    const body_counts counts = count_body(block.body);
    EXPECT_EQ(counts.faces, 8);
    expect_blended(block.body, 1000 - 10 * corner - 10 * 2.25 * corner + overlap, "radii 1 and 1.5");
}

// The same corner rounded with radius 1 along y and chamfered 1 x 1 along x: the round's
// region meets the chamfer's triangle over the integral of (1 - sqrt(1 - u^2)) u, 1/6.
TEST_F(boolean_stage_blends, a_round_beside_a_chamfer_at_a_mitred_corner) {
    block_model block;
    corner_pair at(block.body);
    ASSERT_TRUE(api_set_const_rounds(listed({at.along_y}), 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_chamfers(listed({at.along_x}), 1.0, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST both = listed({at.along_y, at.along_x});
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    const double corner = 1 - rounded_quarter_turn / 2;
    expect_blended(block.body, 1000 - 10 * corner - 10 * 0.5 + 1.0 / 6.0, "round and chamfer");
}

// Chamfers of 1 on the four top edges of the 10-block meet in mitres at the corners: the
// removed triangle (area 1/2, centroid 1/3 in from each face) runs once round a square of side
// 10 - 2/3 (Pappus).
TEST_F(boolean_stage_blends, four_chamfers_round_a_block_top) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    ASSERT_EQ(top.iteration_count(), 4);
    outcome got = api_chamfer_edges(top, 1.0);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    const body_counts counts = count_body(block.body);
    EXPECT_EQ(counts.faces, 10);
    expect_blended(block.body, 1000 - 0.5 * 4 * (10 - 2.0 / 3.0), "four chamfers");
}

// The top edges of a 12-sided prism (circumradius 5, height 10), from the edge `first` on,
// `count` of them in a row.
ENTITY_LIST prism_top_run(BODY* prism, int first, int count) {
    ENTITY_LIST all, top, run;
    get_edges(prism, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9) top.add(e);
    }
    EDGE* e = static_cast<EDGE*>(top[first]);
    run.add(e);
    VERTEX* v = e->end();
    while (run.iteration_count() < count) {
        EDGE* next = nullptr;
        for (int i = 0; i < top.count() && next == nullptr; ++i) {
            auto* f = static_cast<EDGE*>(top[i]);
            if (run.lookup(f) < 0 && (f->start() == v || f->end() == v)) next = f;
        }
        if (next == nullptr) break;
        run.add(next);
        v = next->start() == v ? next->end() : next->start();
    }
    return run;
}

// A run of n rounded top edges (radius 1) of the 12-sided prism: two neighbours meet in a
// mitre, the run's ends are cut by the unblended neighbours' side faces. A line along an edge
// through a point of the round's section at depth d from the side face runs the edge's length
// s, less d tan 15 degrees at each mitre, plus d tan 60 degrees at each free end, so the body
// loses n s A + M (2 tan 60 - 2 (n - 1) tan 15) with A = 1 - pi/4 the section's area and
// M = 5/6 - pi/4 its first moment about the side face; a closed run of 12 has no free end.
TEST_F(boolean_stage_blends, runs_of_rounded_top_edges_of_a_twelve_sided_prism) {
    const double quarter = rounded_quarter_turn / 2;  // pi/4
    const double s = 10 * std::sin(quarter / 3), area = 1 - quarter, moment = 5.0 / 6.0 - quarter;
    const double full = 0.5 * 12 * 25 * std::sin(2 * quarter / 3) * 10;
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
        for (int first : {0, 5}) {
            owned_body prism;
            ASSERT_TRUE(api_make_prism(10, 5, 5, 12, prism.body).ok());
            ENTITY_LIST run = prism_top_run(prism.body, first, n);
            ASSERT_EQ(run.iteration_count(), n);
            outcome got = api_blend_edges(run, 1.0);
            const std::string what = std::to_string(n) + " edges from " + std::to_string(first);
            ASSERT_TRUE(got.ok()) << what << ": " << got.error_ident() << " " << got.detail();
            const double ends = n == 12 ? -24 * std::tan(quarter / 3)
                                        : 2 * std::tan(4 * quarter / 3) - 2 * (n - 1) * std::tan(quarter / 3);
            expect_blended(prism.body, full - n * s * area - moment * ends, what.c_str());
            EXPECT_EQ(count_body(prism.body).faces, 14 + n) << what;
        }
    }
}

// Eleven rounded top edges of the 12-sided prism leave one edge unblended, shorter than the
// two runs' ends reach past its vertices (2 tan 60 degrees > 10 sin 15 degrees), so the two end
// sheets overlap above it: each is cut by the other where the two cylinders meet, in the plane
// through the prism's axis and the middle of the unblended edge. A line of a free end's round at
// depth d from its side face then runs past the vertex to the unblended edge's side face
// (d tan 60 degrees) or to that plane ((s / 2 - d / 2) / cos 30 degrees), whichever comes first.
TEST_F(boolean_stage_blends, eleven_rounded_top_edges_cut_their_overlapping_ends_by_each_other) {
    const double quarter = rounded_quarter_turn / 2;  // pi/4
    const double s = 10 * std::sin(quarter / 3), area = 1 - quarter, moment = 5.0 / 6.0 - quarter;
    const double full = 0.5 * 12 * 25 * std::sin(2 * quarter / 3) * 10;
    const int samples = 200000;
    double free_end = 0.0;  // the integral of the line's run past the vertex over the section
    for (int i = 0; i < samples; ++i) {
        const double d = (i + 0.5) / samples;
        const double height = 1 - std::sqrt(1 - (1 - d) * (1 - d));
        free_end += height * std::min(d * std::tan(4 * quarter / 3), (s - d) / 2 / std::cos(2 * quarter / 3)) / samples;
    }
    for (int first : {0, 5}) {
        owned_body prism;
        ASSERT_TRUE(api_make_prism(10, 5, 5, 12, prism.body).ok());
        ENTITY_LIST run = prism_top_run(prism.body, first, 11);
        ASSERT_EQ(run.iteration_count(), 11);
        outcome got = api_blend_edges(run, 1.0);
        ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
        // 14 faces of the prism and 11 rounds; the two end rounds share their cut edge.
        EXPECT_EQ(count_body(prism.body), (body_counts{25, 59, 36})) << first;
        const double lost = 11 * s * area - moment * 2 * 10 * std::tan(quarter / 3) + 2 * free_end;
        expect_blended(prism.body, full - lost, "eleven edges");
    }
}

// Rounds on the three tangent pieces of a block's top edge (halves 5, then 2.5 and 2.5) whose
// radii differ: the edges used to be merged into one and given the last piece's round, a wrong
// body reported as made. Equal neighbours are merged; where the radius steps, both rounds end
// flat across their sections and the larger's flat face runs between the two sections, so the
// body loses (1 - pi/4) r^2 along each piece at its own radius.
TEST_F(boolean_stage_blends, differing_rounds_on_tangent_pieces_step_between_their_sections) {
    struct run_case {
        const char* what;
        double radii[3];
        body_counts counts;
    } cases[] = {
        {"radii 1, 1, 2", {1.0, 1.0, 2.0}, {9, 21, 14}},
        {"radii 1, 2, 2", {1.0, 2.0, 2.0}, {9, 21, 14}},
        {"radii 2, 1, 1", {2.0, 1.0, 1.0}, {9, 21, 14}},
        {"radii 1, 2, 1", {1.0, 2.0, 1.0}, {11, 27, 18}},
    };
    const double lengths[3] = {5.0, 2.5, 2.5};
    for (const run_case& k : cases) {
        three_tangent_pieces t;
        EDGE* pieces[3] = {t.first, t.middle, t.last};
        double lost = 0.0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(api_set_const_rounds(listed({pieces[i]}), k.radii[i], 0, 0, 0, 0, 1, 1).ok()) << k.what;
            lost += lengths[i] * (1 - rounded_quarter_turn / 2) * k.radii[i] * k.radii[i];
        }
        ENTITY_LIST all = listed({t.first, t.middle, t.last});
        outcome got = api_fix_blends(all);
        ASSERT_TRUE(got.ok()) << k.what << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(t.block.body), k.counts) << k.what;
        expect_blended(t.block.body, 1000 - lost, k.what);
    }
}

// The integral over [0, 1] of the square of the cubic Bezier function with control values b.
double cubic_square_integral(const double b[4]) {
    const double binomial3[4] = {1, 3, 3, 1}, binomial6[7] = {1, 6, 15, 20, 15, 6, 1};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sum += b[i] * b[j] * binomial3[i] * binomial3[j] / binomial6[i + j];
    return sum / 7.0;
}

// The largest angle between the two faces' outward normals along the edges where a variable
// round's face (a spline) meets a constant round's (a cylinder), and the number of such edges.
double crease_at_joints(BODY* body, int& joints) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    double worst = 0.0;
    joints = 0;
    auto outward = [](FACE* f, const position& p) {
        const unit_vector n = f->geometry()->equation().point_normal(p);
        return f->sense() == REVERSED ? -n : n;
    };
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        if (c == nullptr || c->partner() == nullptr) continue;
        FACE* a = c->loop()->face();
        FACE* b = c->partner()->loop()->face();
        const int ka = a->geometry()->equation().type(), kb = b->geometry()->equation().type();
        if (!((ka == spline_type && kb == cone_type) || (ka == cone_type && kb == spline_type))) continue;
        ++joints;
        const curve& k = e->geometry()->equation();
        for (int j = 0; j <= 8; ++j) {
            const double t = e->start_param() + j * (e->end_param() - e->start_param()) / 8;
            const position p = k.eval_position(e->sense() == REVERSED ? -t : t);
            const double cosine = std::clamp(outward(a, p) % outward(b, p), -1.0, 1.0);
            worst = std::max(worst, std::acos(cosine));
        }
    }
    return worst;
}

// Variable rounds running into constant rounds of the radius they reach, on the tangent pieces
// of the block's top edge (5, 2.5, 2.5): the variable round arrives level at the round (its
// radius a cubic of slope 0 there, the round's neighbouring edge taken into its defining curve),
// and the two sheets share the round's section as one edge, without a crease (the two faces'
// normals agree along it). Over a piece of length l the body loses (1 - pi/4) l times the
// integral of r^2 along it: r^2 for a constant round, the cubic's square for a variable one,
// whose control radii are a, (a + b)/2, b, b into a round at its end (a free start), a, a, b, b
// between two rounds and a, a, (a + b)/2, b from a round to a sharp end. Mended: such a run was
// refused (BL_NO_CLEAN_INT, BL_BLEND_TOO_BIG), the body unchanged.
TEST_F(boolean_stage_blends, variable_rounds_run_level_into_constant_ones_on_tangent_pieces) {
    struct piece_round {
        double control[4];  // the radius's cubic control values; all 0: unblended
        bool variable;
    };
    struct run_case {
        const char* what;
        piece_round rounds[3];
        body_counts counts;
        int joints;
    } cases[] = {
        {"variable 1 to 2, then 2, 2", {{{1, 1.5, 2, 2}, true}, {{2, 2, 2, 2}, false}, {{2, 2, 2, 2}, false}}, {8, 18, 12}, 1},
        {"2, then variable 2 to 1, then sharp", {{{2, 2, 2, 2}, false}, {{2, 2, 1.5, 1}, true}, {{0, 0, 0, 0}, false}}, {9, 21, 14}, 1},
        {"2, then variable 2 to 1, then 1", {{{2, 2, 2, 2}, false}, {{2, 2, 1, 1}, true}, {{1, 1, 1, 1}, false}}, {9, 21, 14}, 2},
    };
    const double lengths[3] = {5.0, 2.5, 2.5};
    const double section = 1 - rounded_quarter_turn / 2;
    for (const run_case& k : cases) {
        three_tangent_pieces t;
        EDGE* pieces[3] = {t.first, t.middle, t.last};
        ENTITY_LIST blended;
        double lost = 0.0;
        for (int i = 0; i < 3; ++i) {
            const piece_round& r = k.rounds[i];
            if (r.control[0] == 0.0) continue;
            if (r.variable)
                ASSERT_TRUE(api_set_var_blends(listed({pieces[i]}), r.control[0], r.control[3], 0, 0, nullptr, nullptr,
                                               nullptr)
                                .ok())
                    << k.what;
            else
                ASSERT_TRUE(api_set_const_rounds(listed({pieces[i]}), r.control[0], 0, 0, 0, 0, 1, 1).ok()) << k.what;
            blended.add(pieces[i]);
            lost += section * lengths[i] * cubic_square_integral(r.control);
        }
        outcome got = api_fix_blends(blended);
        ASSERT_TRUE(got.ok()) << k.what << ": " << got.error_ident() << " " << got.detail();
        EXPECT_EQ(count_body(t.block.body), k.counts) << k.what;
        expect_blended(t.block.body, 1000 - lost, k.what, 1e-5);
        int joints = 0;
        EXPECT_LT(crease_at_joints(t.block.body, joints), 1e-4) << k.what;
        EXPECT_EQ(joints, k.joints) << k.what;
    }
}

// Two variable rounds, 1 to 2 on the block top edge's first piece and 2 to 3 on the middle
// one (the last sharp), run on into each other at the section of radius 2: their sheets meet
// there, each radius linear along its piece (a sequence of variable rounds keeps its two-ends
// radii), so the body loses (1 - pi/4) l (a^2 + a b + b^2) / 3 along each piece, within the
// fit across the change of slope at the joint. Mended: refused with BL_INT_OFF_CURVE.
TEST_F(boolean_stage_blends, two_variable_rounds_run_on_into_each_other_on_tangent_pieces) {
    three_tangent_pieces t;
    ASSERT_TRUE(api_set_var_blends(listed({t.first}), 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
    ASSERT_TRUE(api_set_var_blends(listed({t.middle}), 2.0, 3.0, 0, 0, nullptr, nullptr, nullptr).ok());
    ENTITY_LIST both = listed({t.first, t.middle});
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(count_body(t.block.body), (body_counts{9, 21, 14}));
    const double lost = (1 - rounded_quarter_turn / 2) * (5.0 * (1 + 2 + 4) / 3 + 2.5 * (4 + 6 + 9) / 3);
    expect_blended(t.block.body, 1000 - lost, "two variable rounds", 5e-5);
}

// The L-shape's concave edge split at its middle, a variable round 1 to 2 on the first half
// running level into a round of 2 on the other: the body gains (1 - pi/4) 5 times the integral
// of the two radii squared along the halves, and the two faces meet without a crease.
TEST_F(boolean_stage_blends, a_concave_variable_round_runs_level_into_a_constant_one) {
    l_shape_halves l_shape;
    EDGE* half = l_shape.half;
    EDGE* other = l_shape.other;
    ASSERT_NE(half, nullptr);
    const double before = body_volume(l_shape.body);
    ASSERT_TRUE(api_set_var_blends(listed({half}), 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr).ok());
    ASSERT_TRUE(api_set_const_rounds(listed({other}), 2.0, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST both = listed({half, other});
    outcome got = api_fix_blends(both);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    EXPECT_EQ(count_body(l_shape.body), (body_counts{10, 24, 16}));
    const double into_round[4] = {1, 1.5, 2, 2}, round[4] = {2, 2, 2, 2};
    const double added = 5 * (1 - rounded_quarter_turn / 2) * (cubic_square_integral(into_round) + cubic_square_integral(round));
    expect_blended(l_shape.body, before + added, "concave smooth run", 1e-5);
    int joints = 0;
    EXPECT_LT(crease_at_joints(l_shape.body, joints), 1e-4);
    EXPECT_EQ(joints, 1);
}

}  // namespace
