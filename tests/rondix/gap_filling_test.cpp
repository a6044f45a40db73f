// Gap filling after a segment of a block-edge round: an end on the block's sharp edges cannot
// be bridged (the chain is left as it was), a roll-on blend hands its end to the advanced
// blending hook instead, and without the hook the alternative processing does nothing.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "rondix/gap_filling.hxx"
#include "rondix/rondext_hooks.hxx"

namespace {

int hook_calls = 0;
int hook_at_start = -1;
void counting_hook(ATTRIB_FFBLEND*, ENTITY_LIST&, segend*, int at_start) {
    ++hook_calls;
    hook_at_start = at_start;
}

// The round's one segment followed by a second piece starting two units past its end.
struct chain_with_gap {
    block_model block;
    EDGE* edge = nullptr;
    ATTRIB_FFBLEND* att = nullptr;
    ffsegment* chain = nullptr;
    ffsegment* after = nullptr;
    chain_with_gap() {
        edge = static_cast<EDGE*>(block.top_edges()[0]);
        EXPECT_TRUE(api_frame("chain", [&] {
            set_const_round(edge, 1.0);
            att = find_ffblend(edge);
            ffblend_geom* geom = get_ffblend_geometry(att);
            chain = edge_ffblend_segments(geom, att, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
            auto* start = new segend();
            start->spine_pos = chain->end->spine_pos + vector(0, 0, 2);
            after = new ffsegment(chain, att, nullptr, nullptr, geom, start, new segend());
            chain->next = after;
            geom->remove();
        }).ok());
    }
    ~chain_with_gap() {
        delete after;
        if (chain != nullptr) chain->next = nullptr;
        delete chain;
    }
};

TEST(GapFilling, EndOnSharpEdgesIsNotBridged) {
    chain_with_gap m;
    ASSERT_NE(m.chain, nullptr);
    int filled = -1;
    outcome got = api_frame("fill", [&] {
        ENTITY_LIST list;
        list.add(m.att);
        filled = fill_gap_in_chain(m.chain, m.att, list);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(m.chain->next, m.after);
    EXPECT_EQ(m.after->prev, m.chain);
    EXPECT_EQ(m.att->entity(), m.edge);
}

TEST(GapFilling, RollOnEndGoesToTheHook) {
    chain_with_gap m;
    ASSERT_NE(m.chain, nullptr);
    rondext_processing_fn saved = do_rondext_processing_function;
    hook_calls = 0;
    int filled = -1;
    outcome got = api_frame("fill", [&] {
        m.att->set_bl_how(bl_how_roll_on);
        ENTITY_LIST list;
        list.add(m.att);
        do_rondext_processing_function = nullptr;
        do_alternative_processing(m.att, list, m.chain->end, 1);
        EXPECT_EQ(hook_calls, 0);
        do_rondext_processing_function = counting_hook;
        filled = fill_gap_in_chain(m.chain, m.att, list);
    });
    do_rondext_processing_function = saved;
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_at_start, 0);
    EXPECT_EQ(m.chain->next, m.after);
}

}  // namespace
