// Start and stop of the advanced blending library, its error table, options and hooks.
#include "rondext_models.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/rondext_hooks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"

// The direct call reports failure as 0, and the api form turns that same result into a failed
// outcome carrying entry 0 of the kernel's own message table. This holds only while no earlier
// test has left the library started.
TEST(AdvancedBlendingStartup, StopWithoutStartFailsThroughTheFrame) {
    EXPECT_EQ(terminate_advanced_blending(), 0);
    outcome stopped = api_terminate_advanced_blending();
    EXPECT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error_number(), kernel_api_errmod.message_code(0));
}

// The user count goes from one to two, then back to one and to zero. Starts and stops must balance
// here, because the test above relies on a count of zero.
TEST(AdvancedBlendingStartup, StartsAreCountedAndOnlyTheLastStopStops) {
    ASSERT_TRUE(api_initialize_advanced_blending().ok());
    EXPECT_EQ(initialize_advanced_blending(), 1);
    EXPECT_EQ(terminate_advanced_blending(), 1);
    // The blending library is still started: its own stop counts one more user.
    EXPECT_EQ(initialize_blending(), 1);
    EXPECT_EQ(terminate_blending(), 1);
    EXPECT_TRUE(api_terminate_advanced_blending().ok());
    // Both counts are back at zero, so one more stop of either library returns 0 instead of 1. The
    // blending library's zero shows that the last advanced stop also gave up its use of it.
    EXPECT_EQ(terminate_advanced_blending(), 0);
    EXPECT_EQ(terminate_blending(), 0);
}

// Nothing here starts the library, so the hook pointer must already be set without a start.
TEST(AdvancedBlendingStartup, CleanupHookIsInstalledWhenTheLibraryLoads) {
    EXPECT_EQ(rondext_cleanup_function, &rondext_cleanup_blank_body);
    EXPECT_EQ(rondext_processing_needed(nullptr, position(), 0, nullptr, position(), 0), 0);
}

TEST(AdvancedBlendingErrors, TableHoldsFortyEntriesInOrder) {
    EXPECT_STREQ(rondext_abl_errmod.path(), "rondext/msc");
    ASSERT_EQ(rondext_abl_errmod.entry_count(), 40);
    struct entry {
        abl_error index;
        const char* ident;
        const char* message;
    };
    const entry table[] = {
        {ABL_ATTRIB_BAD_PROC, "ABL_ATTRIB_BAD_PROC", "Illegal procedure attempted for blend attribute"},
        {ABL_RADIUS_SMALL, "ABL_RADIUS_SMALL", "Blend radius too small"},
        {ABL_TRANS_COMPLEX, "ABL_TRANS_COMPLEX", "Transition onto next entity too complex to determine"},
        {ABL_OFF_SUPPORT, "ABL_OFF_SUPPORT", "Blend does not touch a blended entity"},
        {ABL_INTERNAL_ERROR, "ABL_INTERNAL_ERROR", "Advanced blending internal error"},
    };
    for (const entry& e : table) {
        err_mess_type code = rondext_abl_errmod.message_code(e.index);
        EXPECT_STREQ(find_err_ident(code), e.ident);
        EXPECT_STREQ(find_err_mess(code), e.message);
    }
    // The raise must carry the code through unchanged: the thrown value caught here equals what
    // abl_code works out for the same index.
    err_mess_type raised = catch_error([] { abl_sys_error(rondext_abl_errmod.message_code(ABL_OFF_SUPPORT)); });
    EXPECT_EQ(raised, abl_code(ABL_OFF_SUPPORT));
}

TEST(AdvancedBlendingOptions, DefaultsAndAbbreviations) {
    struct option_case {
        const char* name;
        int value;
    };
    const option_case cases[] = {{"abl_remote_ints", 1},
                                 {"abl_caps", 1},
                                 {"abl_require_on_support", 1},
                                 {"abl_off_xcurves", 0}};
    for (const option_case& c : cases) {
        option_header* found = find_option(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->value(), c.value) << c.name;
    }
    // An abbreviation is found only while it fits a single option. "abl_rem" fits just
    // abl_remote_ints, whereas "abl_re" also fits abl_require_on_support and so gives null.
    EXPECT_EQ(find_option("abl_rem"), &abl_remote_ints_option);
    EXPECT_EQ(find_option("abl_c"), &abl_caps_option);
    EXPECT_EQ(find_option("abl_re"), nullptr);
}

TEST(AdvancedBlendingCleanup, BodyWithoutRequestsIsUnchanged) {
    block b;
    ENTITY_LIST faces;
    get_faces(b.body, faces);
    int before = 0;
    for (ATTRIB* a = b.body->attrib(); a; a = a->next()) ++before;
    rondext_cleanup_blank_body(b.body);
    int after = 0;
    for (ATTRIB* a = b.body->attrib(); a; a = a->next()) ++after;
    EXPECT_EQ(after, before);
    // The list already holds the faces found before the cleanup. Adding the same ones again makes
    // no second entries, so six means that no face was lost or replaced.
    get_faces(b.body, faces);
    EXPECT_EQ(faces.iteration_count(), 6);
}

TEST(AdvancedBlendingCleanup, LosesRequestsAndInstructions) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    EDGE* edge = b.edge_at(position(5, 0, 10));
    ASSERT_TRUE(top && edge);
    // The request sits on the body, while the instructions sit on a face, an edge and a vertex.
    // The cleanup therefore has to go down through the topology and not just along the body's own
    // attributes.
    auto* request = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex);
    ASSERT_EQ(request->set_entities(top, edge), 1);
    new ATT_BL_INST(top, bl_trans_cap);
    new ATT_BL_INST(edge, bl_trans_runout);
    new ATT_BL_INST(edge->start(), bl_trans_rollon);
    rondext_cleanup_blank_body(b.body);
    EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    EXPECT_EQ(find_inst_attrib(top, position()), nullptr);
    EXPECT_EQ(find_inst_attrib(edge, position()), nullptr);
    EXPECT_EQ(find_inst_attrib(edge->start(), position()), nullptr);
}
