// Merging blended edges across vertices: two collinear blended halves of a block edge become
// one again, a corner with a third edge stays, and intersection curves merge only when they
// meet with one tangent.
#include "blend_test_support.hxx"

#include "curvix.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/intcurve.hxx"

namespace {

int live_count(const ENTITY_LIST& list) { return list.iteration_count(); }

TEST(BlendMerge, TwoCollinearRoundedHalvesBecomeOneEdge) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    EDGE* edge = static_cast<EDGE*>(top[0]);
    position start = edge->start_pos(), end = edge->end_pos();
    ENTITY_LIST one;
    one.add(edge);
    ASSERT_TRUE(api_frame("api_test_round", [&] {
                    set_const_rounds(one, 2.0, 1.0, 2.0, 0.0, 0.0, 1, 1, bl_how_default);
                }).ok());
    EDGE* second = split_edge_at_middle(edge);
    ENTITY_LIST blends;
    blends.add(find_ffblend(edge));
    blends.add(find_ffblend(second));
    ENTITY_LIST before_edges;
    get_edges(block.body, before_edges);
    ASSERT_TRUE(api_frame("api_test_merge", [&] { bl_merge(blends); }).ok());
    EXPECT_EQ(live_count(blends), 1);
    ENTITY_LIST after_edges;
    get_edges(block.body, after_edges);
    EXPECT_EQ(after_edges.count(), before_edges.count() - 1);
    EXPECT_EQ(after_edges.count(), 12);
    blends.init();
    auto* survivor = static_cast<ATTRIB_CONST_ROUND*>(blends.next());
    ASSERT_NE(survivor, nullptr);
    auto* merged = static_cast<EDGE*>(survivor->owner());
    EXPECT_FALSE(merged->is_lost());
    EXPECT_EQ(survivor->radius(), 2.0);
    // The merged edge runs between the old ends and carries both far setbacks.
    bool same_way = (merged->start_pos() - start).len() < 1e-9;
    EXPECT_LT(((same_way ? merged->end_pos() : merged->start_pos()) - end).len(), 1e-9);
    EXPECT_EQ(same_way ? survivor->setback_at_start() : survivor->setback_at_end(), 1.0);
    EXPECT_EQ(same_way ? survivor->setback_at_end() : survivor->setback_at_start(), 2.0);
    EXPECT_NEAR(merged->param_range().length(), 10.0, 1e-9);
    // Every loop of the body still closes.
    ENTITY_LIST coedges;
    get_coedges(block.body, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        EXPECT_EQ(c->next()->previous(), c);
        EXPECT_EQ(c->end(), c->next()->start());
    }
}

// Mend: two halves of an edge whose blends differ keep the vertex between them; merged, the
// one blend left would stand for both and give a wrong body.
TEST(BlendMerge, HalvesWithDifferentBlendsKeepTheirVertex) {
    struct pair_case {
        const char* what;
        double second_radius;  // a round of this radius, or a 1 x 2 chamfer when 0
        bool merged;
    } cases[] = {
        {"equal rounds", 2.0, true},
        {"other radius", 1.0, false},
        {"a chamfer", 0.0, false},
    };
    for (const pair_case& k : cases) {
        block_model block;
        EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
        EDGE* second = split_edge_at_middle(edge);
        ENTITY_LIST blends;
        std::string text = traced_at("blend1", 30, [&] {
            ASSERT_TRUE(api_frame("api_test_merge", [&] {
                            set_const_round(edge, 2.0);
                            if (k.second_radius > 0) set_const_round(second, k.second_radius);
                            else set_const_chamfer(second, 1.0, 2.0);
                            blends.add(find_ffblend(edge));
                            blends.add(find_ffblend(second));
                            bl_merge(blends);
                        }).ok());
        });
        EXPECT_EQ(live_count(blends), k.merged ? 1 : 2) << k.what;
        EXPECT_EQ(text.find("\tblends differ\n") != std::string::npos, !k.merged) << k.what;
        ENTITY_LIST edges;
        get_edges(block.body, edges);
        EXPECT_EQ(edges.count(), k.merged ? 12 : 13) << k.what;
    }
}

