// Storage: the buffered stream, the binary save through archives and the clipboard, and text
// part files.
#include "deskvu_fixture.hxx"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A memory file that counts what reaches it.
class counting_file : public CMemFile {
  public:
    // Counts calls as well as passing the bytes on, since the length alone cannot show whether two
    // writes were merged.
    void Write(const void* buffer, std::size_t count) override {
        ++writes;
        CMemFile::Write(buffer, count);
    }
    int writes = 0;
};

TEST(MfcFileBuffer, KeepsUpTo2048BytesAndSendsLargerWritesAtOnce) {
    std::vector<unsigned char> data(4096, 7);
    counting_file small;
    {
        MfcFile stream(&small);
        // Exactly 2048 bytes still fit: nothing reaches the file until the stream is destroyed at
        // the end of this block.
        stream.write(data.data(), 2048, 0);
        EXPECT_EQ(small.GetLength(), 0);
        EXPECT_EQ(stream.pending(), 2048u);
    }
    EXPECT_EQ(small.GetLength(), 2048); // written out when the stream goes
    counting_file large;
    MfcFile stream(&large);
    stream.write(data.data(), 10, 0);
    // One byte over the limit goes past the buffer. The 10 bytes already waiting must leave first
    // or the file would be out of order, which makes two writes in all.
    stream.write(data.data(), 2049, 0);
    EXPECT_EQ(large.GetLength(), 10 + 2049); // the pending 10 first, then the 2049 directly
    EXPECT_EQ(large.writes, 2);
}

