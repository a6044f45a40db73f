// The blending error module: its size, its order by identifier, and the identifier and message
// a caller of a public function sees.
#include "blend_test_support.hxx"

#include "solcore/api_frame.hxx"

#include <cstring>

namespace {

// Identifiers sort with an underscore before any letter, and a prefix first.
bool ident_before(const char* a, const char* b) {
    // Stops at the first difference or at the end of both strings; when a is a prefix of b, its
    // terminator differs from b's next character, which ends the loop there.
    for (; *a != '\0' && *a == *b; ++a, ++b) {}
    // Plain ASCII would put '_' (95) after 'T' (84). Here '_' ranks 1 and 'T' 86, so BL_NO_X_CURVE
    // comes before a name starting BL_NOT. The shift by 2 keeps other characters clear of ranks 0
    // and 1.
    auto rank = [](char c) { return c == '\0' ? 0 : c == '_' ? 1 : static_cast<unsigned char>(c) + 2; };
    // Strict, so two equal identifiers give false and a duplicate entry fails the order test.
    return rank(*a) < rank(*b);
}

TEST(BlendingErrors, ModuleHoldsFiftyThreeEntriesSortedByIdentifier) {
    EXPECT_STREQ(blend_blending_errmod.path(), "blend/kernbool/blending");
    // Fatal on a mismatch, because the loop below reads entries 0 to 52 by index.
    ASSERT_EQ(blend_blending_errmod.entry_count(), 53);
    for (int i = 1; i < 53; ++i)
        EXPECT_TRUE(ident_before(blend_blending_errmod.entry_ident(i - 1), blend_blending_errmod.entry_ident(i)))
            << blend_blending_errmod.entry_ident(i - 1) << " / " << blend_blending_errmod.entry_ident(i);
}

TEST(BlendingErrors, EnumeratorsNameTheirEntries) {
    struct row {
        blend_blending_error entry;
        const char* ident;
        const char* message;
    } rows[] = {
        {BL_BAD_INTERCEPT, "BL_BAD_INTERCEPT", "cannot find body edge to trim spring curve during capping."},
        {BL_BAD_SPINE, "BL_BAD_SPINE", "cannot iterate to spine pt. "},
        {BL_NO_X_CURVE, "BL_NO_X_CURVE", "cannot find cross curve (blend too big?)"},
        {BL_OBLIQUECRVS_NOT_SAVED, "BL_OBLIQUECRVS_NOT_SAVED", "cannot save oblique cross curve data on blend"},
        {BL_UNKNOWN_BLEND, "BL_UNKNOWN_BLEND", "blend of unknown type or on unexpected entity"},
        {BL_VTX_NOT_IN_LIST, "BL_VTX_NOT_IN_LIST", "must fix blended vertex and its blended edge together"},
    };
    // The highest index of 53 entries counted from 0.
    EXPECT_EQ(BL_VTX_NOT_IN_LIST, 52);
    for (const row& r : rows) {
        err_mess_type code = blending_error_code(r.entry);
        // The code must lead back to the enumerator it was made from.
        EXPECT_EQ(blend_blending_errmod.index_of(code), r.entry);
        EXPECT_STREQ(find_err_ident(code), r.ident);
        // Compared character for character, so the trailing blank in BL_BAD_SPINE's message
        // counts.
        EXPECT_STREQ(find_err_mess(code), r.message);
        EXPECT_STREQ(find_err_module(code), "blend/kernbool/blending");
    }
}

TEST(BlendingErrors, FrameReportsARaisedBlendingError) {
    outcome result = api_frame("api_raise_setback", [] {
        // Raised inside the frame, which hands it back as a failed outcome instead of letting it
        // reach the test.
        sys_error(blending_error_code(BL_SETBACK_TOO_LARGE));
    });
    EXPECT_FALSE(result.ok());
    EXPECT_STREQ(result.error_ident(), "BL_SETBACK_TOO_LARGE");
    EXPECT_STREQ(result.error_message(), "combination of edge setbacks is longer than the edge");
}

}  // namespace
