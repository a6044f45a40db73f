// The blend attribute root: the sheet-face list, copies, save and restore on both sides of the
// versions that change its record, roll back of setters, the base virtual operations, the debug
// print and the trace of losing a blend.
#include "blend_test_support.hxx"

#include "failing_frame.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"

#include <string>

namespace {

// Reports -77 at level 0 and defers to the base at other levels, so that one test has a blend
// whose type differs from the plain one. The inherited constructors attach it to an owner like any
// other blend.
class DerivedBlend : public ATTRIB_BLEND {
public:
    using ATTRIB_BLEND::ATTRIB_BLEND;
    int identity(int level) const override { return level == 0 ? -77 : ATTRIB_BLEND::identity(level); }
};

TEST(BlendAttrib, StartsPendingWithInitialFields) {
    blend_models m;
    // The attribute is attached to the edge by its constructor, so the test never deletes it;
    // find_blend on the owner below must give back this very object.
    auto* a = new ATTRIB_BLEND(m.edge(), bl_stat_agree);
    EXPECT_EQ(a->nfaces(), 0);
    EXPECT_EQ(a->sheet_face_list(), nullptr);
    EXPECT_EQ(a->bl_status(), bl_stat_agree);
    EXPECT_EQ(a->get_error_mess(), 0);
    EXPECT_EQ(a->lop(), nullptr);
    EXPECT_EQ(a->no_out_of_body_ptrs(), 1);
    // Levels count down from the root of the class tree: 2 is the system attribute class, 3 is the
    // blend itself, and level 0 asks for the object's own type, so it agrees with 3 here. Level 4
    // is deeper than this class and gives -1.
    EXPECT_EQ(a->identity(0), ATTRIB_BLEND_TYPE);
    EXPECT_EQ(a->identity(3), ATTRIB_BLEND_TYPE);
    EXPECT_EQ(a->identity(4), -1);
    EXPECT_EQ(a->identity(2), ATTRIB_SYS_TYPE);
    EXPECT_EQ(get_ATTRIB_BLEND_TYPE(), ATTRIB_BLEND_TYPE);
    EXPECT_TRUE(is_ATTRIB_BLEND(a));
    EXPECT_STREQ(a->type_name(), "blend");
    EXPECT_EQ(find_blend(a->owner()), a);
}

TEST(BlendAttrib, SheetFaceListCountsAndRange) {
    blend_models m;
    FACE* f0 = m.face();
    FACE* f1 = m.face();
    FACE* faces[] = {f0, f1};
    auto* a = new ATTRIB_BLEND(m.edge());
    // The rows run on one attribute, so each starts from the list the previous row left: two
    // faces, then no array with -1 kept as the count, then 0, then an array again. The last row
    // passes faces + 1, so index 0 must give f1.
    struct row {
        int n;
        FACE** list;
        int count;
        bool has_array;
    } rows[] = {{2, faces, 2, true}, {-1, nullptr, -1, false}, {0, nullptr, 0, false}, {1, faces + 1, 1, true}};
    for (const row& r : rows) {
        a->set_sheet_face_list(r.n, r.list);
        EXPECT_EQ(a->nfaces(), r.count);
        EXPECT_EQ(a->sheet_face_list() != nullptr, r.has_array) << r.n;
        EXPECT_EQ(a->sheet_face(-1), nullptr);
        // The index one past the end must give null. With a count of -1 this asks for index -1
        // again, so index 0 is asked for separately below.
        EXPECT_EQ(a->sheet_face(r.count), nullptr);
        for (int i = 0; i < r.count; ++i) EXPECT_EQ(a->sheet_face(i), r.list[i]);
        if (r.count <= 0) {
            EXPECT_EQ(a->sheet_face(0), nullptr);
        }
    }
    // A null face empties the list, giving count 0 and no array, instead of storing one null
    // entry.
    a->set_sheet_face(nullptr);
    EXPECT_EQ(a->nfaces(), 0);
    EXPECT_EQ(a->sheet_face_list(), nullptr);
    a->set_sheet_face(f0);
    EXPECT_EQ(a->nfaces(), 1);
    EXPECT_EQ(a->sheet_face(0), f0);
}

TEST(BlendAttrib, SameLengthReusesTheArrayOtherLengthReplacesIt) {
    blend_models m;
    FACE* faces[] = {m.face(), m.face(), m.face()};
    auto* a = new ATTRIB_BLEND(m.edge());
    a->set_sheet_face_list(2, faces);
    FACE** first = a->sheet_face_list();
    FACE* swapped[] = {faces[2], faces[0]};
    a->set_sheet_face_list(2, swapped);
    // Two faces replace two faces in place, so a pointer obtained earlier from sheet_face_list()
    // now shows the new faces.
    EXPECT_EQ(a->sheet_face_list(), first);
    EXPECT_EQ(a->sheet_face(0), faces[2]);
    EXPECT_EQ(a->sheet_face(1), faces[0]);
    // Going from 2 to 3 faces replaces the array, so the address held in first must not be used
    // from here on.
    a->set_sheet_face_list(3, faces);
    EXPECT_EQ(a->nfaces(), 3);
    EXPECT_EQ(a->sheet_face(2), faces[2]);
}

TEST(BlendAttrib, MakeCopyOwnsItsArrayCopyDataStartsFresh) {
    blend_models m;
    FACE* faces[] = {m.face(), m.face()};
    auto* a = new ATTRIB_BLEND(m.edge(), bl_stat_agree);
    a->set_sheet_face_list(2, faces);
    a->set_no_out_of_body_ptrs(0);

    // make_copy() carries over every field set above. The array is a separate one, but its entries
    // point to the same faces, so the copy can be deleted without touching the list of the
    // original.
    auto* history = static_cast<ATTRIB_BLEND*>(a->make_copy());
    EXPECT_EQ(history->nfaces(), 2);
    ASSERT_NE(history->sheet_face_list(), nullptr);
    EXPECT_NE(history->sheet_face_list(), a->sheet_face_list());
    EXPECT_EQ(history->sheet_face(0), faces[0]);
    EXPECT_EQ(history->sheet_face(1), faces[1]);
    EXPECT_EQ(history->bl_status(), bl_stat_agree);
    EXPECT_EQ(history->no_out_of_body_ptrs(), 0);
    delete history;

    ENTITY_LIST scratch;
    // copy_data() takes nothing over from these fields: two faces, an agreeing status and 0 become
    // no faces, an unset status and 1, the values of a new attribute.
    auto* fresh = static_cast<ATTRIB_BLEND*>(a->copy_data(scratch, SCAN_COPY));
    EXPECT_EQ(fresh->nfaces(), 0);
    EXPECT_EQ(fresh->sheet_face_list(), nullptr);
    EXPECT_EQ(fresh->bl_status(), bl_stat_unset);
    EXPECT_EQ(fresh->no_out_of_body_ptrs(), 1);
    delete fresh;

    // This copy has no owner and also starts with initial values. Unlike the two copies above, it
    // is ended with lose() and a flush, not with delete.
    ATTRIB_BLEND* parameters = a->copy();
    EXPECT_EQ(parameters->owner(), nullptr);
    EXPECT_EQ(parameters->nfaces(), 0);
    EXPECT_EQ(parameters->bl_status(), bl_stat_unset);
    EXPECT_EQ(parameters->identity(0), ATTRIB_BLEND_TYPE);
    parameters->lose();
    flush_lost_entities();
}

TEST(BlendAttrib, SaveAndRestoreAcrossVersions) {
    // Ten round trips, two formats by five versions. 104 and 105 lie on either side of the extra
    // integer checked in the next test.
    for (bool text : {true, false})
        for (int version : {104, 105, 199, 200, 201}) {
            blend_models m;
            EDGE* e = m.edge();
            FACE* faces[] = {m.face()};
            // The fields get values other than their initial ones, so finding initial values after
            // the restore shows that they were not carried through the file.
            auto* a = new ATTRIB_BLEND(e, bl_stat_agree);
            a->set_sheet_face_list(1, faces);
            a->set_no_out_of_body_ptrs(0);
            // A second attribute after the blend shows the record was read to its exact end.
            auto* after = new ATTRIB_BLEND(e->start());
            (void)after;
            ENTITY* restored = m.keep(save_and_restore(e, text, version));
            ASSERT_NE(restored, nullptr) << text << " " << version;
            ATTRIB_BLEND* back = find_blend(restored);
            ASSERT_NE(back, nullptr) << text << " " << version;
            EXPECT_EQ(back->nfaces(), 0);
            EXPECT_EQ(back->sheet_face_list(), nullptr);
            EXPECT_EQ(back->bl_status(), bl_stat_unset);
            EXPECT_EQ(back->no_out_of_body_ptrs(), 1);
            EXPECT_NE(find_blend(static_cast<EDGE*>(restored)->start()), nullptr) << text << " " << version;
        }
}

TEST(BlendAttrib, VersionBelow105WritesOneMoreInteger) {
    auto saved_text = [](int version) {
        blend_models m;
        EDGE* e = m.edge();
        new ATTRIB_BLEND(e);
        // The save version is global, so it is noted here and put back right after the save;
        // otherwise later saves would use the old format.
        int previous = get_save_version();
        EXPECT_TRUE(set_save_version(version));
        std::FILE* fp = std::tmpfile();
        ENTITY_LIST list;
        list.add(e);
        EXPECT_TRUE(api_save_entity_list(fp, true, list).ok());
        set_save_version(previous);
        std::rewind(fp);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
        std::fclose(fp);
        size_t at = text.find("blend 3");
        EXPECT_NE(at, std::string::npos);
        // Cuts out the blend's record, from its name up to but not including the '#', so the text
        // ends with the space that follows the last field.
        return text.substr(at, text.find('#', at) - at);
    };
    std::string old_record = saved_text(104);
    std::string new_record = saved_text(105);
    // The extra integer is a 0 with its separating space, hence two characters. Being the last
    // field, it makes the old record end in " 0 ".
    EXPECT_EQ(old_record.size(), new_record.size() + 2) << old_record << " | " << new_record;
    EXPECT_EQ(old_record.substr(old_record.size() - 3), " 0 ") << old_record;
}

TEST(BlendAttrib, FailingPublicFunctionRollsBackSetters) {
    blend_models m;
    FACE* faces[] = {m.face(), m.face()};
    // Made before the failing call, so the roll back undoes the setters but not the attribute,
    // which can still be read afterwards.
    auto* a = new ATTRIB_BLEND(m.edge());
    // Only the address of this object matters, so its operations return dummies. It is destroyed
    // before the models, and the roll back has by then cleared the pointer to it.
    struct editor : BLEND_EDIT {
        box blend_region() override { return box(); }
        SURFACE* support_surface(COEDGE*) override { return nullptr; }
        int adjust_def_point(COEDGE*, const position&, double, position&) override { return 0; }
    } lent;
    run_and_fail([&] {
        a->set_sheet_face_list(2, faces);
        a->set_blend_status(bl_stat_disagree);
        a->set_lop(&lent);
        a->set_no_out_of_body_ptrs(0);
    });
    EXPECT_EQ(a->nfaces(), 0);
    EXPECT_EQ(a->sheet_face_list(), nullptr);
    EXPECT_EQ(a->bl_status(), bl_stat_unset);
    EXPECT_EQ(a->lop(), nullptr);
    EXPECT_EQ(a->no_out_of_body_ptrs(), 1);
}

TEST(BlendAttrib, BaseVirtualOperations) {
    blend_models m;
    auto* a = new ATTRIB_BLEND(m.edge(), bl_stat_agree);
    auto* b = new ATTRIB_BLEND(m.face());
    b->set_sheet_face(m.face());
    auto* derived = new DerivedBlend(m.vertex());
    // Equality goes by type and not by content: the two differ in owner, status and sheet faces
    // and still compare equal, while the derived blend does not.
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *derived);
    EXPECT_EQ(a->continuity(), unset_continuity);
    ENTITY* marker = m.face();
    ENTITY** list = &marker;
    // The base has no supports: it returns 0 and leaves the caller's list pointer, passed by
    // reference, as it was.
    EXPECT_EQ(a->supports(list), 0);
    EXPECT_EQ(list, &marker);
    ENTITY_LIST blends, deletions;
    EXPECT_EQ(a->attach_ints(nullptr, nullptr), 1);
    EXPECT_EQ(a->recompute_blend_geom(0, nullptr), nullptr);

