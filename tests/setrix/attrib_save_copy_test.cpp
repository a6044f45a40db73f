// Every Boolean attribute class saves and restores (text and binary, on both sides of the
// version that writes enumerations by name), is found by its type, and copies with a model
// carrying only its saved fields.
#include "setrix_test_support.hxx"

#include "solcore/copy.hxx"

#include <functional>
#include <string>

namespace {

// Runs eight attribute classes through three shared checks: type queries, save and restore, and
// copying. Each table row pairs a maker, which hangs an attribute with set values on a new owner
// and returns that owner, with a checker for what is left after a round trip. The tests find the
// attribute by the row's type code before calling the checker. Since the checkers downcast without
// a test of their own, a row's code, maker and checker must name the same class. Edge-face
// attributes also enter a global list, which the tests reset once they are done with it. A last
// test reads the saved text itself.
struct attrib_case {
    const char* name;
    // Points at the class's type code, which is read when a test dereferences it and not when the
    // row is built.
    int* type;
    // Makes an owner carrying one attribute of the class with every field set.
    std::function<ENTITY*(attrib_models&)> make;
    // Checks the attribute found on a restored or copied owner.
    std::function<void(ATTRIB*)> check;
};

std::vector<attrib_case> cases() {
    return {
        {"intcoed", &ATTRIB_INTCOED_TYPE,
         [](attrib_models& m) -> ENTITY* {
             COEDGE* c = m.coedge();
             // Nothing here deletes the attribute: it is tied to its owner through the first
             // constructor argument, and the tests reach it from there. The other makers work the
             // same way.
             auto* a = new ATTRIB_INTCOED(c, m.face(), face_symmetric, m.coedge(), coedge_edge);
             a->set_face_seen();
             return c;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_INTCOED*>(found);
             // The relation is the one value expected back as the maker passed it; the face, the
             // body coedge and the seen flag were set too, but must come back empty.
             EXPECT_EQ(a->face_rel(), face_symmetric);
             EXPECT_EQ(a->body_entity(), nullptr);
             EXPECT_EQ(a->body_coedge(), nullptr);
             EXPECT_EQ(a->type(), coedge_face);  // derived from the absent body coedge
             EXPECT_EQ(a->face_seen(), 0);
             EXPECT_EQ(a->conf(), conf_unset);
         }},
        {"intedge", &ATTRIB_INTEDGE_TYPE,
         [](attrib_models& m) -> ENTITY* {
             EDGE* e = m.edge();
             auto* a = new ATTRIB_INTEDGE(e);
             // Sets an entity and sense 1, so the null and 0 in the checker prove that they were
             // dropped, not that they were never set.
             a->set_this_body(m.edge(), 1);
             a->set_fuzzy_int();
             return e;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_INTEDGE*>(found);
             EXPECT_EQ(a->this_entity(), nullptr);
             EXPECT_EQ(a->this_sense(), 0);
             EXPECT_EQ(a->fuzzy_int(), 0);
             EXPECT_EQ(a->partner(), nullptr);
         }},
        {"intvert", &ATTRIB_INTVERT_TYPE,
         [](attrib_models& m) -> ENTITY* {
             VERTEX* v = m.vertex();
             new ATTRIB_INTVERT(v, m.edge(), 0.25, nullptr, m.vertex(1), 0.75, nullptr);
             return v;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_INTVERT*>(found);
             EXPECT_EQ(a->this_entity(), nullptr);
             EXPECT_EQ(a->this_edge_param(), 0.0);
             EXPECT_EQ(a->other_edge_param(), 0.0);
         }},
        {"intgraph", &ATTRIB_INTGRAPH_TYPE,
         [](attrib_models& m) -> ENTITY* {
             BODY* b = m.body();
             new ATTRIB_INTGRAPH(b, new shell_lump(nullptr, m.face(), 1, nullptr, face_outside));
             return b;
         },
         [](ATTRIB* found) { EXPECT_EQ(static_cast<ATTRIB_INTGRAPH*>(found)->sl_list(), nullptr); }},
        {"efint", &ATTRIB_EFINT_TYPE,
         [](attrib_models& m) -> ENTITY* {
             EDGE* e = m.edge();
             // The range 0.1 to 0.9 must come back as 0.0 to 0.0, and owner_is_edge() as 0 even
             // though the attribute sits on an edge again.
             new ATTRIB_EFINT(e, m.face(), nullptr, 0.1, 0.9);
             return e;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_EFINT*>(found);
             EXPECT_EQ(a->entity(), nullptr);
             EXPECT_EQ(a->range_start(), 0.0);
             EXPECT_EQ(a->range_end(), 0.0);
             EXPECT_EQ(a->owner_is_edge(), 0);
             // Leaves only this lambda on failure, before the null list would be used; the calling
             // test goes on.
             ASSERT_NE(attrib_efint_list(), nullptr);
             EXPECT_GE(attrib_efint_list()->lookup(a), 0);  // entered like any other
         }},
        {"faceint", &ATTRIB_FACEINT_TYPE,
         [](attrib_models& m) -> ENTITY* {
             FACE* f = m.face();
             new ATTRIB_FACEINT(f, m.face(), nullptr);
             return f;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_FACEINT*>(found);
             EXPECT_EQ(a->blank_face, nullptr);
             EXPECT_EQ(a->int_list, nullptr);
         }},
        {"dispose", &ATTRIB_DISPOSE_TYPE,
         [](attrib_models& m) -> ENTITY* {
             FACE* f = m.face();
             // Both arguments differ from the expected retain_face and 1, so a pass shows that the
             // values fell back to defaults.
             new ATTRIB_DISPOSE(f, discard_face, 0);
             return f;
         },
         [](ATTRIB* found) {
             auto* a = static_cast<ATTRIB_DISPOSE*>(found);
             EXPECT_EQ(a->disposal(), retain_face);
             EXPECT_EQ(a->from_blank(), 1);
         }},
        {"split", &ATTRIB_SPLIT_TYPE,
         [](attrib_models& m) -> ENTITY* {
             EDGE* e = m.edge();
             // The record is not the attribute's; the attribute's history keeps no copy of it.
             static edge_split* record = nullptr;
             // The static is shared by every table that cases() returns, because each holds the
             // same lambda. A new call therefore frees the record of the call before, whose model
             // has gone out of scope by then.
             delete record;
             record = new edge_split(nullptr, nullptr, 0.5);
             new ATTRIB_SPLIT(e, record);
             return e;
         },
         [](ATTRIB* found) { EXPECT_EQ(static_cast<ATTRIB_SPLIT*>(found)->split_list(), nullptr); }},
    };
}

TEST(BooleanAttribs, TypeNamesLevelsAndTypeTests) {
    attrib_models m;
    for (const attrib_case& c : cases()) {
        SCOPED_TRACE(c.name);
        ENTITY* owner = c.make(m);
        ATTRIB* a = find_sys_attrib<ATTRIB>(owner, *c.type);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->type_name(), c.name);
        // Levels count down the class chain: 2 is ATTRIB_SYS and 3 the class itself, which 0 also
        // gives. Level 4 is deeper than the class and gives -1, while -1 goes one step up from it,
        // to ATTRIB_SYS.
        EXPECT_EQ(a->identity(3), *c.type);
        EXPECT_EQ(a->identity(0), *c.type);
        EXPECT_EQ(a->identity(2), ATTRIB_SYS_TYPE);
        EXPECT_EQ(a->identity(4), -1);
        EXPECT_EQ(a->identity(-1), ATTRIB_SYS_TYPE);
        EXPECT_EQ(a->entity(), owner);
        a->debug_ent(nullptr);  // a print without a file writes nothing and follows no record
        EXPECT_FALSE(printed([&](std::FILE* fp) { a->debug_ent(fp); }).empty());
    }
    init_attrib_efint_list(0);
}

