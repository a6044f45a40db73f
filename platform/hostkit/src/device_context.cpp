// Device contexts drawing into a memory image: pens, brushes, mapping modes, palettes and
// device-independent bitmap rows; the screen, printer and metafile contexts.
#include "hostkit/device_context.hxx"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Draws by computing pixels into a colour array held by the CDC. Line and polygon calls take
// logical points, LPtoDP turns them into device pixels, and SetPixel clips them and applies the
// raster mode. Outlines go through LineTo and plot_pen_pixel, while fills call SetPixel directly.
// Pens, brushes and palettes are selected by pointer, so they must outlive their selection. Screen
// contexts copy current_screen when constructed, so set_screen_caps has to run before them.
bool CPen::CreatePen(int style, int width, COLORREF colour) {
    style_ = style;
    width_ = width;
    colour_ = colour;
    made_ = true;
    return true;
}

CPen* CPen::white_pen() {
    // One pen is shared by all callers and lives until the program ends, so it must not be
    // deleted, and a change to it shows everywhere it is selected.
    static CPen pen(PS_SOLID, 0, 0xFFFFFFul);
    return &pen;
}

bool CBrush::CreateSolidBrush(COLORREF colour) {
    colour_ = colour;
    made_ = true;
    return true;
}

bool CPalette::CreatePalette(const LOGPALETTE& palette) {
    version = palette.palVersion;
    entries.clear();
    // Takes the smaller of the declared count and the entries really present, so a header claiming
    // 256 with 16 supplied yields 16 and reads nothing past the vector.
    std::size_t n = std::min<std::size_t>(palette.palNumEntries, palette.palPalEntry.size());
    for (std::size_t i = 0; i < n; ++i) {
        const PALETTEENTRY& e = palette.palPalEntry[i];
        entries.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    return true;
}

// Negative sizes become 0 before the unsigned multiplication, which would otherwise ask for a huge
// buffer. pixels_ is sized from width_ and height_, so both must stay declared before it in the
// class.
CDC::CDC(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y, int depth)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      ppi_x_(pixels_per_inch_x),
      ppi_y_(pixels_per_inch_y),
      depth_(depth),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

// Keeps the size and resolution for GetDeviceCaps but allocates no image: SetPixel then does
// nothing and GetPixel gives 0.
CDC::CDC(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y, int depth, no_pixel_store)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      ppi_x_(pixels_per_inch_x),
      ppi_y_(pixels_per_inch_y),
      depth_(depth),
      stores_pixels_(false) {}

CDC::~CDC() = default;

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
            return ppi_x_;
        case LOGPIXELSY:
            return ppi_y_;
        case HORZRES:
            return width_;
        case VERTRES:
            return height_;
        case BITSPIXEL:
            return depth_;
        case PLANES:
            return planes_;
        case RASTERCAPS:
            return raster_caps_;
        default:
            // An unknown index also gives 0, so a caller cannot tell it from a capability whose
            // value is 0.
            return 0;
    }
}

