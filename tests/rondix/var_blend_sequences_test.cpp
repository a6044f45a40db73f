// Smooth sequences of variable-radius blends: ordering edges into a chain, its defining curve,
// the tangent neighbour across a vertex, the next blend round a face, re-sequencing and merging.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// The 4n + 1 points the chain's curve interpolates: each edge at 0, 1/4, 1/2, 3/4 of its
// range, then the chain's last vertex.
std::vector<position> chain_points(const std::vector<EDGE*>& chain) {
    std::vector<position> pts;
    for (EDGE* e : chain) {
        interval r = e->param_range();
        for (int q = 0; q < 4; ++q) pts.push_back(edge_param_pos(e, r.start_pt() + r.length() * q / 4.0));
    }
    pts.push_back(chain.back()->end_pos());
    return pts;
}

TEST(VarBlendSequences, CollinearEdgesListedOutOfOrderGiveOneChainThroughItsPoints) {
    three_tangent_pieces t;
    ENTITY_LIST list;
    list.add(t.middle);
    list.add(t.first);
    list.add(t.last);
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    smooth_edges_to_curve(list, curve, first, last);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(first, t.first);
    EXPECT_EQ(last, t.last);
    const class curve& c = curve->equation();
    interval r = c.param_range();
    EXPECT_LT((c.eval_position(r.start_pt()) - t.first->start_pos()).len(), resabs);
    EXPECT_LT((c.eval_position(r.end_pt()) - t.last->end_pos()).len(), resabs);
    std::vector<position> pts = chain_points({t.first, t.middle, t.last});
    EXPECT_EQ(pts.size(), 13u);
    for (const position& p : pts) EXPECT_TRUE(c.test_point_tol(p, resabs)) << p.x() << " " << p.y();
    curve->lose();
}

TEST(VarBlendSequences, OneEdgeGivesItsOwnCurveLimitedToItAndNoEdgeGivesNulls) {
    three_tangent_pieces t;
    ENTITY_LIST one;
    one.add(t.middle);
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    smooth_edges_to_curve(one, curve, first, last);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(first, t.middle);
    EXPECT_EQ(last, t.middle);
    interval r = curve->equation().param_range();
    EXPECT_LT((curve->equation().eval_position(r.start_pt()) - t.middle->start_pos()).len(), resabs);
    EXPECT_LT((curve->equation().eval_position(r.end_pt()) - t.middle->end_pos()).len(), resabs);
    curve->lose();
    ENTITY_LIST none;
    none.add(t.block.body);
    smooth_edges_to_curve(none, curve, first, last);
    EXPECT_EQ(curve, nullptr);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);
    ENTITY_LIST empty;
    smooth_edges_to_curve(empty, curve, first, last);
    EXPECT_EQ(curve, nullptr);
}

// Free edges on circles and lines: closed chains, smooth or with a corner where they close.
struct loose_edges : blend_models {
    EDGE* arc(VERTEX* a, VERTEX* b, const position& centre, double radius) {
        return keep(new EDGE(a, b, make_curve(ellipse(centre, unit_vector(0, 0, 1), vector(radius, 0, 0), 1.0))));
    }
    EDGE* line(VERTEX* a, VERTEX* b) {
        vector d = b->geometry()->coords() - a->geometry()->coords();
        return keep(new EDGE(a, b, make_curve(straight(a->geometry()->coords(), unit_vector(d)))));
    }
    VERTEX* at(double x, double y) { return keep(new VERTEX(new APOINT(x, y, 0))); }
};

