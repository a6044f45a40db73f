// The faceter records fuzzer's seeds: a faceted block carrying a refinement and a vertex
// template, in both forms.
#include <gtest/gtest.h>

#include "corpus_replay.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore.hxx"

namespace {

TEST(FuzzSeeds, FaceterRecordSeedsRestoreAndSaveTheirOwnBytes) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, block).ok());
    REFINEMENT* refinement = nullptr;
    ASSERT_TRUE(api_create_refinement(refinement).ok());
    refinement->set_surface_tol(0.01);
    refinement->set_surf_mode(YF_SURF_PLANE);
    int tokens[] = {0, 1, 5};
    VERTEX_TEMPLATE* vt = nullptr;
    ASSERT_TRUE(api_create_vertex_template(3, tokens, vt).ok());
    ASSERT_TRUE(api_set_body_refinement(block, refinement, 1).ok());
    ASSERT_TRUE(api_set_body_vertex_template(block, vt, 0).ok());
    ASSERT_TRUE(api_facet_body(block).ok());
    ENTITY_LIST model;
    model.add(block);
    write_seed("faceter_records_fuzzer", "block_text.sav", model, true);
    write_seed("faceter_records_fuzzer", "block_binary.sav", model, false);
    api_del_entity(block);
    refinement->remove(1);
    vt->lose();
    EXPECT_GE(replay_corpus("faceter_records_fuzzer",
                            [](ENTITY_LIST& restored) {
                                for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
                            }),
              2);
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace

namespace {

// Inputs the fuzzer found: each must be refused with a save error and leave nothing behind. A
// refinement attribute whose record ended between its two references once kept an unfixed
// index that the restore's clean-up followed.
TEST(FuzzRegressions, FaceterRecordInputsAreRefused) {
    const std::filesystem::path directory =
        std::filesystem::path(FAMILY_SOURCE_DIR) / "fuzz" / "regressions" / "faceter_records_fuzzer";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool text = !(bytes.size() >= 8 && std::memcmp(bytes.data(), "SOLCOREB", 8) == 0);
        ENTITY_LIST restored;
        EXPECT_FALSE(restore_bytes(bytes, text, restored).ok());
        EXPECT_EQ(restored.count(), 0);
        ++count;
    }
    EXPECT_GE(count, 1);
}

}  // namespace
