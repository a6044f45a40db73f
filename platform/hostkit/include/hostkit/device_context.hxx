// A device context over a memory image: 32-bit colour pixels (red in the low byte, as the
// host's colour values) with a depth, resolution in pixels per inch, copy and XOR drawing
// modes, pens and brushes, mapping modes, palettes and one-row device-independent bitmaps.
// Screen, window, printer and recording metafile contexts are all of this kind; the screen's
// capabilities are settable (96 pixels an inch and 32 bits at start).
#pragma once

#include "hostkit/export.hxx"

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/strings.hxx"

typedef unsigned long COLORREF;
inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
inline unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
inline unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

// Pen styles and the raster operations of drawing.
enum pen_style { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2 };
enum raster_operation { R2_XORPEN = 7, R2_COPYPEN = 13 };
enum background_mode { TRANSPARENT = 1, OPAQUE = 2 };
enum mapping_mode { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
inline constexpr unsigned long PATCOPY = 0x00F00021ul;
inline constexpr unsigned DIB_RGB_COLORS = 0;
inline constexpr unsigned BI_RGB = 0;
// The raster capability bit of a device that uses palettes.
inline constexpr int RC_PALETTE = 0x0100;

class HOSTKIT_API CPen {
  public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) : style_(style), width_(width), colour_(colour), made_(true) {}
    bool CreatePen(int style, int width, COLORREF colour);
    void DeleteObject() { made_ = false; }
    int style() const { return style_; }
    int width() const { return width_; }
    COLORREF colour() const { return colour_; }
    bool made() const { return made_; }
    // The stock white pen (solid, width 0).
    static CPen* white_pen();

  private:
    int style_ = PS_SOLID, width_ = 0;
    COLORREF colour_ = 0;
    bool made_ = false;
};

class HOSTKIT_API CBrush {
  public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) : colour_(colour), made_(true) {}
    bool CreateSolidBrush(COLORREF colour);
    void DeleteObject() { made_ = false; }
    COLORREF colour() const { return colour_; }
    bool made() const { return made_; }

  private:
    COLORREF colour_ = 0;
    bool made_ = false;
};

struct HOSTKIT_API PALETTEENTRY {
    unsigned char peRed, peGreen, peBlue, peFlags;
};
struct HOSTKIT_API LOGPALETTE {
    unsigned short palVersion;
    unsigned short palNumEntries;
    std::vector<PALETTEENTRY> palPalEntry;
};

class HOSTKIT_API CPalette {
  public:
    bool CreatePalette(const LOGPALETTE& palette);
    int GetEntryCount() const { return static_cast<int>(entries.size()); }
    unsigned short version = 0;
    std::vector<COLORREF> entries;
};

// The header of a device-independent bitmap (40 bytes in the host's layout).
struct HOSTKIT_API BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 24;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
// The bytes of one row of a 24-bit bitmap: rows are padded to a multiple of four bytes.
inline constexpr std::size_t dib_row_bytes(int width) {
    return (3u * static_cast<std::size_t>(width > 0 ? width : 0) + 3u) & ~std::size_t(3);
}

class HOSTKIT_API CDC {
  public:
    enum device_caps {
        HORZRES = 8,
        VERTRES = 10,
        BITSPIXEL = 12,
        PLANES = 14,
        RASTERCAPS = 38,
        LOGPIXELSX = 88,
        LOGPIXELSY = 90
    };
    // Kept for the drawing modes' older names.
    enum draw_mode { copy_mode = R2_COPYPEN, xor_mode = R2_XORPEN };

