// Bad blend marks are refused before anything changes: non-finite, negative and huge sizes and
// setbacks, a null or wrong owner and an ending out of range each get their error, and the
// block saves the same bytes. Copies of marked bodies save as the originals, and every blend
// attribute class saves, restores and saves again byte for byte with awkward reals.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "save_bytes.hxx"
#include "blend_test_support.hxx"
#include "rondix/blend_mark_checks.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"

namespace {

// Feeds one bad value at a time to the marking functions and setters, and takes the saved text of
// the whole block as proof that nothing changed. Each call runs inside api_frame, which turns the
// raised error into an outcome whose name can be compared. The other half works with good marks: a
// copied body must save to the same bytes as its original, and a save, restore and second save
// must agree to the last bit. The byte comparisons reach fields that no getter is asked about
// here.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// One refused call: a label for the failure trace, the call itself, and the error name expected.
// The block is passed in at run time so that every case can act on a fresh one.
struct bad_mark {
    const char* what;
    std::function<void(block_model&)> mark;
    const char* error;
};

// Saves from the body down, so a mark left on any of its edges, faces or vertices shows up as a
// difference.
std::string block_bytes(const block_model& block) {
    ENTITY_LIST list;
    list.add(block.body);
    return save_bytes(list, /*text=*/true);
}

EDGE* first_edge(const block_model& block) { return static_cast<EDGE*>(block.top_edges()[0]); }

TEST(BlendMarkArguments, BadMarksAreRefusedAndChangeNothing) {
    // Infinity of either sign counts as NOT_A_NUMBER, so the finite check comes before the sign
    // check: a setback difference of minus infinity is not reported as a negative length. 1e300 is
    // finite and positive, and falls to the size limit instead.
    const bad_mark cases[] = {
        {"NaN radius", [](block_model& b) { set_const_round(first_edge(b), nan_value); }, "NOT_A_NUMBER"},
        {"infinite radius", [](block_model& b) { set_const_round(first_edge(b), inf_value); }, "NOT_A_NUMBER"},
        {"negative radius", [](block_model& b) { set_const_round(first_edge(b), -1.0); }, "NEGATIVE_LENGTH"},
        {"radius 1e300", [](block_model& b) { set_const_round(first_edge(b), 1e300); }, "BL_BLEND_TOO_BIG"},
        {"null entity", [](block_model&) { set_const_round(nullptr, 1.0); }, "NULL_ENTITY"},
        {"round on a body", [](block_model& b) { set_const_round(b.body, 1.0); }, "BL_UNKNOWN_BLEND"},
        {"round on a face", [](block_model& b) { set_const_round(b.face_towards(vector(0, 0, 1)), 1.0); },
         "BL_UNKNOWN_BLEND"},
        {"round on a vertex", [](block_model& b) { set_const_round(first_edge(b)->start(), 1.0); },
         "BL_UNKNOWN_BLEND"},
        {"chamfer on a vertex", [](block_model& b) { set_const_chamfer(first_edge(b)->start(), 1.0, 1.0); },
         "BL_UNKNOWN_BLEND"},
        {"NaN chamfer range", [](block_model& b) { set_const_chamfer(first_edge(b), 1.0, nan_value); },
         "NOT_A_NUMBER"},
        {"negative chamfer range", [](block_model& b) { set_const_chamfer(first_edge(b), -2.0, 1.0); },
         "NEGATIVE_LENGTH"},
        {"NaN setback",
         [](block_model& b) { set_const_rounds(b.top_edges(), 1.0, nan_value, 0, 0, 0, 0, 0, bl_how_default); },
         "NOT_A_NUMBER"},
        {"negative setback",
         [](block_model& b) { set_const_rounds(b.top_edges(), 1.0, 0, -3.0, 0, 0, 0, 0, bl_how_default); },
         "NEGATIVE_LENGTH"},
        {"setback 1e300",
         [](block_model& b) { set_const_chamfers(b.top_edges(), 1.0, 1.0, 1e300, 0, 0, 0, 0, 0); },
         "BL_BLEND_TOO_BIG"},
        {"infinite setback difference",
         [](block_model& b) { set_const_rounds(b.top_edges(), 1.0, 0, 0, -inf_value, 0, 0, 0, bl_how_default); },
         "NOT_A_NUMBER"},
        {"blend_how 99",
         [](block_model& b) { set_const_rounds(b.top_edges(), 1.0, 0, 0, 0, 0, 0, 0, static_cast<blend_how>(99)); },
         "BL_UNKNOWN_BLEND"},
        {"a face in the edge list",
         [](block_model& b) {
             // The good edges stand before the face in the list. Marking while walking the list
             // would leave them blended when the face is reached, so the whole list has to be
             // checked first.
             ENTITY_LIST list = b.top_edges();
             list.add(b.face_towards(vector(0, 0, 1)));
             set_const_rounds(list, 1.0, 0, 0, 0, 0, 0, 0, bl_how_default);
         },
         "BL_UNKNOWN_BLEND"},
        {"explicit round of NaN radius",
         [](block_model& b) {
             // This round would sit on a face, where the edge lookup at the end of the loop cannot
             // see it; the byte comparison covers it.
             const double radius = nan_value;
             const int convex = 1;
             set_exp_const_round(b.face_towards(vector(0, 0, 1)), b.face_towards(vector(1, 0, 0)),
                                 b.face_towards(vector(0, 1, 0)), radius, convex, plane());
         },
         "NOT_A_NUMBER"},
    };
    for (const bad_mark& c : cases) {
        SCOPED_TRACE(c.what);
        block_model block;
        const std::string before = block_bytes(block);
        outcome result = api_frame("api_mark_blend", [&] { c.mark(block); });
        // Compares the text of the names, as both sides are C strings and their pointers need not
        // match.
        EXPECT_STREQ(result.error_ident(), c.error) << result.detail();
        EXPECT_EQ(block_bytes(block), before);
        EXPECT_EQ(find_blend(first_edge(block)), nullptr);
    }
}

TEST(BlendMarkArguments, SettersRefuseBadValuesAndKeepTheOldOnes) {
    block_model block;
    EDGE* edge = first_edge(block);
    set_const_chamfer(edge, 1.0, 2.0);
    auto* chamfer = static_cast<ATTRIB_CONST_CHAMFER*>(find_blend(edge));
    ASSERT_NE(chamfer, nullptr);
    // Taken after the valid chamfer is made, so the baseline includes its ranges of 1 and 2.
    const std::string before = block_bytes(block);
    // All the setters act on the same chamfer in turn, so a value that slipped in would also fail
    // the comparisons after it.
    const std::function<void()> setters[] = {
        [&] { chamfer->set_left_range(nan_value); },
        [&] { chamfer->set_right_range(1e300); },
        [&] { chamfer->set_setback_at_start(-1.0); },
        [&] { chamfer->set_setback_at_end(inf_value); },
        [&] { chamfer->set_setback_diff_at_start(nan_value); },
        [&] { chamfer->set_bl_how(static_cast<blend_how>(-4)); },
    };
    for (const auto& set : setters) {
        // Only the refusal is checked here, not which error is given.
        EXPECT_FALSE(api_frame("api_change_blend", set).ok());
        EXPECT_EQ(block_bytes(block), before);
    }
    EXPECT_EQ(chamfer->left_range(), 1.0);
    // The limit itself and a zero-sized blend are accepted.
    EXPECT_TRUE(api_frame("api_change_blend", [&] { chamfer->set_left_range(blend_size_limit()); }).ok());
    // With the refusals above, this puts the accepted sizes between 0 and blend_size_limit(), both
    // ends included.
    EXPECT_TRUE(api_frame("api_change_blend", [&] { chamfer->set_right_range(0.0); }).ok());
}

TEST(BlendMarkArguments, CopiesOfMarkedBodiesSaveAsTheOriginals) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    set_const_chamfer(top[0], 1.0, 2.0);
    set_const_round(top[1], third);
    // An empty list is accepted and marks nothing.
    set_const_rounds(ENTITY_LIST(), 1.0, 0, 0, 0, 0, 0, 0, bl_how_cap);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(block.body, copy).ok());
    ENTITY_LIST original, copied;
    original.add(block.body);
    copied.add(copy);
    // Equal bytes need the same records in the same order with the same values, so a blend field
    // lost or reordered in copying shows in one of the two formats.
    for (bool text : {true, false}) EXPECT_EQ(save_bytes(copied, text), save_bytes(original, text));
    api_del_entity(copy);
}