TEST(VarBlendSequences, ClosedSmoothChainIsPeriodicAndACornerIsNot) {
    for (int option : {1, 0}) {
        option_header* c2 = find_option("drive_curve_c2");
        ASSERT_NE(c2, nullptr);
        c2->push(option);
        {
            loose_edges m;
            VERTEX* right = m.at(1, 0);
            VERTEX* left = m.at(-1, 0);
            ENTITY_LIST circle;
            circle.add(m.arc(left, right, position(0, 0, 0), 1.0));  // lower half, listed first
            circle.add(m.arc(right, left, position(0, 0, 0), 1.0));
            CURVE* curve = nullptr;
            EDGE* first = nullptr;
            EDGE* last = nullptr;
            smooth_edges_to_curve(circle, curve, first, last);
            ASSERT_NE(curve, nullptr);
            EXPECT_TRUE(curve->equation().periodic()) << option;
            EXPECT_TRUE(curve->equation().test_point_tol(position(0, 1, 0), 1e-3)) << option;
            curve->lose();
        }
        {
            // A semicircle, a line down, and an arc of a larger circle back to the start, which
            // it meets at an angle.
            loose_edges m;
            VERTEX* a = m.at(1, 0);
            VERTEX* b = m.at(-1, 0);
            VERTEX* d = m.at(-1, -1);
            ENTITY_LIST drop;
            drop.add(m.arc(a, b, position(0, 0, 0), 1.0));
            drop.add(m.line(b, d));
            drop.add(m.arc(d, a, position(0.25, -1, 0), 1.25));
            CURVE* curve = nullptr;
            EDGE* first = nullptr;
            EDGE* last = nullptr;
            smooth_edges_to_curve(drop, curve, first, last);
            ASSERT_NE(curve, nullptr);
            EXPECT_FALSE(curve->equation().periodic()) << option;
            interval r = curve->equation().param_range();
            EXPECT_LT((curve->equation().eval_position(r.start_pt()) - position(1, 0, 0)).len(), 1e-6) << option;
            EXPECT_LT((curve->equation().eval_position(r.end_pt()) - position(1, 0, 0)).len(), 1e-6) << option;
            curve->lose();
        }
        c2->pop();
    }
}

TEST(VarBlendSequences, FitToleranceFollowsTheKernelOption) {
    three_tangent_pieces t;
    EDGE* edges[3] = {t.first, t.middle, t.last};
    option_header* fitol = find_option("fitol_curve_interp");
    ASSERT_NE(fitol, nullptr);
    EXPECT_EQ(fitol->real_value(), -1.0);
    EXPECT_EQ(chain_fit_tolerance(edges, 3), resfit);
    fitol->push(0.0);
    EXPECT_NEAR(chain_fit_tolerance(edges, 3), std::max(10.0 * resfit, 10.0 * resabs), 1e-15);
    fitol->pop();
    fitol->push(1e-9);
    EXPECT_EQ(chain_fit_tolerance(edges, 3), 10.0 * resabs);
    fitol->pop();
    fitol->push(0.5);
    EXPECT_EQ(chain_fit_tolerance(edges, 3), 0.5);
    fitol->pop();
}

// Two straight edges A -> V -> B in one loop, B turned from the line of A by an angle whose
// sine is given, with a round of radius r_round on the first and a variable blend of radius 1
// on the second.
struct corner_pair : blend_models {
    EDGE* in = nullptr;
    EDGE* out = nullptr;
    corner_pair(double sine, double r_round) {
        VERTEX* a = keep(new VERTEX(new APOINT(-1, 0, 0)));
        VERTEX* v = keep(new VERTEX(new APOINT(0, 0, 0)));
        double cosine = std::sqrt(1 - sine * sine);
        VERTEX* b = keep(new VERTEX(new APOINT(cosine, sine, 0)));
        in = keep(new EDGE(a, v, make_curve(straight(position(-1, 0, 0), unit_vector(1, 0, 0)))));
        out = keep(new EDGE(v, b, make_curve(straight(position(0, 0, 0), unit_vector(cosine, sine, 0)))));
        auto* c1 = keep(new COEDGE(in, FORWARD, nullptr, nullptr));
        keep(new COEDGE(out, FORWARD, c1, nullptr));
        new ATTRIB_CONST_ROUND(in, r_round);
        auto* vb = new ATTRIB_VAR_BLEND(out);
        vb->set_radius(two_ends, 1.0, 1.0);
    }
};

