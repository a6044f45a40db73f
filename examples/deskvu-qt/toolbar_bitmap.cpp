// Draws the toolbar bitmap's glyphs with one-pixel lines in the 16 colours of the host's button
// bitmaps.
#include "toolbar_bitmap.hxx"

#include <QPainter>
#include <QPixmap>

#include <iterator>
#include <vector>

namespace {
// The 16 colours of the host's button bitmaps, and the ones the glyphs use.
const QRgb sixteen_colours[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                  0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                  0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
const QColor black(sixteen_colours[0]), dark_blue(sixteen_colours[4]), grey(sixteen_colours[7]),
    red(sixteen_colours[9]), white(sixteen_colours[15]);

// One glyph's lines, as (x0, y0, x1, y1) in its 16 x 15 cell.
struct stroke {
    int x0, y0, x1, y1;
    QColor colour;
};

void draw_glyph(QPainter& painter, int cell, const std::vector<stroke>& strokes) {
    for (const stroke& s : strokes) {
        painter.setPen(QPen(s.colour, 0));
        painter.drawLine(16 * cell + s.x0, s.y0, 16 * cell + s.x1, s.y1);
    }
}
} // namespace

QImage view_toolbar_bitmap() {
    QImage canvas(96, 15, QImage::Format_RGB32);
    canvas.fill(grey);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Isometric view: a cube.
    draw_glyph(painter, 0, {{2, 5, 10, 5, black}, {10, 5, 10, 13, black}, {10, 13, 2, 13, black},
                            {2, 13, 2, 5, black}, {2, 5, 6, 1, black}, {10, 5, 14, 1, black},
                            {10, 13, 14, 9, black}, {6, 1, 14, 1, black}, {14, 1, 14, 9, black}});
    // Top view: a square seen from above with its centre marked.
    draw_glyph(painter, 1, {{3, 2, 12, 2, black}, {12, 2, 12, 11, black}, {12, 11, 3, 11, black},
                            {3, 11, 3, 2, black}, {7, 6, 8, 6, red}, {7, 7, 8, 7, red}});
    // Front view: a square standing on a ground line.
    draw_glyph(painter, 2, {{4, 3, 11, 3, dark_blue}, {11, 3, 11, 10, dark_blue}, {11, 10, 4, 10, dark_blue},
                            {4, 10, 4, 3, dark_blue}, {1, 12, 14, 12, black}});
    // Right view: a square with the ground line at its side.
    draw_glyph(painter, 3, {{4, 3, 11, 3, dark_blue}, {11, 3, 11, 10, dark_blue}, {11, 10, 4, 10, dark_blue},
                            {4, 10, 4, 3, dark_blue}, {13, 1, 13, 13, black}});
    // Orbiting: a circle with an arrow head.
    painter.setPen(QPen(black, 0));
    painter.drawArc(QRect(16 * 4 + 2, 2, 11, 10), 30 * 16, 300 * 16);
    draw_glyph(painter, 4, {{5, 2, 7, 0, red}, {5, 2, 7, 4, red}});
    // Panning: four arrows.
    draw_glyph(painter, 5, {{7, 1, 7, 13, black}, {1, 7, 13, 7, black}, {7, 1, 5, 3, black}, {7, 1, 9, 3, black},
                            {7, 13, 5, 11, black}, {7, 13, 9, 11, black}, {1, 7, 3, 5, black}, {1, 7, 3, 9, black},
                            {13, 7, 11, 5, black}, {13, 7, 11, 9, black}, {7, 7, 7, 7, white}});
    painter.end();
    QList<QRgb> table(std::begin(sixteen_colours), std::end(sixteen_colours));
    return canvas.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

QList<QIcon> view_toolbar_icons() {
    QImage bitmap = view_toolbar_bitmap();
    QList<QIcon> icons;
    for (int left = 0; left + 16 <= bitmap.width(); left += 16)
        icons.append(QIcon(QPixmap::fromImage(bitmap.copy(left, 0, 16, 15))));
    return icons;
}
