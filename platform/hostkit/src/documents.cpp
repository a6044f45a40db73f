// Documents, server documents, windows and views.
#include "hostkit/documents.hxx"

#include <algorithm>
#include <map>
#include <string>

// Links windows, their drawing images and the documents they show. A CView adds itself to its
// document when constructed and removes itself when destroyed, so the document must outlive its
// views. UpdateAllViews walks that list and invalidates the views, while a window's GetDC lends an
// image sized to client_rect.
HOST_IMPLEMENT_RUNTIME(CWnd, CObject, 0xFFFF, nullptr)
HOST_IMPLEMENT_RUNTIME(CView, CWnd, 0xFFFF, nullptr)

namespace {
std::map<std::string, unsigned>& window_classes() {
    // Built on first use, so registration also works from the initialisers of other static
    // objects.
    static std::map<std::string, unsigned> classes;
    return classes;
}
} // namespace

const char* AfxRegisterWndClass(unsigned class_style, unsigned cursor, unsigned brush, unsigned icon) {
    std::string name = "HostWnd:" + std::to_string(class_style) + ":" + std::to_string(cursor) + ":" +
                       std::to_string(brush) + ":" + std::to_string(icon);
    auto it = window_classes().emplace(name, class_style).first;
    // Map nodes do not move and nothing here erases them, so the returned pointer stays valid as
    // classes are added. Equal arguments build the same name and get the same pointer.
    return it->first.c_str();
}

unsigned registered_class_style(const char* name) {
    auto it = window_classes().find(name ? name : "");
    return it == window_classes().end() ? 0u : it->second;
}

CWnd::~CWnd() = default;

CDC* CWnd::GetDC() {
    ++dc_fetches_;
    int w = static_cast<int>(client_rect.Width()), h = static_cast<int>(client_rect.Height());
    // The window owns the image and reuses it until the client size changes. A new size destroys
    // the old CDC, so pointers fetched earlier must not be used after the next GetDC.
    if (!image_ || image_->width() != w || image_->height() != h) {
        const screen_capabilities& caps = screen_caps();
        image_ = std::make_unique<CDC>(w, h, caps.pixels_per_inch_x, caps.pixels_per_inch_y, caps.depth);
        image_->set_raster_caps(caps.raster_caps);
    }
    return image_.get();
}

int CWnd::ReleaseDC(CDC* dc) {
    // Counts a release only for the current image, which is kept for the next GetDC.
    if (dc == nullptr || dc != image_.get()) return 0;
    ++dc_releases_;
    return 1;
}

void CWnd::Invalidate(bool erase) {
    ++invalidations_;
    if (erase) ++erasures_;
}

CDocument::~CDocument() = default;

void CDocument::AddView(CView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CDocument::RemoveView(CView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

void CDocument::UpdateAllViews(CView* sender) {
    for (CView* view : views_)
        if (view != sender) view->Invalidate(true);
}

void COleServerDoc::UpdateAllItems(CDocument*) { ++item_updates_; }

CView::CView(CDocument* document) : document_(document) {
    if (document_) document_->AddView(this);
}

CView::~CView() {
    if (document_) document_->RemoveView(this);
}