TEST(VarBlendSequences, TangentNeighbourWithinTwentyResnorAndEqualRadius) {
    struct row {
        double sine, radius;
        bool found;
    } rows[] = {{19 * resnor, 1.0, true},
                {21 * resnor, 1.0, false},
                {0.0, 1.0 + resabs / 2, true},
                {0.0, 1.0 + 2 * resabs, false}};
    for (const row& r : rows) {
        corner_pair p(r.sine, r.radius);
        ATTRIB_VAR_BLEND* b = var_blend_of(p.out);
        int nb_at_start = -5;
        ATTRIB_FFBLEND* n = b->find_next_smooth_blend(/*at_start=*/1, &nb_at_start);
        EXPECT_EQ(n != nullptr, r.found) << r.sine << " " << r.radius;
        if (r.found) {
            EXPECT_EQ(n, find_ffblend(p.in));
            EXPECT_EQ(nb_at_start, 0);
        }
        EXPECT_EQ(b->is_bi_blend(1), r.found ? 1 : 0);
    }
}

TEST(VarBlendSequences, VertexBlendStopsTheSequenceUnlessItIsABiBlend) {
    corner_pair p(0.0, 1.0);
    ATTRIB_VAR_BLEND* b = var_blend_of(p.out);
    auto* vb = new ATTRIB_VBLEND(p.out->start(), 1.0, slope_continuous, bl_v_bi_blend);
    EXPECT_TRUE(b->vtx_is_blended(1));
    EXPECT_FALSE(b->vtx_is_blended(0));
    EXPECT_NE(b->find_next_smooth_blend(1, nullptr), nullptr);
    vb->set_bl_v_prop(bl_v_blend);
    EXPECT_EQ(b->find_next_smooth_blend(1, nullptr), nullptr);
}

// Mend: a variable-radius neighbour met end to end is compared as if reversed, and is left as
// it was.
TEST(VarBlendSequences, NeighbourIsComparedReversedAndLeftUntouched) {
    three_tangent_pieces t;
    ENTITY_LIST list;
    list.add(t.first);
    list.add(t.middle);
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    smooth_edges_to_curve(list, curve, first, last);
    set_var_blends(list, 1.0, 2.0, 0.0, 0.0, curve, first, last);
    ATTRIB_VAR_BLEND* a = var_blend_of(t.first);
    ATTRIB_VAR_BLEND* b = var_blend_of(t.middle);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    interval b_range = b->v_param_range();
    int b_sense = b->edge_sense();
    double b_start = b->start_rad();
    int nb = -1;
    EXPECT_EQ(a->find_next_smooth_blend(/*at_start=*/0, &nb), b);
    EXPECT_EQ(nb, 1);
    EXPECT_EQ(b->v_param_range(), b_range);
    EXPECT_EQ(b->edge_sense(), b_sense);
    EXPECT_EQ(b->start_rad(), b_start);
    EXPECT_TRUE(a->is_bi_blend(0));
    EXPECT_FALSE(a->is_bi_blend(1));
}

// Mend: the next blend round a face always writes its outputs, -1 when the neighbour's blend
// does not share the face.
TEST(VarBlendSequences, NextBlendRoundAFaceAlwaysWritesItsOutputs) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    auto* e = static_cast<EDGE*>(top[0]);
    ENTITY_LIST one;
    one.add(e);
    set_var_blends(one, 1.0, 1.0, 0.0, 0.0, nullptr, nullptr, nullptr);
    ATTRIB_VAR_BLEND* a = var_blend_of(e);
    EDGE* neighbour = next_edge_round_face(e, /*at_start=*/1, /*left_side=*/1);
    ASSERT_NE(neighbour, nullptr);
    // A blend on the neighbour whose faces are none of this blend's faces.
    auto* odd = new ATTRIB_CONST_ROUND(neighbour, 1.0, 0, 0, block.face_towards(vector(0, 0, -1)),
                                       block.face_towards(vector(0, 0, -1)));
    int at_start = 7, left = 7;
    EXPECT_EQ(a->find_next_blend(1, 1, &at_start, &left), odd);
    EXPECT_EQ(at_start, -1);
    EXPECT_EQ(left, -1);
    odd->lose();
    new ATTRIB_CONST_ROUND(neighbour, 1.0);
    ATTRIB_FFBLEND* found = a->find_next_blend(1, 1, &at_start, &left);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(left == 0 || left == 1);
    EXPECT_TRUE(at_start == 0 || at_start == 1);
}

