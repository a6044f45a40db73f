// REFINEMENT: defaults, setters and clamps, the old mode, sharing, comparison, merging, the two
// saved forms and the history; REFINEMENT_ARRAY lookups and fill rules.
#include "meshor_test_support.hxx"

#include "meshor.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Refinements made by a test that nothing else holds are lost at the end.
struct refinements {
    // The refinements to clean up. A pointer stays here even after its test has lost the
    // refinement.
    std::vector<REFINEMENT*> made;
    REFINEMENT* make() { return keep(new REFINEMENT); }
    // Returns its argument, so that a new, copied or restored refinement can be registered in the
    // expression that obtains it.
    REFINEMENT* keep(REFINEMENT* r) {
        made.push_back(r);
        return r;
    }
    // Skips refinements a test has already lost, so none is lost twice. The qualified call runs
    // the base class version whatever the use count says. The flush comes after the loop, because
    // is_lost() is still asked of lost refinements until then.
    ~refinements() {
        for (REFINEMENT* r : made)
            if (!r->is_lost()) r->ENTITY::lose();
        flush_lost_entities();
    }
};

}  // namespace

TEST(Refinement, DefaultsMatchTheFieldTable) {
    refinements rs;
    REFINEMENT* r = rs.make();
    // The modes are packed into one word: the middle hex digit 3 is YF_TRIANG_FRINGE_2, the digits
    // 1 on either side are the grid and adjust modes, and the zero modes add nothing.
    EXPECT_EQ(r->mode_word(), 0x131u);
    EXPECT_EQ(r->get_grid_mode(), YF_GRID_INTERIOR);
    EXPECT_EQ(r->get_triang_mode(), YF_TRIANG_FRINGE_2);
    EXPECT_EQ(r->get_adjust_mode(), YF_ADJUST_NON_GRID);
    EXPECT_EQ(r->get_surf_mode(), YF_SURF_ALL);
    EXPECT_EQ(r->get_grading_mode(), 0);
    EXPECT_EQ(r->get_postcheck_mode(), 0);
    EXPECT_EQ(r->get_normal_tol(), 15.0);
    EXPECT_EQ(r->get_max_grid_lines(), 300);
    // The older aspect ratio is a setting of its own: it starts at 4 while get_grid_aspect_ratio()
    // starts at 0.
    EXPECT_EQ(r->aspect_ratio(), 4.0f);
    EXPECT_EQ(r->use_count(), 1);
    const double zeros[] = {r->get_surface_tol(), r->get_silhouette_tol(), r->get_flatness_tol(),
                            r->get_pixel_area_tol(), r->get_max_edge_length(), r->get_grid_aspect_ratio()};
    for (double z : zeros) EXPECT_EQ(z, 0.0);
    EXPECT_EQ(r->minimum_level() + r->maximum_level() + r->mode(), 0);
    EXPECT_EQ(r->view_dependent(), 0);
    EXPECT_EQ(r->need_grid(), 1);
    EXPECT_TRUE(is_REFINEMENT(r));
    EXPECT_EQ(r->deletable(), 0);
    EXPECT_STREQ(r->type_name(), "yib_refinement");
}

TEST(Refinement, ModeFieldsAreSignedAndIndependent) {
    refinements rs;
    REFINEMENT* r = rs.make();
    // The grid mode is held in four signed bits, so 9 reads back as 9 - 16 = -7. The value must
    // not spill into the neighbouring fields, which are read below.
    r->set_grid_mode(static_cast<YF_GRID_MODE>(9));
    EXPECT_EQ(r->get_grid_mode(), -7);
    r->set_surf_mode(YF_SURF_SPLINE);
    EXPECT_EQ(r->get_surf_mode(), YF_SURF_SPLINE);
    EXPECT_EQ(r->get_triang_mode(), YF_TRIANG_FRINGE_2);
    EXPECT_EQ(r->get_adjust_mode(), YF_ADJUST_NON_GRID);
    // Postcheck is a single flag: 5 reads back as 1, and the grading flag set next leaves it
    // alone.
    r->set_postcheck_mode(5);
    r->set_grading_mode(1);
    EXPECT_EQ(r->get_postcheck_mode(), 1);
    EXPECT_EQ(r->get_grading_mode(), 1);
    EXPECT_EQ(r->get_surf_mode(), YF_SURF_SPLINE);
    // A silhouette tolerance is enough to make the refinement depend on the view.
    r->set_silhouette_tol(0.1);
    EXPECT_EQ(r->view_dependent(), 1);
    r->set_grid_mode(YF_GRID_NONE);
    EXPECT_EQ(r->need_grid(), 0);
}

