// The capping-sheet marker: where the capping curve starts on a body edge, how splitting a
// capping coedge re-bases its end records, copies, save and restore, the finders and the print.
#include "blend_test_support.hxx"

#include "crossor/intersections.hxx"
#include "solcore/copy.hxx"
#include "solcore/tolerance.hxx"

#include <string>

namespace {

// Pins down how a capping marker (ATT_CAP_INFO) picks a body coedge from its two end records and
// what becomes of those records when its owner is split, copied or saved. The tests hang markers
// on bare vertices, edges and coedges, run one kernel operation, then read the result back through
// the accessors and find_cap_att. Edges are built on one straight line through the origin along x,
// so positions and parameters can be compared as plain numbers. The coedge chosen by coi_coedge
// matters beyond its own test, since splitting needs it to build new end records.
EDGE* line_edge(blend_models& m, double x0, double x1, REVBIT sense = FORWARD) {
    VERTEX* a = new VERTEX(new APOINT(position(x0, 0, 0)));
    VERTEX* b = new VERTEX(new APOINT(position(x1, 0, 0)));
    return m.keep(new EDGE(a, b, make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0))), sense));
}

// A record at x on the x axis, with the two coedges, containments and side code given.
face_face_int* record(double x, COEDGE* first, COEDGE* second, containment before, containment after,
                      int side) {
    // The parameter and int_point are both set from x and have to agree, because the split test
    // reads both. The side code comes back as coedge_order: a record made with side 2 still reads
    // 2 after the split.
    auto* r = new face_face_int(x, nullptr, first, cont_on, side);
    r->coedge2 = second;
    r->low_cont = before;
    r->high_cont = after;
    r->int_point = position(x, 0, 0);
    return r;
}

// Selection takes the start record's containment after the point when forward, before it when
// reversed, and gives null unless that is cont_on. Side 0 then means the second coedge and side 2
// the first when forward, swapped when reversed. Side 1 decides nothing and passes the choice to
// the end record, where the mapping is the opposite: side 0 forward gives the first coedge.
TEST(CappingInfo, CoiCoedgeFollowsTheStartOrDefersToTheEnd) {
    blend_models m;
    EDGE* e = line_edge(m, 0, 1);
    auto* a1 = m.keep(new COEDGE(e));
    auto* a2 = m.keep(new COEDGE(e));
    auto* b1 = m.keep(new COEDGE(e));
    auto* b2 = m.keep(new COEDGE(e));
    // The enumerators index the coedges array below, with none at 0 standing for null, so both
    // must keep the same order.
    enum pick { none, A1, A2, B1, B2 };
    struct row {
        bool has_start;
        containment before, after;
        int start_side;
        bool has_end;
        int end_side;
        int fwd;
        pick expected;
    } rows[] = {
        {false, cont_on, cont_on, 0, true, 0, 1, none},     // no start record: nothing
        {true, cont_in, cont_on, 0, false, 0, 1, A2},       // forward reads after; side 0 -> second
        {true, cont_in, cont_on, 0, false, 0, 0, none},     // reversed reads before (in)
        {true, cont_on, cont_in, 0, false, 0, 0, A1},       // reversed, side 0 -> first
        {true, cont_in, cont_on, 2, false, 0, 1, A1},       // forward, side 2 -> first
        {true, cont_on, cont_in, 2, false, 0, 0, A2},       // reversed, side 2 -> second
        {true, cont_in, cont_on, 1, false, 0, 1, none},     // defers to a missing end
        {true, cont_in, cont_on, 1, true, 1, 1, none},      // end also side 1
        {true, cont_in, cont_on, 1, true, 0, 1, B1},        // end side 0, forward -> first
        {true, cont_in, cont_on, 1, true, 2, 1, B2},        // end side 2, forward -> second
        {true, cont_on, cont_out, 1, true, 0, 0, B2},       // end side 0, reversed -> second
        {true, cont_out, cont_out, 0, false, 0, 1, none},   // not on the boundary
    };
    COEDGE* coedges[] = {nullptr, a1, a2, b1, b2};
    int i = 0;
    for (const row& r : rows) {
        // The start record carries a1 and a2 and the end record b1 and b2, so the returned coedge
        // shows which record decided as well as which side. In the row with start side 1, end side
        // 2 and forward, the answer is b2.
        face_face_int* s = r.has_start ? record(0, a1, a2, r.before, r.after, r.start_side) : nullptr;
        face_face_int* en = r.has_end ? record(1, b1, b2, cont_on, cont_on, r.end_side) : nullptr;
        auto* info = new ATT_CAP_INFO(m.vertex(), nullptr, 0, 0, nullptr, 0, s, en, r.fwd);
        EXPECT_EQ(info->coi_coedge(), coedges[r.expected]) << "row " << i;
        // rev is the complement of fwd: 1 gives 0 and 0 gives 1.
        EXPECT_EQ(info->rev(), r.fwd ? 0 : 1);
        ++i;
    }
}

