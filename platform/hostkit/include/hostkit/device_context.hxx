// A device context over a memory image: 32-bit colour pixels (red in the low byte, as the
// host's colour values) with a depth, resolution in pixels per inch, copy and XOR drawing
// modes, and a palette of colours.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/strings.hxx"

typedef unsigned long COLORREF;
inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
inline unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
inline unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

class CPalette {
  public:
    std::vector<COLORREF> entries;
};

class CDC {
  public:
    enum draw_mode { copy_mode = 13, xor_mode = 7 };
    enum device_caps { LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12 };

    // A screen-like context of the given size and resolution.
    CDC(int width = 640, int height = 480, int pixels_per_inch_x = 96, int pixels_per_inch_y = 96, int depth = 32);
    int GetDeviceCaps(int index) const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels outside the image are ignored (set) or read as 0 (get).
    void SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    int SetROP2(int mode);
    void FillSolidRect(const CRect& rect, COLORREF colour);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void SetPenColor(COLORREF colour) { pen_ = colour; }
    CPalette* SelectPalette(CPalette* palette);
    bool IsPrinting() const { return printing_; }
    void set_printing(bool printing) { printing_ = printing; }

  private:
    int width_, height_, ppi_x_, ppi_y_, depth_;
    std::vector<COLORREF> pixels_;
    int mode_ = copy_mode;
    COLORREF pen_ = 0;
    CPoint cursor_;
    CPalette* palette_ = nullptr;
    bool printing_ = false;
};