TEST(Refinement, ClampsAndOlderInterface) {
    refinements rs;
    REFINEMENT* r = rs.make();
    // The setter for grid lines raises a negative number to 0. set_maximum_level does not: it
    // stores -5 and writes the same -5 over the grid lines.
    r->set_max_grid_lines(-5);
    EXPECT_EQ(r->get_max_grid_lines(), 0);
    r->set_maximum_level(-5);
    EXPECT_EQ(r->maximum_level(), -5);
    EXPECT_EQ(r->get_max_grid_lines(), -5);
    // The older setter writes both ratios. 2.5 is exact as a float, so the double can be compared
    // for equality.
    r->set_aspect_ratio(2.5f);
    EXPECT_EQ(r->aspect_ratio(), 2.5f);
    EXPECT_EQ(r->get_grid_aspect_ratio(), 2.5);
    // Tolerances are range-tested (refinement_bounds_test.cpp): a negative one is refused.
    run_and_fail([&] { r->set_surface_tol(-1.0); });
    EXPECT_EQ(r->get_surface_tol(), 0.0);
}

TEST(Refinement, OldModeSetsGridAndTriangulation) {
    struct Case {
        int mode;
        YF_GRID_MODE grid;
        YF_TRIANG_MODE tri;
        int postcheck;
        YF_SURF_MODE surf;
    };
    // Mode 0 puts back the defaults, including postcheck and surface mode. The other modes set
    // only the grid and triangulation modes and leave those two as they were.
    const Case cases[] = {
        {0, YF_GRID_INTERIOR, YF_TRIANG_FRINGE_2, 0, YF_SURF_ALL},
        {1, YF_GRID_INTERIOR, YF_TRIANG_ALL, 1, YF_SURF_PLANE},
        {2, YF_GRID_INTERIOR, YF_TRIANG_FRINGE_1, 1, YF_SURF_PLANE},
        {3, YF_GRID_TO_EDGES, YF_TRIANG_NONE, 1, YF_SURF_PLANE},
        {-1, YF_GRID_NONE, YF_TRIANG_NONE, 1, YF_SURF_PLANE},
    };
    refinements rs;
    for (const Case& c : cases) {
        REFINEMENT* r = rs.make();
        // Postcheck and surface mode start away from their defaults, so that a reset by mode 0
        // shows.
        r->set_postcheck_mode(1);
        r->set_surf_mode(YF_SURF_PLANE);
        r->set_mode(c.mode);
        EXPECT_EQ(r->mode(), c.mode);
        EXPECT_EQ(r->get_grid_mode(), c.grid) << c.mode;
        EXPECT_EQ(r->get_triang_mode(), c.tri) << c.mode;
        EXPECT_EQ(r->get_postcheck_mode(), c.postcheck) << c.mode;
        EXPECT_EQ(r->get_surf_mode(), c.surf) << c.mode;
    }
}

TEST(Refinement, LevelConstructorStoresOldModeWithoutDerivingTheWord) {
    refinements rs;
    // In order: minimum and maximum level, flatness, silhouette, surface and normal tolerances,
    // pixel area, aspect ratio, old mode, maximum edge length. The fractions are exact as floats,
    // so they compare equal as doubles.
    REFINEMENT* r = rs.keep(new REFINEMENT(1, 7, 0.5f, 0.25f, 0.125f, 20.0f, 3.0f, 2.0f, 3, 0.75f));
    EXPECT_EQ(r->minimum_level(), 1);
    EXPECT_EQ(r->maximum_level(), 7);
    EXPECT_EQ(r->mode(), 3);
    // Mode 3 is only stored. Passed to set_mode it would give YF_GRID_TO_EDGES and YF_TRIANG_NONE,
    // but here the word stays at its default. In the same way the maximum level of 7 does not
    // reach the grid lines, and the aspect ratio of 2 does not reach the grid aspect ratio.
    EXPECT_EQ(r->mode_word(), 0x131u);
    EXPECT_EQ(r->get_max_grid_lines(), 300);
    EXPECT_EQ(r->get_flatness_tol(), 0.5);
    EXPECT_EQ(r->get_silhouette_tol(), 0.25);
    EXPECT_EQ(r->get_surface_tol(), 0.125);
    EXPECT_EQ(r->get_normal_tol(), 20.0);
    EXPECT_EQ(r->get_pixel_area_tol(), 3.0);
    EXPECT_EQ(r->get_max_edge_length(), 0.75);
    EXPECT_EQ(r->aspect_ratio(), 2.0f);
    EXPECT_EQ(r->get_grid_aspect_ratio(), 0.0);
}