TEST(CappingInfo, MarkerDefaultsIdentityAndFinders) {
    blend_models m;
    VERTEX* v = m.vertex();
    auto* bare = new ATT_CAP_INFO(v);
    EXPECT_EQ(bare->face(), nullptr);
    EXPECT_EQ(bare->start_ff_int(), nullptr);
    EXPECT_EQ(bare->pcur(), nullptr);
    EXPECT_EQ(bare->fwd(), 0);
    EXPECT_EQ(bare->coi_coedge(), nullptr);
    EXPECT_EQ(bare->identity(0), ATT_CAP_INFO_TYPE);
    // The marker's type sits at level 3 of its class chain. Level 0 also asks for the most derived
    // type, level 2 gives the parent, and level 4 lies past the end and gives -1.
    EXPECT_EQ(bare->identity(3), ATT_CAP_INFO_TYPE);
    EXPECT_EQ(bare->identity(4), -1);
    EXPECT_EQ(bare->identity(2), ATTRIB_SYS_TYPE);
    EXPECT_STREQ(bare->type_name(), "cap_info");
    EXPECT_TRUE(is_ATT_CAP_INFO(bare));
    EXPECT_EQ(find_cap_att(v), bare);

    // Four markers end up on the same vertex, and the body passed to the finder tells them apart
    // by the owner of their face. A marker without a face, like bare, matches neither body, and a
    // null body finds nothing even though such a marker is present.
    FACE* in_body = new FACE();
    BODY* body = m.keep(new BODY(new LUMP(new SHELL(in_body))));
    FACE* elsewhere = new FACE();
    BODY* other = m.keep(new BODY(new LUMP(new SHELL(elsewhere))));
    auto* loose = new ATT_CAP_INFO(v, m.face());
    auto* foreign = new ATT_CAP_INFO(v, elsewhere);
    auto* wanted = new ATT_CAP_INFO(v, in_body);
    EXPECT_EQ(find_cap_att(v, body), wanted);
    EXPECT_EQ(find_cap_att(v, other), foreign);
    EXPECT_EQ(find_cap_att(v, nullptr), nullptr);
    (void)loose;
}

// The edge is copied alone, so the marker's face is not part of the copy and the new marker keeps
// pointing at the original one. The records are duplicated instead, so that each marker can change
// or free its own.
TEST(CappingInfo, CopiesOwnTheirRecordsAndShareTheFace) {
    blend_models m;
    EDGE* e = line_edge(m, 0, 1);
    auto* c = m.keep(new COEDGE(e));
    FACE* f = m.face();
    auto* info = new ATT_CAP_INFO(e, f, 1, 1, nullptr, -2, record(0.25, c, c, cont_in, cont_on, 0),
                                  record(0.75, c, c, cont_on, cont_in, 0), 1);
    EDGE* copy = m.keep(static_cast<EDGE*>(copy_entity_from_entity(e)));
    ATT_CAP_INFO* got = find_cap_att(copy);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->face(), f);
    EXPECT_EQ(got->univex(), 1);
    EXPECT_EQ(got->external(), 1);
    EXPECT_EQ(got->index(), -2);
    EXPECT_EQ(got->fwd(), 1);
    ASSERT_NE(got->start_ff_int(), nullptr);
    EXPECT_NE(got->start_ff_int(), info->start_ff_int());
    EXPECT_DOUBLE_EQ(got->start_ff_int()->param, 0.25);
    EXPECT_NE(got->end_ff_int(), info->end_ff_int());
    // make_copy is called directly here and must duplicate the records too: the copy is deleted
    // below while info still holds its own.
    auto* history = static_cast<ATT_CAP_INFO*>(info->make_copy());
    EXPECT_NE(history->start_ff_int(), info->start_ff_int());
    EXPECT_DOUBLE_EQ(history->end_ff_int()->param, 0.75);
    EXPECT_EQ(history->face(), f);
    delete history;

    // The record links to itself, so a copy that followed next would not end, and one that kept it
    // would tie the copy to its source.
    face_face_int linked;
    linked.next = &linked;
    face_face_int* unlinked = cap_copy_ff_int(&linked);
    EXPECT_EQ(unlinked->next, nullptr);
    delete unlinked;
    EXPECT_EQ(cap_copy_ff_int(nullptr), nullptr);
    EXPECT_EQ(cap_copy_pcurve(nullptr), nullptr);
}