TEST(MfcFileBuffer, ReadsWhatThereIsAndMarksAreLogicalOffsets) {
    CMemFile file;
    std::vector<unsigned char> bytes(100);
    // Each byte holds its own offset, so a value read back tells where in the file it came from.
    for (int i = 0; i < 100; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    file.set_bytes(bytes);
    MfcFile stream(&file);
    unsigned char out[300] = {};
    EXPECT_EQ(stream.read(out, 10, 0), 10u);
    EXPECT_EQ(stream.set_mark(), 10); // the buffer read ahead, but the stream stands at 10
    EXPECT_EQ(stream.read(out, 5, 0), 5u);
    EXPECT_EQ(out[0], 10);
    // Going back to 10 also undoes the read of five bytes. Of the 300 asked for next, the 90 left
    // are delivered, with values 10 to 99, and the short count is no error.
    EXPECT_EQ(stream.goto_mark(10), 10);
    EXPECT_EQ(stream.read(out, 300, 0), 90u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[89], 99);

    CMemFile written;
    MfcFile writer(&written);
    writer.write(bytes.data(), 10, 0);
    // While writing, the mark includes bytes still waiting in the buffer.
    EXPECT_EQ(writer.set_mark(), 10);
}

TEST(MfcFileBuffer, ABinarySaveWithStringsRoundTripsThroughTheBuffer) {
    // Reading strings peeks their lengths through marks: bytes buffered must not be lost.
    CMemFile file;
    {
        MfcFile writer(&file);
        // The texts alone come to 70 + 720 + 2700 = 3490 bytes, more than one buffer of 2048, so
        // the entries run across a refill.
        for (int i = 0; i < 400; ++i) {
            std::string text = "entry " + std::to_string(i);
            writer.write_string(text.c_str());
            writer.write_long(i);
        }
    }
    file.Seek(0, CFile::begin);
    MfcFile reader(&file);
    for (int i = 0; i < 400; ++i) {
        std::string expected = "entry " + std::to_string(i);
        // Asking for the length must not use it up: the next call reads the same string from its
        // beginning. The assertions stop at the first mismatch, because all later reads would be
        // out of step.
        ASSERT_EQ(reader.read_string_length(), expected.size()) << i;
        ASSERT_EQ(reader.read_string(), expected) << i;
        ASSERT_EQ(reader.read_long(), i) << i;
    }
}

using Storage = DocumentFixture;

TEST_F(Storage, TextPartFilesAreKnownByTheirExtension) {
    struct path_case {
        const char* path;
        bool text_part_file;
    };
    // Case is ignored, but the extension must match in full and follow a dot: a longer one, a
    // shorter one and a bare name without a dot are all refused.
    const path_case cases[] = {{"model.zbt", true}, {"MODEL.ZBT", true}, {"model.zbtx", false},
                               {"zbt", false},      {".zb", false},      {"model.sat", false}};
    for (const path_case& c : cases) {
        clear_save_load_reports();
        std::string path = std::string("/nonexistent-dir/") + c.path;
        // A text part file is tried (and fails to open here); any other is left to the host.
        EXPECT_EQ(document->OnOpenDocument(c.path), 0) << c.path;
        EXPECT_EQ(document->OnOpenDocument(path.c_str()), 0) << c.path;
        // Both kinds return 0, so the reports tell them apart: a text part file leaves one for
        // each of the two calls, any other leaves none.
        EXPECT_EQ(save_load_reports().size(), c.text_part_file ? 2u : 0u) << c.path;
    }
}

TEST_F(Storage, AFailedOpenReportsTheFailedToOpenPrompt) {
    EXPECT_EQ(document->LoadZbtFile("/nonexistent-dir/model.zbt"), 0);
    ASSERT_EQ(save_load_reports().size(), 1u);
    EXPECT_EQ(save_load_reports()[0].prompt, 0xF101u);
    EXPECT_TRUE(save_load_reports()[0].loading);
}

// Uses the directory named by the environment variable, or /tmp when it is not set, and creates it
// if needed. If that fails, the file goes to /tmp instead.
std::string temp_path(const char* name) {
    const char* dir = std::getenv("FAMILY_TEST_OUTPUT");
    std::string base = dir ? dir : "/tmp";
    std::string command = "mkdir -p '" + base + "'";
    if (std::system(command.c_str()) != 0) return "/tmp/" + std::string(name);
    return base + "/" + name;
}

TEST_F(Storage, BlockAndCylinderTravelThroughATextPartFile) {
    BODY* block = nullptr;
    BODY* cylinder = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok());
    ASSERT_TRUE(MakeCylinderOrCone(position(20, 0, 0), position(20, 0, 5), 2, 2, 2, nullptr, cylinder).ok());
    std::string path = temp_path("deskvu_block_cylinder.zbt");
    ASSERT_EQ(document->OnSaveDocument(path.c_str()), 1);

    CDocument other_host;
    CVornDoc other(&other_host);
    ASSERT_EQ(other.OnOpenDocument(path.c_str()), 1);
    ENTITY_LIST bodies;
    // The part can hold entities other than bodies, such as a camera, and these must not disturb
    // the count.
    entity_test_filter only_bodies([](const ENTITY* e) { return is_BODY(e); });
    other.Part()->get_entities(bodies, &only_bodies);
    ASSERT_EQ(bodies.count(), 2);
    EXPECT_EQ(face_count(bodies[0]), 6);
    // The side and the two end caps. Block first, cylinder second: the order of saving is kept.
    EXPECT_EQ(face_count(bodies[1]), 3);
    EXPECT_TRUE(other_host.IsModified());
    // A single undo has to remove both bodies.
    other.OnEditUndo(); // the load is one step
    EXPECT_EQ(part_body_count(other.Part()), 0);
    std::remove(path.c_str());
}

TEST_F(Storage, AFailedSaveKeepsTheFileThatWasThere) {
    std::string path = temp_path("deskvu_kept.zbt");
    {
        // The inner block closes the stream, so the old text is on disk before the save is tried.
        std::ofstream old(path);
        old << "previous contents";
    }
    PART* own = part();
    own->set_flags(0);
    document->DeletePart(own); // no part: the save fails
    // Opening the file for writing before knowing that there is a part to save would already have
    // emptied it, and the comparison below would fail.
    EXPECT_EQ(document->SaveZbtFile(path.c_str()), 0);
    std::ifstream kept(path);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "previous contents");
    std::remove(path.c_str());
}

