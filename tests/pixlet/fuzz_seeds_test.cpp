// The render records fuzzer's seeds: a block with a render attribute and its material, and
// a light and a background, in both forms.
#include "corpus_replay.hxx"
#include "backend_fixture.hxx"

namespace {

class FuzzSeeds : public BackendTest {};

TEST_F(FuzzSeeds, RenderRecordSeedsRestoreAndSaveTheirOwnBytes) {
  BODY* body = block(2.0);
  auto* render = new ATTRIB_RENDER(body);
  render->set_material(material(0.2, 0.4, 0.6));
  render->set_sides(2);
  ENTITY_LIST model;
  model.add(body);
  model.add(light_);
  model.add(background_);
  write_seed("render_records_fuzzer", "rendered_block_text.sav", model, true);
  write_seed("render_records_fuzzer", "rendered_block_binary.sav", model, false);
  EXPECT_GE(replay_corpus("render_records_fuzzer",
                          [](ENTITY_LIST& restored) {
                            for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
                          }),
            2);
}

}  // namespace
