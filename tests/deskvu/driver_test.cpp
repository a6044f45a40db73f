// The device-context driver: fetching and releasing device contexts, pens, the colour map,
// the palette and image rows, and the window-bound view drawing into its window.
#include "deskvu_fixture.hxx"

namespace {

// A view of a window of the given size, drawing at one pixel per model unit.
struct window_view {
    explicit window_view(int width = 40, int height = 30) {
        window.client_rect = CRect(0, 0, width, height);
        view = std::make_unique<view_3d_CDC>(&window);
        view->set_viewport(0, 0, width, height);
        vorn_camera camera;
        camera.camera_position = position(0, 0, 10);
        // The camera's extent equals the window's size in pixels, which makes one model unit one
        // pixel.
        camera.width = width;
        camera.height = height;
        view->set_camera(camera);
        view->SetPixelsPerUnit(1.0, 1.0);
    }
    driver_CDC& driver() { return *view->GetDriver(); }
    // The view refers to the window, so the window is declared first and destroyed last.
    CWnd window;
    std::unique_ptr<view_3d_CDC> view;
};

TEST(Driver, NestedFetchesTakeTheWindowsContextOnce) {
    window_view w;
    EXPECT_EQ(w.driver().get_driver_capabilities(), 11);
    CDC* first = w.driver().GetDC();
    CDC* second = w.driver().GetDC();
    EXPECT_EQ(first, second);
    // The driver counts its uses. The first fetch takes the window's context and the second
    // returns the same one.
    EXPECT_EQ(w.window.dc_fetch_count(), 1);
    // The result is the number of uses left. At 1 the context is still held with its drawing mode;
    // at 0 it is restored and goes back to the window.
    EXPECT_EQ(w.driver().ReleaseDC(second), 1);
    EXPECT_EQ(w.window.dc_release_count(), 0);
    EXPECT_EQ(first->GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(w.driver().ReleaseDC(first), 0);
    EXPECT_EQ(w.window.dc_release_count(), 1);
    EXPECT_EQ(first->GetMapMode(), MM_TEXT); // the saved mode is back
}

TEST(Driver, ReleasingMoreOftenThanFetchingReleasesNothingMore) {
    window_view w;
    CDC* dc = w.driver().GetDC();
    EXPECT_EQ(w.driver().ReleaseDC(dc), 0);
    EXPECT_EQ(w.driver().ReleaseDC(dc), 0);
    // The extra release leaves the count at 0 and does not hand the context to the window a second
    // time.
    EXPECT_EQ(w.driver().GetUseCount(), 0);
    EXPECT_EQ(w.window.dc_release_count(), 1);
    // The count did not go below 0: the next fetch takes the context again.
    EXPECT_NE(w.driver().GetDC(), nullptr);
    EXPECT_EQ(w.window.dc_fetch_count(), 2);
    w.driver().ReleaseDC(dc);
}

TEST(Driver, AnExplicitContextIsNeverReleased) {
    window_view w;
    CDC paint(40, 30);
    // A context set by the caller takes precedence over the window's and stays the caller's: the
    // window sees neither a fetch nor a release.
    w.view->SetDC(&paint);
    CDC* dc = w.driver().GetDC();
    EXPECT_EQ(dc, &paint);
    EXPECT_EQ(w.driver().ReleaseDC(dc), 0);
    EXPECT_EQ(w.window.dc_fetch_count(), 0);
    EXPECT_EQ(w.window.dc_release_count(), 0);
    EXPECT_EQ(w.driver().set_pixel(3, 4), 1);
    // The local context is destroyed before the view, so it has to be detached while both still
    // exist.
    w.view->ClearDC();
    EXPECT_EQ(w.driver().set_pixel(3, 4), 0); // only with an explicit context
}

TEST(Driver, WideLinesAreSolidWhateverTheStyle) {
    window_view w(60, 20);
    CDC paint(60, 20);
    w.view->SetDC(&paint);
    w.driver().set_line_width(2);
    // GDI pens draw dashes at a width of one pixel, so a wider line is drawn solid.
    w.driver().set_line_style(DASHED_LINE);
    float line[4] = {0, 10, 48, 10};
    w.driver().draw_polyline_2d(2, line, 0);
    // A dash pattern would leave gaps somewhere in these 48 pixels. The end point at x = 48 is not
    // looked at.
    for (int x = 0; x < 48; ++x) EXPECT_EQ(paint.GetPixel(x, 10), w.driver().GetForegroundColorref()) << x;
    w.view->ClearDC();
}

TEST(Driver, PointsFarOutsideAreClampedBeforeTheyBecomeIntegers) {
    window_view w;
    CDC paint(40, 30);
    w.view->SetDC(&paint);
    // Converting a float outside the integer range is undefined in C++, so the huge and infinite
    // coordinates must be clamped first. Clamping x leaves the first segment at y = 5, where it
    // still covers (20, 5).
    float line[6] = {5, 5, 1e30f, 5, std::numeric_limits<float>::infinity(), -1e20f};
    EXPECT_EQ(w.driver().draw_polyline_2d(3, line, 0), 0);
    EXPECT_EQ(paint.GetPixel(20, 5), w.driver().GetForegroundColorref());
    // A perspective view drawing a line through its eye's plane.
    w.view->set_perspective(true);
    // The eye is at z = 10, halfway between the two points. At that height the perspective
    // division has no finite result, and the call just has to get through it.
    position through[2] = {position(1, 1, 0), position(1, 1, 20)};
    w.view->draw_polyline_3d_positions(2, through, 0);
    w.view->ClearDC();
}

TEST(Driver, ColourMapsByDepth) {
    struct depth_case {
        int depth;
        ColorMode mode;
        int levels;
    };
    // The levels are per colour channel. Four bits hold a cube of 2 * 2 * 2 = 8 colours and eight
    // bits one of 6 * 6 * 6 = 216; sixteen bits give five per channel, or 32 levels.
    const depth_case cases[] = {{1, MONO_MODE, 1},        {2, MONO_MODE, 1},        {4, COLOR_CUBE_MODE, 2},
                                {8, COLOR_CUBE_MODE, 6},  {16, COLOR_CUBE_MODE, 32}, {24, TRUE_COLOR_MODE, 256},
                                {32, TRUE_COLOR_MODE, 256}};
    for (const depth_case& c : cases) {
        window_view w;
        CDC paint(10, 10, 96, 96, c.depth);
        w.view->SetDC(&paint);
        ColorMode mode = TRUE_COLOR_MODE;
        int r = 0, g = 0, b = 0;
        w.driver().get_color_map(mode, r, g, b);
        EXPECT_EQ(mode, c.mode) << c.depth;
        EXPECT_EQ(r, c.levels) << c.depth;
        EXPECT_EQ(b, c.levels) << c.depth;
        w.view->ClearDC();
    }
}

TEST(Driver, TheColourMapWithoutAContextUsesTheStoredDepth) {
    driver_CDC driver; // no window, no context: depth 0
    // The start values differ from the expected ones, so the checks pass only if the driver has
    // written all four.
    ColorMode mode = MONO_MODE;
    int r = -1, g = -1, b = -1;
    driver.get_color_map(mode, r, g, b);
    EXPECT_EQ(mode, TRUE_COLOR_MODE);
    EXPECT_EQ(r, 256);
    EXPECT_EQ(g, 256);
    EXPECT_EQ(b, 256);
}

// Draws one scan line of the pixel values at depth `depth` and returns the colours drawn.
std::vector<COLORREF> scanline(int depth, const std::vector<int>& values, bool palette_device = false) {
    window_view w;
    CDC paint(static_cast<int>(values.size()) + 2, 4, 96, 96, depth);
    if (palette_device) paint.set_raster_caps(RC_PALETTE);
    w.view->SetDC(&paint);
    int count = static_cast<int>(values.size());
    // The count given here must match the one given to draw_scanline; a row of another length is
    // not drawn.
    w.view->image_start(0, 0, count, 1);
    w.view->draw_scanline(0, 2, count, values.data());
    w.view->image_end();
    std::vector<COLORREF> colours;
    // The pixels are read from the context itself, while it is still attached to the view.
    for (int x = 0; x < count; ++x) colours.push_back(paint.GetPixel(x, 2));
    w.view->ClearDC();
    return colours;
}

TEST(Driver, ScanLinePixelsByDepth) {
    struct pixel_case {
        int depth;
        int value;
        COLORREF colour;
    };
    // At 16 bits, 0x7FFF has 31 in each channel, and 31 * 8 = 248. At 8 bits, 43 = 1 * 36 + 1 * 6
    // + 1 is step 1 of 51 in each channel, and -5 is raised to 0. At 4 bits, 5 is binary 101, red
    // and blue without green. At 1 bit, anything but 0 is white.
    const pixel_case cases[] = {
        {16, 0x7FFF, RGB(248, 248, 248)}, {24, 0x123456, RGB(0x12, 0x34, 0x56)}, {32, 0x123456, RGB(0x12, 0x34, 0x56)},
        {8, 43, RGB(51, 51, 51)},         {8, 216, RGB(255, 255, 255)}, // past the cube: its last colour
        {8, -5, RGB(0, 0, 0)},            {4, 5, RGB(255, 0, 255)},      {1, 7, RGB(255, 255, 255)},
        {1, 0, RGB(0, 0, 0)}};
    for (const pixel_case& c : cases) {
        // Five pixels: the row is padded to 16 bytes.
        std::vector<COLORREF> colours = scanline(c.depth, std::vector<int>(5, c.value));
        ASSERT_EQ(colours.size(), 5u);
        EXPECT_EQ(colours[4], c.colour) << c.depth << " " << c.value;
    }
}

TEST(Driver, RowsArePaddedAndAnotherCountDrawsNothing) {
    window_view w;
    CDC paint(8, 4);
    w.view->SetDC(&paint);
    w.view->image_start(0, 0, 5, 1);
    ASSERT_NE(w.driver().GetBitmapHeader(), nullptr);
    // Five pixels of three bytes make 15, and bitmap rows are rounded up to a multiple of four
    // bytes.
    EXPECT_EQ(w.driver().GetBitmapHeader()->biSizeImage, 16u);
    EXPECT_EQ(w.driver().GetBitmapHeader()->biWidth, 5);
    int four[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    w.view->draw_scanline(0, 1, 4, four);
    EXPECT_EQ(paint.count_pixels_not(0), 0);
    w.view->image_end();
    // Ending the image drops the header and gives back the use of the context that starting it
    // took.
    EXPECT_EQ(w.driver().GetBitmapHeader(), nullptr);
    EXPECT_EQ(w.driver().GetUseCount(), 0);
    w.view->ClearDC();
}

TEST(Driver, APaletteOfTheColourCubeOnAnEightBitPaletteDevice) {
    window_view w;
    CDC paint(8, 4, 96, 96, 8);
    paint.set_raster_caps(RC_PALETTE);
    w.view->SetDC(&paint);
    w.view->image_start(0, 0, 5, 1);
    CPalette* palette = w.driver().GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetEntryCount(), 216);
    EXPECT_EQ(palette->version, 0x300);
    EXPECT_EQ(palette->entries[43], RGB(51, 51, 51));
    // The index is red * 36 + green * 6 + blue with steps of 51, so 2, 3 and 5 give 102, 153 and
    // 255.
    EXPECT_EQ(palette->entries[2 * 36 + 3 * 6 + 5], RGB(102, 153, 255));
    EXPECT_EQ(paint.selected_palette(), palette);
    // Starting an image selects the palette and realizes it once, before any row is drawn.
    EXPECT_EQ(paint.realize_count(), 1);
    w.view->image_end();
    w.view->UpdateColors();
    EXPECT_EQ(paint.update_colors_count(), 1);
    w.view->ClearDC();
}

TEST(Driver, RubberBandModeXorsWithTheWhitePen) {
    window_view w;
    CDC paint(40, 30);
    // A white background makes the effect of XOR visible: the white pen turns it black.
    paint.FillSolidRect(CRect(0, 0, 40, 30), RGB(255, 255, 255));
    w.view->SetDC(&paint);
    w.view->set_rubberband_mode(1);
    float line[4] = {2, 2, 30, 2};
    w.driver().draw_polyline_2d(2, line, 0);
    EXPECT_EQ(paint.GetPixel(10, 2), 0ul); // white XOR white
    // Drawing the same line again undoes the first drawing, which is how a rubber band is erased
    // without a repaint.
    w.driver().draw_polyline_2d(2, line, 0);
    EXPECT_EQ(paint.count_pixels_not(RGB(255, 255, 255)), 0);
    w.view->set_rubberband_mode(0);
    // Leaving the mode must bring back both the plain copy operation and the colour pen, or later
    // lines would still be XORed in white.
    EXPECT_EQ(w.driver().GetRasterOperation(), R2_COPYPEN);
    EXPECT_EQ(w.driver().GetCurrentPen(), &w.driver().GetColorPen());
    w.view->ClearDC();
}

TEST(Driver, TheWindowSizeSetsTheCamerasExtent) {
    window_view w(200, 100);
    w.view->SetPixelsPerUnit(4.0, 4.0);
    double width = 0, height = 0;
    w.view->GetImageSize(width, height);
    // Pixels divided by pixels per unit: 200 / 4 = 50 and 100 / 4 = 25.
    EXPECT_DOUBLE_EQ(width, 50.0);
    EXPECT_DOUBLE_EQ(height, 25.0);
    w.view->camera().image_scale = 0.5;
    w.view->AdjustWindowSize();
    // The image size is divided by the image scale, so at 0.5 the camera sees 50 / 0.5 = 100 by 25
    // / 0.5 = 50 model units.
    EXPECT_DOUBLE_EQ(w.view->camera().width, 100.0);
    EXPECT_DOUBLE_EQ(w.view->camera().height, 50.0);
    w.window.client_rect = CRect(5, 6, 25, 36);
    // The viewport is read again from the window's client rectangle, including its corner: x
    // starts at 5, and the height is 36 - 6 = 30.
    w.driver().recompute_viewport();
    EXPECT_EQ(w.view->viewport_x(), 5);
    EXPECT_EQ(w.view->viewport_height(), 30);
}

TEST(Driver, AViewDrawsOnlyOnceItsPixelsPerUnitAreKnown) {
    CWnd window;
    window.client_rect = CRect(0, 0, 20, 20);
    view_3d_CDC view(&window);
    // Without a known resolution the refresh returns early and does not even fetch the window's
    // context.
    view.refresh();
    EXPECT_EQ(view.refresh_count(), 0);
    EXPECT_EQ(window.dc_fetch_count(), 0);
    view.SetPixelsPerUnit(1, 1);
    view.refresh();
    EXPECT_EQ(view.refresh_count(), 1);
    // One refresh takes the context once and gives it back once, which leaves the use count at 0.
    EXPECT_EQ(window.dc_fetch_count(), 1);
    EXPECT_EQ(window.dc_release_count(), 1);
    EXPECT_EQ(view.GetDriver()->GetUseCount(), 0);
}

} // namespace
