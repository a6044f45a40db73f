// Saving and restoring whole models: a box with geometry and attributes round trips in both
// forms and at versions on both sides of 200; an unknown subclass restores as its base; and
// damaged files give their error, leave the model as it was and keep nothing they made.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/save_errors.hxx"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Owns one tmpfile() stream, which the C library opens in binary update mode and deletes on close,
// so saved bytes are neither translated nor left on disk.
struct temp_file {
    std::FILE* fp = std::tmpfile();
    ~temp_file() {
        if (fp) std::fclose(fp);
    }
    // The flush and rewind make the written bytes readable from the start; the second rewind
    // leaves the stream there again for whoever reads next.
    std::string contents() {
        std::fflush(fp);
        std::rewind(fp);
        std::string text;
        // An int, not a char, so that a byte 0xFF in the binary form is not taken for EOF.
        int c;
        while ((c = std::fgetc(fp)) != EOF) text.push_back(static_cast<char>(c));
        std::rewind(fp);
        return text;
    }
    // A new file replaces the old one, so a shorter text leaves no tail of earlier bytes. The
    // final rewind is also what the C library requires between writing and reading the same
    // stream.
    void replace(const std::string& text) {
        std::fclose(fp);
        fp = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), fp);
        std::rewind(fp);
    }
};

// Saves the list at `version` and returns the bytes.
std::string save_at(const ENTITY_LIST& list, bool text, int version) {
    EXPECT_TRUE(set_save_version(version));
    temp_file file;
    outcome result = api_save_entity_list(file.fp, text, list);
    // The save version is shared state, so it is put back before the outcome is checked, whether
    // or not the save succeeded; otherwise later saves would be written at this case's version.
    set_save_version(SAVE_VERSION_CURRENT);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    return file.contents();
}

// Takes no version: the stream's own header carries it, as in "solcore_save_text 199", so the
// caller need only say which form the bytes have.
outcome restore_from(const std::string& bytes, bool text, ENTITY_LIST& list) {
    temp_file file;
    file.replace(bytes);
    return api_restore_entity_list(file.fp, text, list);
}

struct round_trip_case {
    bool text;
    int version;
};

class SaveRoundTrip : public ::testing::TestWithParam<round_trip_case> {};