// Splitting capping coedge k (x 0..4) at x = 2: k keeps 0..2, the piece takes 2..4. The body
// coedge c lies along x from -10 to 10, so a point's parameter on it is its x.
TEST(CappingInfo, SplitRebasesFarEndsOntoTheStartCoedge) {
    blend_models m;
    EDGE* body_edge = line_edge(m, -10, 10);
    auto* c = m.keep(new COEDGE(body_edge));
    // The edges already have their sizes after the split, since split_attrib is called directly
    // and tells the attributes about a split that has been made.
    EDGE* first = line_edge(m, 0, 2);
    EDGE* second = line_edge(m, 2, 4);
    auto* k = m.keep(new COEDGE(first));
    auto* piece = m.keep(new COEDGE(second));
    auto* info = new ATT_CAP_INFO(k, m.face(), 0, 1, nullptr, 1, record(0, c, c, cont_in, cont_on, 0),
                                  record(4, c, c, cont_on, cont_in, 2), 1);
    // Forward reads the start's after containment, cont_on, and side 0 gives the second coedge,
    // here c. Without this coedge the far ends could not be re-based, as the next test shows.
    ASSERT_EQ(info->coi_coedge(), c);
    split_attrib(k, piece);
    // k: its start record lies on its start vertex and stays; its end is re-based to x = 2.
    EXPECT_DOUBLE_EQ(info->start_ff_int()->param, 0.0);
    ASSERT_NE(info->end_ff_int(), nullptr);
    // The old end at x = 4 no longer lies on k's end vertex at x = 2, so a new record replaces it
    // there.
    EXPECT_DOUBLE_EQ(info->end_ff_int()->int_point.x(), 2.0);
    EXPECT_DOUBLE_EQ(info->end_ff_int()->param, 2.0);
    EXPECT_EQ(info->end_ff_int()->coedge1, c);
    EXPECT_EQ(info->end_ff_int()->high_cont, cont_on);
    EXPECT_EQ(info->end_ff_int()->coedge_order, 2);
    // The capping edge and the body edge share the same line and origin, so the split point has
    // parameter 2.0 on both.
    EXPECT_DOUBLE_EQ(info->end_ff_int()->edge_param, 2.0);
    EXPECT_DOUBLE_EQ(info->end_ff_int()->edge_param2, 2.0);
    // The piece: its start is re-based to x = 2, its end (on its end vertex) is kept.
    ATT_CAP_INFO* other = find_cap_att(piece);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->external(), 1);
    EXPECT_EQ(other->index(), 1);
    ASSERT_NE(other->start_ff_int(), nullptr);
    EXPECT_DOUBLE_EQ(other->start_ff_int()->int_point.x(), 2.0);
    // In this forward case a re-based start gets side 0, while the re-based end on k above got
    // side 2.
    EXPECT_EQ(other->start_ff_int()->coedge_order, 0);
    EXPECT_DOUBLE_EQ(other->end_ff_int()->param, 4.0);
    EXPECT_EQ(other->end_ff_int()->coedge_order, 2);
}