TEST(BlendMarkArguments, EveryMarkSavesRestoresAndSavesTheSameBytes) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    set_const_chamfers(ENTITY_LIST(), 1.0, 1.0, 0, 0, 0, 0, 0, 0);
    ENTITY_LIST one, two;
    one.add(top[0]);
    two.add(top[1]);
    // The minus zero is given as a setback and must pass the negative-length check, since it does
    // not compare less than zero. The setback differences are signed, so a negative one is
    // allowed. The two flags differ, so swapping them would show.
    set_const_rounds(one, third, seventeen_digits, minus_zero, smallest_subnormal, -long_subnormal, 1, 0, bl_how_roll_on);
    set_const_chamfers(two, seventeen_digits, long_subnormal, minus_zero, third, minus_zero, -third, 0, 1);
    // These two are built directly, without the marking functions, to bring their classes into the
    // saved body as well.
    new ATTRIB_ROUND(static_cast<EDGE*>(top[2]), seventeen_digits);
    // This is the next double above 1. Written with 16 significant digits it would read back as 1,
    // so the text format needs 17 to keep it.
    new ATTRIB_CHAMFER(static_cast<EDGE*>(top[3]), third, 1.0000000000000002);
    const double radius = third;
    const int convex = 0;
    // The plane's root point carries awkward reals too, so the coordinates of a saved surface are
    // tested along with the blend sizes.
    ASSERT_EQ(set_exp_const_round(block.face_towards(vector(0, 0, -1)), block.face_towards(vector(1, 0, 0)),
                                  block.face_towards(vector(0, 1, 0)), radius, convex,
                                  plane(position(minus_zero, smallest_subnormal, third), unit_vector(0, 0, 1))),
              1);
    ENTITY_LIST list;
    list.add(block.body);
    expect_save_restore_save_identical(list, [](ENTITY_LIST& restored) {
        // The restored entities belong to this callback. Losing them only marks them, and the
        // flush after the loop frees them.
        for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
        flush_lost_entities();
    });
}

}  // namespace