// Saves the box in the case's form and version, restores it beside the original, then compares
// topology and positions, then geometry, then attributes. ASSERT is used where later lines cast or
// dereference the result.
TEST_P(SaveRoundTrip, BoxComesBackWithGeometryAndAttributes) {
    geometric_box box;
    ENTITY_LIST list;
    list.add(box.body);
    std::string bytes = save_at(list, GetParam().text, GetParam().version);

    ENTITY_LIST restored;
    outcome result = restore_from(bytes, GetParam().text, restored);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(restored.count(), 1);
    ASSERT_TRUE(is_BODY(restored[0]));
    BODY* body = static_cast<BODY*>(restored[0]);
    EXPECT_NE(body, box.body);
    // Six faces of one loop each give 6 * 4 = 24 coedges; two coedges share an edge, so there are
    // 24 / 2 = 12 edges, and the box has 8 corners.
    EXPECT_EQ(count_topology(body), (topology_counts{6, 6, 24, 12, 8}));
    EXPECT_EQ(vertex_positions(body).size(), 8u);
    std::vector<position> before = vertex_positions(box.body);
    std::vector<position> after = vertex_positions(body);
    // A tolerance of 0.0 asks for exact coordinates, so the text form must write enough digits to
    // give back the same doubles. Comparing by index also needs the restored vertices to come in
    // the original model order.
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same_point(before[i], after[i], 0.0)) << i;

    // Every face has a plane whose normal points out of the box, every edge a line through
    // its vertices, and the loops are closed rings whose coedges agree.
    ENTITY_LIST faces, edges;
    get_faces(body, faces);
    get_edges(body, edges);
    // An inside point for a box of the default size 2. The sign check below relies on the point
    // being strictly inside, so another size may need another point.
    position centre(1, 1, 1);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        ASSERT_TRUE(is_PLANE(face->geometry()));
        const auto& p = static_cast<const plane&>(face->geometry()->equation());
        // The vector from the centre to a point of the plane has a positive product with the
        // normal just when the normal points outwards. For a root point (2, 0, 0) and normal (1,
        // 0, 0) it is (1, -1, -1) % (1, 0, 0) = 1.
        EXPECT_GT((p.root_point() - centre) % p.normal(), 0.0);
        EXPECT_EQ(face->geometry()->use_count(), 1);
        COEDGE* c = face->loop()->start();
        // Four steps along next() must return to the start. The partner test holds because the box
        // is closed: an edge has one coedge in each of the two faces that meet there.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(c->next()->previous(), c);
            EXPECT_NE(c->partner(), nullptr);
            c = c->next();
        }
        EXPECT_EQ(c, face->loop()->start());
    }
    for (int i = 0; i < edges.count(); ++i) {
        auto* edge = static_cast<EDGE*>(edges[i]);
        ASSERT_TRUE(is_STRAIGHT(edge->geometry()));
        EXPECT_TRUE(edge->geometry()->equation().test_point_tol(edge->end_pos(), 1e-12));
    }

    ATTRIB_TEST_LABEL* label = find_label(body);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->number(), 7);
    EXPECT_EQ(label->weight(), 2.5);
    EXPECT_EQ(label->side(), side_symmetric);
    EXPECT_EQ(label->name(), "lid ok");
    EXPECT_EQ(label->entity(), body);
    ENTITY_LIST labelled;
    int face_labels = 0;
    for (int i = 0; i < faces.count(); ++i)
        if (ATTRIB_TEST_LABEL* l = find_label(faces[i])) {
            ++face_labels;
            EXPECT_EQ(l->name(), "top");
            EXPECT_EQ(l->side(), side_outside);
        }
    EXPECT_EQ(face_labels, 1);
}

// 199 and 200 stand on the two sides of the change from integers to names for enumerations, so
// both branches of the label's save and restore are run in both forms.
INSTANTIATE_TEST_SUITE_P(FormsAndVersions, SaveRoundTrip,
                         ::testing::Values(round_trip_case{true, SAVE_VERSION_CURRENT}, round_trip_case{false, SAVE_VERSION_CURRENT},
                                           round_trip_case{true, 200}, round_trip_case{false, 200},
                                           round_trip_case{true, 199}, round_trip_case{false, 199},
                                           round_trip_case{true, 107}),
                         [](const auto& info) {
                             // Gives names such as text_199 and binary_200. GoogleTest needs them
                             // unique and made of letters, digits and underscores, so a listed
                             // number equal to the current version would clash.
                             return std::string(info.param.text ? "text" : "binary") + "_" + std::to_string(info.param.version);
                         });

TEST(SaveEnumerations, NamesFrom200AndIntegersBefore) {
    geometric_box box;
    ENTITY_LIST list;
    list.add(box.body);
    std::string at_200 = save_at(list, /*text=*/true, 200);
    std::string at_199 = save_at(list, /*text=*/true, 199);
    // The body's label is "symmetric"; in the older form its record holds the integer 3.
    EXPECT_NE(at_200.find(" symmetric "), std::string::npos);
    EXPECT_EQ(at_199.find("symmetric"), std::string::npos);
    EXPECT_NE(at_199.find("test_label 3 sys 2 attrib 1"), std::string::npos);
    EXPECT_EQ(at_199.substr(0, 22), "solcore_save_text 199 ");
}

