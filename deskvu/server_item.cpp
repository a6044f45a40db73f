// The server item: storing, sizing, drawing into a metafile and clipboard data.
#include "deskvu/server_item.hxx"

#include <algorithm>
#include <cmath>

#include "deskvu/document.hxx"
#include "deskvu/selection.hxx"
#include "deskvu/view.hxx"
#include "entity_extent.hxx"
#include "hostkit/ui_services.hxx"
#include "solcore/application_services.hxx"
#include "solcore/tolerance.hxx"

HOST_IMPLEMENT_RUNTIME(CVornSrvrItem, CObject, 0xFFFF, nullptr)

namespace {
// The extent of the eight corners of a box along a direction.
double extent_along(const position& low, const position& high, const unit_vector& direction) {
    double least = 1e300, greatest = -1e300;
    // The bits of corner choose low or high for each axis, and each corner is projected on the
    // direction. A box from (0, 0, 0) to (2, 1, 0), measured along (1, 1, 0) made unit length,
    // gives values from 0 to about 2.12, so the extent is 2.12.
    for (int corner = 0; corner < 8; ++corner) {
        position p((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                   (corner & 4) ? high.z() : low.z());
        double value = (p - position(0, 0, 0)) % direction;
        least = std::min(least, value);
        greatest = std::max(greatest, value);
    }
    return greatest - least;
}

// Boxes grow by resabs on every side: a box no larger than that is a point.
bool is_point_box(const position& low, const position& high) {
    vector d = high - low;
    return d.x() <= 2.0 * resabs && d.y() <= 2.0 * resabs && d.z() <= 2.0 * resabs;
}
} // namespace

CVornSrvrItem::CVornSrvrItem(COleServerItem* host, CVornDoc* document, CVornView* view, CVornSelection* selection)
    : m_pHost(host), m_pDoc(document), m_pSelection(selection), m_pView(view) {}

CVornSrvrItem::~CVornSrvrItem() = default;

// The first view found is kept in m_pView, so later calls, and OnGetExtent after them, use its
// camera.
CVornView* CVornSrvrItem::GetView() {
    if (m_pView == nullptr && m_pDoc) m_pView = m_pDoc->FindFirstView();
    return m_pView;
}

// A linked item with a selection passes that selection to the document's file calls; other items
// serialize the whole document, and without a document nothing is read or written.
void CVornSrvrItem::Serialize(CArchive& archive) {
    if (m_pDoc == nullptr) return;
    if (m_pHost && m_pHost->IsLinkedItem() && m_pSelection) {
        if (archive.IsStoring())
            m_pDoc->SaveFile(archive.GetFile(), m_pSelection);
        else
            m_pDoc->LoadFile(archive.GetFile(), m_pSelection);
        return;
    }
    m_pDoc->Serialize(archive);
}

// The document's extent is the answer unless the selection has a box that is more than a point and
// has a positive size on both screen axes.
int CVornSrvrItem::OnGetExtent(tagDVASPECT, CSize& size) {
    if (m_pDoc == nullptr) return 1;
    m_pDoc->GetExtent(size);
    if (m_pSelection == nullptr) return 1;
    position low, high;
    if (!entities_extent(*m_pSelection->GetEntityList(), low, high) || is_point_box(low, high)) return 1;
    const vorn_camera* camera = m_pView && m_pView->GetCamera() ? m_pView->GetCamera() : &m_pDoc->GetDefaultCamera();
    unit_vector right, up;
    camera->screen_axes(right, up);
    double w = extent_along(low, high, right) * camera->image_scale;
    double h = extent_along(low, high, up) * camera->image_scale;
    // Sizes are in hundredths of a millimetre and the cast drops the fraction: 10 model units at a
    // scale of 2, with one unit to the millimetre, become 20 mm and so 2000.
    if (is_positive(w) && is_positive(h))
        size = CSize(static_cast<long>(m_pDoc->ModelToMM(w) * 100.0), static_cast<long>(m_pDoc->ModelToMM(h) * 100.0));
    return 1;
}

int CVornSrvrItem::OnSetExtent(tagDVASPECT aspect, const CSize& size) {
    if (aspect != DVASPECT_CONTENT || m_pDoc == nullptr || !m_pDoc->HasDefaultCamera()) return 1;
    vorn_camera& camera = m_pDoc->GetDefaultCamera();
    // The scale is a divisor below, and written this way the test turns away zero, negatives and
    // NaN alike.
    if (!(camera.image_scale > 0.0)) return 1;
    // This reverses the calculation in OnGetExtent: 2000 is 20 mm, and a scale of 2 gives back 10
    // model units.
    double w = m_pDoc->MMToModel(size.cx * 0.01) / camera.image_scale;
    double h = m_pDoc->MMToModel(size.cy * 0.01) / camera.image_scale;
    if (!is_equal(w, camera.width, resabs) || !is_equal(h, camera.height, resabs)) {
        camera.width = w;
        camera.height = h;
    }
    return 1;
}

int CVornSrvrItem::OnDraw(CDC* dc, CSize& size) {
    CVornView* view = GetView();
    if (view == nullptr || view->GetView3d() == nullptr || m_pDoc == nullptr || dc == nullptr) {
        MessageBox(nullptr, "Cannot update metafile", nullptr, MB_OK);
        return 1;
    }
    CVornDoc* view_document = view->GetDocument() ? view->GetDocument() : m_pDoc;
    view_document->SetDefaultCamera(view->GetCamera());
    OnGetExtent(DVASPECT_CONTENT, size);
    double px = 0.0, py = 0.0;
    m_pDoc->GetPixPerUnit(dc, px, py);
    int width = static_cast<int>(size.cx * px / 100.0), height = static_cast<int>(size.cy * py / 100.0);
    // The anisotropic mode has to come before the window extent, which Windows ignores in the
    // fixed mapping modes.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(width, height);
    view_3d_CDC* view3d = view->GetView3d();
    // The view's own viewport is saved, since the drawing borrows the view at the metafile's size
    // and puts the old values back afterwards.
    int x0 = view3d->viewport_x(), y0 = view3d->viewport_y();
    int w0 = view3d->viewport_width(), h0 = view3d->viewport_height();
    view3d->set_viewport(0, 0, width, height);
    view->SetSizeValid(1);
    if (!view->IsAdded()) {
        view_document->AddView(view3d, nullptr);
        view->SetAdded(1);
    }
    rendering_context* context = view_document->FindRenderingContext(view3d);
    if (context) context->render_to_bitmap(1);
    view->OnEraseBkgnd(dc);
    view->OnDraw(dc);
    if (context) context->render_to_bitmap(0);
    view3d->set_viewport(x0, y0, w0, h0);
    view3d->AdjustWindowSize();
    return 1;
}

COleDataSource* CVornSrvrItem::OnGetClipboardData(int include_link, CPoint* offset, CSize* size) {
    if (m_pSelection == nullptr || m_pSelection->IsEmpty()) return nullptr;
    CWaitCursor wait;
    auto* source = new COleDataSource;
    // Until it is returned the source belongs to this method, so an exception from either call
    // deletes it before passing on; afterwards the caller owns it.
    try {
        GetNativeClipboardData(source);
        if (m_pHost) m_pHost->GetClipboardData(source, include_link != 0, offset, size);
    } catch (...) {
        delete source;
        throw;
    }
    return source;
}

void CVornSrvrItem::GetNativeClipboardData(COleDataSource* source) {
    if (source == nullptr || m_pDoc == nullptr) return;
    CSharedFile file;
    m_pDoc->SaveFile(&file, m_pSelection);
    // Detach hands over the memory block, so the shared file doesn't free it when it goes out of
    // scope.
    source->CacheGlobalData(CVornDoc::m_cfVorn, file.Detach());
}

int CVornSrvrItem::BeginRenderFileData(tagFORMATETC* format) {
    return format != nullptr && format->cfFormat == CVornDoc::m_cfVorn ? 1 : 0;
}

// An empty or null selection writes the whole document. Archive and file errors are reported as 0,
// and other exceptions pass through.
int CVornSrvrItem::EndRenderFileData(CFile* file) {
    if (m_pDoc == nullptr) return 0;
    try {
        CArchive archive(file, CArchive::store, 4096);
        if (m_pSelection == nullptr || m_pSelection->IsEmpty())
            m_pDoc->Serialize(archive);
        else
            m_pSelection->Serialize(archive);
        return 1;
    } catch (const CArchiveException&) {
        return 0;
    } catch (const CFileException&) {
        return 0;
    }
}
