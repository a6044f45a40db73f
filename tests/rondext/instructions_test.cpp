// Blend instructions: placing, replacing and removing them, and which one applies at a point.
#include "rondext_models.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/tolerance.hxx"

namespace {
// Walks the whole attribute chain of e, so a test can tell a replaced instruction from an added
// one; find_inst_attrib returns just the one that applies.
int instruction_count(ENTITY* e) {
    int n = 0;
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_INST_TYPE); a;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_INST_TYPE))
        ++n;
    return n;
}
}  // namespace

TEST(BlendInstructions, PositionedRunoutWinsAndUnknownRemovesAll) {
    block b;
    EDGE* e = b.edge_at(position(5, 0, 10));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_runout, position(5, 0, 10)).ok());
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_cap, NULL_REF).ok());
    // The query point is 4 away from the runout's position and the cap was set later, yet the
    // runout is found: an instruction with a position goes before one without, whatever the
    // distance here.
    ATT_BL_INST* found = find_inst_attrib(e, position(1, 0, 10));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->action(), bl_trans_runout);
    EXPECT_STREQ(found->label(), "runout");
    // The unknown action stores nothing itself; given without a position, it clears both the
    // positioned and the unpositioned instruction.
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_unknown, NULL_REF).ok());
    EXPECT_EQ(instruction_count(e), 0);
    EXPECT_EQ(find_inst_attrib(e, position(1, 0, 10)), nullptr);
}

TEST(BlendInstructions, SamePositionReplacesOtherPositionAdds) {
    block b;
    EDGE* e = b.edge_at(position(5, 0, 10));
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_runout, position(2, 0, 10)).ok());
    // Half of resabs away in y still counts as the same position, so the cap takes the runout's
    // place and the count stays 1.
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_cap, position(2, 0.5 * resabs, 10)).ok());
    EXPECT_EQ(instruction_count(e), 1);
    EXPECT_EQ(find_inst_attrib(e, position(2, 0, 10))->action(), bl_trans_cap);
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_rollon, position(8, 0, 10)).ok());
    EXPECT_EQ(instruction_count(e), 2);
    // The nearest positioned one applies.
    EXPECT_EQ(find_inst_attrib(e, position(7, 0, 10))->action(), bl_trans_rollon);
    // From x = 3 the cap at 2 is 1 away and the rollon at 8 is 5 away; from x = 7 the distances
    // are the other way round.
    EXPECT_EQ(find_inst_attrib(e, position(3, 0, 10))->action(), bl_trans_cap);
}

TEST(BlendInstructions, OnlyUnpositionedGivesTheLast) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    // Both are built directly on the face, without api_set_inst_blend, and neither has a position,
    // so the query point cannot decide between them.
    auto* first = new ATT_BL_INST(top, bl_trans_cap);
    auto* last = new ATT_BL_INST(top, bl_trans_rollon);
    EXPECT_EQ(find_inst_attrib(top, position(0, 0, 0)), last);
    (void)first;
}

TEST(BlendInstructions, PositionIsStoredInBodySpace) {
    block b;
    // The block's geometry has already taken up its first transform, so this shift is all that
    // separates model space from body space; edge_at below still looks in body space.
    ASSERT_TRUE(api_apply_transf(b.body, translate_transf(vector(100, 0, 0))).ok());
    EDGE* e = b.edge_at(position(5, 0, 10));
    ASSERT_NE(e, nullptr);
    // The API takes the point in model space: x = 105 less the shift of 100 is stored as 5.
    ASSERT_TRUE(api_set_inst_blend(b.body, e, bl_trans_runout, position(105, 0, 10)).ok());
    ATT_BL_INST* inst = find_inst_attrib(e, position(5, 0, 10));
    ASSERT_NE(inst, nullptr);
    EXPECT_NEAR((inst->pos() - position(5, 0, 10)).len(), 0.0, 1e-9);
}

TEST(BlendInstructions, LabelOutsideTheTable) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    auto* odd = new ATT_BL_INST(top, static_cast<blend_transition>(7));
    EXPECT_STREQ(odd->label(), "???");
}

TEST(BlendInstructions, SaveAndRestoreKeepsActionAndPosition) {
    blend_models models;
    VERTEX* v = models.vertex();
    new ATT_BL_INST(v, bl_trans_cap, position(1, 2, 3));
    for (bool text : {true, false}) {
        // Each pass, text then binary, restores a separate copy, which models keeps; v itself
        // stays unchanged for the next pass.
        auto* back = static_cast<VERTEX*>(models.keep(save_and_restore(v, text, SAVE_VERSION_CURRENT)));
        ASSERT_NE(back, nullptr);
        ATT_BL_INST* inst = find_inst_attrib(back, position());
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->action(), bl_trans_cap);
        EXPECT_EQ(inst->pos_set(), 1);
        EXPECT_NEAR((inst->pos() - position(1, 2, 3)).len(), 0.0, 1e-12);
    }
}

TEST(BlendInstructions, SplitCopiesUnseenAndLosesSeen) {
    blend_models models;
    VERTEX* v = models.vertex();
    VERTEX* piece = models.vertex(1);
    auto* inst = new ATT_BL_INST(v, bl_trans_runout);
    split_attrib(v, piece);
    ASSERT_NE(find_inst_attrib(piece, position()), nullptr);
    EXPECT_EQ(find_inst_attrib(piece, position())->action(), bl_trans_runout);
    VERTEX* second = models.vertex(2);
    // Must follow the first split: once the instruction is noted as seen, a split gives the new
    // piece no copy and also takes the instruction off v.
    inst->note_seen();
    split_attrib(v, second);
    EXPECT_EQ(find_inst_attrib(second, position()), nullptr);
    EXPECT_EQ(find_inst_attrib(v, position()), nullptr);
}