TEST(SaveUnknownSubclass, RestoresAsItsNearestKnownBase) {
    geometric_box box;
    // The constructor attaches the attribute to the face, so the test keeps no pointer to it. The
    // fixture puts no label on faces[0], which lets the loop below expect this record as the
    // face's first attribute.
    new ATTRIB_TEST_UNKNOWN(box.faces[0], 9.5);
    ENTITY_LIST list;
    list.add(box.body);
    for (bool text : {true, false}) {
        std::string bytes = save_at(list, text, SAVE_VERSION_CURRENT);
        ENTITY_LIST restored;
        outcome result = restore_from(bytes, text, restored);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        ENTITY_LIST faces;
        get_faces(restored[0], faces);
        ATTRIB* attribute = faces[0]->attrib();
        ASSERT_NE(attribute, nullptr);
        // The reader knows the label but not its subclass: the label's fields come back, the
        // subclass's are skipped, and the records after it are read as usual.
        EXPECT_TRUE(is_ATTRIB_TEST_LABEL(attribute));
        EXPECT_FALSE(is_ATTRIB_TEST_UNKNOWN(attribute));
        EXPECT_EQ(static_cast<ATTRIB_TEST_LABEL*>(attribute)->number(), 11);
        EXPECT_EQ(static_cast<ATTRIB_TEST_LABEL*>(attribute)->name(), "unknown kind");
        EXPECT_EQ(count_topology(restored[0]), (topology_counts{6, 6, 24, 12, 8}));
        EXPECT_TRUE(api_del_entity(restored[0]).ok());
    }
}

TEST(SaveList, OnlyTheListedEntitiesAreReturnedAndLostOnesAreSkipped) {
    geometric_box first, second, gone;
    ENTITY_LIST list;
    list.add(first.body);
    list.add(gone.body);
    list.add(second.body);
    gone.body->lose();  // lost, not yet flushed: still readable, but not part of the model
    gone.body = nullptr;  // the save's frame flushes it: the fixture must not touch it again
    std::string bytes = save_at(list, false, SAVE_VERSION_CURRENT);
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_from(bytes, false, restored).ok());
    ASSERT_EQ(restored.count(), 2);
    EXPECT_TRUE(is_BODY(restored[0]));
    EXPECT_TRUE(is_BODY(restored[1]));
    EXPECT_NE(restored[0], restored[1]);
    for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
    flush_lost_entities();
}

// ---- damaged files ------------------------------------------------------------------------------

struct damaged_case {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string text;
    // The fault's index within kernel_save_errmod, not the error number of the outcome; the test
    // converts the latter with index_of.
    int fault;
    const char* detail;  // a part of the outcome's detail
};

// A body whose lump is the next record.
const std::string header2 = "solcore_save_text 202 2 1\n-0 body 1 $-1 $1 $-1 $-1 #\n";

class SaveDamaged : public ::testing::TestWithParam<damaged_case> {};

TEST_P(SaveDamaged, GivesItsErrorAndLeavesNothingBehind) {
    const damaged_case& c = GetParam();
    geometric_box box;  // the model that must stay as it was
    topology_counts counts = count_topology(box.body);
    // Entities lost by earlier work are flushed before the count is taken; if they went during the
    // restore instead, the live count would fall, and the comparison would fail or hide a leak.
    flush_lost_entities();
    long live = live_entity_count();
    ENTITY_LIST restored;
    outcome result = restore_from(c.text, /*text=*/true, restored);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(kernel_save_errmod.index_of(result.error_number()), c.fault)
        << c.name << ": " << result.error_ident() << " " << result.detail();
    EXPECT_NE(result.detail().find(c.detail), std::string::npos) << c.name << ": " << result.detail();
    EXPECT_EQ(restored.count(), 0);
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live) << c.name;
    EXPECT_EQ(count_topology(box.body), counts);
}