void CDC::resize(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    // The old image is not carried over; assign sets the whole new buffer to 0, even when the size
    // is unchanged.
    if (stores_pixels_) pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void CDC::SetPixel(int x, int y, COLORREF colour) {
    if (!stores_pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    COLORREF& pixel =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    // XOR drawing is undone by repeating it: 0x00FF00 drawn over with 0xFFFFFF becomes 0xFF00FF,
    // and a second pass brings back 0x00FF00. The mask keeps the 24 colour bits, which comparisons
    // such as count_pixels_not rely on.
    pixel = mode_ == R2_XORPEN ? ((pixel ^ colour) & 0xFFFFFFu) : (colour & 0xFFFFFFu);
}

COLORREF CDC::GetPixel(int x, int y) const {
    // Outside the image the answer is 0, the same value as a black pixel.
    if (!stores_pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

long CDC::count_pixels_not(COLORREF colour) const {
    return static_cast<long>(
        std::count_if(pixels_.begin(), pixels_.end(), [&](COLORREF p) { return p != (colour & 0xFFFFFFu); }));
}

int CDC::SetROP2(int mode) {
    int previous = mode_;
    // Any mode other than R2_XORPEN is stored as R2_COPYPEN, so the value returned by the next
    // call may differ from the one passed here.
    mode_ = mode == R2_XORPEN ? R2_XORPEN : R2_COPYPEN;
    return previous;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    record("fill");
    // A fill must replace pixels even while XOR drawing is selected, so the mode is switched for
    // the loop and put back afterwards.
    int saved = SetROP2(R2_COPYPEN);
    // The rectangle is in device units, with right and bottom excluded. Clipping the loop bounds
    // here avoids walking large areas outside the image.
    for (long y = std::max(0L, rect.top); y < std::min<long>(rect.bottom, height_); ++y)
        for (long x = std::max(0L, rect.left); x < std::min<long>(rect.right, width_); ++x)
            SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
    SetROP2(saved);
}

bool CDC::PatBlt(int x, int y, int width, int height, unsigned long) {
    if (brush_ == nullptr) return false;
    CPoint a(x, y), b(x + width, y + height);
    LPtoDP(a);
    LPtoDP(b);
    // The corners are put in order after mapping, because extents of opposite sign flip an axis
    // and would otherwise leave an empty rectangle.
    FillSolidRect(CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
                  brush_->colour());
    return true;
}

// The cursor stays in logical units and is mapped when LineTo draws, so a mapping change in
// between also moves the start of the line.
void CDC::MoveTo(int x, int y) { cursor_ = CPoint(x, y); }

void CDC::plot_pen_pixel(long x, long y, long step) {
    const CPen& pen = selected_pen_ ? *selected_pen_ : pen_;
    // Dashes and dots are drawn only by thin pens, as the host does.
    if (pen.width() <= 1) {
        // Dashes run 18 pixels on and 6 off, dots 3 on and 3 off. LineTo counts step from 0, so
        // the pattern starts afresh on each segment of a polyline.
        if (pen.style() == PS_DASH && step % 24 >= 18) return;
        if (pen.style() == PS_DOT && step % 6 >= 3) return;
    }
    int w = pen.width() > 1 ? pen.width() : 1;
    // Centres the square pen on the pixel; an even width has its extra pixel to the right and
    // below. Width 3 covers offsets -1 to 1, width 4 covers -1 to 2.
    int low = -(w - 1) / 2;
    for (int dy = low; dy < low + w; ++dy)
        for (int dx = low; dx < low + w; ++dx)
            SetPixel(static_cast<int>(x + dx), static_cast<int>(y + dy), pen.colour());
}

void CDC::LineTo(int x, int y) {
    // Bresenham's line from the cursor to (x, y) in device units, the end point excluded as the
    // host draws it.
    CPoint from = cursor_, to(x, y);
    LPtoDP(from);
    LPtoDP(to);
    long x0 = from.x, y0 = from.y;
    long dx = std::labs(to.x - x0), dy = -std::labs(to.y - y0);
    long sx = x0 < to.x ? 1 : -1, sy = y0 < to.y ? 1 : -1;
    // dy is held negative, so one error term serves both axes. From (0,0) to (4,2), dx is 4, dy is
    // -2 and error starts at 2; the pixels drawn are (0,0), (1,1), (2,1) and (3,2).
    long error = dx + dy;
    long step = 0;
    while (x0 != to.x || y0 != to.y) {
        plot_pen_pixel(x0, y0, step++);
        // Both tests use the value taken before either step changes error; a diagonal move is the
        // case where both pass.
        long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    cursor_ = CPoint(x, y);
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* previous = selected_pen_ ? selected_pen_ : &pen_;
    // A null selected_pen_ stands for the built-in pen_. Handing back the pointer returned by an
    // earlier call therefore restores the built-in pen as well as a caller's own.
    selected_pen_ = pen == &pen_ ? nullptr : pen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* previous = brush_;
    // Null is a valid choice: Polygon then draws its outline alone and PatBlt returns false.
    brush_ = brush;
    return previous;
}

bool CDC::Polyline(const CPoint* points, int count) {
    if (points == nullptr || count < 2) return false;
    record("polyline " + std::to_string(count));
    MoveTo(static_cast<int>(points[0].x), static_cast<int>(points[0].y));
    // LineTo leaves out its end point, which the next segment draws as its start; the last point
    // of the polyline stays undrawn.
    for (int i = 1; i < count; ++i) LineTo(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
    return true;
}

bool CDC::Polygon(const CPoint* points, int count) {
    if (points == nullptr || count < 2) return false;
    record("polygon " + std::to_string(count));
    if (brush_ && count >= 3) {
        // Even-odd fill by scan lines through the pixel centres, in device units.
        std::vector<CPoint> device(points, points + count);
        for (CPoint& p : device) LPtoDP(p);
        long top = device[0].y, bottom = device[0].y;
        for (const CPoint& p : device) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        top = std::max(top, 0L);
        bottom = std::min<long>(bottom, height_ - 1);
        for (long y = top; y <= bottom; ++y) {
            // Vertices have whole coordinates, so a scan line at y + 0.5 never passes through one.
            // Each crossing is thus counted once, and the crossings of a closed outline come in
            // pairs.
            double yc = y + 0.5;
            std::vector<double> crossings;
            for (int i = 0; i < count; ++i) {
                const CPoint& a = device[static_cast<std::size_t>(i)];
                const CPoint& b = device[static_cast<std::size_t>((i + 1) % count)];
                // Skips edges with both ends on the same side of the scan line, horizontal ones
                // included, so the division below never has a zero divisor.
                if ((a.y <= yc) == (b.y <= yc)) continue;
                crossings.push_back(a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
                for (long x = std::max(0L, static_cast<long>(crossings[k] + 0.5));
                     x < std::min<long>(width_, static_cast<long>(crossings[k + 1] + 0.5)); ++x)
                    SetPixel(static_cast<int>(x), static_cast<int>(y), brush_->colour());
        }
    }
    MoveTo(static_cast<int>(points[0].x), static_cast<int>(points[0].y));
    // Running to count with the modulo adds the closing edge back to the first point, drawn over
    // the fill.
    for (int i = 1; i <= count; ++i)
        LineTo(static_cast<int>(points[i % count].x), static_cast<int>(points[i % count].y));
    return true;
}

int CDC::SetBkMode(int mode) {
    int previous = bk_mode_;
    bk_mode_ = mode;
    return previous;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    COLORREF previous = text_colour_;
    text_colour_ = colour;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    COLORREF previous = bk_colour_;
    bk_colour_ = colour;
    return previous;
}

bool CDC::TextOut(int x, int y, const char* text) {
    record("text");
    // Text is kept as a record with its unmapped position and the colour in force now; no pixels
    // are drawn.
    texts_.push_back({x, y, text ? text : "", text_colour_});
    return true;
}

int CDC::SetMapMode(int mode) {
    int previous = map_mode_;
    // Modes other than MM_ANISOTROPIC fall back to MM_TEXT. Extents and origins can be set in
    // either mode but take effect in LPtoDP only under MM_ANISOTROPIC.
    map_mode_ = mode == MM_ANISOTROPIC ? MM_ANISOTROPIC : MM_TEXT;
    return previous;
}

CSize CDC::SetWindowExt(int cx, int cy) {
    CSize previous = window_ext_;
    window_ext_ = CSize(cx, cy);
    return previous;
}

CSize CDC::SetViewportExt(int cx, int cy) {
    CSize previous = viewport_ext_;
    viewport_ext_ = CSize(cx, cy);
    return previous;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    CPoint previous = viewport_org_;
    viewport_org_ = CPoint(x, y);
    return previous;
}

CPoint CDC::SetWindowOrg(int x, int y) {
    CPoint previous = window_org_;
    window_org_ = CPoint(x, y);
    return previous;
}

void CDC::LPtoDP(CPoint& point) const {
    if (map_mode_ != MM_ANISOTROPIC) return;
    // An extent of 0 maps as 1:1 rather than dividing by it.
    auto map = [](long value, long window_origin, long window_extent, long viewport_extent, long viewport_origin) {
        if (window_extent == 0) return value - window_origin + viewport_origin;
        // With window origin 0 and extent 1000, viewport extent 500 and origin 10, the value 300
        // becomes 150 and then 160. The cast drops the fraction toward zero before the viewport
        // origin is added.
        return static_cast<long>((value - window_origin) * static_cast<double>(viewport_extent) / window_extent) +
               viewport_origin;
    };
    point.x = map(point.x, window_org_.x, window_ext_.cx, viewport_ext_.cx, viewport_org_.x);
    point.y = map(point.y, window_org_.y, window_ext_.cy, viewport_ext_.cy, viewport_org_.y);
}

CPalette* CDC::SelectPalette(CPalette* palette, bool) {
    CPalette* previous = palette_;
    palette_ = palette;
    return previous;
}

unsigned CDC::RealizePalette() {
    ++realizations_;
    return palette_ ? static_cast<unsigned>(palette_->entries.size()) : 0u;
}

int CDC::UpdateColors() {
    ++colour_updates_;
    return 1;
}

int CDC::SetDIBitsToDevice(int x, int y, int width, int height, int, int, int, int scan_lines, const void* bits,
                           const BITMAPINFOHEADER& header, unsigned) {
    if (bits == nullptr || header.biBitCount != 24 || header.biWidth <= 0 || width <= 0 || height <= 0) return 0;
    record("dib " + std::to_string(width) + "x" + std::to_string(height));
    const auto* bytes = static_cast<const unsigned char*>(bits);
    std::size_t row_bytes = dib_row_bytes(header.biWidth);
    // Never reads more rows than the caller says bits holds, nor more columns than the bitmap's
    // width.
    int rows = std::min(height, scan_lines);
    int columns = std::min(width, static_cast<int>(header.biWidth));
    // The whole padded row is read, as the host reads it.
    std::vector<unsigned char> row(row_bytes);
    int saved = SetROP2(R2_COPYPEN);
    for (int r = 0; r < rows; ++r) {
        std::memcpy(row.data(), bytes + static_cast<std::size_t>(r) * row_bytes, row_bytes);
        // Rows are stored bottom first: with y 10 and height 4, row 0 lands on 13 and row 1 on 12.
        // The start of each row is mapped, but its pixels are then laid side by side in device
        // units without scaling.
        CPoint at(x, y + (height - 1 - r));
        LPtoDP(at);
        for (int c = 0; c < columns; ++c) {
            const unsigned char* bgr = row.data() + 3 * static_cast<std::size_t>(c);
            // Each pixel is stored as blue, green, red, hence the reversed indexes.
            SetPixel(static_cast<int>(at.x) + c, static_cast<int>(at.y), RGB(bgr[2], bgr[1], bgr[0]));
        }
    }
    SetROP2(saved);
    return rows;
}

namespace {
screen_capabilities current_screen;
}

void set_screen_caps(const screen_capabilities& caps) { current_screen = caps; }
const screen_capabilities& screen_caps() { return current_screen; }

CScreenDC::CScreenDC()
    : CDC(current_screen.width, current_screen.height, current_screen.pixels_per_inch_x,
          current_screen.pixels_per_inch_y, current_screen.depth) {
    // The base constructor takes no raster capabilities, so they are set separately; CWnd::GetDC
    // does the same for its image.
    set_raster_caps(current_screen.raster_caps);
}

CPrinterDC::CPrinterDC(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y)
    : CDC(width, height, pixels_per_inch_x, pixels_per_inch_y, 24) {
    set_printing(true);
}

// recording_ belongs to the base class, so it can be set only in the body, once CDC is
// constructed.
CMetaFileDC::CMetaFileDC(int width, int height) : CDC(width, height) { recording_ = true; }
