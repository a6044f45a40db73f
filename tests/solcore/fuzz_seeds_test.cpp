// The element-mesh fuzzer's seeds: a triangulated patch face in both forms.
#include <gtest/gtest.h>

#include <array>

#include "corpus_replay.hxx"
#include "element_mesh_patch.hxx"
#include "solcore/copy.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/topology.hxx"

namespace {

// Passes one patch face to write_seed in text and binary form, deletes it, then replays the seeds
// through a callback that deletes the entities it receives; the replay must count at least the two
// seeds.
TEST(FuzzSeeds, ElementMeshSeedsRestoreAndSaveTheirOwnBytes) {
    grid_patch patch;
    FACE* face = patch.face();
    ASSERT_NE(face, nullptr);
    ENTITY_LIST model;
    model.add(face);
    write_seed("element_mesh_fuzzer", "patch_text.sav", model, true);
    write_seed("element_mesh_fuzzer", "patch_binary.sav", model, false);
    delete_entity(face);
    flush_lost_entities();
    EXPECT_GE(replay_corpus("element_mesh_fuzzer",
                            [](ENTITY_LIST& restored) {
                                // The callback has to delete the restored entities itself, so one
                                // replay leaves nothing behind for the next.
                                for (int i = 0; i < restored.count(); ++i) delete_entity(restored[i]);
                                flush_lost_entities();
                            }),
              2);
}

}  // namespace
