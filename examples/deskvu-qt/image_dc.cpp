// The QImage device context: each drawing operation maps its logical points as the host context
// does (LPtoDP) and draws them with one painter kept open until the image is read.
#include "image_dc.hxx"

#include <vector>

// Draws the host's device-context operations into a QImage. The painter is opened on first use and
// shared by successive drawing calls; reading or writing pixels directly, handing out the image
// and resizing it all end the painter first, and the next drawing call reopens it. Because the
// painter is shared, each operation sets the pen, brush or composition mode it depends on and does
// not count on what the previous one left. Lines and polygons keep the current position in logical
// coordinates and map points to device pixels only for drawing.
QColor qcolor_of(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }
COLORREF colorref_of(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

qimage_dc::qimage_dc(int width, int height, int pixels_per_inch_x, int pixels_per_inch_y)
    : CDC(width, height, pixels_per_inch_x, pixels_per_inch_y, 32, no_pixel_store{}),
      image_(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32) {
    image_.fill(Qt::black);
}

// The painter has to end while the image it paints on still exists.
qimage_dc::~qimage_dc() { end_painting(); }

void qimage_dc::end_painting() {
    if (painter_.isActive()) painter_.end();
}

const QImage& qimage_dc::image() {
    end_painting();
    return image_;
}

QPainter& qimage_dc::painter() {
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
    }
    return painter_;
}

void qimage_dc::resize(int width, int height) {
    // The painter must let go of image_ before it is replaced. The new image starts black; the old
    // picture is not carried over.
    end_painting();
    CDC::resize(width, height);
    image_ = QImage(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

QPoint qimage_dc::device_point(const CPoint& logical) const {
    CPoint p = logical;
    LPtoDP(p);
    return QPoint(static_cast<int>(p.x), static_cast<int>(p.y));
}

// The count must not be negative, as it becomes the vector's size; Polyline and Polygon reject
// counts below 2 before calling.
std::vector<QPoint> qimage_dc::device_points(const CPoint* points, int count) const {
    std::vector<QPoint> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) device[static_cast<std::size_t>(i)] = device_point(points[i]);
    return device;
}

void qimage_dc::use_pen(QPainter& p) {
    const CPen& pen = current_pen();
    QPen qpen(qcolor_of(pen.colour()));
    // Width 0 and 1 are the one-pixel cosmetic pen; dashes and dots only for thin pens, as
    // the host draws them.
    qpen.setWidth(pen.width() > 1 ? pen.width() : 0);
    if (pen.width() <= 1 && pen.style() == PS_DASH) qpen.setStyle(Qt::DashLine);
    if (pen.width() <= 1 && pen.style() == PS_DOT) qpen.setStyle(Qt::DotLine);
    qpen.setCapStyle(Qt::FlatCap);
    p.setPen(qpen);
    // Set on each call, since FillSolidRect leaves the shared painter in Source mode. With the XOR
    // pen, drawing the same line twice restores the picture.
    p.setCompositionMode(GetROP2() == R2_XORPEN ? QPainter::RasterOp_SourceXorDestination
                                                : QPainter::CompositionMode_SourceOver);
}

void qimage_dc::SetPixel(int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    end_painting();
    QRgb old = image_.pixel(x, y);
    // Both alpha bytes are FF and cancel in the XOR, so opacity is put back: FF0000FF with white
    // gives 00FFFF00, stored as FFFFFF00. A second XOR with white returns FF0000FF.
    QRgb value = GetROP2() == R2_XORPEN ? (old ^ qcolor_of(colour).rgb()) | 0xFF000000u : qcolor_of(colour).rgb();
    image_.setPixel(x, y, value);
}

COLORREF qimage_dc::GetPixel(int x, int y) const {
    // Outside the image the result is 0, which is also the value of black, so a caller cannot tell
    // the two apart.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
    const_cast<qimage_dc*>(this)->end_painting();
    return colorref_of(image_.pixel(x, y));
}

long qimage_dc::count_pixels_not(COLORREF colour) const {
    const_cast<qimage_dc*>(this)->end_painting();
    // Whole 32-bit values are compared; this works because the RGB32 pixels and rgb() both carry
    // FF as alpha. Each differing pixel adds 1.
    QRgb wanted = qcolor_of(colour).rgb();
    long count = 0;
    for (int y = 0; y < image_.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) count += row[x] != wanted;
    }
    return count;
}

void qimage_dc::FillSolidRect(const CRect& rect, COLORREF colour) {
    record("fill");
    QPainter& p = painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The right and bottom edges are exclusive while a QRect made from two corners includes both,
    // hence the minus 1: (0, 0, 10, 5) fills columns 0 to 9 and rows 0 to 4.
    p.fillRect(QRect(QPoint(static_cast<int>(rect.left), static_cast<int>(rect.top)),
                     QPoint(static_cast<int>(rect.right) - 1, static_cast<int>(rect.bottom) - 1)),
               qcolor_of(colour));
}

void qimage_dc::LineTo(int x, int y) {
    CPoint from = GetCurrentPosition();
    QPainter& p = painter();
    use_pen(p);
    p.setBrush(Qt::NoBrush);
    p.drawLine(device_point(from), device_point(CPoint(x, y)));
    // The end becomes the new current position, so successive calls draw a connected line.
    MoveTo(x, y);
}

bool qimage_dc::Polyline(const CPoint* points, int count) {
    if (points == nullptr || count < 2) return false;
    record("polyline " + std::to_string(count));
    std::vector<QPoint> device = device_points(points, count);
    QPainter& p = painter();
    use_pen(p);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(device.data(), count);
    MoveTo(static_cast<int>(points[count - 1].x), static_cast<int>(points[count - 1].y));
    return true;
}

bool qimage_dc::Polygon(const CPoint* points, int count) {
    if (points == nullptr || count < 2) return false;
    record("polygon " + std::to_string(count));
    std::vector<QPoint> device = device_points(points, count);
    QPainter& p = painter();
    use_pen(p);
    // The inside is filled only when a brush is selected, as the host does.
    if (const CBrush* brush = current_brush())
        p.setBrush(qcolor_of(brush->colour()));
    else
        p.setBrush(Qt::NoBrush);
    // Odd-even filling leaves areas that the outline encloses twice unfilled. The outline is
    // closed by Qt, which is why the position then goes to the first point, not the last as in
    // Polyline.
    p.drawPolygon(device.data(), count, Qt::OddEvenFill);
    MoveTo(static_cast<int>(points[0].x), static_cast<int>(points[0].y));
    return true;
}

bool qimage_dc::TextOut(int x, int y, const char* text) {
    CDC::TextOut(x, y, text);
    QPainter& p = painter();
    // use_pen is not called for text, so an XOR or Source mode left by earlier drawing has to be
    // reset here.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(qcolor_of(GetTextColor()));
    QPoint at = device_point(CPoint(x, y));
    // The host places text by its top-left corner.
    p.drawText(QRect(at, QSize(4096, 256)), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text ? text : ""));
    return true;
}
