// Refinement mode names, fringe depths, value helpers and the surface-mode chain and iterator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshor.hxx"

// Pins the numeric values behind the mode names, the small helpers that combine settings, and the
// parent chain and iterator over surface modes. Names and values convert in both directions
// through separate functions, and input that is not recognised falls back to the entry with value
// 0. The numbers are written out, so renumbering a mode fails here. The iterator covers the modes
// the manager calls valid, which leaves out YF_SURF_MODE_ARRAY_DIM.
TEST(RefinementModesTest, NameToValueTable) {
    struct Case {
        int (*fn)(const char*);
        const char* name;
        int value;
    };
    // Names match whole and with their case: the lower-case spelling and YF_GRID_TO_EDGE without
    // its S both give 0, as do an empty name and null.
    const Case cases[] = {
        {yf_surf_mode_int, "YF_SURF_SPLINE", 7},       {yf_surf_mode_int, "yf_surf_spline", 0},
        {yf_surf_mode_int, "YF_SURF_TORUS", 6},        {yf_surf_mode_int, "YF_SURF_MODE_ARRAY_DIM", 8},
        {yf_grid_mode_int, "YF_GRID_TO_EDGES", 2},     {yf_grid_mode_int, "YF_GRID_TO_EDGE", 0},
        {yf_triang_mode_int, "YF_TRIANG_FRINGE_4", 5}, {yf_triang_mode_int, "YF_TRIANG_ALL", 1},
        {yf_adjust_mode_int, "YF_ADJUST_ALL", 2},      {yf_adjust_mode_int, "", 0},
        {yf_adjust_mode_int, nullptr, 0},
    };
    // A null name must not be streamed into the message, so a word is put in its place.
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.name), c.value) << (c.name ? c.name : "null");
}

TEST(RefinementModesTest, ValueToNameTable) {
    struct Case {
        const char* (*fn)(int);
        int value;
        const char* name;
    };
    // Values outside a table, such as 9, -7 and 42, give the name of value 0. 8 is the array
    // dimension and has a name of its own.
    const Case cases[] = {
        {yf_triang_mode_str, 9, "YF_TRIANG_NONE"},     {yf_triang_mode_str, 3, "YF_TRIANG_FRINGE_2"},
        {yf_grid_mode_str, 1, "YF_GRID_INTERIOR"},     {yf_grid_mode_str, -7, "YF_GRID_NONE"},
        {yf_surf_mode_str, 8, "YF_SURF_MODE_ARRAY_DIM"}, {yf_surf_mode_str, 42, "YF_SURF_ALL"},
        {yf_adjust_mode_str, 1, "YF_ADJUST_NON_GRID"}, {yf_adjust_mode_str, 3, "YF_ADJUST_NONE"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.fn(c.value), c.name) << c.value;
}

TEST(RefinementModesTest, NamesRoundTripThroughValues) {
    for (int v = 0; v <= 8; ++v) EXPECT_EQ(yf_surf_mode_int(yf_surf_mode_str(v)), v);
    for (int v = 0; v <= 5; ++v) EXPECT_EQ(yf_triang_mode_int(yf_triang_mode_str(v)), v);
}

TEST(RefinementModesTest, TriangulationDepth) {
    // A fringe mode's value is one more than its depth: YF_TRIANG_FRINGE_2 is 3 and gives 2.
    // YF_TRIANG_ALL gives -1, so callers cannot use the result as a plain count.
    const std::pair<int, int> cases[] = {{YF_TRIANG_NONE, 0},     {YF_TRIANG_ALL, -1},    {YF_TRIANG_FRINGE_1, 1},
                                         {YF_TRIANG_FRINGE_2, 2}, {YF_TRIANG_FRINGE_3, 3}, {YF_TRIANG_FRINGE_4, 4},
                                         {-7, 0},                 {6, 0}};
    for (auto [mode, depth] : cases) EXPECT_EQ(yf_triang_depth(static_cast<YF_TRIANG_MODE>(mode)), depth) << mode;
}

TEST(RefinementModesTest, ValueHelpers) {
    int i = 3;
    // Both helpers are expected to leave the larger value in their first argument: 3 against 5
    // becomes 5, and 5 against 3 stays.
    set_to_lesser(i, 5);
    EXPECT_EQ(i, 5);
    set_to_lesser(i, 3);
    EXPECT_EQ(i, 5);
    set_to_greater(i, 4);
    EXPECT_EQ(i, 5);
    set_to_greater(i, 9);
    EXPECT_EQ(i, 9);
    double d = 300;
    set_to_lesser(d, 500.0);
    EXPECT_EQ(d, 500.0);
    set_to_greater(d, 100.0);
    EXPECT_EQ(d, 500.0);

    struct Cut {
        double target, value, cutoff, expected;
    };
    // The value replaces the target only if it is smaller and not below the cutoff. So 0.0 is
    // passed over, 1e-6 at the cutoff is taken, and a target of 0.0 stays.
    const Cut cuts[] = {{0.1, 0.05, 1e-6, 0.05}, {0.1, 0.0, 1e-6, 0.1}, {0.0, 0.05, 1e-6, 0.0},
                        {0.1, 1e-6, 1e-6, 1e-6}, {0.1, 0.2, 1e-6, 0.1}};
    for (const Cut& c : cuts) {
        double t = c.target;
        set_to_lesser_above_cutoff(t, c.value, c.cutoff);
        EXPECT_EQ(t, c.expected) << c.target << " " << c.value;
    }
    EXPECT_EQ(same_value(4, 4), 1);
    EXPECT_EQ(same_value(4, 5), 0);
    // These numbers are exact in binary, so the differences 0.125 and 0.25 are free of rounding
    // and the limit itself can be tested.
    EXPECT_EQ(same_value(0.5, 0.625, 0.25), 1);
    EXPECT_EQ(same_value(0.5, 0.75, 0.25), 0);  // a difference equal to the tolerance is not within it
    EXPECT_EQ(same_value(0.75, 0.5, 0.25), 0);
}

TEST(RefinementModesTest, SurfaceModeParentsAndValidity) {
    // Modes 3 to 6 lead to 1, and 7 leads to 2. Modes 1 and 2 lead to 0, which is its own parent,
    // as do values out of range, so a walk up the chain has to stop at 0.
    const std::pair<int, int> parents[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1},
                                           {6, 1}, {7, 2}, {8, 0}, {-1, 0}, {100, 0}};
    for (auto [mode, parent] : parents) {
        EXPECT_EQ(YF_SURF_MODE_MANAGER::get_parent(static_cast<YF_SURF_MODE>(mode)), parent) << mode;
        EXPECT_EQ(YF_SURF_MODE_MANAGER::valid(static_cast<YF_SURF_MODE>(mode)), mode >= 0 && mode <= 7) << mode;
    }
}

TEST(RefinementModesTest, IteratorVisitsEightModesInOrder) {
    YF_SURF_MODE_ITERATOR it;
    it.advance();
    it.advance();
    YF_SURF_MODE_ITERATOR copy;
    copy = it;
    EXPECT_EQ(copy.get_mode(), YF_SURF_IRREGULAR);
    std::vector<int> seen;
    // init() takes the iterator back from its third mode to the first.
    for (it.init(); it.valid(); it.advance()) seen.push_back(it.get_mode());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(it.valid(), 0);
    // Past the end get_mode() answers YF_SURF_ALL, the same as at the start, so a loop has to test
    // valid().
    EXPECT_EQ(it.get_mode(), YF_SURF_ALL);
}
