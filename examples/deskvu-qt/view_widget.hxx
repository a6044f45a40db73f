// The view widget: a Qt widget that plays the host window of one framework view. Its host
// window (a hostkit CView) gives the framework a device context over the widget's QImage; paint
// events erase and draw the view into that image and blit it, mouse, size, activation and
// palette events go to the framework view's handlers.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "deskvu/view.hxx"
#include "hostkit/documents.hxx"
#include "image_dc.hxx"

class vorn_view_widget;

// The host window of a view widget: its device context is the widget's image, an
// invalidation or a released context asks the widget to repaint.
class host_view : public CView {
    HOST_DECLARE_RUNTIME(host_view)
  public:
    host_view(CDocument* document, vorn_view_widget* widget);
    CDC* GetDC() override;
    int ReleaseDC(CDC* dc) override;
    void Invalidate(bool erase = true) override;
    vorn_view_widget* widget() const { return widget_; }

  private:
    vorn_view_widget* widget_;
};

class vorn_view_widget : public QWidget {
  public:
    vorn_view_widget(CDocument* host_document, QWidget* parent = nullptr);
    ~vorn_view_widget() override;
    vorn_view_widget(const vorn_view_widget&) = delete;
    vorn_view_widget& operator=(const vorn_view_widget&) = delete;

    // Attaches the document (the framework view's first update) and sizes the view.
    void initial_update(CVornDoc* document);
    // Takes the window away from the framework before the document goes.
    void detach();
    // Gives the view a client size without a window on the screen (snapshots, benchmarks).
    void set_client_size(int width, int height);
    // Erases and draws the view into the image (a paint without the blit).
    void render();
    // The image as drawn last.
    const QImage& image() { return dc_->image(); }
    qimage_dc& device() { return *dc_; }
    bool painting() const { return painting_; }
    // Called after each press, release and double click has been handled.
    void set_after_event(std::function<void()> after) { after_event_ = std::move(after); }
    CVornView* vorn_view() const { return view_.get(); }
    host_view* host() const { return host_.get(); }
    // The framework view of a host window of this kind (the view locator's factory).
    static CVornView* framework_view(CWnd* window);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    enum class mouse_kind { press, release, double_click, move };
    void mouse(mouse_kind kind, QMouseEvent* event);
    void activate();
    std::unique_ptr<qimage_dc> dc_;
    std::unique_ptr<host_view> host_;
    std::unique_ptr<CVornView> view_;
    bool painting_ = false;
    std::function<void()> after_event_;
};

// Copies the system colours the framework follows (window background and text) from the
// application's palette.
void take_system_colours_from_palette();
