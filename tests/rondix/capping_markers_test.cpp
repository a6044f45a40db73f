// Capping markers: the box record, copy links, deletion lists and saved surfaces; how each
// behaves under the kernel's copy, split, lose, save and restore, and history roll back.
#include "blend_test_support.hxx"

#include "failing_frame.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/plane.hxx"

#include <string>

namespace {

// Exercises four small attributes that capping leaves on entities: a box, a pair of copy links, a
// pointer to a deletion list and a saved surface with its box. The tests attach them to loose
// edges and faces, run a kernel operation on the owner and look the result up through the finders.
// What survives depends on the marker and on the operation, so a copy, a split and a history copy
// of the same marker may differ. Copy links join two markers and have to be cleared from both
// ends, while deletion lists live outside the model and are shared by several markers.
box unit_box() { return box(position(0, 0, 0), position(1, 1, 1)); }

TEST(CappingMarkers, IdentityLevelsAndNames) {
    blend_models m;
    EDGE* e = m.edge();
    struct row {
        ATTRIB* a;
        int type;
        const char* name;
    } rows[] = {{new ATTRIB_BOX(e), ATTRIB_BOX_TYPE, "box"},
                {new ATT_COPY_MARKER(e), ATT_COPY_MARKER_TYPE, "copy_marker"},
                {new ATTRIB_DEL(e), ATTRIB_DEL_TYPE, "delete"},
                {new ATT_CAP_EXT(e), ATT_CAP_EXT_TYPE, "cap_ext"}};
    // One table serves the four classes because they sit at the same depth. Level 3 is the class
    // itself and 4 is past the end; -1 counts one step up from the class, so it gives the same
    // parent type as level 2.
    for (const row& r : rows) {
        EXPECT_EQ(r.a->identity(0), r.type) << r.name;
        EXPECT_EQ(r.a->identity(3), r.type) << r.name;
        EXPECT_EQ(r.a->identity(4), -1) << r.name;
        EXPECT_EQ(r.a->identity(2), ATTRIB_SYS_TYPE) << r.name;
        EXPECT_EQ(r.a->identity(-1), ATTRIB_SYS_TYPE) << r.name;
        EXPECT_STREQ(r.a->type_name(), r.name);
        EXPECT_EQ(r.a->owner(), e);
    }
    EXPECT_TRUE(is_ATTRIB_BOX(rows[0].a));
    EXPECT_FALSE(is_ATTRIB_BOX(rows[1].a));
    EXPECT_TRUE(is_ATT_COPY_MARKER(rows[1].a));
    EXPECT_TRUE(is_ATTRIB_DEL(rows[2].a));
    EXPECT_TRUE(is_ATT_CAP_EXT(rows[3].a));
    EXPECT_FALSE(is_ATT_CAP_EXT(nullptr));
}

// The region belongs to one entity's place in space. An entity copy therefore starts with an empty
// box, while a split piece takes the whole region undivided and a history copy must match its
// source exactly.
TEST(CappingMarkers, BoxCopyGetsDefaultSplitKeepsRegion) {
    blend_models m;
    EDGE* e = m.edge();
    ATTRIB_BOX* a = set_box_att(e, unit_box());
    EXPECT_EQ(find_box_att(e), a);
    EXPECT_EQ(a->region(), unit_box());
    box other(position(2, 2, 2), position(3, 3, 3));
    // A second call reuses the marker and replaces its region. The two boxes are disjoint, so a
    // merge of them would not equal the new one.
    EXPECT_EQ(set_box_att(e, other), a);
    EXPECT_EQ(a->region(), other);

    EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    ATTRIB_BOX* copied = find_box_att(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->region().empty());

    EDGE* piece = m.edge();
    split_attrib(e, piece);
    ASSERT_NE(find_box_att(piece), nullptr);
    EXPECT_EQ(find_box_att(piece)->region(), other);

    auto* history = static_cast<ATTRIB_BOX*>(a->make_copy());
    EXPECT_EQ(history->region(), other);
    delete history;
    EXPECT_EQ(find_box_att(m.vertex()), nullptr);
}

TEST(CappingMarkers, CopyLinksEachMarkerWithItsCopy) {
    blend_models m;
    EDGE* e = m.edge();
    auto* source = new ATT_COPY_MARKER(e);
    EXPECT_EQ(source->duplicate(), nullptr);
    EXPECT_EQ(source->original(), nullptr);
    EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    ATT_COPY_MARKER* dup = find_copy_att(copy);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, source);
    EXPECT_EQ(dup->original(), source);
    EXPECT_EQ(source->duplicate(), dup);
    // The owner accessors go through the linked marker to the entity it hangs on, which leads from
    // an edge to its copy and back.
    EXPECT_EQ(source->duplicate_owner(), copy);
    EXPECT_EQ(dup->original_owner(), e);

