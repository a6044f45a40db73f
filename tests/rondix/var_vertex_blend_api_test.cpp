// The public functions for variable-radius and vertex blends, as an application calls them:
// the defining curve of tangent edges, variable blends sharing it, their saved record, and
// vertex blends with automatic and given setbacks.
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Positions are compared within 1e-9 rather than exactly, and null is returned when no vertex lies
// there, so a caller has to check the result before using it.
VERTEX* corner_at(BODY* body, const position& p) {
    ENTITY_LIST vertices;
    get_vertices(body, vertices);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        if ((v->geometry()->coords() - p).len() < 1e-9) return v;
    }
    return nullptr;
}

// The edges are handed over out of order, so getting t.first and t.last back shows that the
// function sorts the chain itself.
TEST(VarVertexBlendApi, SmoothEdgesToCurveOrdersTheChainAndPassesThroughItsPoints) {
    three_tangent_pieces t;
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    outcome o = api_smooth_edges_to_curve(t.out_of_order(), curve, first, last);
    ASSERT_TRUE(o.ok()) << o.error_ident();
    EXPECT_EQ(first, t.first);
    EXPECT_EQ(last, t.last);
    ASSERT_NE(curve, nullptr);
    int on_curve = 0;
    for (EDGE* e : {t.first, t.middle, t.last}) {
        interval r = e->param_range();
        // Samples are taken at 0, 1/4, 1/2 and 3/4 of each edge's range. The end is left out
        // because on the first two pieces it is the join where the next one begins.
        for (int q = 0; q < 4; ++q)
            on_curve += curve->equation().test_point_tol(edge_param_pos(e, r.start_pt() + r.length() * q / 4), resabs);
    }
    on_curve += curve->equation().test_point_tol(t.last->end_pos(), resabs);
    // Three edges with four samples each make 12, and the far end of the chain, added separately,
    // makes 13.
    EXPECT_EQ(on_curve, 13);
    curve->lose();
    CURVE* none = nullptr;
    // An empty list and a list holding something other than an edge are refused with different
    // errors; here the intruder is the block's body.
    EXPECT_STREQ(api_smooth_edges_to_curve(ENTITY_LIST(), none, first, last).error_ident(), "NOT_AN_EDGE_LIST");
    ENTITY_LIST not_edges;
    not_edges.add(t.block.body);
    EXPECT_STREQ(api_smooth_edges_to_curve(not_edges, none, first, last).error_ident(), "NOT_AN_EDGE");
}

