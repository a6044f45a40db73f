// The device-context driver: device contexts with use counts and mapping, pens, the
// background brush, polylines, text, the colour map, the palette and one-row images; and the
// window-bound 3D view. Choices and mended faults: docs/framework.md, "Views and drivers".
#include "deskvu/view_3d_cdc.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hostkit/documents.hxx"
#include "hostkit/ui_services.hxx"

namespace {

// Pixel coordinates reach the host as integers: a float outside this range (a point behind a
// perspective eye, or at infinity) is clamped first, since converting it would be undefined.
constexpr float pixel_limit = 32767.0f;
// Maps a float coordinate to a host pixel. The test for not-a-number stands first because clamp
// would let such a value through to the conversion. 40000.0 gives 32767, and -3.7 gives -3, since
// the cast drops the fraction.
long to_pixel(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<long>(std::clamp(value, -pixel_limit, pixel_limit));
}

// The 216-colour palette: six levels of 51 per channel.
constexpr int palette_levels = 6;
constexpr int palette_size = palette_levels * palette_levels * palette_levels;

} // namespace

// Channels are clamped to 0..1 and rounded, not cut off: 0.5 becomes 127.5 and then 128. Rounding
// also lets a byte that went through RgbFromColorref come back unchanged.
COLORREF ColorrefFromRgb(const rgb_color& colour) {
    auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return RGB(byte(colour.red()), byte(colour.green()), byte(colour.blue()));
}

