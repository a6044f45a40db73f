// Constant rounds and chamfers: identities, sizes, equality within resabs, transforms by size
// of scaling, reversal, records, and their placement on edges with the setback test, with the
// share-out of setbacks when an edge is split and gathered back when edges merge.
#include "blend_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/tolerance.hxx"

namespace {

ATTRIB_CONST_ROUND* round_on(ENTITY* e) { return static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(e)); }

TEST(ConstRound, IdentitySizeAndContinuity) {
    blend_models m;
    auto* r = new ATTRIB_CONST_ROUND(m.edge(), 2.0);
    EXPECT_EQ(r->identity(0), ATTRIB_CONST_ROUND_TYPE);
    EXPECT_EQ(r->identity(5), ATTRIB_CONST_ROUND_TYPE);
    EXPECT_EQ(r->identity(6), -1);
    EXPECT_EQ(r->identity(4), ATTRIB_FFBLEND_TYPE);
    EXPECT_EQ(r->blend_size(0), 2.0);
    EXPECT_EQ(r->continuity(), slope_continuous);
    EXPECT_FALSE(r->is_zero());
    r->set_radius(0.0);
    EXPECT_TRUE(r->is_zero());
    EXPECT_EQ(printed([&](FILE* fp) { r->debug_ent(fp); }).find("Radius"), std::string::npos);
    r->set_radius(1e-12);
    EXPECT_FALSE(r->is_zero());
}

TEST(ConstRound, RadiiEqualWithinResabs) {
    blend_models m;
    auto* a = new ATTRIB_CONST_ROUND(m.edge(), 2.0);
    auto* close = new ATTRIB_CONST_ROUND(m.edge(), 2.0 + 0.5 * resabs);
    auto* far = new ATTRIB_CONST_ROUND(m.edge(), 2.0 + 2.0 * resabs);
    auto* chamfer = new ATTRIB_CONST_CHAMFER(m.edge(), 2.0, 2.0);
    for (ATTRIB_FFBLEND* b : {static_cast<ATTRIB_FFBLEND*>(a), static_cast<ATTRIB_FFBLEND*>(close),
                              static_cast<ATTRIB_FFBLEND*>(far), static_cast<ATTRIB_FFBLEND*>(chamfer)})
        b->set_cvxty(bl_ed_convex);
    EXPECT_TRUE(*a == *close);
    EXPECT_FALSE(*a == *far);
    EXPECT_FALSE(a->operator==(*chamfer));
    EXPECT_FALSE(chamfer->operator==(*a));
}

TEST(ConstRound, TransformsScaleBySizeOfScalingAndMirrorConvexity) {
    blend_models m;
    struct row {
        transf t;
        double radius;
        bl_ed_convexity cvxty;
    } rows[] = {{scale_transf(3.0), 6.0, bl_ed_convex},
                {scale_transf(-1.0), 2.0, bl_ed_concave},
                {reflect_transf(vector(1, 0, 0)), 2.0, bl_ed_concave},
                {reflect_transf(vector(1, 0, 0)) * scale_transf(3.0), 6.0, bl_ed_concave}};
    for (const row& r : rows) {
        auto* round = new ATTRIB_CONST_ROUND(m.edge(), 2.0, 1.0, 2.0);
        round->set_cvxty(bl_ed_convex);
        round->trans_owner(r.t);
        EXPECT_DOUBLE_EQ(round->radius(), r.radius);
        EXPECT_EQ(round->stored_cvxty(), r.cvxty);
        EXPECT_EQ(round->setback_at_start(), 1.0);
        auto* chamfer = new ATTRIB_CONST_CHAMFER(m.edge(), 2.0, 3.0);
        chamfer->trans_owner(r.t);
        EXPECT_DOUBLE_EQ(chamfer->left_range(), r.radius);
        EXPECT_DOUBLE_EQ(chamfer->right_range(), 1.5 * r.radius);
    }
}

TEST(ConstChamfer, SizesReversalAndRecord) {
    blend_models m;
    EDGE* edge = m.edge();
    auto* c = new ATTRIB_CONST_CHAMFER(edge, 2.0, 3.0);
    EXPECT_EQ(c->blend_size(1), 5.0);
    EXPECT_EQ(c->lateral_size(nullptr), 2.5);
    EXPECT_EQ(c->continuity(), position_continuous);
    EXPECT_EQ(c->max_offset(), -1.0);
    c->set_max_offset(4.5);
    EXPECT_EQ(c->blend_size(0), 4.5);
    auto* restored = static_cast<ATTRIB_CONST_CHAMFER*>(find_ffblend(m.keep(save_and_restore(edge, false, 202))));
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(is_ATTRIB_CONST_CHAMFER(restored));
    EXPECT_EQ(restored->left_range(), 2.0);
    EXPECT_EQ(restored->right_range(), 3.0);
    EXPECT_EQ(restored->max_offset(), -1.0);
    c->reverse();
    EXPECT_EQ(c->left_range(), 3.0);
    EXPECT_EQ(c->right_range(), 2.0);
    // A round's record is the face-face record and its radius.
    EDGE* round_edge = m.edge();
    new ATTRIB_CONST_ROUND(round_edge, 2.5, 0.5, 0.0);
    auto* back = round_on(m.keep(save_and_restore(round_edge, true, 202)));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(is_ATTRIB_CONST_ROUND(back));
    EXPECT_EQ(back->radius(), 2.5);
    EXPECT_EQ(back->setback_at_start(), 0.5);
}

