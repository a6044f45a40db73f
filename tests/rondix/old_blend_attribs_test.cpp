// Old-format rounds and chamfers: records before and after version 105, prints, copies, the
// conversions to constant rounds and chamfers, and that they are never blended as they are.
#include "blend_test_support.hxx"
#include "rondix/vblend_attrib.hxx"

#include "solcore/api_frame.hxx"

namespace {

// The attribute attaches itself to the edge, goes through a save in the old format and is looked
// up again on the restored edge. The setbacks 0.5 and 0.2 are not in such a record, so they come
// back as 0 and the bulge as 1.
TEST(OldBlendAttribs, Version104RoundHoldsOnlyTheRadius) {
    blend_models m;
    EDGE* edge = m.edge();
    new ATTRIB_ROUND(edge, 2.0, 0.5, 0.2);
    auto* back = static_cast<ATTRIB_ROUND*>(find_blend(m.keep(save_and_restore(edge, true, 104))));
    ASSERT_TRUE(is_ATTRIB_ROUND(back));
    EXPECT_EQ(back->radius(), 2.0);
    EXPECT_EQ(back->setback_at_start(), 0.0);
    EXPECT_EQ(back->setback_at_end(), 0.0);
    EXPECT_EQ(back->bulge(), 1.0);
    std::string text = printed([&](FILE* fp) { back->debug_ent(fp); });
    EXPECT_NE(text.find("Radius"), std::string::npos);
    EXPECT_EQ(text.find("Setback"), std::string::npos);
    EXPECT_EQ(text.find("Bulge"), std::string::npos);
    // From 105 the setbacks and bulge are kept.
    EDGE* newer = m.edge();
    // 105 is the first version that keeps these values, so this tests the boundary itself.
    new ATTRIB_ROUND(newer, 2.0, 0.5, 0.2);
    auto* kept = static_cast<ATTRIB_ROUND*>(find_blend(m.keep(save_and_restore(newer, false, 105))));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->setback_at_start(), 0.5);
    EXPECT_EQ(kept->setback_at_end(), 0.2);
    VERTEX* corner = m.vertex();
    new ATTRIB_CHAMFER(corner, 1.0, 1.5);
    auto* chamfer = static_cast<ATTRIB_CHAMFER*>(find_blend(m.keep(save_and_restore(corner, true, 104))));
    ASSERT_TRUE(is_ATTRIB_CHAMFER(chamfer));
    // Unlike a round's setbacks, a chamfer's second range survives a version 104 record.
    EXPECT_EQ(chamfer->right_range(), 1.5);
}

// The conversion reads the current save version, which is shared state: the same attribute gives
// setbacks 0.5 and 0.2 at the current version and zeros at 104. The version found at the start is
// put back before the chamfer is converted.
TEST(OldBlendAttribs, ConvertRoundTakesSetbacksOnlyAtNewerSaveVersions) {
    blend_models m;
    EDGE* edge = m.edge();
    auto* old = new ATTRIB_ROUND(edge, 2.0, 0.5, 0.2);
    int previous = get_save_version();
    for (int version : {SAVE_VERSION_CURRENT, 104}) {
        ASSERT_TRUE(set_save_version(version));
        auto* round = static_cast<ATTRIB_CONST_ROUND*>(convert_round(old));
        ASSERT_TRUE(is_ATTRIB_CONST_ROUND(round));
        EXPECT_EQ(round->owner(), edge);
        EXPECT_EQ(round->radius(), 2.0);
        EXPECT_EQ(round->setback_at_start(), version >= 105 ? 0.5 : 0.0);
        EXPECT_EQ(round->setback_at_end(), version >= 105 ? 0.2 : 0.0);
        EXPECT_EQ(round->sbdiff_set_at_start(), 1);
        EXPECT_EQ(round->bl_how(), bl_how_default);
        EXPECT_EQ(find_blend(edge), old);  // the old attribute stays where it is
        // The new round sits on the same edge as the old one, so it is removed before the next
        // pass converts again.
        round->lose();
    }
    set_save_version(previous);
    VERTEX* corner = m.vertex();
    auto* vertex_chamfer = new ATTRIB_CHAMFER(corner, 1.0, 2.0);
    auto* chamfer = static_cast<ATTRIB_CONST_CHAMFER*>(convert_chamfer(vertex_chamfer));
    ASSERT_TRUE(is_ATTRIB_CONST_CHAMFER(chamfer));
    EXPECT_EQ(chamfer->owner(), corner);
    EXPECT_EQ(chamfer->right_range(), 2.0);
}

TEST(OldBlendAttribs, AreNeverBlendedAsTheyAre) {
    blend_models m;
    auto* round = new ATTRIB_ROUND(m.edge(), 1.0);
    // On a vertex the third argument is the bulge, while on an edge it is the setback at the
    // start.
    auto* vertex_round = new ATTRIB_ROUND(m.vertex(), 1.0, 1.5);
    ENTITY_LIST blends, deletions;
    // The frame turns the error raised by the blending call into an outcome, whose identifier can
    // then be compared.
    outcome result = api_frame("api_test_sheet", [&] { round->make_sheet_faces(blends, 0, 1, nullptr, deletions); });
    EXPECT_EQ(result.error_ident(), std::string("BL_UNKNOWN_BLEND"));
    // A vertex round becomes a vertex blend with the round's bulge (1.0 from a file before
    // version 105, which kept none).
    for (int version : {SAVE_VERSION_CURRENT, 104}) {
        int previous = get_save_version();
        ASSERT_TRUE(set_save_version(version));
        ATTRIB_BLEND* converted = nullptr;
        result = api_frame("api_test_convert", [&] { converted = convert_round(vertex_round); });
        // Restored before the assertions, since a failing ASSERT leaves the test at once and would
        // otherwise pass version 104 on to later tests.
        set_save_version(previous);
        ASSERT_TRUE(result.ok()) << result.error_ident();
        ASSERT_TRUE(is_ATTRIB_VBLEND(converted));
        auto* vblend = static_cast<ATTRIB_VBLEND*>(converted);
        EXPECT_EQ(vblend->owner(), vertex_round->owner());
        EXPECT_EQ(vblend->bulge(), version == 104 ? 1.0 : 1.5) << version;
        EXPECT_EQ(vblend->continuity(), slope_continuous);
        EXPECT_EQ(vblend->bl_v_prop(), bl_v_unset);
        vblend->lose();
    }
    // Converting at version 104 gave a bulge of 1.0 but must not have changed the source, which
    // still holds 1.5 and hands it to its copy.
    EXPECT_EQ(vertex_round->bulge(), 1.5);
    ENTITY_LIST scan;
    auto* copy = static_cast<ATTRIB_ROUND*>(vertex_round->copy_data(scan));
    EXPECT_EQ(copy->bulge(), 1.5);
    copy->lose();
}

}  // namespace