    // A second copy replaces the source's link; the first copy still names its source.
    EDGE* again = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    ATT_COPY_MARKER* dup2 = find_copy_att(again);
    // A source has room for one duplicate, so after several copies the two directions disagree:
    // dup still leads to source, but source leads to dup2.
    EXPECT_EQ(source->duplicate(), dup2);
    EXPECT_EQ(dup->original(), source);

    // A split piece starts unlinked.
    EDGE* piece = m.edge();
    split_attrib(e, piece);
    ATT_COPY_MARKER* fresh = find_copy_att(piece);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->duplicate(), nullptr);
    EXPECT_EQ(fresh->original(), nullptr);
}

// Each marker holds a plain pointer to the other, so whichever is lost first has to null its
// partner's link; otherwise that link would outlast the marker it names.
TEST(CappingMarkers, LosingEitherEndClearsTheOtherLink) {
    for (bool lose_source : {true, false}) {
        blend_models m;
        EDGE* e = m.edge();
        auto* source = new ATT_COPY_MARKER(e);
        EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
        ATT_COPY_MARKER* dup = find_copy_att(copy);
        ASSERT_NE(dup, nullptr);
        if (lose_source) {
            source->lose();
            EXPECT_EQ(dup->original(), nullptr);
            EXPECT_EQ(find_copy_att(e), nullptr);
        } else {
            dup->lose();
            EXPECT_EQ(source->duplicate(), nullptr);
        }
        flush_lost_entities();
    }
}

TEST(CappingMarkers, DeletionListFollowsSplitAndLose) {
    // The lists outlive the entities whose attributes point at them.
    ENTITY_LIST doomed;
    ENTITY_LIST other;
    // Declared after the lists and so destroyed before them, since C++ destroys locals in reverse
    // order.
    blend_models m;
    EDGE* e = m.edge();
    doomed.add(e);
    // Markers are keyed by entity and list together: asking again with the same list returns the
    // same marker, while another list adds a second marker to the edge.
    ATTRIB_DEL* a = add_del_att(e, &doomed);
    EXPECT_EQ(a->list(), &doomed);
    EXPECT_EQ(add_del_att(e, &doomed), a);
    ATTRIB_DEL* b = add_del_att(e, &other);
    EXPECT_NE(b, a);
    EXPECT_EQ(find_del_att(e, &other), b);
    EXPECT_EQ(find_del_att(e, &doomed), a);
    // A null list is compared as a value and is not a wildcard. Neither marker on e has one,
    // whereas the save test below finds its restored marker this way because its list is null.
    EXPECT_EQ(find_del_att(e, nullptr), nullptr);
    EXPECT_EQ(doomed.count(), 1);  // the constructor adds nothing

    EDGE* piece = m.edge();
    // Both markers on e react to the split, each putting the piece on its own list. lookup returns
    // an index, or -1 when the entity is absent.
    split_attrib(e, piece);
    EXPECT_GE(doomed.lookup(piece), 0);
    EXPECT_GE(other.lookup(piece), 0);
    EXPECT_EQ(find_del_att(piece, &doomed)->list(), &doomed);

    // A copy keeps the list but does not join it.
    EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    EXPECT_NE(find_del_att(copy, &doomed), nullptr);
    EXPECT_EQ(doomed.lookup(copy), -1);

    // Losing the marker takes its owner off the list. The piece stays, having a marker of its own.
    a->lose();
    EXPECT_EQ(doomed.lookup(e), -1);
    EXPECT_GE(doomed.lookup(piece), 0);
    flush_lost_entities();
}

TEST(CappingMarkers, CapExtKeepsItsSurfaceAndGrowsItsBox) {
    blend_models m;
    FACE* f = m.face();
    plane p(position(0, 0, 1), unit_vector(0, 0, 1));
    ATT_CAP_EXT* a = get_cap_ext(f, p, unit_box());
    ASSERT_NE(a->saved_surface(), nullptr);
    // The marker must hold its own duplicate, because p is a local of this test and would leave a
    // dangling pointer.
    EXPECT_NE(a->saved_surface(), static_cast<const surface*>(&p));
    EXPECT_DOUBLE_EQ(static_cast<const plane*>(a->saved_surface())->root_point().z(), 1.0);
    EXPECT_EQ(a->region(), unit_box());
    plane q(position(5, 5, 5), unit_vector(1, 0, 0));
    // With a marker already on the face, get_cap_ext returns it as it stands and ignores the new
    // surface and box. Growing the box takes an explicit add_box.
    EXPECT_EQ(get_cap_ext(f, q, box(position(9, 9, 9))), a);
    EXPECT_EQ(a->region(), unit_box());
    EXPECT_EQ(find_cap_ext(f), a);

    a->add_box(box(position(2, 3, 4)));
    // The union of the unit box and the point (2, 3, 4): the low corner stays at the origin and
    // the high corner moves out to the point.
    EXPECT_EQ(a->region(), box(position(0, 0, 0), position(2, 3, 4)));

    // Without a box the region is infinite, meaning no limit, unlike ATTRIB_BOX, whose default is
    // empty.
    auto* unbounded = new ATT_CAP_EXT(m.face());
    EXPECT_EQ(unbounded->saved_surface(), nullptr);
    EXPECT_TRUE(unbounded->region().infinite_box());

    ENTITY_LIST scratch;
    // Unlike the box marker, this one carries its contents through an entity copy. The surface is
    // duplicated, so the copy can be deleted below without touching the original's surface.
    auto* copied = static_cast<ATT_CAP_EXT*>(a->copy_data(scratch, SCAN_COPY));
    ASSERT_NE(copied->saved_surface(), nullptr);
    EXPECT_NE(copied->saved_surface(), a->saved_surface());
    EXPECT_EQ(copied->region(), a->region());
    delete copied;
    auto* history = static_cast<ATT_CAP_EXT*>(a->make_copy());
    ASSERT_NE(history->saved_surface(), nullptr);
    EXPECT_NE(history->saved_surface(), a->saved_surface());
    delete history;
}