TEST(CappingInfo, SplitWithoutStartCoedgeLeavesFarEndsNull) {
    blend_models m;
    EDGE* body_edge = line_edge(m, -10, 10);
    auto* c = m.keep(new COEDGE(body_edge));
    auto* k = m.keep(new COEDGE(line_edge(m, 0, 2)));
    auto* piece = m.keep(new COEDGE(line_edge(m, 2, 4)));
    // The start lies inside the face (containment "in"): no start coedge.
    double near = get_resabs() / 2;
    auto* info = new ATT_CAP_INFO(k, nullptr, 0, 0, nullptr, 0, record(near, c, c, cont_in, cont_in, 0),
                                  record(4, c, c, cont_on, cont_in, 0), 1);
    ASSERT_EQ(info->coi_coedge(), nullptr);
    split_attrib(k, piece);
    ASSERT_NE(info->start_ff_int(), nullptr);  // within resabs of the start vertex: kept
    EXPECT_DOUBLE_EQ(info->start_ff_int()->param, near);
    // The end at x = 4 is off k's new end vertex, and there is no start coedge to carry a
    // replacement, so the record is dropped rather than left at a stale place.
    EXPECT_EQ(info->end_ff_int(), nullptr);
    ATT_CAP_INFO* other = find_cap_att(piece);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->start_ff_int(), nullptr);
    ASSERT_NE(other->end_ff_int(), nullptr);
    EXPECT_DOUBLE_EQ(other->end_ff_int()->param, 4.0);
}

TEST(CappingInfo, SaveAndRestoreGiveABareMarker) {
    for (bool text : {true, false})
        for (int version : {199, 200, 201}) {
            blend_models m;
            EDGE* e = line_edge(m, 0, 1);
            auto* c = m.keep(new COEDGE(e));
            // Face, flags, index, start record and sense are set to values other than the
            // defaults, so the zeros and nulls after the restore show that the contents are not
            // carried over.
            new ATT_CAP_INFO(e, m.face(), 1, 1, nullptr, 2, record(0, c, c, cont_on, cont_on, 0), nullptr, 1);
            // A second attribute on the same edge, looked up at the end of the loop to show that
            // reading the marker leaves the rest of the data in step.
            new ATTRIB_BLEND(e);
            ENTITY* back = m.keep(save_and_restore(e, text, version));
            ASSERT_NE(back, nullptr);
            ATT_CAP_INFO* info = find_cap_att(back);
            ASSERT_NE(info, nullptr) << text << " " << version;
            EXPECT_EQ(info->face(), nullptr);
            EXPECT_EQ(info->univex(), 0);
            EXPECT_EQ(info->external(), 0);
            EXPECT_EQ(info->index(), 0);
            EXPECT_EQ(info->fwd(), 0);
            EXPECT_EQ(info->start_ff_int(), nullptr);
            EXPECT_NE(find_blend(back), nullptr) << text << " " << version;
        }
}

TEST(CappingInfo, DebugShowsFlagsOnlyOnCoedges) {
    blend_models m;
    auto* k = m.keep(new COEDGE(line_edge(m, 0, 1)));
    // Univex 1 prints as Yes, external 0 as No and fwd 0 as REVERSED, so the three flags yield
    // three different words.
    auto* on_coedge = new ATT_CAP_INFO(k, nullptr, 1, 0, nullptr, 0, nullptr, nullptr, 0);
    std::string text = printed([&](FILE* fp) { on_coedge->debug_ent(fp); });
    EXPECT_NE(text.find("Face"), std::string::npos);
    for (const char* expected : {"Univex", "Yes", "External", "No", "Sense", "REVERSED"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The flags are all set here, so their absence from the print comes from the owner being a
    // vertex and not from zero values.
    auto* on_vertex = new ATT_CAP_INFO(m.vertex(), nullptr, 1, 1, nullptr, 0, nullptr, nullptr, 1);
    std::string plain = printed([&](FILE* fp) { on_vertex->debug_ent(fp); });
    EXPECT_NE(plain.find("Face"), std::string::npos);
    EXPECT_EQ(plain.find("Univex"), std::string::npos);
    EXPECT_EQ(plain.find("Sense"), std::string::npos);
}

}  // namespace