    // The base cannot make sheet faces and raises an error. The frame turns it into an outcome,
    // whose identifier and message are checked below.
    outcome result = api_frame("api_make_faces", [&] {
        blends.add(a);
        a->make_sheet_faces(blends, 0, 1, nullptr, deletions);
    });
    EXPECT_STREQ(result.error_ident(), "BL_UNKNOWN_BLEND");
    EXPECT_STREQ(result.error_message(), "blend of unknown type or on unexpected entity");
    EXPECT_EQ(deletions.count(), 0);
}

TEST(BlendAttrib, DebugPrintShowsSetFieldsOnly) {
    blend_models m;
    FACE* faces[] = {m.face(), m.face()};
    auto* plain = new ATTRIB_BLEND(m.edge());
    std::string quiet = printed([&](FILE* fp) { plain->debug_ent(fp); });
    for (const char* label : {"Status", "Out-of-body ptrs", "Sheet faces", "Error"})
        EXPECT_EQ(quiet.find(label), std::string::npos) << label;

    auto* busy = new ATTRIB_BLEND(m.edge(), bl_stat_agree);
    busy->set_sheet_face_list(2, faces);
    busy->set_no_out_of_body_ptrs(0);
    std::string text = printed([&](FILE* fp) { busy->debug_ent(fp); });
    EXPECT_NE(text.find("Status"), std::string::npos);
    EXPECT_NE(text.find("bl_stat_agree"), std::string::npos);
    EXPECT_NE(text.find("possible"), std::string::npos);
    EXPECT_NE(text.find("Sheet faces"), std::string::npos);
    EXPECT_EQ(text.size() > quiet.size(), true);
}

