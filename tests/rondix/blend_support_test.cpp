// Support chains of explicit blends: placing an explicit round or chamfer, chains growing as a
// support face splits, handing the support on when members are lost, merges of support faces,
// losing the blend, and what a save keeps of a member.
#include "blend_test_support.hxx"

#include "solcore/null_ref.hxx"

namespace {

struct explicit_round {
    blend_models m;
    FACE* blend_face = m.face();
    FACE* left = m.face();
    FACE* right = m.face();
    ATTRIB_CONST_ROUND* round = nullptr;
    explicit_round() {
        double radius = 2.0;
        int convex = 1;
        EXPECT_EQ(set_exp_const_round(blend_face, left, right, radius, convex,
                                      plane(position(0, 0, 0), unit_vector(1, 0, 0))),
                  1);
        round = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(blend_face));
    }
    ATTRIB_BLEND_SUPPORT* head(int i) { return find_blend_support(i == 0 ? round->left_face() : round->right_face(), round); }
};

int chain_length(ATTRIB_BLEND_SUPPORT* head) {
    int n = 0;
    for (; head != nullptr && n < 100; head = head->next_supp()) ++n;
    return n;
}

int support_count(ENTITY* e) {
    int n = 0;
    for (ATTRIB* a = find_leaf_attrib(e, ATTRIB_BLEND_SUPPORT_TYPE); a != nullptr;
         a = find_next_leaf_attrib(a, ATTRIB_BLEND_SUPPORT_TYPE))
        ++n;
    return n;
}

TEST(BlendSupport, ExplicitRoundGetsOneSupportOnEachSupportFace) {
    explicit_round r;
    ASSERT_NE(r.round, nullptr);
    EXPECT_EQ(r.round->radius(), 2.0);
    EXPECT_EQ(r.round->stored_cvxty(), bl_ed_convex);
    EXPECT_EQ(r.round->left_face(), r.left);
    EXPECT_EQ(r.round->right_face(), r.right);
    ATTRIB_BLEND_SUPPORT* left = r.head(0);
    ATTRIB_BLEND_SUPPORT* right = r.head(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->support_index(), 0);
    EXPECT_EQ(right->support_index(), 1);
    EXPECT_EQ(support_count(r.left), 1);
    EXPECT_EQ(support_count(r.right), 1);
    // Setting it again replaces the face's blend and adds supports for the new one.
    double radius = 3.0;
    int concave = 0;
    EXPECT_EQ(set_exp_const_round(r.blend_face, r.left, r.right, radius, concave, plane()), 1);
    auto* again = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(r.blend_face));
    EXPECT_EQ(again->radius(), 3.0);
    EXPECT_EQ(again->stored_cvxty(), bl_ed_concave);
    EXPECT_EQ(find_next_attrib(again, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1), nullptr);
    EXPECT_EQ(support_count(r.left), 1);  // the old blend's chain died with it
}

TEST(BlendSupport, MissingArgumentsChangeNothing) {
    explicit_round r;
    int convex = 1;
    double radius = 1.0;
    EXPECT_EQ(set_exp_const_round(r.blend_face, r.left, r.right, NULL_REF, convex, plane()), 0);
    EXPECT_EQ(set_exp_const_round(r.blend_face, nullptr, r.right, radius, convex, plane()), 0);
    EXPECT_EQ(set_exp_const_chamfer(r.blend_face, r.left, nullptr, radius, radius, convex, plane()), 0);
    EXPECT_EQ(find_ffblend(r.blend_face), r.round);
    EXPECT_EQ(r.round->radius(), 2.0);
    EXPECT_EQ(support_count(r.left), 1);
}

TEST(BlendSupport, SplittingTheHeadFaceTwiceGivesHeadSecondCopyFirstCopy) {
    explicit_round r;
    FACE* first_piece = r.m.face();
    FACE* second_piece = r.m.face();
    split_attrib(r.left, first_piece);
    split_attrib(r.left, second_piece);
    ATTRIB_BLEND_SUPPORT* head = r.head(0);
    ASSERT_EQ(chain_length(head), 3);
    EXPECT_EQ(head->owner(), r.left);
    EXPECT_EQ(head->next_supp()->owner(), second_piece);
    EXPECT_EQ(head->next_supp()->next_supp()->owner(), first_piece);
    EXPECT_EQ(head->next_supp()->previous_supp(), head);
    EXPECT_EQ(head->next_supp()->blend_att(), r.round);
    EXPECT_EQ(check_chain(head), 1);
    // Losing the middle member links head and tail.
    ATTRIB_BLEND_SUPPORT* tail = head->next_supp()->next_supp();
    head->next_supp()->lose();
    EXPECT_EQ(head->next_supp(), tail);
    EXPECT_EQ(tail->previous_supp(), head);
    // Losing the head hands the support to the next member.
    head->lose();
    EXPECT_EQ(r.round->left_face(), first_piece);
    EXPECT_EQ(tail->previous_supp(), nullptr);
    // Losing the only member leaves the blend without that support.
    tail->lose();
    EXPECT_EQ(r.round->stored_left_face(), nullptr);
}

TEST(BlendSupport, MergingSupportFacesFoldsOrMovesMembers) {
    {
        // Both faces carry members of the chain: the disappearing face's member goes.
        explicit_round r;
        FACE* piece = r.m.face();
        split_attrib(r.left, piece);
        merge_attrib(r.left, piece);
        ATTRIB_BLEND_SUPPORT* head = r.head(0);
        EXPECT_EQ(chain_length(head), 2);  // the moving member is lost with its face, not here
        piece->lose();
        EXPECT_EQ(chain_length(r.head(0)), 1);
        EXPECT_EQ(r.round->left_face(), r.left);
    }
    {
        // The head's face disappears into a face without a member: the head moves there.
        explicit_round r;
        FACE* survivor = r.m.face();
        merge_attrib(survivor, r.left);
        EXPECT_EQ(r.round->left_face(), survivor);
        ATTRIB_BLEND_SUPPORT* head = r.head(0);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->owner(), survivor);
    }
}

