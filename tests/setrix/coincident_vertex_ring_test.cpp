// The ring of coincident vertices: linking, splicing, unlinking on loss, and what a saved,
// restored or copied mark holds.
#include "setrix_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"

#include <vector>

namespace {

// The owners met walking the ring from `start`, forward or backward.
std::vector<ENTITY*> ring_owners(ATTRIB_COINVERT* start, bool forward) {
    // Both directions visit the start mark first, and the loop tests after the step, so a ring of
    // one gives exactly one owner. The cap of ten ends the walk on a ring that never returns to
    // its start: a badly linked ring then shows up as a wrong list instead of a hang.
    std::vector<ENTITY*> owners;
    ATTRIB_COINVERT* a = start;
    do {
        owners.push_back(a->entity());
        a = forward ? a->next_coinvert() : a->prev_coinvert();
    } while (a != start && owners.size() < 10);
    return owners;
}

TEST(CoincidentVertexRing, NewMarkIsARingOfOneFoundOnItsVertex) {
    attrib_models m;
    VERTEX* v = m.vertex();
    auto* a = new ATTRIB_COINVERT(v);
    EXPECT_EQ(a->next_coinvert(), a);
    EXPECT_EQ(a->prev_coinvert(), a);
    EXPECT_EQ(find_coinvert(v), a);
    EXPECT_TRUE(is_ATTRIB_COINVERT(a));
    // Each level of identity names one class of the derivation: level 3 is the mark's own type,
    // level 2 its base, and a level deeper than the class gives -1.
    EXPECT_EQ(a->identity(3), ATTRIB_COINVERT_TYPE);
    EXPECT_EQ(a->identity(2), ATTRIB_ZQ_TYPE);
    EXPECT_EQ(a->identity(4), -1);
    EXPECT_STREQ(a->type_name(), "coinvert");
}

TEST(CoincidentVertexRing, MergingRingsSplicesThemAfterTheFirstMark) {
    attrib_models m;
    VERTEX* A = m.vertex(0);
    VERTEX* a = m.vertex(1);
    VERTEX* B = m.vertex(2);
    VERTEX* b = m.vertex(3);
    auto* ma = new ATTRIB_COINVERT(A);
    auto* ma2 = new ATTRIB_COINVERT(a);
    ma->merge_coinvert(ma2);
    // A ring of two links both ways.
    EXPECT_EQ(ma->next_coinvert(), ma2);
    EXPECT_EQ(ma->prev_coinvert(), ma2);
    EXPECT_EQ(ma2->next_coinvert(), ma);
    EXPECT_EQ(ma2->prev_coinvert(), ma);
    auto* mb = new ATTRIB_COINVERT(B);
    mb->merge_coinvert(new ATTRIB_COINVERT(b));
    // The whole second ring goes in between the first mark and its old successor: A, a joined with
    // B, b gives A, B, b, a, not A, a, B, b.
    ma->merge_coinvert(mb);
    EXPECT_EQ(ring_owners(ma, true), (std::vector<ENTITY*>{A, B, b, a}));
    // The backward links are stored separately, so this walk can fail while the forward one
    // passes. It must give the same cycle reversed, still starting at A.
    EXPECT_EQ(ring_owners(ma, false), (std::vector<ENTITY*>{A, a, b, B}));
}

TEST(CoincidentVertexRing, LosingAMemberLeavesTheOthersLinked) {
    attrib_models m;
    VERTEX* v[3] = {m.vertex(0), m.vertex(1), m.vertex(2)};
    auto* first = new ATTRIB_COINVERT(v[0]);
    auto* middle = new ATTRIB_COINVERT(v[1]);
    auto* last = new ATTRIB_COINVERT(v[2]);
    first->merge_coinvert(last);
    // A merge inserts directly behind the mark it is called on, so the last mark is joined first
    // to get the order 0, 1, 2. Joining the middle one first would give 0, 2, 1.
    first->merge_coinvert(middle);
    ASSERT_EQ(ring_owners(first, true), (std::vector<ENTITY*>{v[0], v[1], v[2]}));
    middle->lose();
    EXPECT_EQ(find_coinvert(v[1]), nullptr);
    EXPECT_EQ(first->next_coinvert(), last);
    EXPECT_EQ(first->prev_coinvert(), last);
    EXPECT_EQ(last->next_coinvert(), first);
    EXPECT_EQ(last->prev_coinvert(), first);
    // With two marks left, the lost one is both neighbours of the other, which must end up linked
    // to itself in both directions.
    last->lose();
    EXPECT_EQ(first->next_coinvert(), first);
    EXPECT_EQ(first->prev_coinvert(), first);
}

class CoincidentVertexSave : public ::testing::TestWithParam<bool> {};

TEST_P(CoincidentVertexSave, RestoredMarkIsARingOfOneAndTracesItsConstruction) {
    attrib_models m;
    VERTEX* v = m.vertex();
    VERTEX* w = m.vertex(1);
    auto* a = new ATTRIB_COINVERT(v);
    a->merge_coinvert(new ATTRIB_COINVERT(w));
    std::FILE* trace = std::tmpfile();
    set_debug_file(trace);
    // Tracing starts only after both marks above were made, so their construction cannot add lines
    // to the trace.
    stitch_module_header.set_level(30);
    ENTITY* restored = m.keep(save_and_restore(v, GetParam(), get_save_version()));
    stitch_module_header.set_level(0);
    // The debug stream is detached before the file is closed below, so nothing can write to a
    // closed file.
    set_debug_file(nullptr);
    std::rewind(trace);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);
    EXPECT_STREQ(line, "coinvert: empty constructor \n");
    EXPECT_EQ(std::fgets(line, sizeof line, trace), nullptr);  // once only
    std::fclose(trace);
    ASSERT_TRUE(is_VERTEX(restored));
    ATTRIB_COINVERT* back = find_coinvert(static_cast<VERTEX*>(restored));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->next_coinvert(), back);
    EXPECT_EQ(back->prev_coinvert(), back);
}
INSTANTIATE_TEST_SUITE_P(TextAndBinary, CoincidentVertexSave, ::testing::Bool());

