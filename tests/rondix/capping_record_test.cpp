// The capping record and its blend-information base: levels, finder, split, copies, save and
// restore with default flags, and the print.
#include "blend_test_support.hxx"

#include "solcore/copy.hxx"

#include <string>

namespace {

TEST(CappingRecord, LevelsAndFinder) {
    blend_models m;
    EDGE* e = m.edge();
    EXPECT_EQ(find_cap_record(e), nullptr);
    auto* info = new ATTRIB_BLINFO(e);
    EXPECT_EQ(find_cap_record(e), nullptr);  // a plain information marker is no record
    auto* r = new ATT_CAP_RECORD(e, 1, 0);
    EXPECT_EQ(find_cap_record(e), r);
    // Level 0 and the record's own level, 4, both give the record type. Lower levels climb towards
    // the base, so 3 is the blend information and 2 the system attribute, while a level past the
    // own one gives -1. A negative level counts upwards from the class itself, so -1 gives the
    // same answer as 3.
    EXPECT_EQ(r->identity(0), ATT_CAP_RECORD_TYPE);
    EXPECT_EQ(r->identity(4), ATT_CAP_RECORD_TYPE);
    EXPECT_EQ(r->identity(5), -1);
    EXPECT_EQ(r->identity(3), ATTRIB_BLINFO_TYPE);
    EXPECT_EQ(r->identity(2), ATTRIB_SYS_TYPE);
    EXPECT_EQ(r->identity(-1), ATTRIB_BLINFO_TYPE);
    EXPECT_EQ(info->identity(0), ATTRIB_BLINFO_TYPE);
    EXPECT_TRUE(is_ATTRIB_BLINFO(r));
    EXPECT_TRUE(is_ATT_CAP_RECORD(r));
    EXPECT_FALSE(is_ATT_CAP_RECORD(info));
    EXPECT_STREQ(r->type_name(), "capping_record");
    EXPECT_STREQ(info->type_name(), "blinfo");
    EXPECT_EQ(r->label(), nullptr);
}

TEST(CappingRecord, SplitAndCopyKeepTheFlags) {
    blend_models m;
    EDGE* e = m.edge();
    new ATT_CAP_RECORD(e, 1, 0);
    EDGE* piece = m.edge();
    split_attrib(e, piece);
    EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    // The flags 1 and 0 differ, so a split or copy that swapped them or reset both would fail
    // here.
    for (ENTITY* owner : {static_cast<ENTITY*>(piece), static_cast<ENTITY*>(copy)}) {
        ATT_CAP_RECORD* r = find_cap_record(owner);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->start_flag, 1);
        EXPECT_EQ(r->end_flag, 0);
    }
    // This copy is not handed to the models object, so the test deletes it itself.
    auto* history = static_cast<ATT_CAP_RECORD*>(find_cap_record(e)->make_copy());
    EXPECT_EQ(history->start_flag, 1);
    delete history;
}

TEST(CappingRecord, SaveAndRestoreGiveZeroFlags) {
    for (bool text : {true, false})
        for (int version : {199, 200, 201}) {
            blend_models m;
            EDGE* e = m.edge();
            // Both flags start at 1, so the zeros read back can only come from restoring.
            new ATT_CAP_RECORD(e, 1, 1);
            // A second attribute on the same edge shows that reading the record leaves the rest of
            // the edge's attributes intact.
            new ATTRIB_BLEND(e);
            ENTITY* back = m.keep(save_and_restore(e, text, version));
            ASSERT_NE(back, nullptr);
            ATT_CAP_RECORD* r = find_cap_record(back);
            ASSERT_NE(r, nullptr) << text << " " << version;
            EXPECT_EQ(r->start_flag, 0);
            EXPECT_EQ(r->end_flag, 0);
            EXPECT_NE(find_blend(back), nullptr) << text << " " << version;
        }
}

TEST(CappingRecord, DebugPrintsBothFlags) {
    blend_models m;
    auto* r = new ATT_CAP_RECORD(m.edge(), 0, 1);
    std::string text = printed([&](FILE* fp) { r->debug_ent(fp); });
    size_t start = text.find("Start flag");
    size_t end = text.find("End flag");
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    // Only the text between the two labels is searched, so the "No" found belongs to the start
    // flag. This relies on the start flag being printed first.
    EXPECT_NE(text.substr(start, end - start).find("No"), std::string::npos) << text;
    EXPECT_NE(text.substr(end).find("Yes"), std::string::npos) << text;
}

}  // namespace