TEST(Refinement, SharingCopiesAndRemove) {
    refinements rs;
    REFINEMENT* r = rs.make();
    // share() takes a use and returns the same object. With the first use and the one from add()
    // that makes 3.
    EXPECT_EQ(r->share(), r);
    r->add();
    EXPECT_EQ(r->use_count(), 3);
    r->set_surface_tol(0.25);
    // A copy takes the settings but not the uses: it starts at 1 although r has 3.
    REFINEMENT* c = rs.keep(r->copy());
    EXPECT_EQ(c->use_count(), 1);
    EXPECT_EQ(c->get_surface_tol(), 0.25);
    EXPECT_TRUE(c->same(r));
    REFINEMENT* target = rs.make();
    target->add();
    // copy_to also sets the target's count back to 1, although it had 2 uses.
    r->copy_to(target);
    EXPECT_EQ(target->use_count(), 1);
    EXPECT_EQ(target->get_surface_tol(), 0.25);
    // A null target has to be accepted and do nothing.
    r->copy_to(nullptr);

    REFINEMENT* single = rs.make();
    // With 0, dropping the last use leaves the refinement alive with a count of 0. With 1, as for
    // the next one, it is lost along with its last use.
    single->remove(0);
    EXPECT_EQ(single->use_count(), 0);
    EXPECT_FALSE(single->is_lost());
    REFINEMENT* last = rs.make();
    last->remove(1);
    EXPECT_TRUE(last->is_lost());
}

TEST(Refinement, SameComparesWithinResabs) {
    refinements rs;
    REFINEMENT* a = rs.make();
    REFINEMENT* b = rs.make();
    EXPECT_EQ(a->same(a), 1);
    EXPECT_EQ(a->same(nullptr), 0);
    a->set_surface_tol(0.1);
    // Tolerances that differ by less than resabs count as equal. Grid lines are whole numbers, so
    // 301 against 300 is a difference.
    b->set_surface_tol(0.1 + resabs / 2);
    EXPECT_EQ(a->same(b), 1);
    b->set_max_grid_lines(301);
    EXPECT_EQ(a->same(b), 0);
    // Grid lines are made equal again, so that the adjust mode alone causes the next mismatch.
    b->set_max_grid_lines(300);
    b->set_adjust_mode(YF_ADJUST_ALL);
    EXPECT_EQ(a->same(b), 0);
}

TEST(Refinement, MergeRules) {
    struct Case {
        double mine, theirs, expected;
    };
    // The smaller tolerance wins, except that 0 never replaces a value: 0.1 with 0.0 stays 0.1. A
    // 0 in the receiver also stays, even against 0.05.
    const Case tolerances[] = {{0.1, 0.05, 0.05}, {0.1, 0.0, 0.1}, {0.0, 0.05, 0.0}, {0.05, 0.1, 0.05}};
    refinements rs;
    for (const Case& c : tolerances) {
        REFINEMENT* mine = rs.make();
        REFINEMENT* theirs = rs.make();
        mine->set_surface_tol(c.mine);
        theirs->set_surface_tol(c.theirs);
        mine->merge(theirs);
        EXPECT_EQ(mine->get_surface_tol(), c.expected) << c.mine << " " << c.theirs;
    }
    REFINEMENT* a = rs.make();
    REFINEMENT* b = rs.make();
    b->set_max_grid_lines(500);
    b->set_grid_aspect_ratio(3.0);
    b->set_triang_mode(YF_TRIANG_FRINGE_4);
    b->set_grid_mode(YF_GRID_NONE);
    b->set_grading_mode(1);
    b->set_maximum_level(2);  // also sets the grid lines to 2
    b->set_max_grid_lines(500);
    // Here a takes the 500 grid lines over its 300, the deeper fringe, the grading flag and the
    // maximum level. Its grid mode is not lowered to YF_GRID_NONE, and its aspect ratio of 0
    // stays, as a tolerance of 0 does.
    a->merge(b);
    EXPECT_EQ(a->get_max_grid_lines(), 500);
    EXPECT_EQ(a->get_grid_aspect_ratio(), 0.0);
    EXPECT_EQ(a->get_triang_mode(), YF_TRIANG_FRINGE_4);
    EXPECT_EQ(a->get_grid_mode(), YF_GRID_INTERIOR);
    EXPECT_EQ(a->get_grading_mode(), 1);
    EXPECT_EQ(a->maximum_level(), 2);
    REFINEMENT* c = rs.make();
    c->set_max_grid_lines(500);
    REFINEMENT* d = rs.make();
    // The other way round, the 300 lines of d do not lower the 500 of c, and merging takes no use.
    c->merge(d);
    EXPECT_EQ(c->get_max_grid_lines(), 500);
    EXPECT_EQ(c->use_count(), 1);
    a->merge(nullptr);
}

