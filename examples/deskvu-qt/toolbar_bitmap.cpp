// Draws the toolbar bitmap pixel by pixel in the 16 colours of the host's button bitmaps.
#include "toolbar_bitmap.hxx"

#include <QPixmap>

#include <cstdlib>

namespace {
// Indices of the 16-colour table.
enum : int { grey = 7, black = 0, dark_blue = 4, red = 9, white = 15 };

const QRgb sixteen_colours[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                  0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                  0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

struct canvas {
    QImage& image;
    int left;
    void dot(int x, int y, int colour) {
        if (x >= 0 && x < 16 && y >= 0 && y < 15) image.setPixel(left + x, y, static_cast<uint>(colour));
    }
    void line(int x0, int y0, int x1, int y1, int colour) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, error = dx + dy;
        for (;;) {
            dot(x0, y0, colour);
            if (x0 == x1 && y0 == y1) break;
            int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void box(int x0, int y0, int x1, int y1, int colour) {
        line(x0, y0, x1, y0, colour);
        line(x1, y0, x1, y1, colour);
        line(x1, y1, x0, y1, colour);
        line(x0, y1, x0, y0, colour);
    }
};
} // namespace

QImage view_toolbar_bitmap() {
    QImage image(96, 15, QImage::Format_Indexed8);
    image.setColorCount(16);
    for (int i = 0; i < 16; ++i) image.setColor(i, sixteen_colours[i]);
    image.fill(grey);
    // Isometric: a cube.
    canvas iso{image, 0};
    iso.box(2, 5, 10, 13, black);
    iso.line(2, 5, 6, 1, black);
    iso.line(10, 5, 14, 1, black);
    iso.line(10, 13, 14, 9, black);
    iso.line(6, 1, 14, 1, black);
    iso.line(14, 1, 14, 9, black);
    // Top: a square seen from above with its centre marked.
    canvas top{image, 16};
    top.box(3, 2, 12, 11, black);
    top.dot(7, 6, red);
    top.dot(8, 6, red);
    top.dot(7, 7, red);
    top.dot(8, 7, red);
    // Front: a square standing on a ground line.
    canvas front{image, 32};
    front.box(4, 3, 11, 10, dark_blue);
    front.line(1, 12, 14, 12, black);
    // Right: a square with the ground line at its side.
    canvas right{image, 48};
    right.box(4, 3, 11, 10, dark_blue);
    right.line(13, 1, 13, 13, black);
    // Orbit: a circle with an arrow head.
    canvas orbit{image, 64};
    for (int a = 0; a < 24; ++a) {
        static const int xs[24] = {8, 10, 11, 12, 13, 13, 13, 13, 12, 11, 10, 8, 7, 5, 4, 3, 2, 2, 2, 2, 3, 4, 5, 7};
        static const int ys[24] = {2, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 12, 12, 12, 11, 10, 9, 8, 7, 5, 4, 3, 2, 2};
        orbit.dot(xs[a], ys[a], a < 20 ? black : grey);
    }
    orbit.line(5, 2, 7, 0, red);
    orbit.line(5, 2, 7, 4, red);
    // Pan: four arrows.
    canvas pan{image, 80};
    pan.line(7, 1, 7, 13, black);
    pan.line(1, 7, 13, 7, black);
    pan.line(7, 1, 5, 3, black);
    pan.line(7, 1, 9, 3, black);
    pan.line(7, 13, 5, 11, black);
    pan.line(7, 13, 9, 11, black);
    pan.line(1, 7, 3, 5, black);
    pan.line(1, 7, 3, 9, black);
    pan.line(13, 7, 11, 5, black);
    pan.line(13, 7, 11, 9, black);
    pan.dot(7, 7, white);
    return image;
}

QList<QIcon> view_toolbar_icons() {
    QImage bitmap = view_toolbar_bitmap();
    QList<QIcon> icons;
    for (int left = 0; left + 16 <= bitmap.width(); left += 16)
        icons.append(QIcon(QPixmap::fromImage(bitmap.copy(left, 0, 16, 15))));
    return icons;
}
