// The Boolean records fuzzer's seeds: a block whose entities carry the Boolean attributes a
// save holds (intersection coedge, edge, vertex, face-face, edge-face and disposal marks), in
// both forms.
#include <gtest/gtest.h>

#include "corpus_replay.hxx"
#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Hangs six kinds of Boolean attribute on one block, writes the block out as a text and a binary
// seed, then replays the corpus over them. The attributes point at other entities of the same
// block, so a restore has to rebuild links as well as values. The block must stay alive until both
// seeds are written, and is deleted before the replay.
TEST(FuzzSeeds, BooleanRecordSeedsRestoreAndSaveTheirOwnBytes) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    ENTITY_LIST faces, edges, vertices, coedges;
    get_faces(block, faces);
    get_edges(block, edges);
    get_vertices(block, vertices);
    get_coedges(block, coedges);
    // The fixed indices reach no further than faces[4], within a block's six faces. Each attribute
    // gets an owner of its own.
    auto* face = static_cast<FACE*>(faces[0]);
    auto* edge = static_cast<EDGE*>(edges[0]);
    new ATTRIB_INTCOED(static_cast<COEDGE*>(coedges[0]), face, face_symmetric, static_cast<COEDGE*>(coedges[1]),
                       coedge_edge);
    auto* intedge = new ATTRIB_INTEDGE(edge);
    intedge->set_this_body(static_cast<EDGE*>(edges[1]), 1);
    new ATTRIB_INTVERT(static_cast<VERTEX*>(vertices[0]), edge, 0.25, nullptr, static_cast<VERTEX*>(vertices[1]),
                       0.75, nullptr);
    new ATTRIB_EFINT(static_cast<EDGE*>(edges[2]), static_cast<FACE*>(faces[1]), nullptr, 0.1, 0.9);
    new ATTRIB_FACEINT(static_cast<FACE*>(faces[2]), static_cast<FACE*>(faces[3]), nullptr);
    new ATTRIB_DISPOSE(static_cast<FACE*>(faces[4]), discard_face, 0);
    ENTITY_LIST model;
    model.add(block);
    write_seed("boolean_records_fuzzer", "marked_block_text.sav", model, true);
    write_seed("boolean_records_fuzzer", "marked_block_binary.sav", model, false);
    api_del_entity(block);
    // The two seeds written above are the least that must be counted; other files in the corpus
    // may raise the number.
    EXPECT_GE(replay_corpus("boolean_records_fuzzer",
                            [](ENTITY_LIST& restored) {
                                for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
                            }),
              2);
}

}  // namespace