TEST(Refinement, MergingSameRefinementsChangesNothing) {
    refinements rs;
    REFINEMENT* a = rs.make();
    REFINEMENT* b = rs.make();
    a->set_surface_tol(0.1);
    // A quarter of resabs apart, the two count as the same, so the merge must leave the 0.1 of a
    // exactly as it was.
    b->set_surface_tol(0.1 + resabs / 4);
    a->merge(b);
    EXPECT_EQ(a->get_surface_tol(), 0.1);
    EXPECT_EQ(a->get_grading_mode(), 0);
}

// merge and copy_to change settings a model relies on: a failed operation rolls them back.
TEST(Refinement, MergeAndCopyToAreRolledBack) {
    refinements rs;
    REFINEMENT* a = rs.make();
    REFINEMENT* b = rs.make();
    b->set_surface_tol(0.01);
    b->set_triang_mode(YF_TRIANG_ALL);
    // Set outside the failing operation, so 0.5 is the value a roll back has to return to, not the
    // default 0.
    a->set_surface_tol(0.5);
    // Without the roll back a would hold 0.01 and YF_TRIANG_ALL after the merge.
    run_and_fail([&] { a->merge(b); });
    EXPECT_EQ(a->get_surface_tol(), 0.5);
    EXPECT_EQ(a->get_triang_mode(), YF_TRIANG_FRINGE_2);
    run_and_fail([&] { b->copy_to(a); });
    EXPECT_EQ(a->get_surface_tol(), 0.5);
    run_and_fail([&] {
        a->set_max_edge_length(2.0);
        // Changes made between switching batch update on and off have to be undone as well, along
        // with the edge length set before the batch.
        a->set_batch_update(1);
        a->set_normal_tol(5.0);
        a->set_batch_update(0);
    });
    EXPECT_EQ(a->get_max_edge_length(), 0.0);
    EXPECT_EQ(a->get_normal_tol(), 15.0);
}

TEST(Refinement, UseCountSurvivesARollBack) {
    refinements rs;
    REFINEMENT* a = rs.make();
    run_and_fail([&] {
        a->set_surface_tol(0.2);
        // The count stays outside the history: the tolerance returns to 0, but the two uses taken
        // in the failed operation remain, 1 + 2 = 3.
        a->add();
        a->add();
    });
    EXPECT_EQ(a->get_surface_tol(), 0.0);
    EXPECT_EQ(a->use_count(), 3);
}

TEST(Refinement, PrintLinesAndNullForms) {
    refinements rs;
    REFINEMENT* r = rs.make();
    r->set_surf_mode(YF_SURF_TORUS);
    const std::string text = printed([&](FILE* fp) { r->print(fp); });
    // The whole text is compared, uneven padding included, so a change to a label or its spacing
    // in print() has to be made here too.
    EXPECT_EQ(text,
              "   Use-count     : 1\n"
              "   Surface type          : YF_SURF_TORUS\n"
              "   Normal deviation      : 15.000000\n"
              "   Surface deviation     : 0.000000\n"
              "   Maximum edge length     : 0.000000\n"
              "   Maximum grid lines    : 300\n"
              "   Grid aspect ratio     : 0.000000\n"
              "   Grid handling         : YF_GRID_INTERIOR\n"
              "   Triangulation control : YF_TRIANG_FRINGE_2\n"
              "   Triangle smoothing    : YF_ADJUST_NON_GRID\n");
    const std::string dump = printed([&](FILE* fp) { r->debug_ent(fp); });
    // The dump names the surface mode, and flatness, which is 0 here, must not appear in it.
    EXPECT_NE(dump.find("YF_SURF_TORUS"), std::string::npos);
    EXPECT_EQ(dump.find("flatness"), std::string::npos);
}