rgb_color RgbFromColorref(COLORREF colour) {
    return rgb_color(GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// The host colour, the brush and context_.background are set from the same system colour, because
// set_background_rgb compares against context_.background to decide whether the brush needs
// rebuilding.
driver_CDC::driver_CDC() {
    m_foreground = GetSysColor(COLOR_WINDOWTEXT);
    m_background = GetSysColor(COLOR_WINDOW);
    SetPen();
    m_pCurrentPen = &m_colorPen;
    m_backgroundBrush.CreateSolidBrush(m_background);
    context_.background = RgbFromColorref(m_background);
}

driver_CDC::driver_CDC(CWnd* window) : driver_CDC() { m_pWindow = window; }

// The driver owns its palette as well as the pen and brush; an explicit context or a window is
// just pointed to and is left alone here.
driver_CDC::~driver_CDC() {
    m_colorPen.DeleteObject();
    m_backgroundBrush.DeleteObject();
    delete m_pPalette;
}

// Rebuilds the pen inside the same m_colorPen object from the current style, width and colour.
// m_pCurrentPen may hold that object's address, so later polylines use the new pen without the
// pointer being set again.
void driver_CDC::SetPen() { m_colorPen.CreatePen(m_penStyle, m_penWidth, m_foreground); }

// ClearDC also forgets the explicit context, so the new one must be stored after that call.
void driver_CDC::SetDC(CDC* dc) {
    ClearDC();
    m_pExplicitDC = dc;
}

void driver_CDC::ClearDC() {
    m_pCurrentDC = nullptr;
    m_useCount = 0;
    m_pExplicitDC = nullptr;
}

// Fetches are counted: the first one chooses the context and sets its mapping, and nested ones get
// the same pointer. The count rises even when no context is found, so a null result must be handed
// to ReleaseDC too. An explicit context takes precedence over the window.
CDC* driver_CDC::GetDC() {
    if (++m_useCount == 1) {
        m_pCurrentDC = m_pExplicitDC ? m_pExplicitDC : (m_pWindow ? m_pWindow->GetDC() : nullptr);
        if (m_autoMapMode && m_pCurrentDC) {
            int width = 0, height = 0, x = 0, y = 0;
            get_output_size(width, height);
            get_output_origin(x, y);
            // Equal window and viewport extents keep one logical unit equal to one pixel; what
            // changes is the origin, moved to the output's corner. The old mode is kept for
            // ReleaseDC.
            m_savedMapMode = m_pCurrentDC->SetMapMode(MM_ANISOTROPIC);
            m_pCurrentDC->SetWindowExt(width, height);
            m_pCurrentDC->SetViewportExt(width, height);
            m_pCurrentDC->SetViewportOrg(x, y);
        }
    }
    return m_pCurrentDC;
}

// Gives one use back and returns how many remain. With two uses, the first release returns 1 and
// leaves the context in place for the outer caller; the second one lets it go.
int driver_CDC::ReleaseDC(CDC* dc) {
    // A release without a fetch changes nothing: the window's context is released only once.
    if (m_useCount == 0) return 0;
    --m_useCount;
    // A null context stands for a fetch that found none: the count has been taken back and there
    // is nothing to hand to the window.
    if (dc == nullptr || m_useCount > 0) return m_useCount;
    // An explicit context belongs to whoever set it, so it does not go back to the window.
    if (dc != m_pExplicitDC && m_pWindow) {
        if (m_autoMapMode) dc->SetMapMode(m_savedMapMode);
        m_pWindow->ReleaseDC(dc);
    }
    m_pCurrentDC = nullptr;
    m_useCount = 0;
    return 0;
}

void* driver_CDC::get_device_context() { return GetDC(); }

// The argument is ignored; the use is given back on the context the driver itself holds.
void driver_CDC::release_device_context(void*) {
    if (m_pCurrentDC) ReleaseDC(m_pCurrentDC);
}

// Stores the scale and marks the viewport as set. The view's transformation is invalidated so that
// it is not used with the old scale.
void driver_CDC::SetPixelsPerUnit(double x, double y) {
    m_pixelsPerUnitX = x;
    m_pixelsPerUnitY = y;
    m_viewportSet = 1;
    if (view_) view_->invalidate_ctm();
}

void driver_CDC::GetPixelsPerUnit(double& x, double& y) const {
    x = m_pixelsPerUnitX;
    y = m_pixelsPerUnitY;
}

// Turns the viewport from pixels into units: 800 pixels at 4 pixels per unit are 200 units.
// Without a view, or with a scale of 0, the size is 0 instead of a division by zero.
void driver_CDC::GetImageSize(double& width, double& height) const {
    width = view_ && m_pixelsPerUnitX != 0.0 ? view_->viewport_width() / m_pixelsPerUnitX : 0.0;
    height = view_ && m_pixelsPerUnitY != 0.0 ? view_->viewport_height() / m_pixelsPerUnitY : 0.0;
}

void driver_CDC::AdjustWindowSize() {
    if (view_ == nullptr) return;
    double width = 0.0, height = 0.0;
    GetImageSize(width, height);
    vorn_camera& camera = view_->camera();
    double scale = camera.image_scale;
    // The scale is a divisor below: zero, negative, infinite or not-a-number values leave the
    // camera as it is.
    if (scale <= 0.0 || !std::isfinite(scale)) return;
    // The camera follows the window's size: not a change of view that anyone is told of.
    camera.width = width / scale;
    // With 800 by 600 pixels, 4 pixels per unit and an image scale of 2, the camera becomes 100
    // wide and 75 high.
    camera.height = height / scale;
    view_->invalidate_ctm();
}

void driver_CDC::UpdateColors() {
    if (m_pPalette == nullptr) return;
    CDC* dc = GetDC();
    if (dc) {
        // The palette has to be selected before it is realized, since realizing works on the
        // palette the context holds; UpdateColors then matches the pixels already drawn to it.
        dc->SelectPalette(m_pPalette);
        dc->RealizePalette();
        dc->UpdateColors();
    }
    ReleaseDC(dc);
}

void driver_CDC::name_window(const char*) {}
int driver_CDC::get_driver_capabilities() { return 11; }

// Takes the viewport from the window's client area, in pixels. Without a window the viewport stays
// as it was last set.
void driver_CDC::recompute_viewport() {
    if (m_pWindow == nullptr) return;
    CRect client;
    m_pWindow->GetClientRect(&client);
    set_viewport(static_cast<int>(client.left), static_cast<int>(client.top), static_cast<int>(client.Width()),
                 static_cast<int>(client.Height()));
}

void driver_CDC::clear() {
    if (!m_clearEnabled) return;
    CDC* dc = GetDC();
    if (dc && view_) {
        // PATCOPY paints with whatever brush is selected, so the background brush goes in first.
        // The previous brush is put back before the context is released, so that the context does
        // not keep hold of the driver's brush.
        CBrush* previous = dc->SelectObject(&m_backgroundBrush);
        dc->PatBlt(view_->viewport_x(), view_->viewport_y(), view_->viewport_width(), view_->viewport_height(),
                   PATCOPY);
        dc->SelectObject(previous);
    }
    // Stands outside the test because GetDC counted a use even if it returned null.
    ReleaseDC(dc);
}

// Colour, host colour and pen change together: polylines draw with the pen, while text and single
// pixels read m_foreground. An equal colour returns early and spares the pen.
void driver_CDC::set_foreground_rgb(const rgb_color& colour) {
    if (colour == context_.foreground) return;
    context_.foreground = colour;
    m_foreground = ColorrefFromRgb(colour);
    SetPen();
}

rgb_color driver_CDC::get_foreground_rgb() { return context_.foreground; }
rgb_color driver_CDC::get_background_rgb() { return context_.background; }

void driver_CDC::set_background_rgb(const rgb_color& colour) {
    if (colour == context_.background) return;
    context_.background = colour;
    m_background = ColorrefFromRgb(colour);
    m_backgroundBrush.CreateSolidBrush(m_background);
}

// Copies the background's present value; a later change of background does not carry over to the
// foreground.
void driver_CDC::set_foreground_to_background() { set_foreground_rgb(context_.background); }

// The raster operation is merely stored here and takes effect when draw_polyline_2d sets it on the
// context.
void driver_CDC::set_drawing_mode(drawing_mode mode) {
    context_.mode = mode;
    m_rasterOp = mode == XOR_MODE ? R2_XORPEN : R2_COPYPEN;
}

// Styles other than dashed and dotted give a solid pen. If the pen already has the style, nothing
// is rebuilt and the current pen stays selected.
void driver_CDC::set_line_style(line_style style) {
    context_.style = style;
    int pen_style = style == DASHED_LINE ? PS_DASH : style == DOTTED_LINE ? PS_DOT : PS_SOLID;
    if (pen_style == m_penStyle) return;
    m_penStyle = pen_style;
    SetPen();
    m_pCurrentPen = &m_colorPen;
}

void driver_CDC::set_line_width(int width) {
    int previous = context_.line_width;
    context_.line_width = width;
    // A negative width is recorded in the context but does not reach the pen.
    if (width == previous || width < 0) return;
    m_penWidth = width;
    // Windows draws dashes and dots just for pens one pixel wide, so a change of width goes back
    // to solid. Dashes have to be asked for again through set_line_style, which then sees a
    // different pen style and rebuilds.
    m_penStyle = PS_SOLID;
    SetPen();
}

// Changes nothing: it answers 1 when the wanted font is the one already recorded, and a null name
// counts as an empty one.
int driver_CDC::set_text_font(const char* name) { return context_.font == (name ? name : "") ? 1 : 0; }
void driver_CDC::set_text_size(int) {}

// With exclusive-or, drawing the same figure a second time restores the pixels beneath it. The
// rubber-band figures rely on this to erase themselves.
void driver_CDC::set_rubberband_mode(int on) {
    context_.rubberband_mode = on;
    if (on) {
        m_rasterOp = R2_XORPEN;
        m_pCurrentPen = m_pRubberbandPen;
    } else {
        m_rasterOp = R2_COPYPEN;
        m_pCurrentPen = &m_colorPen;
    }
}

int driver_CDC::draw_polyline_2d(int count, const float* points, int closed) {
    // While the view is picking, the points go to the base class and nothing is drawn on the
    // device.
    if (view_ && view_->pick_mode()) return driver_context::draw_polyline_2d(count, points, closed);
    if (points == nullptr || count <= 0) return 0;
    CDC* dc = GetDC();
    if (dc) {
        // Up to 100 points fit in the local array; from 101 on the vector supplies the memory, and
        // it must outlive the drawing call.
        constexpr int local_points = 100;
        CPoint local[local_points];
        std::vector<CPoint> allocated;
        CPoint* pixels = local;
        if (count > local_points) {
            allocated.resize(static_cast<std::size_t>(count));
            pixels = allocated.data();
        }
        // The input is x, y pairs: point 3 is read from elements 6 and 7.
        for (int i = 0; i < count; ++i) pixels[i] = CPoint(to_pixel(points[2 * i]), to_pixel(points[2 * i + 1]));
        CPen* previous_pen = dc->SelectObject(m_pCurrentPen);
        int previous_rop = dc->SetROP2(m_rasterOp);
        // Transparent mode leaves the gaps of a dashed pen unpainted. The settings changed here
        // are restored in reverse order below.
        int previous_mode = dc->SetBkMode(TRANSPARENT);
        // Polygon joins the last point to the first and fills the inside with the brush the
        // context holds; Polyline does neither.
        if (closed)
            dc->Polygon(pixels, count);
        else
            dc->Polyline(pixels, count);
        dc->SetBkMode(previous_mode);
        dc->SetROP2(previous_rop);
        dc->SelectObject(previous_pen);
    }
    ReleaseDC(dc);
    return 0;
}

// Works on an explicit context alone and takes no counted use; the result tells whether a pixel
// was sent.
int driver_CDC::set_pixel(float x, float y) {
    if (m_pExplicitDC == nullptr) return 0;
    m_pExplicitDC->SetPixel(static_cast<int>(to_pixel(x)), static_cast<int>(to_pixel(y)), m_foreground);
    return 1;
}

int driver_CDC::draw_text_2d(float x, float y, const char* text) {
    if (view_ && view_->pick_mode()) return driver_context::draw_text_2d(x, y, text);
    CDC* dc = GetDC();
    if (dc) {
        int previous_mode = dc->SetBkMode(TRANSPARENT);
        COLORREF previous_text = dc->SetTextColor(m_foreground);
        COLORREF previous_back = dc->SetBkColor(m_background);
        dc->TextOut(static_cast<int>(to_pixel(x)), static_cast<int>(to_pixel(y)), text);
        dc->SetBkColor(previous_back);
        dc->SetTextColor(previous_text);
        dc->SetBkMode(previous_mode);
    }
    ReleaseDC(dc);
    return 0;
}

void driver_CDC::ReadDepth(CDC* dc) {
    // Some devices spread a pixel over planes: 1 bit on 4 planes is a depth of 4. A null context
    // keeps the last depth.
    if (dc) m_colorDepth = dc->GetDeviceCaps(CDC::BITSPIXEL) * dc->GetDeviceCaps(CDC::PLANES);
}

void driver_CDC::get_color_map(ColorMode& mode, int& red, int& green, int& blue) {
    CDC* dc = GetDC();
    ReadDepth(dc);
    ReleaseDC(dc);
    // Without a context the depth last read stands (0 before any: full colour).
    int levels = 256;
    // The levels are per channel. Depth 8 gets 6 because 6 * 6 * 6 = 216 colours fit into 256
    // indices, and depth 16 gets 32 because five bits are used per channel.
    switch (m_colorDepth) {
        case 1:
        case 2:
            mode = MONO_MODE;
            levels = 1;
            break;
        case 4:
            mode = COLOR_CUBE_MODE;
            levels = 2;
            break;
        case 8:
            mode = COLOR_CUBE_MODE;
            levels = 6;
            break;
        case 16:
            mode = COLOR_CUBE_MODE;
            levels = 32;
            break;
        default:
            mode = TRUE_COLOR_MODE;
            levels = 256;
            break;
    }
    red = green = blue = levels;
}

void driver_CDC::MakePalette() {
    LOGPALETTE logical;
    logical.palVersion = 0x300;
    logical.palNumEntries = palette_size;
    logical.palPalEntry.resize(palette_size);
    for (int r = 0; r < palette_levels; ++r)
        for (int g = 0; g < palette_levels; ++g)
            for (int b = 0; b < palette_levels; ++b) {
                // Red varies slowest and blue fastest: r = 5, g = 0, b = 2 is entry 182, with red
                // 255 and blue 102. draw_scanline takes indices apart by the same formula, so the
                // two must change together.
                PALETTEENTRY& entry = logical.palPalEntry[static_cast<std::size_t>(r * 36 + g * 6 + b)];
                entry.peRed = static_cast<unsigned char>(51 * r);
                entry.peGreen = static_cast<unsigned char>(51 * g);
                entry.peBlue = static_cast<unsigned char>(51 * b);
                entry.peFlags = 0;
            }
    auto* palette = new CPalette;
    palette->CreatePalette(logical);
    delete m_pPalette;
    m_pPalette = palette;
}

// Prepares for rows of the given width and holds one use of the context, so that the fetches in
// draw_scanline get the same context with the palette selected. image_end must follow to give that
// use back.
void driver_CDC::image_start(int, int, int width, int height) {
    (void)height;
    CDC* dc = GetDC(); // kept until image_end
    if (dc == nullptr) {
        ReleaseDC(dc);
        return;
    }
    ReadDepth(dc);
    m_paletteDevice = (dc->GetDeviceCaps(CDC::RASTERCAPS) & RC_PALETTE) != 0;
    // One row of 24-bit pixels, padded to four bytes as bitmap rows are read.
    std::size_t row_bytes = dib_row_bytes(width);
    m_pBitmapHeader = std::make_unique<BITMAPINFOHEADER>();
    m_pBitmapHeader->biWidth = width;
    m_pBitmapHeader->biHeight = 1;
    m_pBitmapHeader->biPlanes = 1;
    m_pBitmapHeader->biBitCount = 24;
    m_pBitmapHeader->biCompression = BI_RGB;
    m_pBitmapHeader->biSizeImage = static_cast<std::uint32_t>(row_bytes);
    m_rowBuffer.assign(row_bytes, 0);
    m_rowWidth = width;
    // A palette matters just for 8-bit devices that have one. The previous palette is remembered
    // for image_end.
    if (m_colorDepth == 8 && m_paletteDevice) {
        MakePalette();
        m_pPreviousPalette = dc->SelectPalette(m_pPalette);
        dc->RealizePalette();
    }
}

int driver_CDC::draw_scanline(int, int y, int count, const int* pixels) {
    // Rows must have the width given to image_start, since the buffer and header were sized for
    // it. Refused and drawn rows both return 0, so the caller cannot tell them apart.
    if (count != m_rowWidth || m_pBitmapHeader == nullptr || pixels == nullptr) return 0;
    CDC* dc = GetDC();
    if (dc == nullptr) {
        ReleaseDC(dc);
        return 0;
    }
    unsigned char* row = m_rowBuffer.data();
    for (int i = 0; i < count; ++i) {
        long v = pixels[i];
        unsigned blue = 0, green = 0, red = 0;
        // What a pixel value means follows from the depth, in step with the modes that
        // get_color_map reports.
        switch (m_colorDepth) {
            case 1:
            case 2:
                blue = green = red = v != 0 ? 255u : 0u;
                break;
            case 4:
                // One bit per channel: the value 5 sets blue and red and gives magenta.
                blue = (v & 1) ? 255u : 0u;
                green = (v & 2) ? 255u : 0u;
                red = (v & 4) ? 255u : 0u;
                break;
            case 8: {
                // A palette index: only 0 to 215 name colours of the cube.
                long index = std::clamp(v, 0L, static_cast<long>(palette_size - 1));
                // Reverses the numbering of MakePalette: 182 % 36 is 2, so blue is 2 * 51 = 102
                // and green 0; 182 / 36 is 5, so red is 255.
                blue = static_cast<unsigned>(index % 36 % 6) * 51u;
                green = static_cast<unsigned>(index % 36 / 6) * 51u;
                red = static_cast<unsigned>(index / 36) * 51u;
                break;
            }
            case 16:
                // Five bits per channel with blue lowest, moved to the top of a byte: the full red
                // 0x7C00 gives 248, not 255.
                blue = static_cast<unsigned>((v * 8) % 256);
                green = static_cast<unsigned>((v & 0x3E0) >> 2);
                red = static_cast<unsigned>((v & 0x7C00) >> 7);
                break;
            case 24:
            case 32:
                blue = static_cast<unsigned>(v & 0xFF);
                green = static_cast<unsigned>((v >> 8) & 0xFF);
                red = static_cast<unsigned>((v >> 16) & 0xFF);
                break;
            default:
                break;
        }
        // 24-bit bitmap rows store blue first. The padding bytes after the last pixel keep the
        // zeros from image_start.
        row[3 * i] = static_cast<unsigned char>(blue);
        row[3 * i + 1] = static_cast<unsigned char>(green);
        row[3 * i + 2] = static_cast<unsigned char>(red);
    }
    dc->SetDIBitsToDevice(0, y, count, 1, 0, 0, 0, 1, row, *m_pBitmapHeader, DIB_RGB_COLORS);
    ReleaseDC(dc);
    return 0;
}

void driver_CDC::image_end() {
    m_pBitmapHeader.reset();
    m_rowBuffer.clear();
    m_rowBuffer.shrink_to_fit();
    // The old palette goes back in before the release, while the context is still held. If
    // image_start found no context, its use was already given back.
    if (m_pCurrentDC) {
        if (m_pPreviousPalette) m_pCurrentDC->SelectPalette(m_pPreviousPalette);
        m_pPreviousPalette = nullptr;
        ReleaseDC(m_pCurrentDC);
    }
}

view_3d_CDC::view_3d_CDC() : m_pDriver(std::make_unique<driver_CDC>()) { set_driver_context(m_pDriver.get()); }

view_3d_CDC::view_3d_CDC(CWnd* window) : m_pDriver(std::make_unique<driver_CDC>(window)) {
    set_driver_context(m_pDriver.get());
}

view_3d_CDC::~view_3d_CDC() {
    // The base's destructor runs after the driver is gone: it must not reach it.
    set_driver(nullptr);
    // The driver is destroyed after this body has run, so its pointer to the view is cleared while
    // the driver still exists.
    m_pDriver->set_view3d(nullptr);
}

void view_3d_CDC::refresh() {
    if (!m_pDriver->is_viewport_set()) return;
    // Holding one use across the whole redraw lets the drawing calls inside share a single
    // context, with its mapping set once.
    CDC* dc = m_pDriver->GetDC();
    view3d::refresh();
    m_pDriver->ReleaseDC(dc);
}
