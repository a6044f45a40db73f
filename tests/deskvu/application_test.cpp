// Start-up and settings of the framework.
#include "deskvu_fixture.hxx"

#include <string>

namespace {

// Start-up tests write settings into a CWinApp's profile, start a CVornApp on it and read the
// result from graphics state that is global to the process, such as the highlight colour. That
// state is not tied to one application object, so Startup's TearDown puts the highlight and the
// active working system's colour back to yellow. Colour parsing and the resource tables are tested
// directly, without a start.
TEST(ColourSettings, NumbersAndNames) {
    struct colour_case {
        const char* text;
        int accepted;
        unsigned long value;
    };
    // Red is the low byte, green the middle and blue the high one, so "blue" is 0xFF0000. The
    // largest number accepted is 16777215, which is 0xFFFFFF; one more is refused. Names match in
    // either case.
    const colour_case cases[] = {{"0", 1, 0},
                                 {"16777215", 1, 0xFFFFFF},
                                 {"0xFFFFFF", 1, 0xFFFFFF},
                                 {"16777216", 0, 0},
                                 {"-1", 0, 0},
                                 {"99999999999999999999", 0, 0},
                                 {"white", 1, 0xFFFFFF},
                                 {"black", 1, 0},
                                 {"red", 1, 0x0000FF},
                                 {"green", 1, 0x00FF00},
                                 {"blue", 1, 0xFF0000},
                                 {"yellow", 1, 0x00FFFF},
                                 {"magenta", 1, 0xFF00FF},
                                 {"cyan", 1, 0xFFFF00},
                                 {"CyAn", 1, 0xFFFF00},
                                 {"BLACK", 1, 0},
                                 {"grey", 0, 0},
                                 {"", 0, 0}};
    for (const colour_case& c : cases) {
        // A value that no case expects, which shows that a refused text sets the result to 0 and
        // does not leave it alone.
        unsigned long value = 12345;
        EXPECT_EQ(CVornApp::ColorFromString(CString(c.text), value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

class Startup : public ::testing::Test {
  protected:
    void TearDown() override {
        set_active_wcs_color(rgb_color(1, 1, 0));
        api_gi_set_highlight_rgb(rgb_color(1, 1, 0));
    }
    int start(CVornApp& vorn) { return vorn.VornInitInstance(); }
};

TEST_F(Startup, HighlightFollowsTheBackground) {
    struct highlight_case {
        const char* what;
        const char* background;
        rgb_color highlight;
        rgb_color expected;
    };
    // The highlight is replaced only where it would be hard to see: a dark one on black becomes
    // white and a light one on white becomes black, while red on black is kept.
    const highlight_case cases[] = {
        {"dark background, dark highlight", "BLACK", rgb_color(0.2, 0.2, 0.4), rgb_color(1, 1, 1)},
        {"light background, light highlight", "white", rgb_color(1, 1, 0.5), rgb_color(0, 0, 0)},
        {"dark background, mid highlight", "black", rgb_color(1, 0, 0), rgb_color(1, 0, 0)},
    };
    for (const highlight_case& c : cases) {
        CWinApp host;
        host.WriteProfileString("VORN", "BackgroundColor", c.background);
        // The profile names no highlight here, so the start works from the one set now; it has to
        // be set before the start.
        api_gi_set_highlight_rgb(c.highlight);
        CVornApp vorn(&host);
        ASSERT_EQ(start(vorn), 1) << c.what;
        rgb_color now;
        api_gi_get_highlight_rgb(now);
        EXPECT_EQ(now, c.expected) << c.what;
        // With no ActiveWcsColor in the profile, the active working system takes the adjusted
        // highlight colour.
        EXPECT_EQ(get_active_wcs_color(), c.expected) << c.what;
        EXPECT_EQ(vorn.VornExitInstance(), 1) << c.what;
    }
    EXPECT_TRUE(CVornView::HasDefaultBgColor());
    EXPECT_EQ(CVornView::GetDefaultBgColor(), 0ul); // the last background set: black
}

TEST_F(Startup, SetsApertureAndPointSizeAndProfileColours) {
    CWinApp host;
    host.WriteProfileString("VORN", "HighlightColor", "red");
    // 65280 is 0x00FF00: only the middle byte is set, which is green, or (0, 1, 0) below.
    host.WriteProfileString("VORN", "DefaultColor", "65280");
    host.WriteProfileString("VORN", "ActiveWcsColor", "blue");
    CVornApp vorn(&host);
    ASSERT_EQ(start(vorn), 1);
    int w = 0, h = 0;
    // The profile says nothing of the aperture or the point size, so these are the values the
    // start itself sets.
    get_pick_aperture(w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(get_point_size(), 20);
    EXPECT_EQ(vorn.CheckInterrupt(), 0);
    rgb_color colour;
    api_gi_get_highlight_rgb(colour);
    EXPECT_EQ(colour, rgb_color(1, 0, 0));
    api_gi_get_default_rgb(colour);
    EXPECT_EQ(colour, rgb_color(0, 1, 0));
    // A colour of its own in the profile wins over the highlight, which is red here.
    EXPECT_EQ(get_active_wcs_color(), rgb_color(0, 0, 1));
    EXPECT_STREQ(vorn.GetRuntimeClass()->m_lpszClassName, "CVornApp");
    EXPECT_EQ(vorn.VornExitInstance(), 1);
}

TEST_F(Startup, AJournalThatCannotBeOpenedFailsTheStart) {
    CWinApp host;
    // The folder does not exist, so the journal file cannot be created.
    host.WriteProfileString("VORN", "JournalFile", "/nonexistent-dir/journal.txt");
    CVornApp vorn(&host);
    EXPECT_EQ(start(vorn), 0);
    EXPECT_FALSE(modeller_journal_open());
}

TEST_F(Startup, ChangingTheWorkingSystemRedrawsBoth) {
    CWinApp host;
    CVornApp vorn(&host);
    ASSERT_EQ(start(vorn), 1);
    WCS* a = nullptr;
    WCS* b = nullptr;
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    ASSERT_TRUE(api_wcs_create(position(0, 0, 1), position(1, 0, 1), position(0, 1, 1), b).ok());
    ASSERT_TRUE(api_wcs_set_active(a).ok());
    // Counted after a became active, so that only the switch from a to b is measured.
    int before = redraw_count();
    ASSERT_TRUE(api_wcs_set_active(b).ok());
    // One redraw for a, which is no longer active, and one for b, which now is.
    EXPECT_EQ(redraw_count(), before + 2);
    show_input_grid(true);
    // Read after the grid was turned on, so that this first showing is not counted.
    int shows = input_grid_show_count();
    ASSERT_TRUE(api_wcs_set_active(b).ok()); // a plain change to the same system: grid kept
    EXPECT_EQ(input_grid_show_count(), shows);
    ASSERT_TRUE(api_wcs_set_active(a).ok());
    // Changing to a different system shows the grid once more, since it was on.
    EXPECT_EQ(input_grid_show_count(), shows + 1);
    show_input_grid(false);
    // Leaves no system active, so neither a nor b is the active one when it is deleted below.
    api_wcs_set_active(nullptr);
    EXPECT_EQ(vorn.VornExitInstance(), 1);
    api_del_entity(a);
    api_del_entity(b);
}

TEST(Resources, TextsAndToolbar) {
    EXPECT_STREQ(VornResourceString(9501), "VORN initialization failed.");
    for (unsigned id = 49501; id <= 49513; ++id) {
        const char* text = VornResourceString(id);
        ASSERT_NE(text, nullptr) << id;
        // The newline parts the status bar text from the tooltip, as in MFC command strings, so
        // each of the 13 texts must have one.
        EXPECT_NE(std::string(text).find('\n'), std::string::npos) << id;
    }
    EXPECT_STREQ(VornResourceString(49511), "Zoom the view to a selected windo\nZoom Window");
    // One past the last command: an unknown identifier gives a null pointer, not an empty text.
    EXPECT_EQ(VornResourceString(49514), nullptr);
    const vorn_toolbar_resource& toolbar = VornToolbar();
    // The 0 stands for the separator between the four views and the last two buttons.
    EXPECT_EQ(toolbar.buttons, (std::vector<unsigned>{49501, 49502, 49503, 49504, 0, 49508, 49509}));
    // Six pictures for seven entries, because the separator has none in the bitmap.
    EXPECT_EQ(toolbar.bitmap_width, 6 * toolbar.button_width);
    EXPECT_EQ(toolbar.button_height, 15);
}

} // namespace
