// Documents, server documents, windows and views.
#include "hostkit/documents.hxx"

#include <algorithm>

CWnd::~CWnd() = default;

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