TEST(BlendSupport, LosingTheBlendLosesEveryChainWhole) {
    explicit_round r;
    FACE* piece = r.m.face();
    split_attrib(r.right, piece);
    ASSERT_EQ(chain_length(r.head(1)), 2);
    // A support of another blend on the same face stays.
    auto* other = new ATTRIB_BLEND_SUPPORT(r.left, nullptr, 0);
    r.round->lose();
    EXPECT_EQ(support_count(r.left), 1);
    EXPECT_EQ(find_leaf_attrib(r.left, ATTRIB_BLEND_SUPPORT_TYPE), other);
    EXPECT_EQ(support_count(r.right), 0);
    EXPECT_EQ(support_count(piece), 0);
}

TEST(BlendSupport, FindsTheRequestedBlendAndSavesAndDropsOutOfBodyBlends) {
    explicit_round r;
    auto* second = new ATTRIB_FFBLEND(r.m.face());
    auto* of_second = new ATTRIB_BLEND_SUPPORT(r.left, second, 1);
    EXPECT_EQ(find_blend_support(r.left, second), of_second);
    EXPECT_EQ(find_blend_support(r.left, r.round), r.head(0));
    EXPECT_EQ(find_blend_support(nullptr, r.round), nullptr);
    of_second->set_no_out_of_body_ptrs(0);
    // The round's blend face and its other support face come back with the face, as owners of
    // their own that the restore hands back after it.
    ENTITY* back = nullptr;
    EXPECT_EQ(save_and_restore_kept(r.left, /*text=*/true, 202, r.m, back), 3);
    ATTRIB* a = find_leaf_attrib(back, ATTRIB_BLEND_SUPPORT_TYPE);
    ASSERT_NE(a, nullptr);
    a = find_next_leaf_attrib(a, ATTRIB_BLEND_SUPPORT_TYPE);
    ASSERT_NE(a, nullptr);
    auto* restored = static_cast<ATTRIB_BLEND_SUPPORT*>(a);
    EXPECT_EQ(restored->support_index(), 1);
    EXPECT_EQ(restored->blend_att(), nullptr);
    EXPECT_EQ(restored->label(), nullptr);
}

TEST(BlendSupport, ASplitBlendFaceGetsChainsOfItsOwn) {
    explicit_round r;
    FACE* new_blend_face = r.m.face();
    split_attrib(r.blend_face, new_blend_face);
    auto* copy = static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(new_blend_face));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->radius(), 2.0);
    EXPECT_EQ(copy->left_face(), r.left);
    EXPECT_EQ(copy->right_face(), r.right);
    EXPECT_NE(find_blend_support(r.left, copy), nullptr);
    EXPECT_NE(find_blend_support(r.right, copy), nullptr);
    EXPECT_EQ(support_count(r.left), 2);
    // Losing one piece's blend leaves the other piece's chains.
    copy->lose();
    EXPECT_EQ(support_count(r.left), 1);
    EXPECT_EQ(find_blend_support(r.left, r.round), r.head(0));
}

}  // namespace

namespace {

TEST(BlendSupport, MergingTwoBlendFacesOnTheSameSupportsDropsTheGoingChains) {
    explicit_round r;
    FACE* other_face = r.m.face();
    double radius = 2.0;
    int convex = 1;
    ASSERT_EQ(set_exp_const_round(other_face, r.left, r.right, radius, convex, plane()), 1);
    auto* going = find_ffblend(other_face);
    ASSERT_EQ(support_count(r.left), 2);
    merge_attrib(r.blend_face, other_face);
    // The going blend's members lay on faces the survivor's chains already cover.
    EXPECT_EQ(find_blend_support(r.left, going), nullptr);
    EXPECT_EQ(find_blend_support(r.right, going), nullptr);
    EXPECT_EQ(support_count(r.left), 1);
    EXPECT_EQ(chain_length(r.head(0)), 1);
    EXPECT_EQ(r.round->left_face(), r.left);
}

TEST(BlendSupport, NormalisingKeepsOnlySupportsThatTouchTheBlendFace) {
    block_model block;
    FACE* side = block.face_towards(vector(1, 0, 0));
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* opposite = block.face_towards(vector(-1, 0, 0));
    double radius = 1.0;
    int convex = 1;
    ASSERT_EQ(set_exp_const_round(side, top, opposite, radius, convex, plane()), 1);
    auto* round = find_ffblend(side);
    // A piece of the top support that ended on the opposite face, as a split might leave it.
    ATTRIB_BLEND_SUPPORT* head = find_blend_support(top, round);
    split_attrib(top, opposite);
    ASSERT_EQ(chain_length(head), 2);
    round->set_no_out_of_body_ptrs(0);
    round->normalise_supports();
    EXPECT_EQ(round->no_out_of_body_ptrs(), 1);
    EXPECT_EQ(chain_length(find_blend_support(top, round)), 1);
    EXPECT_EQ(find_blend_support(top, round)->no_out_of_body_ptrs(), 1);
    EXPECT_EQ(round->left_face(), top);
    // The opposite face shares no edge with the side face: both members there go, and the
    // right support with them.
    EXPECT_EQ(find_blend_support(opposite, round), nullptr);
    EXPECT_EQ(round->stored_right_face(), nullptr);
}

}  // namespace