TEST(Refinement, KeywordFormRoundTrip) {
    refinements rs;
    REFINEMENT* r = rs.make();
    // Every mode is moved off its default, so a field that was not saved or not read would show in
    // the mode word compared below.
    r->set_grid_mode(YF_GRID_TO_EDGES);
    r->set_triang_mode(YF_TRIANG_FRINGE_3);
    r->set_surf_mode(YF_SURF_CONE);
    r->set_adjust_mode(YF_ADJUST_ALL);
    r->set_grading_mode(1);
    r->set_postcheck_mode(1);
    r->set_surface_tol(0.01);
    r->set_normal_tol(7.5);
    r->set_silhouette_tol(0.2);
    r->set_flatness_tol(0.3);
    r->set_pixel_area_tol(4.0);
    r->set_max_edge_length(1.5);
    r->set_grid_aspect_ratio(2.0);
    r->set_max_grid_lines(64);
    r->set_minimum_level(3);  // not in the keyword form
    // Version 202 writes the keyword form. Version 106, used further down, writes the fixed one.
    const std::string text = save_text(r, 202);
    EXPECT_NE(text.find("yib_refinement 1"), std::string::npos);
    // The number after @ is the length of the string that follows. The keyword is stored with a
    // trailing blank, five characters in all, which is why two blanks stand before the 2.
    EXPECT_NE(text.find("@5 grid  2"), std::string::npos);
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_text(text, restored).ok());
    auto* back = rs.keep(static_cast<REFINEMENT*>(restored[0]));
    ASSERT_TRUE(is_REFINEMENT(back));
    EXPECT_EQ(back->mode_word(), r->mode_word());
    EXPECT_EQ(back->get_surface_tol(), 0.01);
    EXPECT_EQ(back->get_normal_tol(), 7.5);
    EXPECT_EQ(back->get_silhouette_tol(), 0.2);
    EXPECT_EQ(back->get_flatness_tol(), 0.3);
    EXPECT_EQ(back->get_pixel_area_tol(), 4.0);
    EXPECT_EQ(back->get_max_edge_length(), 1.5);
    EXPECT_EQ(back->get_grid_aspect_ratio(), 2.0);
    EXPECT_EQ(back->get_max_grid_lines(), 64);
    // The minimum level of 3 was not written, so it comes back as the default 0.
    EXPECT_EQ(back->minimum_level(), 0);
    EXPECT_EQ(back->use_count(), 1);
}

TEST(Refinement, KeywordRecordsInAnyOrderStopAtUnknownKeywords) {
    struct Case {
        const char* fields;
        double stol, hmax;
        int mgrid;
    };
    // Fields may come in any order, and the later of two equal keywords wins, 0.125 over 0.25. An
    // unknown keyword ends the reading: hmax 3 before it is kept, while stol 0.5 after it is not.
    // A record may also stop without end_fields, and fields not given keep their defaults.
    const Case cases[] = {
        {"@4 stol 0.5 @10 end_fields", 0.5, 0.0, 300},
        {"@5 mgrid 12 @4 hmax 2 @4 stol 0.25 @4 stol 0.125 @10 end_fields", 0.125, 2.0, 12},
        {"@4 hmax 3 @5 bogus @4 stol 0.5 @10 end_fields", 0.0, 3.0, 300},
        {"@4 stol 0.5", 0.5, 0.0, 300},
    };
    refinements rs;
    for (const Case& c : cases) {
        // A save written by hand: a header, one refinement record and the closing line.
        const std::string text =
            std::string("solcore_save_text 202 1 1\n-0 yib_refinement 1 $-1 ") + c.fields + " #\nend_of_save\n";
        ENTITY_LIST restored;
        outcome result = restore_text(text, restored);
        ASSERT_TRUE(result.ok()) << c.fields << ": " << result.detail();
        auto* r = rs.keep(static_cast<REFINEMENT*>(restored[0]));
        EXPECT_EQ(r->get_surface_tol(), c.stol) << c.fields;
        EXPECT_EQ(r->get_max_edge_length(), c.hmax) << c.fields;
        EXPECT_EQ(r->get_max_grid_lines(), c.mgrid) << c.fields;
        EXPECT_EQ(r->mode_word(), 0x131u);
    }
}