// In these texts the header gives the version and then the record count, $n points to record n
// with $-1 for none, @n gives a string's length and # ends a record. In lump_cycle record 1 names
// itself as the next lump. In coedge_ring_disagrees record 3 gives record 2 as its next, while
// record 2 gives record 1 as its previous. In record_reached_from_nothing no pointer leads to
// record 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDamaged,
    ::testing::Values(
        damaged_case{"truncated_record", header2 + "-1 lump 1 $-1 $-1 $-1", SAVE_TRUNCATED, "record 1 (lump)"},
        damaged_case{"missing_record", header2 + "end_of_save\n", SAVE_TRUNCATED, "1 of 2 records"},
        damaged_case{"unknown_identifier", header2 + "-1 gadget 1 $-1 #\nend_of_save\n", SAVE_BAD_IDENT, "gadget"},
        damaged_case{"levels_out_of_order", header2 + "-1 plane 3 surface 1 $-1 #\nend_of_save\n", SAVE_BAD_IDENT, "level"},
        damaged_case{"wrong_kind_of_item", header2 + "-1 lump 1 $-1 2.5 $-1 $0 #\nend_of_save\n", SAVE_WRONG_TYPE, "record 1"},
        damaged_case{"enum_out_of_table",
                     "solcore_save_text 202 2 1\n-0 body 1 $1 $-1 $-1 $-1 #\n"
                     "-1 test_label 3 sys 2 attrib 1 $-1 $0 $-1 $-1 1 0.5 sideways @1 x #\nend_of_save\n",
                     SAVE_BAD_ENUM, "record 1 (test_label)"},
        damaged_case{"old_enum_out_of_range",
                     "solcore_save_text 199 2 1\n-0 body 1 $1 $-1 $-1 $-1 #\n"
                     "-1 test_label 3 sys 2 attrib 1 $-1 $0 $-1 $-1 1 0.5 9 @1 x #\nend_of_save\n",
                     SAVE_BAD_VALUE, "label side"},
        damaged_case{"pointer_out_of_range", header2 + "-1 lump 1 $-1 $-1 $77 $0 #\nend_of_save\n", SAVE_BAD_POINTER, "outside"},
        damaged_case{"pointer_of_wrong_type", header2 + "-1 vertex 1 $-1 $-1 0 #\nend_of_save\n", SAVE_BAD_POINTER, "body lump"},
        damaged_case{"count_larger_than_file", "solcore_save_text 202 999999 1\n-0 body 1 $-1 $-1 $-1 $-1 #\n", SAVE_BAD_COUNT, "999999"},
        damaged_case{"edge_count_larger_than_file", header2 + "-1 vertex 1 $-1 $-1 100000 #\nend_of_save\n", SAVE_BAD_COUNT, "record 1"},
        damaged_case{"string_without_end",
                     "solcore_save_text 202 2 1\n-0 body 1 $1 $-1 $-1 $-1 #\n"
                     "-1 test_label 3 sys 2 attrib 1 $-1 $0 $-1 $-1 1 0.5 inside @4000 abc",
                     SAVE_BAD_STRING, "record 1"},
        damaged_case{"lump_cycle", header2 + "-1 lump 1 $-1 $1 $-1 $0 #\nend_of_save\n", SAVE_CYCLE, "lump"},
        damaged_case{"coedge_ring_disagrees",
                     "solcore_save_text 202 4 1\n-0 loop 1 $-1 $-1 $1 $-1 #\n"
                     "-1 coedge 1 $-1 $2 $3 $-1 $-1 forward $0 $-1 #\n"
                     "-2 coedge 1 $-1 $3 $1 $-1 $-1 forward $0 $-1 #\n"
                     "-3 coedge 1 $-1 $2 $2 $-1 $-1 forward $0 $-1 #\nend_of_save\n",
                     SAVE_BAD_POINTER, "disagree"},
        damaged_case{"attribute_outside_its_owners_chain",
                     "solcore_save_text 202 2 1\n-0 body 1 $-1 $-1 $-1 $-1 #\n"
                     "-1 attrib 1 $-1 $0 $-1 $-1 #\nend_of_save\n",
                     SAVE_BAD_POINTER, "owner's chain"},
        damaged_case{"record_reached_from_nothing", "solcore_save_text 202 3 1\n-0 body 1 $-1 $1 $-1 $-1 #\n" "-1 lump 1 $-1 $-1 $-1 $0 #\n-2 vertex 1 $-1 $-1 0 #\nend_of_save\n",
                     SAVE_BAD_POINTER, "not reached"},
        damaged_case{"singular_transform",
                     "solcore_save_text 202 2 1\n-0 body 1 $-1 $-1 $-1 $1 #\n"
                     "-1 transform 1 $-1 1 0 0 0 1 0 0 0 1 0 0 0 0 #\nend_of_save\n",
                     SAVE_BAD_VALUE, "inverted"},
        damaged_case{"version_too_new", "solcore_save_text 900 0 0\nend_of_save\n", SAVE_BAD_VERSION, "900"},
        damaged_case{"not_a_save_file", "hello world\n", SAVE_BAD_HEADER, "hello"},
        damaged_case{"records_after_the_last", header2 + "-1 lump 1 $-1 $-1 $-1 $0 #\n-2 lump 1 $-1 $-1 $-1 $0 #\n",
                     SAVE_BAD_COUNT, "go on"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A system attribute whose fixing fails while `refusing` is set, after its base has fixed its
// own references: what a class whose fix checks its fields would do with the nulls that the
// clearing of a failed restore gives it.
class TEST_STUBBORN_MARK : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_STUBBORN_MARK, ATTRIB_SYS)
public:
    explicit TEST_STUBBORN_MARK(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
    // Static, as the restore makes the objects and calls their fix itself, leaving the test no
    // instance to set. It must be reset after use, or later fixes of this class would fail too.
    static inline bool refusing = false;
};
ENTITY_TYPE_DECL(TEST_STUBBORN_MARK)
ENTITY_IMPLEMENT(TEST_STUBBORN_MARK, ATTRIB_SYS, "test_stubborn")
ENTITY_RESTORE_DEF(TEST_STUBBORN_MARK, ATTRIB_SYS_subclasses)
void TEST_STUBBORN_MARK::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void TEST_STUBBORN_MARK::restore_common() { ATTRIB_SYS::restore_common(); }
void TEST_STUBBORN_MARK::copy_common(ENTITY_LIST& list, const TEST_STUBBORN_MARK* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
}
void TEST_STUBBORN_MARK::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void TEST_STUBBORN_MARK::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_SYS::fix_common(array, reason);
    // The base has already fixed its references here, so the failure comes with the attribute part
    // done. Message 0 is the one the test looks for as API_FAILED.
    if (refusing) sys_error(kernel_api_errmod.message_code(0), "stubborn mark");
}
void TEST_STUBBORN_MARK::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }
void TEST_STUBBORN_MARK::fixup_copy(TEST_STUBBORN_MARK* copy) const { ATTRIB_SYS::fixup_copy(copy); }