    // A screen-like context of the given size and resolution.
    CDC(int width = 640, int height = 480, int pixels_per_inch_x = 96, int pixels_per_inch_y = 96, int depth = 32);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    int GetDeviceCaps(int index) const;
    // The device's raster capabilities (RC_PALETTE for a palette device); its planes.
    void set_raster_caps(int caps) { raster_caps_ = caps; }
    void set_planes(int planes) { planes_ = planes; }
    void set_depth(int depth) { depth_ = depth; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Changes the image's size (pixels are cleared to 0).
    virtual void resize(int width, int height);

    // Pixels in device units; outside the image they are ignored (set) or read as 0 (get).
    virtual void SetPixel(int x, int y, COLORREF colour);
    virtual COLORREF GetPixel(int x, int y) const;
    // How many pixels differ from the colour.
    virtual long count_pixels_not(COLORREF colour) const;

    int SetROP2(int mode);
    int GetROP2() const { return mode_; }
    virtual void FillSolidRect(const CRect& rect, COLORREF colour);
    // Fills a rectangle (logical units) with the selected brush.
    bool PatBlt(int x, int y, int width, int height, unsigned long rop);
    void MoveTo(int x, int y);
    virtual void LineTo(int x, int y);
    CPoint GetCurrentPosition() const { return cursor_; }
    void SetPenColor(COLORREF colour) { pen_.CreatePen(pen_.style(), pen_.width(), colour); }
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    virtual bool Polyline(const CPoint* points, int count);
    // The outline in the pen; the inside filled with the selected brush when there is one.
    virtual bool Polygon(const CPoint* points, int count);
    // The pen lines are drawn with and the brush polygons are filled with (null when none).
    const CPen& current_pen() const { return selected_pen_ ? *selected_pen_ : pen_; }
    const CBrush* current_brush() const { return brush_; }
    int SetBkMode(int mode);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetTextColor() const { return text_colour_; }
    COLORREF GetBkColor() const { return bk_colour_; }
    int GetBkMode() const { return bk_mode_; }
    // Text is recorded (with its position and colour), not rasterised.
    virtual bool TextOut(int x, int y, const char* text);
    struct text_record {
        int x, y;
        std::string text;
        COLORREF colour;
    };
    const std::vector<text_record>& texts() const { return texts_; }

    // Mapping from logical to device units.
    int SetMapMode(int mode);
    int GetMapMode() const { return map_mode_; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetWindowOrg(int x, int y);
    CSize GetWindowExt() const { return window_ext_; }
    CSize GetViewportExt() const { return viewport_ext_; }
    CPoint GetViewportOrg() const { return viewport_org_; }
    void LPtoDP(CPoint& point) const;

    // Palettes.
    CPalette* SelectPalette(CPalette* palette, bool force_background = false);
    CPalette* selected_palette() const { return palette_; }
    unsigned RealizePalette();
    int UpdateColors();
    int realize_count() const { return realizations_; }
    int update_colors_count() const { return colour_updates_; }

    // Draws rows of a 24-bit bitmap (blue, green, red bytes; rows padded to four bytes) at
    // (x, y) in device units; the bitmap's first row is its bottom one, as the host stores it.
    int SetDIBitsToDevice(int x, int y, int width, int height, int source_x, int source_y, int start_scan,
                          int scan_lines, const void* bits, const BITMAPINFOHEADER& header, unsigned usage);

    bool IsPrinting() const { return printing_; }
    void set_printing(bool printing) { printing_ = printing; }
    // A metafile records its operations: one line each.
    bool is_recording() const { return recording_; }
    const std::vector<std::string>& records() const { return records_; }

  protected:
    // A context that keeps its pixels elsewhere (a subclass's own image) stores none here.
    struct no_pixel_store {};
    CDC(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y, int depth, no_pixel_store);
    void record(const std::string& line) {
        if (recording_) records_.push_back(line);
    }
    bool recording_ = false;
    std::vector<std::string> records_;

  private:
    void plot_pen_pixel(long x, long y, long step);
    int width_, height_, ppi_x_, ppi_y_, depth_;
    bool stores_pixels_ = true;
    int planes_ = 1;
    int raster_caps_ = 0;
    std::vector<COLORREF> pixels_;
    int mode_ = R2_COPYPEN;
    CPen pen_{PS_SOLID, 0, 0};
    CPen* selected_pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CPoint cursor_;
    CPalette* palette_ = nullptr;
    int realizations_ = 0;
    int colour_updates_ = 0;
    int bk_mode_ = OPAQUE;
    COLORREF text_colour_ = 0;
    COLORREF bk_colour_ = 0xFFFFFFul;
    std::vector<text_record> texts_;
    int map_mode_ = MM_TEXT;
    CSize window_ext_{1, 1}, viewport_ext_{1, 1};
    CPoint window_org_, viewport_org_;
    bool printing_ = false;
};

// The screen's capabilities, which every screen context takes when it is made.
struct HOSTKIT_API screen_capabilities {
    int width = 1920;
    int height = 1080;
    int pixels_per_inch_x = 96;
    int pixels_per_inch_y = 96;
    int depth = 32;
    int raster_caps = 0;
};
HOSTKIT_API void set_screen_caps(const screen_capabilities& caps);
HOSTKIT_API const screen_capabilities& screen_caps();

// A context of the screen itself (its size and capabilities as set now).
class HOSTKIT_API CScreenDC : public CDC {
  public:
    CScreenDC();
};

// A printer's page: printing, of the given size and resolution.
class HOSTKIT_API CPrinterDC : public CDC {
  public:
    CPrinterDC(int width, int height, int pixels_per_inch_x = 600, int pixels_per_inch_y = 600);
};

// A recording metafile: it draws into an image of the given size like any context and also
// records each drawing operation.
class HOSTKIT_API CMetaFileDC : public CDC {
  public:
    CMetaFileDC(int width = 640, int height = 480);
};
