// The blend attributes following a model through a user's session, with exported functions
// only: the four top edges of a 10 x 10 x 10 block rounded (radius 2, setbacks 1 and 2), saved
// and restored at the current version and at 106, scaled by 3, mirrored and rolled back; then
// an explicit round with its supports, and delete_blend taking round and supports away.
#include "blend_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/history.hxx"

namespace {

struct round_facts {
    double radius, at_start, at_end;
};

std::vector<ATTRIB_CONST_ROUND*> rounds_of(BODY* body) {
    std::vector<ATTRIB_CONST_ROUND*> rounds;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i)
        if (auto* r = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(edges[i]))) rounds.push_back(r);
    return rounds;
}

void expect_rounds(BODY* body, const round_facts& facts, const char* when) {
    std::vector<ATTRIB_CONST_ROUND*> rounds = rounds_of(body);
    ASSERT_EQ(rounds.size(), 4u) << when;
    for (ATTRIB_CONST_ROUND* r : rounds) {
        ASSERT_TRUE(is_ATTRIB_CONST_ROUND(r)) << when;
        EXPECT_DOUBLE_EQ(r->radius(), facts.radius) << when;
        EXPECT_EQ(r->setback_at_start(), facts.at_start) << when;
        EXPECT_EQ(r->setback_at_end(), facts.at_end) << when;
        EXPECT_EQ(r->setback_diff_at_start(), 0.0) << when;
        EXPECT_EQ(r->sbdiff_set_at_end(), 1) << when;
    }
}

// Saves the body and gives the restored copy (lost by the caller's block) and the warnings.
BODY* saved_and_restored(BODY* body, int version, std::vector<std::string>& warnings) {
    ENTITY* back = save_and_restore_noting_warnings(body, /*text=*/version % 2 == 0, version, warnings);
    EXPECT_TRUE(is_BODY(back));
    return static_cast<BODY*>(back);
}

class BlendAttributesProgram : public ::testing::Test {
protected:
    void SetUp() override { api_delete_all_states(nullptr); }
    void TearDown() override { api_delete_all_states(nullptr); }
};

TEST_F(BlendAttributesProgram, RoundsFollowSaveScaleMirrorAndRollBack) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    ASSERT_EQ(top.count(), 4);
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    outcome rounded = api_frame("api_round_top_edges", [&] {
        set_const_rounds(top, 2.0, 1.0, 2.0, 0.0, 0.0, 1, 1, bl_how_default);
        // The convexity is derived once and stored, as the blend builder does.
        for (ATTRIB_CONST_ROUND* r : rounds_of(block.body)) r->cvxty();
    });
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident();
    ASSERT_TRUE(api_note_state(state).ok());
    expect_rounds(block.body, {2.0, 1.0, 2.0}, "rounded");
    for (ATTRIB_CONST_ROUND* r : rounds_of(block.body)) EXPECT_EQ(r->stored_cvxty(), bl_ed_convex);

    for (int version : {SAVE_VERSION_CURRENT, 106}) {
        std::vector<std::string> warnings;
        block_model restored_holder;
        restored_holder.body->lose();
        restored_holder.body = saved_and_restored(block.body, version, warnings);
        EXPECT_TRUE(warnings.empty()) << version;  // fixed ends with no difference fit both records
        expect_rounds(restored_holder.body, {2.0, 1.0, 2.0}, version == 106 ? "restored 106" : "restored current");
        for (ATTRIB_CONST_ROUND* r : rounds_of(restored_holder.body)) {
            EXPECT_EQ(r->stored_cvxty(), bl_ed_convex);
            EXPECT_EQ(r->bl_how(), bl_how_default);
        }
    }
    // A difference that an old record cannot hold is reported.
    {
        block_model copy_holder;
        std::vector<std::string> none;
        copy_holder.body->lose();
        copy_holder.body = saved_and_restored(block.body, SAVE_VERSION_CURRENT, none);
        rounds_of(copy_holder.body)[0]->set_setback_diff_at_start(0.1);
        std::vector<std::string> warnings;
        block_model old_holder;
        old_holder.body->lose();
        old_holder.body = saved_and_restored(copy_holder.body, 106, warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "BL_OBLIQUECRVS_NOT_SAVED");
        expect_rounds(old_holder.body, {2.0, 1.0, 2.0}, "restored 106 after a difference");
    }

    ASSERT_TRUE(api_transform_entity(block.body, scale_transf(3.0)).ok());
    ASSERT_TRUE(api_note_state(state).ok());
    expect_rounds(block.body, {6.0, 1.0, 2.0}, "scaled by 3");

    FACE* top_face = block.face_towards(vector(0, 0, 1));
    ASSERT_NE(top_face, nullptr);
    ASSERT_TRUE(api_transform_entity(block.body, reflect_transf(vector(1, 0, 0))).ok());
    ASSERT_TRUE(api_note_state(state).ok());
    expect_rounds(block.body, {6.0, 1.0, 2.0}, "mirrored");
    for (ATTRIB_CONST_ROUND* r : rounds_of(block.body)) {
        auto* edge = static_cast<EDGE*>(r->owner());
        EXPECT_EQ(r->stored_cvxty(), bl_edge_mid_convex(edge));
        EXPECT_EQ(r->convex(), 1);
        EXPECT_EQ(r->cached_geometry(), nullptr);
    }

    // Rolling back the mirror and the scaling gives the rounds as they were made.
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -2, rolled).ok());
    EXPECT_EQ(rolled, -2);
    expect_rounds(block.body, {2.0, 1.0, 2.0}, "rolled back");
    for (ATTRIB_CONST_ROUND* r : rounds_of(block.body)) {
        EXPECT_EQ(r->stored_cvxty(), bl_ed_convex);
        EXPECT_NEAR(std::fabs(static_cast<EDGE*>(r->owner())->mid_pos().z()), 5.0, 1e-9);
    }
    // And once more, to before the rounds.
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_TRUE(rounds_of(block.body).empty());
}