namespace {

// A restore that fails rolls back what it made after clearing its references; a record whose
// clearing fails is named in the outcome, which keeps the restore's own error.
TEST(SaveDamaged, ARecordWhoseReferencesCannotBeClearedIsReported) {
    // Record 1 is the refusing mark, attached to the body of record 0. The text stops inside
    // record 2 with no #, so the restore fails as truncated and then has the mark's references to
    // clear, which is where the refusal is met.
    const std::string text = "solcore_save_text 202 3 1\n-0 body 1 $1 $-1 $-1 $-1 #\n"
                             "-1 test_stubborn 3 sys 2 attrib 1 $-1 $0 $-1 $-1 #\n"
                             "-2 lump 1 $-1 $-1 $-1";
    flush_lost_entities();
    long live = live_entity_count();
    TEST_STUBBORN_MARK::refusing = true;
    ENTITY_LIST restored;
    outcome result = restore_from(text, /*text=*/true, restored);
    // Reset before the first ASSERT, which returns from the test on failure and would leave the
    // flag set.
    TEST_STUBBORN_MARK::refusing = false;
    ASSERT_FALSE(result.ok());
    // The first error stays the outcome's number; the failed clearing is only added to the detail,
    // with its count and the type of the record.
    EXPECT_EQ(kernel_save_errmod.index_of(result.error_number()), SAVE_TRUNCATED) << result.detail();
    EXPECT_NE(result.detail().find("record 2 (lump)"), std::string::npos) << result.detail();
    EXPECT_NE(result.detail().find("the references of 1 restored record could not be cleared"), std::string::npos)
        << result.detail();
    EXPECT_NE(result.detail().find("test_stubborn: API_FAILED"), std::string::npos) << result.detail();
    EXPECT_EQ(restored.count(), 0);
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live);
    // Without the refusal the same data gives the restore's error alone.
    outcome plain = restore_from(text, /*text=*/true, restored);
    EXPECT_EQ(plain.detail().find("could not be cleared"), std::string::npos) << plain.detail();
}