// Follows one chain of three blends from setting to saving and restoring. All three hold the same
// curve and the same sequence ends, and differ in the piece of the curve's parameter range that
// each covers.
TEST(VarVertexBlendApi, VariableBlendsShareOneCurveWithContiguousRangesAndSaveEveryField) {
    three_tangent_pieces t;
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    ASSERT_TRUE(api_smooth_edges_to_curve(t.out_of_order(), curve, first, last).ok());
    ASSERT_TRUE(api_set_var_blends(t.out_of_order(), 1.0, 3.0, 0.0, 0.0, curve, first, last).ok());
    std::vector<ATTRIB_VAR_BLEND*> blends;
    for (EDGE* e : {t.first, t.middle, t.last}) {
        ATTRIB_VAR_BLEND* a = var_blend_of(e);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->stored_def_curve(), curve);
        EXPECT_EQ(a->edge_seq_start(), t.first);
        EXPECT_EQ(a->edge_seq_end(), t.last);
        EXPECT_EQ(a->radius_form(), two_ends);
        blends.push_back(a);
    }
    // One use for each blend that refers to the curve.
    EXPECT_EQ(curve->use_count(), 3);
    // Each range has to begin where the previous one ends, or the radius would jump at the join.
    // Together the three cover a length of 10.
    EXPECT_NEAR(blends[0]->v_param_range().end_pt(), blends[1]->v_param_range().start_pt(), resabs);
    EXPECT_NEAR(blends[1]->v_param_range().end_pt(), blends[2]->v_param_range().start_pt(), resabs);
    EXPECT_NEAR(blends[2]->v_param_range().end_pt() - blends[0]->v_param_range().start_pt(), 10.0, 1e-6);

    // The saved body comes back with every saved field of every blend.
    blend_models m;
    ENTITY* back = m.keep(save_and_restore(t.block.body, /*text=*/false, SAVE_VERSION_CURRENT));
    ENTITY_LIST edges;
    get_edges(back, edges);
    int restored = 0;
    for (int i = 0; i < edges.count(); ++i) {
        ATTRIB_VAR_BLEND* b = var_blend_of(edges[i]);
        if (b == nullptr) continue;
        ++restored;
        ATTRIB_VAR_BLEND* a = nullptr;
        // The restored blends may come back in another order, so each is paired with its original
        // by its parameter range, which differs from blend to blend. The comparison is exact, so
        // the saved numbers must survive unchanged.
        for (ATTRIB_VAR_BLEND* x : blends)
            if (x->v_param_range() == b->v_param_range()) a = x;
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(*a == *b);
        EXPECT_EQ(b->start_rad(), a->start_rad());
        EXPECT_EQ(b->end_rad(), a->end_rad());
        EXPECT_EQ(b->edge_sense(), a->edge_sense());
        EXPECT_EQ(b->two_ends_calibrated(), a->two_ends_calibrated());
        EXPECT_EQ(b->rad_start_param(), a->rad_start_param());
        EXPECT_EQ(b->rad_end_param(), a->rad_end_param());
        // Restored blends point to a restored curve, not to the one above, so the equations are
        // compared instead of the pointers. The use count of 3 shows that the blends still share
        // one curve after the restore and did not get one each.
        ASSERT_NE(b->stored_def_curve(), nullptr);
        EXPECT_TRUE(b->stored_def_curve()->equation() == curve->equation());
        EXPECT_EQ(b->stored_def_curve()->use_count(), 3);
        // The sequence ends are also new entities and cannot be compared with t.first and t.last;
        // the test settles for two different ends, the first of them an edge.
        EXPECT_NE(b->edge_seq_start(), b->edge_seq_end());
        EXPECT_TRUE(is_EDGE(b->edge_seq_start()));
    }
    EXPECT_EQ(restored, 3);
}