TEST(CoincidentVertexRing, CopiedMarkIsARingOfOneAndTheOriginalRingStays) {
    attrib_models m;
    VERTEX* v = m.vertex();
    VERTEX* w = m.vertex(1);
    auto* a = new ATTRIB_COINVERT(v);
    auto* b = new ATTRIB_COINVERT(w);
    a->merge_coinvert(b);
    ENTITY* copy = nullptr;
    ASSERT_TRUE(api_copy_entity(v, copy).ok());
    m.keep(copy);
    ATTRIB_COINVERT* c = find_coinvert(static_cast<VERTEX*>(copy));
    ASSERT_NE(c, nullptr);
    // The copy does not join the ring of its source, although the source was linked to another
    // mark when copied.
    EXPECT_EQ(c->next_coinvert(), c);
    EXPECT_EQ(a->next_coinvert(), b);
    EXPECT_EQ(b->next_coinvert(), a);
}

}  // namespace

namespace {

// A ring whose second mark links to itself never comes back to the first: the join stops with
// the stitch's error instead of walking for ever.
TEST(CoincidentVertexRing, JoinOfABrokenRingStopsWithTheStitchError) {
    attrib_models m;
    VERTEX* v = m.vertex(0);
    VERTEX* w = m.vertex(0);
    auto* a = new ATTRIB_COINVERT(v);
    auto* b = new ATTRIB_COINVERT(w);
    a->merge_coinvert(b);
    // The links now run a, b, b, b and so on, so a walk that waits to meet a again would not end.
    b->set_next_coinvert(b);
    ENTITY_LIST vertices;
    vertices.add(v);
    vertices.add(w);
    int edges_joined = 0, vertex_joins = 0;
    // The join is called directly, so the frame around it turns the error raised inside into an
    // outcome whose number can be compared.
    outcome r = api_frame("join", [&] {
        stitch_join(nullptr, nullptr, nullptr, nullptr, &vertices, &edges_joined, &vertex_joins);
    });
    EXPECT_EQ(r.error_number(), stitch_error_code(STITCH_WALK_UNBOUNDED));
    // The call was rolled back: both vertices and their marks are there again.
    EXPECT_FALSE(w->is_lost());
    EXPECT_EQ(find_coinvert(w), b);
}

}  // namespace
