// The blend records fuzzer's seeds: a block with rounds, chamfers, old-format marks and an
// explicit round with its supports, in both forms.
#include <gtest/gtest.h>

#include "corpus_replay.hxx"
#include "blend_test_support.hxx"

namespace {

// Marks one block in several ways, writes it out as two seed files, then replays the whole corpus,
// so the files must be written before the replay.
TEST(FuzzSeeds, BlendRecordSeedsRestoreAndSaveTheirOwnBytes) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    ENTITY_LIST one, two;
    // Each kind of mark gets a top edge of its own, so none lands on an edge already marked.
    one.add(top[0]);
    two.add(top[1]);
    set_const_rounds(one, 0.5, 0.1, 0.2, 0.0, 0.0, 0, 0, bl_how_cap);
    set_const_chamfers(two, 0.3, 0.4, 0.0, 0.1, 0.0, 0.0, 0, 0);
    new ATTRIB_ROUND(static_cast<EDGE*>(top[2]), 0.25);
    new ATTRIB_CHAMFER(static_cast<EDGE*>(top[3]), 0.25, 0.5);
    const double radius = 0.75;
    const int convex = 1;
    // The plane z = -5 is that of the block's bottom face, the first support. A failure stops the
    // test here, before a seed lacking this round is written.
    ASSERT_EQ(set_exp_const_round(block.face_towards(vector(0, 0, -1)), block.face_towards(vector(1, 0, 0)),
                                  block.face_towards(vector(0, 1, 0)), radius, convex,
                                  plane(position(0, 0, -5), unit_vector(0, 0, 1))),
              1);
    ENTITY_LIST model;
    model.add(block.body);
    write_seed("blend_records_fuzzer", "marked_block_text.sav", model, true);
    write_seed("blend_records_fuzzer", "marked_block_binary.sav", model, false);
    // At least 2 because both seeds were just written; further corpus files may raise the count.
    EXPECT_GE(replay_corpus("blend_records_fuzzer",
                            [](ENTITY_LIST& restored) {
                                // The flush waits until the whole list has been marked lost.
                                for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
                                flush_lost_entities();
                            }),
              2);
}

}  // namespace