TEST(SaveDamagedBinary, CutAnywhereGivesAnErrorAndLeavesNothingBehind) {
    geometric_box box;
    ENTITY_LIST list;
    list.add(box.body);
    std::string bytes = save_at(list, /*text=*/false, SAVE_VERSION_CURRENT);
    flush_lost_entities();
    long live = live_entity_count();
    // Every cut of the stream must fail cleanly.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        ENTITY_LIST restored;
        outcome result = restore_from(bytes.substr(0, cut), /*text=*/false, restored);
        ASSERT_FALSE(result.ok()) << cut;
        EXPECT_GE(kernel_save_errmod.index_of(result.error_number()), 0) << cut << " " << result.error_ident();
        flush_lost_entities();
        // ASSERT, since one leaked entity would make the comparison fail for each later cut as
        // well.
        ASSERT_EQ(live_entity_count(), live) << cut;
    }
}

}  // namespace

namespace {

// A binary file carried by the application's own storage (here a string), as a document
// archive or the clipboard carries it: only read and write are replaced.
class string_file : public BinaryFile {
public:
    std::string bytes;
    // Where the next read starts. Writing appends without moving it, so one object can be saved to
    // and then restored from with no rewind. Inside this class the name hides the kernel's
    // position type.
    std::size_t position = 0;
    std::size_t read(void* data, std::size_t length, int) override {
        // A read past the end gives what is left: with 10 bytes remaining, a request for 16
        // returns 10 and the next returns 0. As long as bytes is not shortened, position stays
        // within the size and the subtraction cannot wrap.
        std::size_t n = std::min(length, bytes.size() - position);
        std::memcpy(data, bytes.data() + position, n);
        position += n;
        return n;
    }
    void write(const void* data, std::size_t length, int) override {
        bytes.append(static_cast<const char*>(data), length);
    }
};

TEST(SaveFileInterface, ApplicationStorageCarriesTheBinaryForm) {
    geometric_box box;
    ENTITY_LIST list;
    list.add(box.body);
    string_file file;
    ASSERT_TRUE(api_save_entity_list_file(&file, list).ok());
    EXPECT_EQ(file.bytes.substr(0, 8), "SOLCOREB");
    ENTITY_LIST restored;
    outcome result = api_restore_entity_list_file(&file, restored);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(restored.count(), 1);
    EXPECT_EQ(count_topology(restored[0]), (topology_counts{6, 6, 24, 12, 8}));
    EXPECT_EQ(find_label(restored[0])->name(), "lid ok");
    // The same storage cut short gives an error, not a model.
    string_file cut;
    // Needs an object of its own, as the read position of the first one has already moved on.
    cut.bytes = file.bytes.substr(0, file.bytes.size() / 2);
    ENTITY_LIST none;
    EXPECT_FALSE(api_restore_entity_list_file(&cut, none).ok());
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(api_restore_entity_list_file(nullptr, none).ok());
    EXPECT_TRUE(api_del_entity(restored[0]).ok());
}

}  // namespace

