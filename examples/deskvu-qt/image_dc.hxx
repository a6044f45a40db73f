// A host device context over a QImage: the framework's drivers draw into it with QPainter (copy
// and XOR pens, solid brushes, device-independent bitmap rows), and the view widget blits it.
#pragma once

#include <QImage>
#include <QPainter>

#include <vector>

#include "hostkit/device_context.hxx"

class qimage_dc : public CDC {
  public:
    qimage_dc(int width, int height, int pixels_per_inch_x = 96, int pixels_per_inch_y = 96);
    ~qimage_dc() override;

    // The image drawn so far (painting is ended first, so that it is complete).
    const QImage& image();
    void end_painting();

    void resize(int width, int height) override;
    void SetPixel(int x, int y, COLORREF colour) override;
    COLORREF GetPixel(int x, int y) const override;
    long count_pixels_not(COLORREF colour) const override;
    void FillSolidRect(const CRect& rect, COLORREF colour) override;
    void LineTo(int x, int y) override;
    bool Polyline(const CPoint* points, int count) override;
    bool Polygon(const CPoint* points, int count) override;
    bool TextOut(int x, int y, const char* text) override;

  private:
    QPainter& painter();
    // Sets the painter's pen from the selected pen and its mode from the raster operation.
    void use_pen(QPainter& p);
    QPoint device_point(const CPoint& logical) const;
    std::vector<QPoint> device_points(const CPoint* points, int count) const;
    QImage image_;
    QPainter painter_;
};

// A host colour value (red in the low byte) as a Qt colour, and back.
QColor qcolor_of(COLORREF colour);
COLORREF colorref_of(QRgb rgb);
