// Device contexts over memory images: pens, XOR drawing, fills, mapping, bitmap rows, the
// window's own context, the screen's capabilities, metafiles, and the pop-up menu sink.
#include <gtest/gtest.h>

#include "hostkit.hxx"

namespace {

TEST(DeviceContext, AnXorLineDrawnTwiceIsGone) {
    CDC dc(20, 20);
    dc.FillSolidRect(CRect(0, 0, 20, 20), RGB(10, 20, 30));
    CPen white(PS_SOLID, 0, 0xFFFFFF);
    CPen* previous = dc.SelectObject(&white);
    dc.SetROP2(R2_XORPEN);
    CPoint line[2] = {CPoint(2, 5), CPoint(15, 5)};
    dc.Polyline(line, 2);
    // XOR with white inverts each channel: 255 - 10, 255 - 20 and 255 - 30. The same XOR again
    // restores the background, which the second Polyline relies on.
    EXPECT_EQ(dc.GetPixel(8, 5), RGB(245, 235, 225));
    // x runs from 2 to 14, since the last point at 15 is left out: 13 pixels.
    EXPECT_EQ(dc.count_pixels_not(RGB(10, 20, 30)), 13); // the end point is not drawn
    dc.Polyline(line, 2);
    EXPECT_EQ(dc.count_pixels_not(RGB(10, 20, 30)), 0);
    dc.SelectObject(previous);
}

TEST(DeviceContext, PenStylesAndWidths) {
    struct pen_case {
        int style, width;
        long pixels; // of a 48-pixel line
    };
    // The dashed pen lights three quarters of the 48 pixels and the dotted pen half. The wide line
    // also covers x = 48, so it has 49 columns of 3 rows, 147 pixels.
    const pen_case cases[] = {{PS_SOLID, 0, 48}, {PS_DASH, 1, 36}, {PS_DOT, 1, 24}, {PS_DASH, 3, 147}}; // a wide pen is solid, 3 rows from x = 0 to 48
    for (const pen_case& c : cases) {
        CDC dc(60, 20);
        CPen pen(c.style, c.width, 0xFF);
        dc.SelectObject(&pen);
        dc.MoveTo(0, 10);
        dc.LineTo(48, 10);
        EXPECT_EQ(dc.count_pixels_not(0), c.pixels) << c.style << " " << c.width;
    }
}

TEST(DeviceContext, APolygonIsFilledWithTheSelectedBrush) {
    CDC dc(20, 20);
    CBrush brush(RGB(0, 0, 255));
    CPoint square[4] = {CPoint(2, 2), CPoint(12, 2), CPoint(12, 12), CPoint(2, 12)};
    dc.Polygon(square, 4); // no brush: the outline only
    EXPECT_EQ(dc.GetPixel(7, 7), 0ul);
    dc.SelectObject(&brush);
    dc.Polygon(square, 4);
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(15, 7), 0ul);
}

TEST(DeviceContext, AnisotropicMappingScalesAndMovesLogicalUnits) {
    CDC dc(100, 100);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(50, 50);
    dc.SetViewportOrg(20, 0);
    CPoint p(4, 2);
    // Each unit is scaled by viewport extent over window extent, 50 / 10, and then moved by the
    // viewport origin: x = 4 * 5 + 20 = 40, y = 2 * 5 + 0 = 10.
    dc.LPtoDP(p);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 10);
}

TEST(DeviceContext, BitmapRowsAreReadPaddedToFourBytes) {
    // Three bytes a pixel make 15 for a width of 5, rounded up to 16; a width of 4 gives 12,
    // already a multiple of four.
    EXPECT_EQ(dib_row_bytes(5), 16u);
    EXPECT_EQ(dib_row_bytes(4), 12u);
    CDC dc(10, 4);
    BITMAPINFOHEADER header;
    header.biWidth = 5;
    header.biHeight = 1;
    header.biSizeImage = static_cast<std::uint32_t>(dib_row_bytes(5));
    std::vector<unsigned char> row(dib_row_bytes(5), 0);
    row[0] = 0x56; // blue
    row[1] = 0x34; // green
    row[2] = 0x12; // red
    // The return value is the number of rows copied. The bytes are stored blue first, so the pixel
    // read back has them in reverse order.
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 2, 5, 1, 0, 0, 0, 1, row.data(), header, DIB_RGB_COLORS), 1);
    EXPECT_EQ(dc.GetPixel(0, 2), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(dc.GetPixel(1, 2), 0ul);
}

TEST(Window, ItsContextFollowsTheClientSizeAndCountsFetches) {
    CWnd window;
    window.client_rect = CRect(0, 0, 40, 30);
    CDC* dc = window.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->width(), 40);
    EXPECT_EQ(dc->GetDeviceCaps(CDC::LOGPIXELSX), 96);
    EXPECT_EQ(window.ReleaseDC(dc), 1);
    CDC other;
    EXPECT_EQ(window.ReleaseDC(&other), 0); // not the window's
    // The size changes between fetches, so the next GetDC has to pick up the new height rather
    // than keep the first one.
    window.client_rect = CRect(0, 0, 80, 60);
    EXPECT_EQ(window.GetDC()->height(), 60);
    EXPECT_EQ(window.dc_fetch_count(), 2);
    // The refused release of the foreign context is not counted.
    EXPECT_EQ(window.dc_release_count(), 1);
}

TEST(Screen, CapabilitiesAreSettable) {
    // The capabilities are shared by the whole process, so they are saved here and put back below.
    // Only EXPECT checks stand in between: a failing ASSERT would return early and leave the 8-bit
    // palette screen to later tests.
    screen_capabilities saved = screen_caps();
    EXPECT_EQ(saved.pixels_per_inch_x, 96);
    EXPECT_EQ(saved.depth, 32);
    screen_capabilities caps = saved;
    caps.depth = 8;
    caps.raster_caps = RC_PALETTE;
    set_screen_caps(caps);
    CScreenDC screen;
    EXPECT_EQ(screen.GetDeviceCaps(CDC::BITSPIXEL), 8);
    EXPECT_EQ(screen.GetDeviceCaps(CDC::RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    set_screen_caps(saved);
    CPrinterDC printer(1000, 600);
    EXPECT_TRUE(printer.IsPrinting());
    CMetaFileDC metafile(10, 10);
    CPoint line[2] = {CPoint(0, 0), CPoint(5, 5)};
    metafile.Polyline(line, 2);
    ASSERT_EQ(metafile.records().size(), 1u);
    // A metafile context keeps each call as text, here the call's name and its number of points.
    EXPECT_EQ(metafile.records()[0], "polyline 2");
}

TEST(Menus, APopUpMenuGoesToTheSinkAndReturnsAtOnce) {
    // The sink is shared too; emptying it first lets the count of one below hold whatever ran
    // before.
    clear_tracked_popup_menus();
    CMenu menu, submenu;
    EXPECT_FALSE(menu.LoadMenu(777));
    submenu.AppendMenu(1, "Delete");
    CMenu bar;
    bar.AppendSubMenu(submenu);
    register_menu_resource(777, bar);
    ASSERT_TRUE(menu.LoadMenu(777));
    ASSERT_NE(menu.GetSubMenu(0), nullptr);
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    // No menu is shown and no choice awaited: the call returns 0, and the sink keeps the items and
    // the position for the checks that follow.
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, 3, 4, nullptr), 0);
    ASSERT_EQ(tracked_popup_menus().size(), 1u);
    EXPECT_EQ(tracked_popup_menus()[0].items[0].text, "Delete");
    EXPECT_EQ(tracked_popup_menus()[0].x, 3);
}

} // namespace