TEST_F(Storage, TheDocumentTravelsThroughTheHostsArchive) {
    BODY* block = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok());
    // Set by hand so that the 0 checked after storing can only come from Serialize.
    part()->set_modified(1);
    CMemFile file;
    CArchive store(&file, CArchive::store);
    document->Serialize(store);
    EXPECT_EQ(part()->modified(), 0);
    EXPECT_GT(file.GetLength(), 0);

    CDocument other_host;
    CVornDoc other(&other_host);
    file.Seek(0, CFile::begin);
    CArchive load(&file, CArchive::load);
    other.Serialize(load);
    ENTITY_LIST loaded;
    other.Part()->get_entities(loaded);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(face_count(loaded[0]), 6);
    // Loading also puts the entities on display, without a further call.
    EXPECT_TRUE(is_displayed(loaded[0]));
}

TEST_F(Storage, TruncatedDataLoadNothingAndChangeNothing) {
    BODY* block = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok());
    CMemFile file;
    ASSERT_EQ(document->SaveFile(&file, nullptr), 1);
    std::vector<unsigned char> bytes = file.bytes();
    // Half of the data begins correctly and then breaks off, so the load fails on its way and not
    // at the first byte.
    bytes.resize(bytes.size() / 2);
    CMemFile truncated;
    truncated.set_bytes(bytes);
    // Taken just before the load: whatever entities the failed attempt creates must be gone again
    // afterwards.
    long live = live_entity_count();
    EXPECT_EQ(document->LoadFile(&truncated, nullptr), 0);
    EXPECT_EQ(part()->count(), 1);
    EXPECT_EQ(live_entity_count(), live);
    EXPECT_EQ(errors_shown(), 1);
    CArchive load(&truncated, CArchive::load);
    truncated.Seek(0, CFile::begin);
    // The same failure has two forms: LoadFile shows an error and returns 0, while Serialize
    // throws. The rewind above is needed because the first attempt moved the file position.
    EXPECT_THROW(document->Serialize(load), CArchiveException);
}

TEST_F(Storage, SelectionsTravelWithoutChangingTheSelection) {
    CVornSelection empty;
    CMemFile nothing;
    // An empty selection counts as a successful save that writes no bytes.
    EXPECT_EQ(document->SaveFile(&nothing, &empty), 1);
    EXPECT_EQ(nothing.GetLength(), 0);

    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), a).ok());
    ASSERT_TRUE(MakeBlock(position(3, 0, 0), position(4, 1, 1), b).ok());
    CVornSelection* selection = document->GetSelection();
    selection->Add(a);
    selection->Add(b);
    {
        // Without a camera: the two bodies alone.
        CMemFile file;
        ASSERT_EQ(document->SaveFile(&file, selection), 1);
        CDocument other_host;
        CVornDoc other(&other_host);
        CVornSelection into;
        file.Seek(0, CFile::begin);
        ASSERT_EQ(other.LoadFile(&file, &into), 1);
        EXPECT_EQ(into.GetCount(), 2);
    }
    // Called for its effect: from here on the document has a camera, and saving the selection
    // sends it along, so three entities arrive where two did before.
    document->GetDefaultCamera();
    CSharedFile clipboard;
    ASSERT_EQ(document->SaveFile(&clipboard, selection), 1);
    EXPECT_EQ(selection->GetEntityList()->count(), 2); // the camera went in a list of its own
    EXPECT_NE(document->FindCamera(), nullptr);

    CDocument other_host;
    CVornDoc other(&other_host);
    CVornSelection into;
    clipboard.Seek(0, CFile::begin);
    ASSERT_EQ(other.LoadFile(&clipboard, &into), 1);
    EXPECT_EQ(into.GetCount(), 3); // two bodies and the camera
    EXPECT_EQ(part_body_count(other.Part()), 2);
    EXPECT_NE(other.FindCamera(), nullptr);
    // The shared memory grows in whole steps of 4096 bytes, so its capacity may be larger than the
    // data.
    EXPECT_EQ(clipboard.capacity() % 4096, 0u);
}

} // namespace
