// The covering library's registrations and start-up: its error module, trace switch and option,
// the reference-counted start and stop, and the n-sided patch refusals.
#include "covering_fixture.hxx"

namespace {

// The checks go from the module's local index to a global code, and from that code back to ident,
// text and module name. The separate count fails when the module gains an entry that this table
// lacks, which the loop alone would not notice.
TEST(CoveringRegistrations, ErrorModuleHoldsItsEightEntries) {
    struct entry {
        cover_error index;
        const char* ident;
        const char* message;
    };
    const entry entries[] = {
        {DISCONN_EDS, "DISCONN_EDS", "edge circuit is not connected"},
        {NOT_ALL_INSIDE, "NOT_ALL_INSIDE", "all connected coedges of wire must be of type: inside"},
        {NOT_EXT_ED, "NOT_EXT_ED", "an edge of circuit is not external"},
        {NO_INSIDE_COED, "NO_INSIDE_COED", "cannot find an inside coedge of wire"},
        {NO_NEXT_EXT_ED, "NO_NEXT_EXT_ED", "cannot find next external edge"},
        {WIRE_MET, "WIRE_MET", "wire edge met"},
        {WIRE_NOT_CLOSED, "WIRE_NOT_CLOSED", "can only cover closed wires"},
        {WIRE_HAS_BRANCH, "WIRE_HAS_BRANCH", "cannot cover a branched wire"},
    };
    EXPECT_EQ(cover_cover_errmod.entry_count(), 8);
    for (const entry& e : entries) {
        err_mess_type code = cover_cover_errmod.message_code(e.index);
        EXPECT_STREQ(find_err_ident(code), e.ident);
        EXPECT_STREQ(find_err_mess(code), e.message);
        EXPECT_STREQ(find_err_module(code), "cover/zq_husk/cover");
    }
}

// Comparing addresses shows that the registry hands out the very objects the library defines, not
// others registered under the same names. The value 1 holds as long as no earlier test in the
// process has changed the option.
TEST(CoveringRegistrations, DebugSwitchAndOptionAreRegistered) {
    EXPECT_EQ(find_module_debug("cover"), &cover_module_header);
    option_header* option = find_option("new_cover");
    ASSERT_EQ(option, &new_cover_option);
    EXPECT_EQ(option->value(), 1);
}

// The count runs 0, 1, 2, 1, 0: a stop returns 1 while a start is outstanding and 0 when there is
// none. The first expectation therefore needs every earlier start in this process to have been
// matched by a stop.
TEST(CoveringStartUp, StartsAndStopsByCount) {
    EXPECT_EQ(terminate_covering(), 0);
    EXPECT_EQ(initialize_covering(), 1);
    EXPECT_EQ(initialize_covering(), 1);
    EXPECT_EQ(terminate_covering(), 1);
    EXPECT_EQ(terminate_covering(), 1);
    EXPECT_EQ(terminate_covering(), 0);
    EXPECT_TRUE(api_initialize_covering().ok());
    EXPECT_TRUE(api_terminate_covering().ok());
}

class NSidedPatch : public CoveringTest {};

TEST_F(NSidedPatch, RefusesTwoSidesAndSmoothCorners) {
    straight a(position(0, 0, 0), unit_vector(1, 0, 0));
    straight b(position(1, 0, 0), unit_vector(-1, 0, 0));
    // The two lines run from the origin to (1, 0, 0) and back, so the circuit closes and the
    // number of sides is the reason left for a refusal.
    const curve* lens[2] = {&a, &b};
    double starts[2] = {0, 0}, ends[2] = {1, 1};
    EXPECT_EQ(qz_n_sided_sf(2, lens, starts, ends, 0.05), nullptr);
    // The second side continues the first in a straight line: its corner is no corner.
    straight along(position(1, 0, 0), unit_vector(1, 0, 0));
    // The direction is scaled to unit length, so the end parameter sqrt(5) carries this side from
    // (2, 0, 0) to (0, 1, 0). The four sides then join end to end, and the straight corner at (1,
    // 0, 0) is what is left to refuse.
    straight up(position(2, 0, 0), unit_vector(-2, 1, 0));
    straight back(position(0, 1, 0), unit_vector(0, -1, 0));
    const curve* smooth[4] = {&a, &along, &up, &back};
    double s4[4] = {0, 0, 0, 0}, e4[4] = {1, 1, std::sqrt(5.0), 1};
    EXPECT_EQ(qz_n_sided_sf(4, smooth, s4, e4, 0.05), nullptr);
}

TEST_F(NSidedPatch, PentagonPatchHoldsEverySide) {
    std::vector<position> corners;
    for (int i = 0; i < 5; ++i) {
        double t = 2 * std::numbers::pi * i / 5;
        // Corners 1 and 3 are lifted to 0.4, so the boundary does not lie in one plane.
        corners.emplace_back(std::cos(t), std::sin(t), i % 2 ? 0.4 : 0.0);
    }
    std::vector<straight> sides;
    std::vector<double> starts, ends;
    for (int i = 0; i < 5; ++i) {
        vector d = corners[(i + 1) % 5] - corners[i];
        sides.emplace_back(corners[i], normalise(d));
        starts.push_back(0.0);
        ends.push_back(d.len());
    }
    std::vector<const curve*> curves;
    // These pointers refer to the elements of sides, which must not grow after this point.
    for (const straight& s : sides) curves.push_back(&s);
    spline* patch = qz_n_sided_sf(5, curves.data(), starts.data(), ends.data(), 0.01);
    ASSERT_NE(patch, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j <= 10; ++j) {
            position p = sides[i].eval_position(ends[i] * j / 10.0);
            position foot;
            unit_vector normal;
            // Eleven points a side, both ends included, are dropped onto the patch, and the
            // distance to the foot is held to the same 0.01 that was passed when the patch was
            // built.
            patch->point_perp(p, foot, normal);
            EXPECT_LT((foot - p).len(), 0.01);
        }
    // The caller owns the returned patch.
    delete patch;
}

}  // namespace