namespace {

TEST(SaveTransform, ABodyKeepsItsPlacement) {
    geometric_box box;
    // The turn about z and the shift do not commute, so a restore that mixed up their order, or
    // dropped one of them, would move the test point elsewhere.
    transf placed = rotate_transf(0.5, vector(0, 0, 1)) * translate_transf(vector(1, -2, 3));
    ASSERT_TRUE(api_apply_transf(box.body, placed).ok());
    ENTITY_LIST list;
    list.add(box.body);
    for (bool text : {true, false}) {
        ENTITY_LIST restored;
        ASSERT_TRUE(restore_from(save_at(list, text, SAVE_VERSION_CURRENT), text, restored).ok());
        BODY* body = static_cast<BODY*>(restored[0]);
        ASSERT_NE(body->transform(), nullptr);
        EXPECT_EQ(body->transform()->use_count(), 1);
        // Off the z axis, so that the rotation moves this point as well as the shift; a point on
        // the axis would not show a lost rotation.
        position p(2, 2, 2);
        EXPECT_TRUE(same_point(p * body->transform()->transform(), p * placed, 1e-12)) << text;
        EXPECT_TRUE(api_del_entity(body).ok());
    }
}

}  // namespace

namespace {

TEST(SaveEquations, LimitsOfCurvesAndSurfacesComeBack) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    line.limit(interval(-1.0, 4.0));
    plane flat(position(0, 0, 1), unit_vector(0, 0, 1));
    // Limited in u alone, so that the restore must keep the two directions apart: u comes back
    // ending at 2 and v stays infinite.
    flat.limit_u(interval(0.0, 2.0));
    ENTITY_LIST list;
    list.add(make_curve(line));
    list.add(make_surface(flat));
    for (bool text : {true, false}) {
        ENTITY_LIST restored;
        outcome result = restore_from(save_at(list, text, SAVE_VERSION_CURRENT), text, restored);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        // This reference and the surface's below lead into the restored entities, so they are used
        // before the loop at the end of the pass loses them.
        const curve& c = static_cast<CURVE*>(restored[0])->equation();
        ASSERT_TRUE(c.subsetted());
        EXPECT_EQ(c.param_range().start_pt(), -1.0);
        EXPECT_EQ(c.param_range().end_pt(), 4.0);
        const surface& s = static_cast<SURFACE*>(restored[1])->equation();
        EXPECT_TRUE(s.subsetted_u());
        EXPECT_FALSE(s.subsetted_v());
        EXPECT_EQ(s.param_range_u().end_pt(), 2.0);
        EXPECT_TRUE(s.param_range_v().infinite_interval());
        for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
    }
    // No body or fixture holds the two saved entities, so the test itself must lose them before
    // the flush.
    for (int i = 0; i < list.count(); ++i) list[i]->lose();
    flush_lost_entities();
}

}  // namespace

namespace {

// The fuzzer's seeds are files this kernel wrote; they must stay readable, or the fuzzer
// would start from data that fail at once.
TEST(SaveCorpus, FuzzerSeedsRestore) {
    const char* seeds[] = {"box_text_202.sav", "box_binary_202.sav", "box_text_199.sav", "box_binary_107.sav",
                           "text_entity.sav"};
    for (const char* name : seeds) {
        std::string path = (std::filesystem::path(FAMILY_SOURCE_DIR) / "fuzz" / "corpus" / "restore" / name).string();
        std::FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr) << path;
        char magic[8] = {};
        bool binary = std::fread(magic, 1, 8, fp) == 8 && std::memcmp(magic, "SOLCOREB", 8) == 0;
        // The restore expects the header first, so the eight bytes read as a probe must be offered
        // again.
        std::rewind(fp);
        ENTITY_LIST restored;
        outcome result = api_restore_entity_list(fp, !binary, restored);
        // Closed before the ASSERT, which would return and leave the file open.
        std::fclose(fp);
        ASSERT_TRUE(result.ok()) << name << ": " << result.error_ident() << " " << result.detail();
        EXPECT_EQ(restored.count(), 1) << name;
        for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
    }
}

}  // namespace