TEST(Refinement, OverlongKeywordIsADamagedRecord) {
    // The length 200 is stated correctly, so the record fails because the keyword is too long and
    // not because the count is wrong. The restore then hands back no entity.
    const std::string keyword(200, 'k');
    const std::string text = "solcore_save_text 202 1 1\n-0 yib_refinement 1 $-1 @200 " + keyword +
                             " 1 @10 end_fields #\nend_of_save\n";
    ENTITY_LIST restored;
    outcome result = restore_text(text, restored);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(restored.count(), 0);
}

// The fixed form keeps its edge limit: the trailing maximum edge length is read back.
TEST(Refinement, FixedFormRestoresThroughTheOldMode) {
    refinements rs;
    // Old mode 3 and a maximum level of 40 are stored without touching the mode word or the grid
    // lines, so what comes back shows what the restore derives from them.
    REFINEMENT* r = rs.keep(new REFINEMENT(2, 40, 0.5f, 0.25f, 0.125f, 20.0f, 3.0f, 2.5f, 3, 0.75f));
    // This triangulation mode is not part of the fixed form: the old mode 3 decides on restore and
    // gives YF_TRIANG_NONE.
    r->set_triang_mode(YF_TRIANG_ALL);
    const std::string text = save_text(r, 106);
    // The fixed form uses the type name without its prefix and begins with the two levels.
    EXPECT_NE(text.find(" refinement 1 $-1 2 40 "), std::string::npos) << text;
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_text(text, restored).ok());
    auto* back = rs.keep(static_cast<REFINEMENT*>(restored[0]));
    ASSERT_TRUE(is_REFINEMENT(back));
    // The saved maximum level returns as grid lines and the saved aspect ratio as the grid aspect
    // ratio. The levels and the older ratio are left at their defaults, 0, 0 and 4.
    EXPECT_EQ(back->get_max_grid_lines(), 40);
    EXPECT_EQ(back->get_grid_aspect_ratio(), 2.5);
    EXPECT_EQ(back->get_grid_mode(), YF_GRID_TO_EDGES);
    EXPECT_EQ(back->get_triang_mode(), YF_TRIANG_NONE);
    EXPECT_EQ(back->mode(), 3);
    EXPECT_EQ(back->get_flatness_tol(), 0.5);
    EXPECT_EQ(back->get_silhouette_tol(), 0.25);
    EXPECT_EQ(back->get_surface_tol(), 0.125);
    EXPECT_EQ(back->get_normal_tol(), 20.0);
    EXPECT_EQ(back->get_pixel_area_tol(), 3.0);
    EXPECT_EQ(back->get_max_edge_length(), 0.75);
    EXPECT_EQ(back->minimum_level(), 0);
    EXPECT_EQ(back->maximum_level(), 0);
    EXPECT_EQ(back->aspect_ratio(), 4.0f);
}

TEST(Refinement, SavedAndRestoredWithAModel) {
    attribute_models m;
    BODY* body = m.body();
    REFINEMENT* r = new REFINEMENT;
    r->set_surf_mode(YF_SURF_SPHERE);
    r->set_surface_tol(0.02);
    // The attribute takes a use of its own, so the count is 2 until the next line drops the
    // creator's.
    yf_update(body, r);
    r->remove(0);  // the attribute holds the only use now
    EXPECT_EQ(r->use_count(), 1);
    for (int version : {106, 202}) {
        for (bool text : {true, false}) {
            ENTITY* back = m.keep(save_and_restore(body, text, version));
            ASSERT_TRUE(back != nullptr);
            // The fixed form carries no surface mode: the restored refinement is for all surfaces.
            const YF_SURF_MODE mode = version < 107 ? YF_SURF_ALL : YF_SURF_SPHERE;
            REFINEMENT* found = nullptr;
            // The query has to use the mode the refinement was restored with, which depends on the
            // version.
            ASSERT_EQ(yf_query(back, found, mode), 1) << version;
            EXPECT_EQ(found->get_surface_tol(), 0.02);
            // Not handed to the caller, it is held by the attribute alone and goes with it.
            EXPECT_EQ(found->use_count(), 1);
        }
    }
}