TEST(BooleanAttribs, SaveAndRestoreKeepOnlyTheSavedFields) {
    for (bool text : {true, false})
        for (int version : {199, 200, SAVE_VERSION_CURRENT})
            for (const attrib_case& c : cases()) {
                SCOPED_TRACE(std::string(c.name) + (text ? " text " : " binary ") + std::to_string(version));
                attrib_models m;
                ENTITY* restored = m.keep(save_and_restore(c.make(m), text, version));
                ASSERT_NE(restored, nullptr);
                ATTRIB* a = find_sys_attrib<ATTRIB>(restored, *c.type);
                ASSERT_NE(a, nullptr);
                // The attribute must name the restored entity as its owner, not the one that was
                // saved.
                EXPECT_EQ(a->entity(), restored);
                c.check(a);
                // Comes before the end of the loop body, so the list is reset while this round's
                // model still exists.
                init_attrib_efint_list(0);
            }
}

TEST(BooleanAttribs, CopiesCarryTheSavedFieldsOnTheCopiedOwner) {
    for (const attrib_case& c : cases()) {
        SCOPED_TRACE(c.name);
        attrib_models m;
        ENTITY* owner = c.make(m);
        ENTITY* copy = m.keep(copy_entity_from_entity(owner));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, owner);
        ATTRIB* a = find_sys_attrib<ATTRIB>(copy, *c.type);
        ASSERT_NE(a, nullptr);
        // The copy needs an attribute object of its own; sharing the original's would pass the
        // field checks but tie two owners to one attribute.
        EXPECT_NE(a, find_sys_attrib<ATTRIB>(owner, *c.type));
        EXPECT_EQ(a->entity(), copy);
        c.check(a);
        init_attrib_efint_list(0);
    }
}

// The coedge relation is the one field written by name from version 200 and as an integer
// before; the text file shows which.
TEST(BooleanAttribs, CoedgeRelationIsWrittenByNameFromVersion200) {
    struct row {
        int version;
        bool name_written;
    } rows[] = {{199, false}, {200, true}};
    for (const row& r : rows) {
        attrib_models m;
        COEDGE* c = m.coedge();
        new ATTRIB_INTCOED(c, nullptr, face_antisymmetric);
        // The save version is a global setting, so the old value is kept and put back before the
        // text is examined.
        int previous = get_save_version();
        ASSERT_TRUE(set_save_version(r.version));
        std::string text = printed([&](std::FILE* fp) {
            ENTITY_LIST list;
            list.add(c);
            EXPECT_TRUE(api_save_entity_list(fp, /*text_mode=*/true, list).ok());
        });
        set_save_version(previous);
        EXPECT_EQ(text.find("antisymmetric") != std::string::npos, r.name_written) << text;
        // Shows that the attribute was written in both versions. Without this, a missing relation
        // name at 199 could just mean a missing attribute.
        EXPECT_NE(text.find("intcoed"), std::string::npos);
    }
}

}  // namespace