TEST_F(BlendAttributesProgram, ExplicitRoundKeepsOneSupportPerFaceAndDeleteBlendRemovesAll) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* side = block.face_towards(vector(1, 0, 0));
    FACE* front = block.face_towards(vector(0, 1, 0));
    ASSERT_TRUE(top != nullptr && side != nullptr && front != nullptr);
    // The side face stands in for a blend face between the top and the front.
    int placed = 0;
    ASSERT_TRUE(api_frame("api_set_explicit_round", [&] {
                    double radius = 2.0;
                    int convex = 1;
                    placed = set_exp_const_round(side, top, front, radius, convex,
                                                 plane(position(5, 0, 0), unit_vector(0, 1, 0)));
                }).ok());
    EXPECT_EQ(placed, 1);
    auto* round = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(side));
    ASSERT_NE(round, nullptr);
    for (auto [face, index] : {std::pair<FACE*, int>{top, 0}, std::pair<FACE*, int>{front, 1}}) {
        ATTRIB* a = find_leaf_attrib(face, ATTRIB_BLEND_SUPPORT_TYPE);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(find_next_leaf_attrib(a, ATTRIB_BLEND_SUPPORT_TYPE), nullptr);
        auto* support = static_cast<ATTRIB_BLEND_SUPPORT*>(a);
        EXPECT_EQ(support->blend_att(), round);
        EXPECT_EQ(support->support_index(), index);
    }
    // The round and its supports survive a save.
    std::vector<std::string> warnings;
    block_model restored;
    restored.body->lose();
    restored.body = saved_and_restored(block.body, SAVE_VERSION_CURRENT, warnings);
    FACE* restored_side = restored.face_towards(vector(1, 0, 0));
    auto* restored_round = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(restored_side));
    ASSERT_NE(restored_round, nullptr);
    EXPECT_EQ(restored_round->left_face(), restored.face_towards(vector(0, 0, 1)));
    EXPECT_EQ(find_blend_support(restored.face_towards(vector(0, 1, 0)), restored_round)->support_index(), 1);

    ASSERT_TRUE(api_frame("api_delete_blend", [&] { delete_blend(side); }).ok());
    EXPECT_EQ(find_blend(side), nullptr);
    EXPECT_EQ(find_leaf_attrib(top, ATTRIB_BLEND_SUPPORT_TYPE), nullptr);
    EXPECT_EQ(find_leaf_attrib(front, ATTRIB_BLEND_SUPPORT_TYPE), nullptr);
}

}  // namespace