TEST(BlendMerge, ReversingAnEdgeTurnsItsBlendWithIt) {
    block_model block;
    auto* edge = static_cast<EDGE*>(block.top_edges()[0]);
    auto* chamfer = new ATTRIB_CONST_CHAMFER(edge, 1.0, 2.0, 0.5, 1.5, 0.25, 0.0, 1, 0);
    FACE* left = chamfer->left_face();
    position start = edge->start_pos();
    bl_reverse_edge(edge);
    EXPECT_LT((edge->end_pos() - start).len(), 1e-12);
    EXPECT_EQ(chamfer->setback_at_start(), 1.5);
    EXPECT_EQ(chamfer->setback_at_end(), 0.5);
    EXPECT_EQ(chamfer->setback_diff_at_end(), -0.25);
    EXPECT_EQ(chamfer->sbdiff_set_at_start(), 0);
    // The range that lay on the old left face still lies on it, now the right face.
    EXPECT_EQ(chamfer->right_face(), left);
    EXPECT_EQ(chamfer->right_range(), 1.0);
    EXPECT_EQ(chamfer->left_range(), 2.0);
}

TEST(BlendMerge, ACornerWithAThirdEdgeStays) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    ASSERT_TRUE(api_frame("api_test_round", [&] {
                    set_const_rounds(top, 2.0, 0.0, 0.0, 0.0, 0.0, 1, 1, bl_how_default);
                }).ok());
    ENTITY_LIST blends;
    for (int i = 0; i < top.count(); ++i) blends.add(find_ffblend(top[i]));
    std::FILE* trace = std::tmpfile();
    set_debug_file(trace);
    ASSERT_TRUE(set_module_debug("blend1", 30));
    ASSERT_TRUE(api_frame("api_test_merge", [&] { bl_merge(blends); }).ok());
    set_module_debug("blend1", 0);
    set_debug_file(nullptr);
    std::rewind(trace);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, trace) != nullptr) text += buffer;
    std::fclose(trace);
    EXPECT_EQ(live_count(blends), 4);
    EXPECT_NE(text.find("\tmore than two spokes\n"), std::string::npos);
    ENTITY_LIST edges;
    get_edges(block.body, edges);
    EXPECT_EQ(edges.count(), 12);
}

TEST(BlendMerge, IntersectionCurvesMergeOnlyWhenTheyMeetWithOneTangent) {
    // The first runs from the origin to (2, 0, 0) at speed 2 over [0, 1].
    intcurve first(bs3_curve_make_line(position(0, 0, 0), position(2, 0, 0), 0.0, 1.0));
    struct row {
        position from, to;
        double t0, t1;
        int mergeable;
        bool reparameterised;
    } rows[] = {{{2, 0, 0}, {4, 0, 0}, 1.0, 2.0, 1, false},   // same speed: taken as it is
                {{2, 0, 0}, {8, 0, 0}, 5.0, 6.0, 1, true},    // three times the speed
                {{2.5, 0, 0}, {4, 0, 0}, 1.0, 2.0, 0, false}, // the ends do not meet
                {{2, 0, 0}, {2, 2, 0}, 1.0, 2.0, 0, false}};  // the tangents disagree
    for (const row& r : rows) {
        intcurve second(bs3_curve_make_line(r.from, r.to, r.t0, r.t1));
        intcurve* reparam = nullptr;
        EXPECT_EQ(bl_intcurves_mergeable(first, second, &reparam), r.mergeable) << r.to.x();
        EXPECT_EQ(reparam != nullptr, r.reparameterised) << r.to.x();
        if (reparam == nullptr) continue;
        // The copy starts where the first ends and runs at the first's speed.
        EXPECT_NEAR(reparam->param_range().start_pt(), 1.0, 1e-12);
        EXPECT_NEAR(reparam->param_range().end_pt(), 4.0, 1e-12);
        std::unique_ptr<intcurve> joined(bl_join_intcurves(first, *reparam));
        interval range = joined->param_range();
        EXPECT_NEAR(range.length(), 4.0, 1e-9);
        EXPECT_LT((joined->eval_position(range.start_pt()) - position(0, 0, 0)).len(), 1e-9);
        EXPECT_LT((joined->eval_position(range.end_pt()) - position(8, 0, 0)).len(), 1e-9);
        delete reparam;
    }
}

}  // namespace