TEST(CappingMarkers, FailingPublicFunctionRollsBackAddBoxAndLinks) {
    blend_models m;
    FACE* f = m.face();
    auto* ext = new ATT_CAP_EXT(f, nullptr, unit_box());
    EDGE* e = m.edge();
    auto* source = new ATT_COPY_MARKER(e);
    // Inside the failing call the box grows to (5, 5, 5) and source gains a duplicate. Both
    // changes must be known to the history to be undone; a leftover link would name a marker from
    // the rolled back copy.
    run_and_fail([&] {
        ext->add_box(box(position(5, 5, 5)));
        copy_entity_from_entity(e);
    });
    EXPECT_EQ(ext->region(), unit_box());
    EXPECT_EQ(source->duplicate(), nullptr);
}

TEST(CappingMarkers, SaveAndRestoreGiveDefaultContents) {
    for (bool text : {true, false})
        for (int version : {199, 200, 201}) {
            ENTITY_LIST list;
            blend_models m;
            EDGE* e = m.edge();
            set_box_att(e, unit_box());
            new ATT_COPY_MARKER(e);
            new ATTRIB_DEL(e, &list);
            // The plane is handed over to the marker, and nothing here deletes it.
            new ATT_CAP_EXT(e, new plane(position(0, 0, 0), unit_vector(0, 0, 1)), unit_box());
            new ATTRIB_BLEND(e);  // read after them: shows each record was read to its end
            ENTITY* back = m.keep(save_and_restore(e, text, version));
            ASSERT_NE(back, nullptr);
            std::string where = std::to_string(text) + " " + std::to_string(version);
            ASSERT_NE(find_box_att(back), nullptr) << where;
            EXPECT_TRUE(find_box_att(back)->region().empty()) << where;
            ATT_COPY_MARKER* marker = find_copy_att(back);
            ASSERT_NE(marker, nullptr) << where;
            EXPECT_EQ(marker->original(), nullptr);
            EXPECT_EQ(marker->duplicate(), nullptr);
            ASSERT_NE(find_del_att(back, nullptr), nullptr) << where;
            ATT_CAP_EXT* ext = find_cap_ext(back);
            ASSERT_NE(ext, nullptr) << where;
            EXPECT_EQ(ext->saved_surface(), nullptr);
            EXPECT_TRUE(ext->region().infinite_box());
            EXPECT_NE(find_blend(back), nullptr) << where;
        }
}

TEST(CappingMarkers, DebugPrints) {
    blend_models m;
    EDGE* e = m.edge();
    ATTRIB_BOX* b = set_box_att(e, unit_box());
    std::string box_text = printed([&](FILE* fp) { b->debug_ent(fp); });
    EXPECT_NE(box_text.find("Box"), std::string::npos);
    EXPECT_NE(box_text.find("[0, 1] [0, 1] [0, 1]"), std::string::npos) << box_text;
    auto* marker = new ATT_COPY_MARKER(e);
    std::string marker_text = printed([&](FILE* fp) { marker->debug_ent(fp); });
    EXPECT_NE(marker_text.find("Original"), std::string::npos);
    EXPECT_NE(marker_text.find("Duplicate"), std::string::npos);
    // Built with neither surface nor box: the print still has to show the surface label and write
    // the infinite region as open intervals.
    auto* ext = new ATT_CAP_EXT(e);
    std::string ext_text = printed([&](FILE* fp) { ext->debug_ent(fp); });
    EXPECT_NE(ext_text.find("Surface:"), std::string::npos);
    EXPECT_NE(ext_text.find("(-inf, inf) (-inf, inf) (-inf, inf)"), std::string::npos) << ext_text;
}

}  // namespace
