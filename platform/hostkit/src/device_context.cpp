// A device context drawing into a memory image.
#include "hostkit/device_context.hxx"

#include <cstdlib>

CDC::CDC(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y, int depth)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      ppi_x_(pixels_per_inch_x),
      ppi_y_(pixels_per_inch_y),
      depth_(depth),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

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
        default:
            return 0;
    }
}

void CDC::SetPixel(int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    COLORREF& pixel =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    pixel = mode_ == xor_mode ? ((pixel ^ colour) & 0xFFFFFFu) : (colour & 0xFFFFFFu);
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

int CDC::SetROP2(int mode) {
    int previous = mode_;
    mode_ = mode == xor_mode ? xor_mode : copy_mode;
    return previous;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    int saved = SetROP2(copy_mode);
    for (long y = rect.top; y < rect.bottom; ++y)
        for (long x = rect.left; x < rect.right; ++x) SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
    SetROP2(saved);
}

void CDC::MoveTo(int x, int y) { cursor_ = CPoint(x, y); }

void CDC::LineTo(int x, int y) {
    // Bresenham's line from the cursor to (x, y), the end point excluded as the host draws it.
    long x0 = cursor_.x, y0 = cursor_.y;
    long dx = std::labs(x - x0), dy = -std::labs(y - y0);
    long sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    long error = dx + dy;
    while (x0 != x || y0 != y) {
        SetPixel(static_cast<int>(x0), static_cast<int>(y0), pen_);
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

CPalette* CDC::SelectPalette(CPalette* palette) {
    CPalette* previous = palette_;
    palette_ = palette;
    return previous;
}