TEST(RefinementArray, FindFallsBackAlongTheParentChain) {
    // Declared before the arrays and so destroyed after them: no array outlives the refinements it
    // points to.
    refinements rs;
    REFINEMENT_ARRAY empty;
    REFINEMENT* r = nullptr;
    EXPECT_EQ(empty.find(YF_SURF_PLANE), nullptr);
    // The result of read() only says whether the mode is in range. An empty slot still gives 1,
    // with a null refinement, and mode 9 gives 0.
    EXPECT_EQ(empty.read(YF_SURF_CONE, r), 1);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(empty.read(static_cast<YF_SURF_MODE>(9), r), 0);

    REFINEMENT* all = rs.make();
    REFINEMENT* regular = rs.make();
    regular->set_surf_mode(YF_SURF_REGULAR);
    REFINEMENT_ARRAY a;
    // Without a mode, insert() uses the refinement's own surface mode: YF_SURF_ALL here and
    // YF_SURF_REGULAR on the next line.
    a.insert(all);
    a.insert(regular);
    // The torus slot is empty, so the search goes to its parent, the regular slot. A spline goes
    // through the irregular slot, empty too, to the one for all surfaces.
    EXPECT_EQ(a.find(YF_SURF_TORUS), regular);
    EXPECT_EQ(a.find(YF_SURF_SPLINE), all);
    EXPECT_EQ(a.find(static_cast<YF_SURF_MODE>(-1)), all);
    REFINEMENT_ARRAY copy(a);
    // Inserting null clears a slot, so the torus now falls through to the default. The copy has
    // slots of its own, and the original still finds its regular entry.
    copy.insert(nullptr, YF_SURF_REGULAR);
    EXPECT_EQ(a.find(YF_SURF_TORUS), regular);
    EXPECT_EQ(copy.find(YF_SURF_TORUS), all);
    // A mode out of range is ignored. The counts below are still 1, because the arrays take no
    // uses.
    a.insert(regular, static_cast<YF_SURF_MODE>(12));
    EXPECT_EQ(all->use_count(), 1);
    EXPECT_EQ(regular->use_count(), 1);
}

TEST(RefinementArray, FillRules) {
    refinements rs;
    REFINEMENT* A = rs.make();
    REFINEMENT* S = rs.make();
    REFINEMENT* U = rs.make();
    REFINEMENT_ARRAY other;
    other.insert(A, YF_SURF_ALL);
    other.insert(S, YF_SURF_SPLINE);
    REFINEMENT_ARRAY filled;
    // The default of the other array goes into every empty slot, the spline slot included,
    // although the other array holds S there.
    filled.fill(&other);
    for (int m = 0; m < YF_SURF_MODE_ARRAY_DIM; ++m) {
        REFINEMENT* r = nullptr;
        // read() looks at the one slot without falling back, so it shows what fill() really
        // stored.
        filled.read(static_cast<YF_SURF_MODE>(m), r);
        EXPECT_EQ(r, A) << m;
    }
    REFINEMENT_ARRAY with_u;
    with_u.insert(U, YF_SURF_IRREGULAR);
    with_u.fill(&other);
    // U keeps its own slot and also fills the spline slot, whose parent it is. The array's own
    // parent entry comes before the other array's S and its default.
    const REFINEMENT* expected[] = {A, A, U, A, A, A, A, U};
    for (int m = 0; m < YF_SURF_MODE_ARRAY_DIM; ++m) {
        REFINEMENT* r = nullptr;
        with_u.read(static_cast<YF_SURF_MODE>(m), r);
        EXPECT_EQ(r, expected[m]) << m;
    }
    REFINEMENT_ARRAY only_spline;
    only_spline.insert(S, YF_SURF_SPLINE);
    REFINEMENT_ARRAY from_spline;
    // The other array has no default here, so its spline entry is taken as it stands and the other
    // slots stay empty.
    from_spline.fill(&only_spline);
    for (int m = 0; m < 7; ++m) {
        REFINEMENT* r = nullptr;
        from_spline.read(static_cast<YF_SURF_MODE>(m), r);
        EXPECT_EQ(r, nullptr) << m;
    }
    EXPECT_EQ(from_spline.find(YF_SURF_SPLINE), S);
}
