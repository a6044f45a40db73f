// The view widget and its host window.
#include "view_widget.hxx"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "deskvu/document.hxx"
#include "hostkit/ui_services.hxx"
#include "ui_sinks.hxx"

HOST_IMPLEMENT_RUNTIME(host_view, CView, 0xFFFF, nullptr)

host_view::host_view(CDocument* document, vorn_view_widget* widget) : CView(document), widget_(widget) {}

// Lends out the widget's single drawing surface, first matching it to the client rectangle if the
// sizes differ. The widget keeps ownership.
CDC* host_view::GetDC() {
    qimage_dc& dc = widget_->device();
    if (dc.width() != client_rect.Width() || dc.height() != client_rect.Height())
        dc.resize(static_cast<int>(client_rect.Width()), static_cast<int>(client_rect.Height()));
    return &dc;
}

int host_view::ReleaseDC(CDC* dc) {
    if (dc != &widget_->device()) return 0;
    // What was drawn reaches the screen at the next paint.
    if (!widget_->painting()) widget_->update();
    return 1;
}

void host_view::Invalidate(bool erase) {
    CWnd::Invalidate(erase);
    widget_->update();
}

void take_system_colours_from_palette() {
    QPalette palette = QApplication::palette();
    auto colour = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
    set_system_color(COLOR_WINDOW, colour(palette.color(QPalette::Base)));
    set_system_color(COLOR_WINDOWTEXT, colour(palette.color(QPalette::Text)));
}

// The surface starts at 1 x 1 as a placeholder until set_client_size gives it the real size. The
// host window is created before the framework view because the view receives its pointer.
vorn_view_widget::vorn_view_widget(CDocument* host_document, QWidget* parent)
    : QWidget(parent), dc_(std::make_unique<qimage_dc>(1, 1)) {
    host_ = std::make_unique<host_view>(host_document, this);
    view_ = std::make_unique<CVornView>(host_.get());
    CREATESTRUCT cs;
    view_->PreCreateWindow(cs);
    const char* class_name = nullptr;
    view_->Create(class_name);
    // paintEvent covers the exposed area with the image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and tools would not see the
    // pointer between clicks.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 48);
}

vorn_view_widget::~vorn_view_widget() { detach(); }

// The framework view goes first since it was built on the host window's pointer. A second call
// finds both pointers null and does nothing; the other methods test view_ for the time after this.
void vorn_view_widget::detach() {
    if (view_) {
        view_->OnDestroy();
        view_.reset();
    }
    host_.reset();
}

CVornView* vorn_view_widget::framework_view(CWnd* window) {
    // The cast is unchecked: callers must pass a window that really is a host_view.
    auto* host = static_cast<host_view*>(window);
    return host->widget() ? host->widget()->vorn_view() : nullptr;
}

void vorn_view_widget::initial_update(CVornDoc* document) {
    if (!view_) return;
    // The size has to be known before OnInitialUpdate, so that the first view is set up for the
    // widget's real dimensions.
    set_client_size(width(), height());
    view_->OnInitialUpdate(document);
    activate();
}

void vorn_view_widget::set_client_size(int width, int height) {
    // An empty size is ignored and the last valid one stays in force. Otherwise the rectangle and
    // the image change first, so that OnSize already finds them in step.
    if (!host_ || width <= 0 || height <= 0) return;
    host_->client_rect = CRect(0, 0, width, height);
    dc_->resize(width, height);
    if (view_) view_->OnSize(0, width, height);
}

// Draws the whole view into the image and not onto the screen, which lets write_snapshot use it
// without a visible window.
void vorn_view_widget::render() {
    if (!view_ || !host_) return;
    // What the view draws now is blitted by the paint under way: no further paint is asked for.
    painting_ = true;
    CDC* dc = host_->GetDC();
    view_->OnEraseBkgnd(dc);
    view_->OnDraw(dc);
    host_->ReleaseDC(dc);
    painting_ = false;
    dc_->end_painting();
}

void vorn_view_widget::paintEvent(QPaintEvent* event) {
    render();
    QPainter painter(this);
    // The whole view was redrawn, but only the exposed part is copied. Source and target
    // rectangles are the same, so pixels map one to one.
    painter.drawImage(event->rect(), dc_->image(), event->rect());
}

void vorn_view_widget::resizeEvent(QResizeEvent*) { set_client_size(width(), height()); }

void vorn_view_widget::activate() {
    if (!view_) return;
    // Skips the activation only if both the document and its 3D view are already current; one
    // document can have several views.
    if (view_->GetDocument() && CurrentVornDoc() == view_->GetDocument() && get_All_Views().active() == view_->GetView3d())
        return;
    view_->OnActivateView(1, host_.get(), nullptr);
}

// Translates a Qt mouse event into the framework's call, flags and point. The flags come from
// buttons(), the ones held now, while the call is chosen by button(), the one that changed: when
// the left button is released, OnLButtonUp gets flags without MK_LBUTTON.
void vorn_view_widget::mouse(mouse_kind kind, QMouseEvent* event) {
    if (!view_) return;
    unsigned flags = 0;
    if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    if (event->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    QPoint at = event->position().toPoint();
    CPoint point(at.x(), at.y());
    // A press in a window whose document is not the current one makes it current first.
    if (kind == mouse_kind::press) activate();
    // Lets a pop-up menu or message box raised by a tool find its view; it is cleared again once
    // the call returns.
    set_dispatching_view(this);
    bool right = event->button() == Qt::RightButton;
    bool left = event->button() == Qt::LeftButton;
    switch (kind) {
        case mouse_kind::press:
            if (left) view_->OnLButtonDown(flags, point);
            if (right) view_->OnRButtonDown(flags, point);
            break;
        case mouse_kind::release:
            if (left) view_->OnLButtonUp(flags, point);
            if (right) view_->OnRButtonUp(flags, point);
            break;
        case mouse_kind::double_click:
            if (left) view_->OnLButtonDblClk(flags, point);
            if (right) view_->OnRButtonDblClk(flags, point);
            break;
        case mouse_kind::move:
            view_->OnMouseMove(flags, point);
            break;
    }
    set_dispatching_view(nullptr);
    event->accept();
    // Runs after presses, releases and double clicks, but not after moves, which come far too
    // often.
    if (kind != mouse_kind::move && after_event_) after_event_();
}

void vorn_view_widget::mousePressEvent(QMouseEvent* event) { mouse(mouse_kind::press, event); }
void vorn_view_widget::mouseReleaseEvent(QMouseEvent* event) { mouse(mouse_kind::release, event); }
void vorn_view_widget::mouseDoubleClickEvent(QMouseEvent* event) { mouse(mouse_kind::double_click, event); }
void vorn_view_widget::mouseMoveEvent(QMouseEvent* event) { mouse(mouse_kind::move, event); }

void vorn_view_widget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && view_) {
        // The new colours must be stored before the view is told of the change, so that it reads
        // the current values.
        take_system_colours_from_palette();
        view_->OnSysColorChange();
        update();
    }
    QWidget::changeEvent(event);
}

bool vorn_view_widget::event(QEvent* event) {
    // Bringing the window to the front makes its view current without waiting for a click.
    if (event->type() == QEvent::WindowActivate) activate();
    return QWidget::event(event);
}