TEST(VarVertexBlendApi, EqualRadiiMakeConstantRoundsAndBadArgumentsAreRefused) {
    three_tangent_pieces t;
    ENTITY_LIST one;
    one.add(t.first);
    // The radii differ by half of resabs, which counts as equal, so the edge gets a constant round
    // instead of a variable blend.
    ASSERT_TRUE(api_set_var_blends(one, 2.0, 2.0 + resabs / 2, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    EXPECT_TRUE(is_ATTRIB_CONST_ROUND(find_ffblend(t.first)));
    EXPECT_STREQ(api_set_var_blends(one, -1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).error_ident(),
                 "NEGATIVE_LENGTH");
    // The refused call must leave the round set before it in place.
    EXPECT_TRUE(is_ATTRIB_CONST_ROUND(find_ffblend(t.first)));
    VERTEX* v = t.first->start();
    // Each of these three calls has one bad argument: a bulge of 2.5, a bulge of -0.5 and a null
    // vertex. None may leave an attribute on the vertex, which the last check confirms.
    EXPECT_FALSE(api_set_vblend(v, 2.5, 0.0, slope_continuous, bl_v_unset).ok());
    EXPECT_FALSE(api_set_vblend_auto(v, -0.5, slope_continuous, bl_v_unset).ok());
    EXPECT_FALSE(api_set_vblend_autoblend(nullptr, 1.0, slope_continuous, bl_v_unset).ok());
    EXPECT_EQ(find_vblend_attrib(v), nullptr);
}

// Equal radii of 2 at a block corner give automatic setbacks of 4, twice the radius. The rest of
// the test tries to replace that vertex blend with one that does not fit, then with an autoblend.
TEST(VarVertexBlendApi, AutomaticSetbacksAtABlockCornerAndASetbackLongerThanAnEdge) {
    block_model block;
    VERTEX* corner = corner_at(block.body, position(5, 5, 5));
    ASSERT_NE(corner, nullptr);
    ENTITY_LIST edges;
    get_edges(corner, edges);
    ASSERT_EQ(edges.count(), 3);
    ASSERT_TRUE(api_set_var_blends(edges, 2.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    outcome o = api_set_vblend_auto(corner, 1.0, slope_continuous, bl_v_unset);
    ASSERT_TRUE(o.ok()) << o.error_ident();
    auto setback_at_corner = [&](int i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        ATTRIB_FFBLEND* a = find_ffblend(e);
        // A blend keeps one setback for each end of its edge, so the end that lies at the corner
        // has to be picked first.
        return e->start() == corner ? a->setback_at_start() : a->setback_at_end();
    };
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(setback_at_corner(i), 4.0, 1e-9);
    ATTRIB_VBLEND* vb = find_vblend_attrib(corner);
    ASSERT_NE(vb, nullptr);

    // Both the bulge of 1.5 and the setback of 12 differ from what is stored, so a change made
    // before the refusal would show in the checks below.
    outcome too_long = api_set_vblend(corner, 1.5, 12.0, slope_continuous, bl_v_unset);
    EXPECT_STREQ(too_long.error_ident(), "BL_SETBACK_TOO_LARGE");
    // The model is as it was: the same vertex blend and the same setbacks.
    EXPECT_EQ(find_vblend_attrib(corner), vb);
    EXPECT_EQ(vb->bulge(), 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(setback_at_corner(i), 4.0, 1e-9);
    ASSERT_TRUE(api_set_vblend_autoblend(corner, 1.0, slope_continuous, bl_v_unset).ok());
    // The mark is an attribute on the vertex blend attribute itself, so the search starts from
    // there and not from the vertex.
    EXPECT_NE(find_attrib(find_vblend_attrib(corner), ATTRIB_SYS_TYPE, -1, -1, -1), nullptr);
}

}  // namespace

namespace {

TEST(VarVertexBlendApi, RefusedVariableBlendsLeaveTheModelAsItWas) {
    three_tangent_pieces t;
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    ASSERT_TRUE(api_smooth_edges_to_curve(t.out_of_order(), curve, first, last).ok());
    ASSERT_TRUE(api_set_var_blends(t.out_of_order(), 1.0, 3.0, 0.0, 0.0, curve, first, last).ok());
    ATTRIB_VAR_BLEND* before = var_blend_of(t.middle);
    // The middle piece is 2.5 long: a setback of 3 at its start does not fit.
    ENTITY_LIST middle;
    middle.add(t.middle);
    // The radii, the setback and the missing curve all differ from the blend already on the edge,
    // so a half-done replacement would be noticed.
    outcome o = api_set_var_blends(middle, 2.0, 4.0, 3.0, 0.0, nullptr, nullptr, nullptr);
    EXPECT_STREQ(o.error_ident(), "BL_SETBACK_TOO_LARGE");
    EXPECT_EQ(var_blend_of(t.middle), before);
    // The middle blend keeps the radii of the whole chain, so its start radius is the chain's 1.0
    // although the chain does not begin on this edge.
    EXPECT_EQ(before->start_rad(), 1.0);
    EXPECT_EQ(before->stored_def_curve(), curve);
    // Had the old blend been dropped before the setback was checked, the count would have fallen
    // to 2.
    EXPECT_EQ(curve->use_count(), 3);
    EXPECT_EQ(var_blend_of(t.first)->edge_seq_end(), t.last);
}

}  // namespace