TEST(BlendAttrib, LoseTracesFromLevelFortyAndAsksSupportsOnlyOnFaces) {
    struct counting_blend : ATTRIB_BLEND {
        using ATTRIB_BLEND::ATTRIB_BLEND;
        // Mutable because supports() is const yet has to count its calls.
        mutable int asked = 0;
        int supports(ENTITY**& list) const override {
            ++asked;
            list = new ENTITY*[1]{owner()};
            return 1;
        }
    };
    // Level 40 prints the trace and level 30 does not. The number of queries depends only on the
    // owner: a face gives 1 even at level 30, an edge gives 0 even at 40. In the last row the
    // expected line must be absent.
    struct row {
        bool on_face;
        int level;
        int asked;
        const char* expected_line;
        bool traced;
    } rows[] = {{true, 40, 1, "\nIn lose bl att, n_supports=1", true},
                {false, 40, 0, "\nlosing blend att ", true},
                {true, 30, 1, "starting to lose", false}};
    for (const row& r : rows) {
        blend_models m;
        // The cast gives both branches of the conditional a common type, as FACE* and EDGE* have
        // none of their own.
        ENTITY* owner = r.on_face ? static_cast<ENTITY*>(m.face()) : m.edge();
        auto* a = new counting_blend(owner);
        ASSERT_TRUE(set_module_debug("blending", r.level));
        std::FILE* fp = std::tmpfile();
        set_debug_file(fp);
        a->lose();
        // The count is read before the flush at the end of the loop, while the lost attribute can
        // still be read.
        int asked = a->asked;
        // The debug file and level are global. Both are reset before the stream is closed, so
        // later output cannot reach a closed file.
        set_debug_file(nullptr);
        set_module_debug("blending", 0);
        std::string text = printed([&](FILE*) {});
        std::rewind(fp);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
        std::fclose(fp);
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(text.find(r.expected_line) != std::string::npos, r.traced) << text;
        EXPECT_EQ(text.find("\nstarting to lose blend att ") != std::string::npos, r.traced);
        flush_lost_entities();
    }
}

}  // namespace