TEST(FfblendPlacement, ALoopOfFourEdgesGetsFourCopiesReversedThroughReversedCoedges) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    ASSERT_EQ(top.count(), 4);
    // One edge turned round, so that the walk reaches it through a reversed coedge.
    bl_reverse_edge(static_cast<EDGE*>(top[2]));
    outcome placed = api_frame("api_test_place", [&] {
        set_const_chamfers(top, 1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1, 1);
    });
    ASSERT_TRUE(placed.ok()) << placed.error_ident();
    // The first edge's copy is as given; each other copy is reversed when the walk reached its
    // edge through a reversed coedge, so that every copy's left range lies on the top face.
    FACE* top_face = block.face_towards(vector(0, 0, 1));
    auto range_on_top = [&](ATTRIB_CONST_CHAMFER* c) {
        return c->left_face() == top_face ? c->left_range() : c->right_range();
    };
    auto* first = static_cast<ATTRIB_CONST_CHAMFER*>(find_ffblend(top[0]));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->left_range(), 1.0);  // the first copy is not reversed
    int reversed = 0;
    for (int i = 0; i < top.count(); ++i) {
        auto* c = static_cast<ATTRIB_CONST_CHAMFER*>(find_ffblend(top[i]));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(range_on_top(c), range_on_top(first)) << i;
        reversed += c->left_range() != 1.0;
        EXPECT_EQ(find_next_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1), nullptr);
    }
    EXPECT_EQ(reversed, 1);
    EXPECT_EQ(static_cast<ATTRIB_CONST_CHAMFER*>(find_ffblend(top[2]))->left_range(), 2.0);
}

TEST(FfblendPlacement, EveryPlacedEdgeIsTestedForItsSetbacks) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    // Setbacks of 6 and 6 do not fit on a 10-long edge; the first edge is refused, and so is
    // every edge reached from it, which the run of the list alone would not test.
    for (int first : {0, 1}) {
        ENTITY_LIST edges;
        edges.add(top[first]);
        for (int i = 0; i < top.count(); ++i)
            if (i != first) edges.add(top[i]);
        outcome result = api_frame("api_test_place", [&] {
            set_const_rounds(edges, 1.0, 6.0, 6.0, 0.0, 0.0, 1, 1, bl_how_default);
        });
        EXPECT_EQ(result.error_ident(), std::string("BL_SETBACK_TOO_LARGE"));
        for (int i = 0; i < top.count(); ++i) EXPECT_EQ(find_ffblend(top[i]), nullptr);
    }
    EXPECT_EQ(setback_too_large(static_cast<EDGE*>(top[0]), 0.0, 0.0), 0);
    EXPECT_EQ(setback_too_large(static_cast<EDGE*>(top[0]), 4.0, 5.0), 0);
    EXPECT_EQ(setback_too_large(static_cast<EDGE*>(top[0]), 6.0, 5.0), 1);
    EXPECT_EQ(setback_too_large(static_cast<EDGE*>(top[0]), 11.0, 0.0), 1);
}

TEST(FfblendPlacement, ASheetBoundaryEdgeIsRefused) {
    blend_models m;
    ENTITY_LIST edges;
    edges.add(m.coedge()->edge());
    outcome result = api_frame("api_test_place", [&] { set_const_round(edges[0], 1.0); });
    EXPECT_EQ(result.error_ident(), std::string("BL_ON_SH_BNDRY"));
    result = api_frame("api_test_place", [&] {
        set_const_rounds(edges, 1.0, 0.0, 0.0, 0.0, 0.0, 1, 1, bl_how_default);
    });
    EXPECT_EQ(result.error_ident(), std::string("BL_ON_SH_BNDRY"));
    EXPECT_EQ(find_ffblend(edges[0]), nullptr);
}

TEST(FfblendPlacement, SplittingAnEdgeSharesOutTheSetbacks) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    EDGE* edge = static_cast<EDGE*>(top[0]);
    ENTITY_LIST one;
    one.add(edge);
    ASSERT_TRUE(api_frame("api_test_place", [&] {
                    set_const_rounds(one, 2.0, 1.0, 2.0, 0.25, 0.5, 1, 0, bl_how_default);
                }).ok());
    EDGE* second = split_edge_at_middle(edge);
    ATTRIB_CONST_ROUND* a = round_on(edge);
    ATTRIB_CONST_ROUND* b = round_on(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->setback_at_start(), 1.0);
    EXPECT_EQ(a->setback_diff_at_start(), 0.25);
    EXPECT_EQ(a->setback_at_end(), 0.0);
    EXPECT_EQ(a->setback_diff_at_end(), 0.0);
    EXPECT_EQ(a->sbdiff_set_at_end(), 1);
    EXPECT_EQ(b->setback_at_start(), 0.0);
    EXPECT_EQ(b->sbdiff_set_at_start(), 1);
    EXPECT_EQ(b->setback_at_end(), 2.0);
    EXPECT_EQ(b->setback_diff_at_end(), 0.5);
    EXPECT_EQ(b->sbdiff_set_at_end(), 0);
    EXPECT_EQ(b->radius(), 2.0);
    // A blend that is not a constant round or chamfer keeps its setbacks on both pieces.
    EDGE* other = static_cast<EDGE*>(top[1]);
    new ATTRIB_FFBLEND(other, 1.0, 2.0);
    EDGE* other_second = split_edge_at_middle(other);
    EXPECT_EQ(find_ffblend(other)->setback_at_end(), 2.0);
    EXPECT_EQ(find_ffblend(other_second)->setback_at_start(), 1.0);
}

}  // namespace