// Mend: re-sequencing a ring whose recorded ends are not on it stops where the ring closes.
TEST(VarBlendSequences, ResequencingARingWithoutItsEndsTerminates) {
    owned_body cyl;
    ASSERT_TRUE(api_make_frustum(4.0, 2.0, 2.0, 2.0, cyl.body).ok());
    ENTITY_LIST edges;
    get_edges(cyl.body, edges);
    EDGE* ring = nullptr;
    for (int i = 0; i < edges.count() && ring == nullptr; ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() == e->end() && e->start_pos().z() > 1.0) ring = e;
    }
    ASSERT_NE(ring, nullptr);
    EDGE* other_half = split_edge_at_middle(ring);
    ENTITY_LIST both;
    both.add(ring);
    both.add(other_half);
    ENTITY_LIST all;
    get_edges(cyl.body, all);
    EDGE* elsewhere = nullptr;
    for (int i = 0; i < all.count() && elsewhere == nullptr; ++i)
        if (all[i] != ring && all[i] != other_half) elsewhere = static_cast<EDGE*>(all[i]);
    set_var_blends(both, 1.0, 1.0, 0.0, 0.0, nullptr, elsewhere, elsewhere);
    ASSERT_NE(var_blend_of(ring), nullptr);
    ENTITY_LIST again;
    again.add(ring);
    set_var_blends(again, 0.5, 0.5, 0.0, 0.0, nullptr, nullptr, nullptr);
    ATTRIB_VAR_BLEND* kept = var_blend_of(other_half);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->edge_seq_start(), elsewhere);
    EXPECT_NE(kept->edge_seq_end(), elsewhere);
    ASSERT_NE(kept->stored_def_curve(), nullptr);
    EXPECT_TRUE(kept->stored_def_curve()->equation().periodic());
    EXPECT_EQ(var_blend_of(ring)->start_rad(), 0.5);
}

// Mend: a merge that only tests that the two curves join frees the joined curve (the
// sanitiser build checks the leak); the merged blend's sequence reaches the other's far end.
TEST(VarBlendSequences, MergeJoinsTheSequencesAndKeepsNoJoinedCurve) {
    three_tangent_pieces t;
    for (EDGE* e : {t.first, t.middle}) {
        ENTITY_LIST one;
        one.add(e);
        set_var_blends(one, 1.0, 1.0, 0.0, 0.0, nullptr, nullptr, nullptr);
    }
    ATTRIB_VAR_BLEND* a = var_blend_of(t.first);
    ASSERT_EQ(a->edge_seq_end(), t.first);
    a->set_calibration(0.0, 1.0);
    a->merge_owner(t.middle, /*deleting=*/1);  // the owner goes: nothing happens
    EXPECT_EQ(a->two_ends_calibrated(), 1);
    a->merge_owner(t.last, /*deleting=*/0);    // no common vertex: nothing happens
    EXPECT_EQ(a->two_ends_calibrated(), 1);
    a->merge_owner(t.middle, /*deleting=*/0);
    EXPECT_EQ(a->two_ends_calibrated(), 0);
    EXPECT_EQ(a->edge_seq_end(), t.first);
    EXPECT_EQ(a->edge_seq_start(), t.first);
}

}  // namespace
