// The device-context driver and the window-bound 3D view: driver_CDC draws a view through a
// host device context, one handed in for a paint, a print or a metafile (SetDC), or else one
// fetched from the view's window; it keeps the pens, the background brush, a 216-colour
// palette for 8-bit displays and a one-row bitmap for images. view_3d_CDC is a view3d bound
// to a window through its own driver_CDC; without a window it stands for a view of the
// document's size (the part manager's display tolerances follow it while a part loads).
#pragma once

#include "deskvu/export.hxx"

#include <memory>
#include <vector>

#include "drawix/views.hxx"
#include "hostkit/device_context.hxx"

class CWnd;

// Host colour values and the layer's colours.
DESKVU_API COLORREF ColorrefFromRgb(const rgb_color& colour);
DESKVU_API rgb_color RgbFromColorref(COLORREF colour);

class DESKVU_API driver_CDC : public driver_context {
  public:
    driver_CDC();
    explicit driver_CDC(CWnd* window);
    ~driver_CDC() override;

    // Device contexts: an explicit one handed in, else the window's, fetched once for nested
    // GetDC calls and released at the last ReleaseDC.
    void SetDC(CDC* dc);
    void ClearDC();
    CDC* GetDC();
    // The use count left; releasing more often than fetching leaves it at 0 and releases
    // nothing.
    int ReleaseDC(CDC* dc);
    void* get_device_context() override;
    void release_device_context(void* device) override;

    void SetPixelsPerUnit(double x, double y);
    void GetPixelsPerUnit(double& x, double& y) const;
    int is_viewport_set() const { return m_viewportSet; }
    void EnableClear(int on) { m_clearEnabled = on; }
    int IsClearEnabled() const { return m_clearEnabled; }
    void SetAutoMapMode(int on) { m_autoMapMode = on; }
    int GetAutoMapMode() const { return m_autoMapMode; }
    // The viewport's size in model units.
    void GetImageSize(double& width, double& height) const;
    // The view's camera takes the image size divided by its image scale.
    void AdjustWindowSize();
    void UpdateColors();
    int GetUseCount() const { return m_useCount; }
    int GetColorDepth() const { return m_colorDepth; }
    CWnd* GetWindow() const { return m_pWindow; }
    CPalette* GetPalette() const { return m_pPalette; }
    const BITMAPINFOHEADER* GetBitmapHeader() const { return m_pBitmapHeader.get(); }
    COLORREF GetForegroundColorref() const { return m_foreground; }
    COLORREF GetBackgroundColorref() const { return m_background; }
    const CPen& GetColorPen() const { return m_colorPen; }
    const CPen* GetCurrentPen() const { return m_pCurrentPen; }
    int GetRasterOperation() const { return m_rasterOp; }

    void name_window(const char* name) override;
    int get_driver_capabilities() override;
    void recompute_viewport() override;
    void clear() override;
    void set_foreground_rgb(const rgb_color& colour) override;
    rgb_color get_foreground_rgb() override;
    void set_background_rgb(const rgb_color& colour) override;
    rgb_color get_background_rgb() override;
    void set_foreground_to_background() override;
    void set_drawing_mode(drawing_mode mode) override;
    void set_line_style(line_style style) override;
    void set_line_width(int width) override;
    int set_text_font(const char* name) override;
    void set_text_size(int size) override;
    void set_rubberband_mode(int on) override;
    int draw_polyline_2d(int count, const float* points, int closed) override;
    int set_pixel(float x, float y) override;
    int draw_text_2d(float x, float y, const char* text) override;
    void get_color_map(ColorMode& mode, int& red, int& green, int& blue) override;
    void image_start(int x, int y, int width, int height) override;
    int draw_scanline(int x, int y, int count, const int* pixels) override;
    void image_end() override;

  private:
    void SetPen();
    void MakePalette();
    void ReadDepth(CDC* dc);

    CDC* m_pExplicitDC = nullptr;
    int m_viewportSet = 0;
    double m_pixelsPerUnitX = 1.0, m_pixelsPerUnitY = 1.0;
    CDC* m_pCurrentDC = nullptr;
    int m_savedMapMode = MM_TEXT;
    int m_clearEnabled = 1;
    int m_useCount = 0;
    CWnd* m_pWindow = nullptr;
    CPen m_colorPen;
    CPen* m_pRubberbandPen = CPen::white_pen();
    COLORREF m_foreground = 0;
    COLORREF m_background = 0;
    int m_penStyle = PS_SOLID;
    int m_penWidth = 0;
    int m_rasterOp = R2_COPYPEN;
    CPen* m_pCurrentPen = nullptr;
    std::unique_ptr<BITMAPINFOHEADER> m_pBitmapHeader;
    int m_rowWidth = 0;
    int m_colorDepth = 0;
    std::vector<unsigned char> m_rowBuffer;
    CPalette* m_pPalette = nullptr;
    CPalette* m_pPreviousPalette = nullptr;
    int m_paletteDevice = 0;
    CBrush m_backgroundBrush;
    int m_autoMapMode = 1;
};

class DESKVU_API view_3d_CDC : public view3d {
  public:
    view_3d_CDC();
    explicit view_3d_CDC(CWnd* window);
    ~view_3d_CDC() override;

    driver_CDC* GetDriver() const { return m_pDriver.get(); }
    void SetDC(CDC* dc) { m_pDriver->SetDC(dc); }
    void ClearDC() { m_pDriver->ClearDC(); }
    void SetPixelsPerUnit(double x, double y) { m_pDriver->SetPixelsPerUnit(x, y); }
    void GetPixelsPerUnit(double& x, double& y) const { m_pDriver->GetPixelsPerUnit(x, y); }
    void GetImageSize(double& width, double& height) const { m_pDriver->GetImageSize(width, height); }
    void AdjustWindowSize() { m_pDriver->AdjustWindowSize(); }
    void EnableClear(int on) { m_pDriver->EnableClear(on); }
    void UpdateColors() { m_pDriver->UpdateColors(); }
    // Draws only once the pixels per unit are known, inside one fetch of the device context.
    void refresh() override;

  private:
    std::unique_ptr<driver_CDC> m_pDriver;
};
