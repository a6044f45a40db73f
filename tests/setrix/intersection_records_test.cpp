// Edge-face records and their library-wide list, face-face records, disposal verdicts and
// split points: ownership of the intersector's records, history notices and debug prints.
#include "setrix_test_support.hxx"

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "failing_frame.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/kernel_init.hxx"

#include <string>

namespace {

// The new record is put in front of next, so record_at(e, 0.25, record_at(e, 0.75)) gives the
// chain 0.25 then 0.75. The curve-surface intersection lies at (param, 0, 0) and is reached
// through the record. The caller gets a bare pointer, which the tests hand to an attribute on the
// edge.
edge_face_int* record_at(EDGE* edge, double param, edge_face_int* next = nullptr) {
    auto* cs = new curve_surf_int(nullptr, position(param, 0, 0), param, curve_unknown, curve_unknown);
    auto* ef = new edge_face_int(next, edge, cs);
    ef->param = param;
    return ef;
}

// Returns -1 for no list at all and 0 for a list without live attributes, so a check for 0 also
// proves that the list exists. The list is fetched anew on each call because the tests free and
// rebuild it.
int listed() { return attrib_efint_list() == nullptr ? -1 : attrib_efint_list()->iteration_count(); }

// The attribute list is shared by the whole library, so each test must start without one and leave
// none behind; otherwise the counts would depend on the order of the tests.
class EdgeFaceRecords : public ::testing::Test {
protected:
    void SetUp() override { init_attrib_efint_list(0); }
    void TearDown() override {
        // The attributes still listed are lost first and freed by the flush after it. Both steps
        // run before m is destroyed, while the edges, faces and vertices that own the attributes
        // still exist.
        init_attrib_efint_list(0);
        flush_lost_entities();
    }
    attrib_models m;
};

TEST_F(EdgeFaceRecords, InitWithoutAListCreatesOnlyWhenKeeping) {
    init_attrib_efint_list(0);
    EXPECT_EQ(attrib_efint_list(), nullptr);
    init_attrib_efint_list(1);
    ASSERT_NE(attrib_efint_list(), nullptr);
    EXPECT_EQ(listed(), 0);
}

TEST_F(EdgeFaceRecords, ConstructorsListTheAttributeAndSayWhetherTheOwnerIsAnEdge) {
    EDGE* e = m.edge();
    FACE* f = m.face();
    EDGE* other_edge = m.edge();
    auto* on_edge = new ATTRIB_EFINT(e, f, record_at(e, 0.5), 0.0, 1.0);
    auto* against_edge = new ATTRIB_EFINT(e, other_edge, nullptr, 0.2, 0.4);
    // The vertex attribute is given the very record that on_edge holds, not a copy. The later
    // tests rely on this sharing to show which of the two attributes owns it.
    auto* on_vertex = new ATTRIB_EFINT(e->start(), f, on_edge->int_list(), 0, 0);
    EXPECT_EQ(listed(), 3);
    EXPECT_EQ(on_edge->owner_is_edge(), 1);
    EXPECT_EQ(on_vertex->owner_is_edge(), 0);
    EXPECT_EQ(on_edge->face(), f);
    EXPECT_EQ(on_edge->edge(), nullptr);
    EXPECT_EQ(against_edge->edge(), other_edge);
    EXPECT_EQ(against_edge->face(), nullptr);
    EXPECT_EQ(against_edge->range_start(), 0.2);
    EXPECT_EQ(against_edge->range_end(), 0.4);
    against_edge->disable();
    EXPECT_EQ(against_edge->entity(), nullptr);
}

TEST_F(EdgeFaceRecords, KeepingInitLosesEveryRecordAndLeavesAnEmptyList) {
    EDGE* e = m.edge();
    FACE* f = m.face();
    // The edge attribute holds the chain 0.25 then 0.75, and the vertex attribute below points
    // into its middle, at 0.75. If both freed what they point to, the second record would be freed
    // twice.
    auto* a = new ATTRIB_EFINT(e, f, record_at(e, 0.25, record_at(e, 0.75)), 0.0, 1.0);
    auto* v = new ATTRIB_EFINT(e->end(), f, a->int_list()->next, 0, 0);
    init_attrib_efint_list(1);
    EXPECT_TRUE(a->is_lost());
    EXPECT_TRUE(v->is_lost());
    // Being marked as lost is not enough: the attribute must also be unlinked from its owner, or a
    // later search on the edge or vertex would still find it.
    EXPECT_EQ(find_sys_attrib<ATTRIB>(e, ATTRIB_EFINT_TYPE), nullptr);
    EXPECT_EQ(find_sys_attrib<ATTRIB>(e->end(), ATTRIB_EFINT_TYPE), nullptr);
    EXPECT_EQ(listed(), 0);
    ASSERT_NE(attrib_efint_list(), nullptr);
    // The list's own count is checked besides the iteration count, so lost attributes may not
    // linger in either figure.
    EXPECT_EQ(attrib_efint_list()->count(), 0);
    flush_lost_entities();  // frees the edge's two records once, the vertex's none
    // The constructor puts the attribute on the list and links it to the edge, so no pointer is
    // kept here. The non-keeping call below must find it through the list and unlink it before the
    // list goes.
    new ATTRIB_EFINT(e, f, nullptr, 0, 1);
    init_attrib_efint_list(0);
    EXPECT_EQ(attrib_efint_list(), nullptr);
    EXPECT_EQ(find_sys_attrib<ATTRIB>(e, ATTRIB_EFINT_TYPE), nullptr);
}

TEST_F(EdgeFaceRecords, StoppingTheKernelLosesTheRecordsAndFreesTheList) {
    // Starting from a use count of zero makes the terminate call below the one that brings the
    // kernel down. With another user still counted, the checks after it would say nothing about
    // shutdown.
    ASSERT_EQ(kernel_use_count(), 0);
    ASSERT_NE(initialize_kernel(), 0);
    EDGE* e = m.edge();
    FACE* f = m.face();
    auto* a = new ATTRIB_EFINT(e, static_cast<ENTITY*>(f), record_at(e, 0.5), 0, 1);
    EXPECT_EQ(a->face(), f);  // the face given as an entity is still seen as a face
    ASSERT_NE(terminate_kernel(), 0);
    EXPECT_EQ(attrib_efint_list(), nullptr);
    EXPECT_TRUE(a->is_lost());
    EXPECT_EQ(find_sys_attrib<ATTRIB>(e, ATTRIB_EFINT_TYPE), nullptr);
}

TEST_F(EdgeFaceRecords, AVertexAttributeNeverFreesTheEdgesRecord) {
    EDGE* e = m.edge();
    FACE* f = m.face();
    auto* on_edge = new ATTRIB_EFINT(e, f, record_at(e, 0.0), 0.0, 1.0);
    auto* on_vertex = new ATTRIB_EFINT(e->start(), f, on_edge->int_list(), 0, 0);
    on_vertex->lose();
    // Losing an attribute only marks it; the flush destroys it. Without this step a wrong free of
    // the shared record could not yet have happened when the reads below are made.
    flush_lost_entities();
    EXPECT_EQ(listed(), 1);
    ASSERT_NE(on_edge->int_list(), nullptr);
    EXPECT_EQ(on_edge->int_list()->param, 0.0);  // still readable (the sanitiser build checks)
    EXPECT_EQ(on_edge->int_list()->edge, e);
}

TEST_F(EdgeFaceRecords, HistoryCopyIsUnlistedAndOwnsNothing) {
    EDGE* e = m.edge();
    auto* a = new ATTRIB_EFINT(e, m.face(), record_at(e, 0.5), 0.1, 0.9);
    // The copy stands for the backup that history keeps of a changed attribute. It takes over the
    // plain values, such as the range end of 0.9, but must leave the records with a, or both would
    // free them.
    auto* backup = static_cast<ATTRIB_EFINT*>(a->make_copy());
    EXPECT_EQ(backup->int_list(), nullptr);
    EXPECT_EQ(backup->entity(), a->entity());
    EXPECT_EQ(backup->range_end(), 0.9);
    EXPECT_EQ(attrib_efint_list()->lookup(backup), -1);
    EXPECT_EQ(listed(), 1);
    backup->lose();
}

TEST_F(EdgeFaceRecords, NoticesLeaveRejoinAndHandOverRecords) {
    EDGE* e = m.edge();
    auto* a = new ATTRIB_EFINT(e, m.face(), record_at(e, 0.5), 0, 1);
    // A CREATE notice means that the creation is being undone, so the attribute leaves the list.
    // The DELETE notice below undoes a deletion and puts it back. The count therefore goes from 1
    // to 0 and back to 1.
    a->roll_notify(CREATE_BULLETIN, nullptr);
    EXPECT_EQ(listed(), 0);
    a->roll_notify(DELETE_BULLETIN, nullptr);
    EXPECT_EQ(listed(), 1);
    // b starts without records, so whatever it holds after the CHANGE notice can only have come
    // from a. The chain moves by pointer and a is left with null, which keeps a single owner.
    auto* b = new ATTRIB_EFINT(m.edge(), m.face(), nullptr, 0, 1);
    edge_face_int* records = a->int_list();
    a->roll_notify(CHANGE_BULLETIN, b);
    EXPECT_EQ(a->int_list(), nullptr);
    EXPECT_EQ(b->int_list(), records);
    // A notice that it comes back after the list was freed makes a new list.
    init_attrib_efint_list(0);
    // With a null owner, c is reachable only through the list and this pointer. The constructor
    // makes a new list, because the previous one was just freed.
    auto* c = new ATTRIB_EFINT(nullptr, m.face(), nullptr, 0, 0);
    // c has to leave the list before it is freed below; a listed attribute would be lost by that
    // call and could not come back afterwards.
    c->roll_notify(CREATE_BULLETIN, nullptr);
    init_attrib_efint_list(0);
    c->roll_notify(DELETE_BULLETIN, nullptr);
    EXPECT_EQ(listed(), 1);
    c->lose();
    // Zero, not -1: losing the last attribute empties the list but does not free it.
    EXPECT_EQ(listed(), 0);
}

// The body mixes a creation, a change and a loss in one failing frame, so the roll back has to
// undo all three and keep the list in step with the attributes.
TEST_F(EdgeFaceRecords, AFailedFunctionTakesItsRecordsAwayAndKeepsOlderOnes) {
    EDGE* e = m.edge();
    FACE* f = m.face();
    auto* kept = new ATTRIB_EFINT(e, f, record_at(e, 0.5), 0, 1);
    edge_face_int* records = kept->int_list();
    EDGE* other = m.edge();
    run_and_fail([&] {
        new ATTRIB_EFINT(other, f, nullptr, 0, 1);       // created, then rolled away
        new ATTRIB_DISPOSE(e);                              // links after kept: a change of kept
        kept->lose();                                       // lost, then brought back
    });
    EXPECT_FALSE(kept->is_lost());
    // The same pointer shows that the records ended up with kept again and did not stay with, or
    // get freed by, a backup made for the change.
    EXPECT_EQ(kept->int_list(), records);
    // A count of 1 shows both that the attribute made on the other edge has left the list and that
    // kept was not entered twice when it came back.
    EXPECT_EQ(listed(), 1);
    EXPECT_GE(attrib_efint_list()->lookup(kept), 0);
    EXPECT_EQ(find_sys_attrib<ATTRIB_EFINT>(e, ATTRIB_EFINT_TYPE), kept);
}

TEST_F(EdgeFaceRecords, DebugPrintOfAnEdgeShowsEveryRecordAndOfAVertexTheFirst) {
    EDGE* e = m.edge();
    FACE* f = m.face();
    auto* empty = new ATTRIB_EFINT(m.edge(), f, nullptr, 0, 1);
    std::string none = printed([&](std::FILE* fp) { empty->debug_ent(fp); });
    EXPECT_NE(none.find("Intersection"), std::string::npos);
    EXPECT_NE(none.find("NULL"), std::string::npos) << none;
    auto* two = new ATTRIB_EFINT(e, f, record_at(e, 0.25, record_at(e, 0.75)), 0, 1);
    // Both attributes start at the same two-record chain, so the difference in the printed text
    // comes from the kind of owner. The row of equal signs appears only in the edge's text.
    auto* vertex = new ATTRIB_EFINT(e->start(), f, two->int_list(), 0, 0);
    std::string edge_text = printed([&](std::FILE* fp) { two->debug_ent(fp); });
    std::string vertex_text = printed([&](std::FILE* fp) { vertex->debug_ent(fp); });
    EXPECT_NE(edge_text.find("============"), std::string::npos) << edge_text;
    EXPECT_EQ(vertex_text.find("============"), std::string::npos) << vertex_text;
}

// ---- ATTRIB_FACEINT -------------------------------------------------------------------------

surf_surf_int* curves(int count) {
    surf_surf_int* list = nullptr;
    // Each curve is put in front of the list so far, so the last one made is the head. A count of
    // 0 gives a null list.
    for (int i = 0; i < count; ++i) list = new surf_surf_int(nullptr, list);
    return list;
}

TEST(FaceFaceRecords, OwnsItsCurvesAndItsBackupOwnsNone) {
    attrib_models m;
    FACE* blank = m.face();
    auto* a = new ATTRIB_FACEINT(m.face(), blank, curves(3));
    auto* backup = static_cast<ATTRIB_FACEINT*>(a->make_copy());
    EXPECT_EQ(backup->int_list, nullptr);
    EXPECT_EQ(backup->blank_face, blank);
    backup->lose();
    // The backup is really destroyed here, so the walk below would read freed memory if it had
    // taken the curves with it.
    flush_lost_entities();
    int count = 0;
    for (surf_surf_int* s = a->int_list; s != nullptr; s = s->next) ++count;
    EXPECT_EQ(count, 3);
    a->lose();
    flush_lost_entities();  // frees the three curves (the sanitiser build checks for leaks)
}

TEST(FaceFaceRecords, ARollBackOverAChangeKeepsTheCurves) {
    attrib_models m;
    FACE* tool = m.face();
    auto* a = new ATTRIB_FACEINT(tool, m.face(), curves(2));
    surf_surf_int* list = a->int_list;
    run_and_fail([&] { new ATTRIB_DISPOSE(tool); });  // backs up a as it links after it
    EXPECT_EQ(a->int_list, list);
    // The disposal attribute was linked after a inside the failed frame; a null next shows that
    // the link was undone along with it.
    EXPECT_EQ(a->next(), nullptr);
}

TEST(FaceFaceRecords, DebugPrintSaysNullWithoutCurves) {
    attrib_models m;
    auto* none = new ATTRIB_FACEINT(m.face(), m.face(), nullptr);
    std::string text = printed([&](std::FILE* fp) { none->debug_ent(fp); });
    EXPECT_NE(text.find("Blank face"), std::string::npos);
    EXPECT_NE(text.find("NULL"), std::string::npos) << text;
    auto* two = new ATTRIB_FACEINT(m.face(), m.face(), curves(2));
    std::string listed_text = printed([&](std::FILE* fp) { two->debug_ent(fp); });
    EXPECT_NE(listed_text.find("============"), std::string::npos) << listed_text;
    // The curves are built with a null first argument, yet NULL must not be printed, since that
    // word marks an empty list.
    EXPECT_EQ(listed_text.find("NULL"), std::string::npos);
}

// ---- ATTRIB_DISPOSE, ATTRIB_SPLIT -----------------------------------------------------------

TEST(Disposal, NamesOfTheVerdicts) {
    // The order must follow the values of face_dispose, because the index is cast to the verdict:
    // 3 has to give convert_to_forward. A new verdict needs its name here and a higher loop bound
    // below.
    const char* names[] = {"unknown_disposal",   "discard_face",              "retain_face",
                           "convert_to_forward", "convert_to_reverse",        "convert_to_double_outside",
                           "convert_to_double_inside", "reverse_sense"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(dispose_text(static_cast<face_dispose>(i)), names[i]);
}

TEST(Disposal, DefaultRetainsABlankFaceAndVerdictRollsBack) {
    attrib_models m;
    auto* a = new ATTRIB_DISPOSE(m.face());
    std::string text = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    EXPECT_NE(text.find("retain_face"), std::string::npos) << text;
    EXPECT_NE(text.find("blank"), std::string::npos);
    // The verdict is changed inside a frame that fails. It returns to retain_face only if the
    // setter records the old state with history before it writes.
    run_and_fail([&] { a->set_disposal(discard_face); });
    EXPECT_EQ(a->disposal(), retain_face);
    // The third argument of 0 marks a tool face; the attribute above left it out and printed as
    // blank.
    auto* tool = new ATTRIB_DISPOSE(m.face(), convert_to_reverse, 0);
    std::string tool_text = printed([&](std::FILE* fp) { tool->debug_ent(fp); });
    EXPECT_NE(tool_text.find("convert_to_reverse"), std::string::npos);
    EXPECT_NE(tool_text.find("tool"), std::string::npos);
}

long edge_splits_in_use() {
    free_list_desc* list = free_list_desc::find("edge_split");
    // This expectation reports a missing list but does not stop the function, so the return below
    // has to guard against null itself.
    EXPECT_NE(list, nullptr);
    return list != nullptr ? list->in_use() : -1;
}

TEST(Splits, RecordsComeFromTheirFreeListAndOutliveTheAttribute) {
    attrib_models m;
    // Records may already be in use when the test starts, so every later check is made against
    // this figure and not against a fixed number.
    long before = edge_splits_in_use();
    VERTEX* v = m.vertex();
    auto* second = new edge_split(nullptr, v, 0.75);
    auto* first = new edge_split(second, v, 0.25);
    EXPECT_EQ(edge_splits_in_use(), before + 2);
    auto* a = new ATTRIB_SPLIT(m.edge(), first);
    auto* backup = static_cast<ATTRIB_SPLIT*>(a->make_copy());
    // Unlike the edge-face and face-face backups, this one shares the list pointer. That does no
    // harm because losing the attribute or its copy does not free split points.
    EXPECT_EQ(backup->split_list(), first);
    backup->lose();
    std::string text = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    EXPECT_NE(text.find("Splits"), std::string::npos);
    EXPECT_NE(text.find(" at 0.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" at 0.75\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Splits"), text.rfind("Splits"));  // the second line has an empty title
    a->lose();
    flush_lost_entities();
    EXPECT_EQ(edge_splits_in_use(), before + 2);
    EXPECT_EQ(first->next, second);
    // The copy lives on the stack and takes nothing from the free list, so the count below is back
    // at its starting value while the copy still exists.
    edge_split copy = *first;
    EXPECT_EQ(copy.split_param, 0.25);
    EXPECT_EQ(copy.split_vertex, v);
    // The test made the split points and has to delete them one by one: deleting the first leaves
    // the second alone.
    delete first;
    delete second;
    EXPECT_EQ(edge_splits_in_use(), before);
    auto* empty = new ATTRIB_SPLIT(m.edge());
    std::string none = printed([&](std::FILE* fp) { empty->debug_ent(fp); });
    EXPECT_NE(none.find("none"), std::string::npos) << none;
}

}  // namespace
