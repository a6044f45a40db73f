// The document's default camera, stored in the part as a saved camera, the document's extent
// and zoom, and its views.
#include "deskvu/document.hxx"

#include <algorithm>
#include <cmath>

#include "deskvu/view.hxx"
#include "deskvu/view_3d_cdc.hxx"
#include "entity_extent.hxx"
#include "hostkit/device_context.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The width of a new camera: 76.2 mm (three inches).
constexpr double default_camera_mm = 76.2;
// The distance of a fitted camera per unit of the model's size.
constexpr double fitted_distance_ratio = 2.857142875;

// The directions run from the target towards the eye, as SetDirection uses them: the front camera
// stands on the negative y side and looks along positive y. Types without a case get the view from
// above.
unit_vector default_direction(DefCamTypes type) {
    switch (type) {
        case DefCamIsometric:
            return normalise(vector(1.0, -2.0, 1.5));
        case DefCamFront:
            return unit_vector(0.0, -1.0, 0.0);
        case DefCamRight:
            return unit_vector(1.0, 0.0, 0.0);
        default:
            return unit_vector(0.0, 0.0, 1.0);
    }
}

} // namespace

void CVornDoc::DropDefaultCamera() {
    delete m_pDefaultCamera;
    m_pDefaultCamera = nullptr;
}

// The document keeps its own copy, so the argument stays with the caller. Null drops the default
// camera, and the next GetDefaultCamera builds a new one.
void CVornDoc::SetDefaultCamera(const vorn_camera* camera) {
    if (camera == nullptr) {
        DropDefaultCamera();
        return;
    }
    if (m_pDefaultCamera == camera) return;
    // Assigning in place keeps references handed out by GetDefaultCamera valid.
    if (m_pDefaultCamera)
        *m_pDefaultCamera = *camera;
    else
        m_pDefaultCamera = new vorn_camera(*camera);
}

VORN_CAMERA* CVornDoc::FindCamera() {
    if (m_pPart == nullptr) return nullptr;
    ENTITY_LIST all;
    m_pPart->get_entities(all);
    all.init();
    for (ENTITY* e = all.next(); e != nullptr; e = all.next())
        if (is_VORN_CAMERA(e)) return static_cast<VORN_CAMERA*>(e);
    return nullptr;
}

void CVornDoc::SetDirection(vorn_camera& camera, const unit_vector& direction, const unit_vector& up) {
    // An up vector parallel to the direction would leave the camera's roll undefined, so the
    // camera stays as it is. GetDefaultCamera meets this with the view from above, where its
    // camera already stands on the z axis through the target.
    if (biparallel(direction, up, 1e-10)) return;
    camera.camera_position = camera.target + camera.distance() * direction;
    camera.up = up;
}

// Unites the boxes of the entities, each taken with its owner's transform. On a kernel error, or
// for an empty or unbounded box, the result is 0 and low and high are left untouched.
int entities_extent(ENTITY_LIST& entities, position& low, position& high) {
    box extent;
    err_mess_type code = catch_error([&] {
        entities.init();
        for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
            extent = extent | get_entity_box(e, get_owner_transf_ptr(e));
    });
    if (code != 0 || extent.empty() || !extent.finite()) return 0;
    low = extent.low();
    high = extent.high();
    return 1;
}

int CVornDoc::Get3DExtent(position& low, position& high) {
    if (m_pPart == nullptr) return 1;
    ENTITY_LIST all;
    m_pPart->get_entities(all);
    if (!entities_extent(all, low, high)) return 0;
    // A model that is a single point has a box but no size to fit a camera to, so it counts as
    // having no extent.
    return (high - low).len() > 0.0 ? 1 : 0;
}

// Builds the camera on first use and keeps it: a camera saved in the part wins, then one fitted to
// the model's extent, then a plain one of the default width. The reference is valid until
// DropDefaultCamera runs.
vorn_camera& CVornDoc::GetDefaultCamera() {
    if (m_pDefaultCamera) return *m_pDefaultCamera;
    auto* camera = new vorn_camera;
    m_pDefaultCamera = camera;
    if (IsEmbedded()) m_cameraResized = 1;
    // The width is held in model units: with a units scale of 25.4 mm it becomes 3.
    double w = MMToModel(default_camera_mm);
    camera->width = camera->height = w;
    if (m_pPart && !m_pPart->empty()) {
        if (VORN_CAMERA* saved = FindCamera()) {
            *camera = saved->camera();
            return *camera;
        }
        position low, high;
        if (Get3DExtent(low, high)) {
            position c = low + 0.5 * (high - low);
            double dx = high.x() - low.x(), dy = high.y() - low.y();
            // The camera is fitted looking down z, so only x and y set the size. The floor of 1e-6
            // keeps w / s finite for a model with no width in either, such as a vertical line.
            double s = std::max(dx > dy ? dx : dy, 1e-6);
            double d = s * fitted_distance_ratio;
            double z_extent = high.z() - low.z();
            if (z_extent < 1.0) z_extent += 1.0;
            // A tall model would otherwise reach past the eye. For 100 x 50 x 400, s is 100 and d
            // about 285.7, which is raised to 400: the eye then stands 200 above the top.
            d = std::max(d, z_extent);
            double reach = (c - high).len();
            camera->camera_position = c + vector(0.0, 0.0, d);
            camera->target = c;
            // The clipping range is only ever widened, to take in the sphere of radius reach
            // around the centre. In the 100 x 50 x 400 case reach is about 207.7, so near is at
            // most 192.3 and far at least 607.7.
            camera->far_distance = std::max(camera->far_distance, d + reach);
            camera->near_distance = std::min(camera->near_distance, d - reach);
            // The image scale is w / s with at most four decimals, never rounded up.
            double m = w / s, denominator = 1.0;
            // Each pass moves one decimal place until a leading digit appears. With w 76.2 and s
            // 1000, m goes from 0.0762 to 7.62 and the denominator to 100, so the scale is 0.07
            // and the image 70 wide, within w.
            while (m < 1.0 && denominator < 10000.0) {
                m *= 10.0;
                denominator *= 10.0;
            }
            // Past 762,000 mm across the floor is 0 (and three operations divide by the scale):
            // the scale is then m / denominator itself.
            camera->image_scale = std::floor(m) > 0.0 ? std::floor(m) / denominator : m / denominator;
            camera->width = camera->height = s;
            if (DefaultCamera != DefCamFitted)
                SetDirection(*camera, default_direction(DefaultCamera), unit_vector(0, 0, 1));
            return *camera;
        }
    }
    camera->width = camera->height = w;
    camera->focal_length = 50.0;
    return *camera;
}

// Stores the given camera, or the default one when null is given, in the part. A given camera also
// overwrites the default camera if there is one.
void CVornDoc::UpdateDefaultCamera(const vorn_camera* given) {
    const vorn_camera* camera = given ? given : m_pDefaultCamera;
    if (camera == nullptr) return;
    if (m_pDefaultCamera && given && given != m_pDefaultCamera) *m_pDefaultCamera = *given;
    // Storing the camera is no step of the model's history: a copy or a save that stores it
    // must not become the step the next undo takes back (docs/framework.md, "Documents").
    bool logging = history_logging();
    // With a step already open the change belongs to that step, so logging is switched off only
    // outside one.
    if (!bulletin_board_open()) set_history_logging(false);
    api_frame("UpdateDefaultCamera", [&] {
        if (m_pPart == nullptr) return;
        // Rewriting the camera that is found keeps repeated saves from piling up cameras, of which
        // FindCamera would return just the first.
        if (VORN_CAMERA* saved = FindCamera())
            saved->set_camera(*camera);
        else
            m_pPart->add(new VORN_CAMERA(*camera));
    });
    set_history_logging(logging);
    SetModifiedFlag(1);
    // A pending resize mark is used up here: the items are marked stale only by an update that
    // does not follow a resize.
    if (!m_cameraResized) m_itemsStale = 1;
    m_cameraResized = 0;
}

// Gives the size of the image on paper in units of 0.01 mm, fractions cut off: an image 50 mm wide
// gives 5000.
int CVornDoc::GetExtent(CSize& size) {
    vorn_camera& camera = GetDefaultCamera();
    size.cx = static_cast<long>(ModelToMM(camera.width * camera.image_scale) * 100.0);
    size.cy = static_cast<long>(ModelToMM(camera.height * camera.image_scale) * 100.0);
    return 1;
}

// Gives pixels per model unit with the zoom included but the image scale left out, which
// ResizeExtent divides by separately. In millimetres at 96 pixels per inch and zoom 1 this is
// about 3.78. Without a context the screen is used.
void CVornDoc::GetPixPerUnit(CDC* dc, double& x, double& y) {
    double k = GetUnitsScale() / 25.4;
    CScreenDC screen;
    CDC& device = dc ? *dc : screen;
    x = device.GetDeviceCaps(CDC::LOGPIXELSX) * k * m_zoomX;
    y = device.GetDeviceCaps(CDC::LOGPIXELSY) * k * m_zoomY;
}

namespace {
// 0.01 mm per device unit of a context, across and down.
double hundredths_per_pixel(const CDC& dc, int axis) {
    int ppi = dc.GetDeviceCaps(axis == 0 ? CDC::LOGPIXELSX : CDC::LOGPIXELSY);
    return ppi > 0 ? 2540.0 / ppi : 0.0;
}
} // namespace

void CVornDoc::ComputeZoomFactors(const CSize& size) {
    CScreenDC screen;
    // The size comes in screen pixels and is brought to the unit of GetExtent. At 96 pixels per
    // inch, 378 pixels are about 10000, so an extent of 5000 gives a zoom of 2.
    double cx = size.cx * hundredths_per_pixel(screen, 0), cy = size.cy * hundredths_per_pixel(screen, 1);
    CSize extent;
    GetExtent(extent);
    // An extent of 0 (a degenerate camera) gives no ratio: that zoom stays 1.
    m_zoomX = extent.cx != 0 ? cx / extent.cx : 1.0;
    m_zoomY = extent.cy != 0 ? cy / extent.cy : 1.0;
}

// Turns a frame size in pixels back into camera width and height. The zoom and image scale are
// kept, so a larger frame shows more of the model rather than a larger picture.
void CVornDoc::ResizeExtent(const CSize& size) {
    CScreenDC screen;
    double x = 0.0, y = 0.0;
    GetPixPerUnit(&screen, x, y);
    if (x <= 0.0 || y <= 0.0) return;
    vorn_camera& camera = GetDefaultCamera();
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones.
    if (!(camera.image_scale > 0.0)) return;
    camera.width = size.cx / x / camera.image_scale;
    camera.height = size.cy / y / camera.image_scale;
    m_cameraResized = 1;
}

void CVornDoc::OnSetItemRects(const CRect& position, const CRect&) {
    CSize size = position.Size();
    // A zero extent means that no rectangle has arrived since OnCreateInPlaceFrame: the first one
    // is the reference size and does not count as a resize.
    if (m_itemExtent == CSize(0, 0)) {
        m_zoomX = m_zoomY = 1.0;
        m_itemExtent = size;
        return;
    }
    if (size == m_itemExtent) return;
    ResizeExtent(size);
    if (m_pHost) m_pHost->SetModifiedFlag(true);
    m_cameraResized = 1;
    m_itemsStale = 1;
    if (CVornView* view = FindFirstView())
        if (vorn_camera* camera = view->GetCamera()) {
            // The view has a camera of its own, which must take the new width and height to match
            // the default camera.
            camera->width = GetDefaultCamera().width;
            camera->height = GetDefaultCamera().height;
        }
}

void CVornDoc::OnCreateInPlaceFrame() {
    m_itemExtent = CSize(0, 0);
    if (CVornView* view = FindFirstView()) view->ResetView();
}

void CVornDoc::OnDestroyInPlaceFrame() {
    if (CVornView* view = FindFirstView()) view->ResetView();
}

void CVornDoc::OnDeactivateUI() {
    if (!m_itemsStale) return;
    // Cleared before the update, so that one round of changes sends a single update to the items.
    m_itemsStale = 0;
    if (m_pHost && m_pHost->is_server_document()) static_cast<COleServerDoc*>(m_pHost)->UpdateAllItems(nullptr);
}

CVornView* CVornDoc::FindFirstView() {
    if (m_pHost == nullptr) return nullptr;
    for (CView* host_view : m_pHost->views())
        if (CVornViewLocator::factory make = CVornViewLocator::find(host_view))
            if (CVornView* view = make(host_view)) return view;
    return nullptr;
}

void CVornDoc::InvalidateViews() {
    if (m_pHost == nullptr) return;
    for (CView* view : m_pHost->views()) view->Invalidate(true);
}

// Only an embedded document watches a view, and only the first one offered. The document's
// destructor unregisters and deletes the callback.
void CVornDoc::InitViewCallback(view3d* view) {
    if (!IsEmbedded() || m_pViewCallback) return;
    m_pViewCallback = new CViewCallback(this, view);
    get_view_callback_list().add(m_pViewCallback);
}

// Makes a view of the size the document's image has on the screen and sets it active. It needs an
// existing default camera and returns null without one; the document keeps no pointer to the view.
view3d* CVornDoc::SetDisplayTol() {
    if (m_pDefaultCamera == nullptr) return nullptr;
    auto* view = new view_3d_CDC();
    get_All_Views().set_active(view);
    vorn_camera camera = view->camera();
    camera.width = m_pDefaultCamera->width;
    camera.height = m_pDefaultCamera->height;
    view->set_camera(camera);
    CSize extent;
    GetExtent(extent);
    // 0.01 mm to pixels of the screen.
    CScreenDC screen;
    // An extent of 5000 is 50 mm, which at 96 pixels per inch gives 188 pixels, the fraction being
    // cut off.
    int cx = static_cast<int>(extent.cx / 100.0 / 25.4 * screen.GetDeviceCaps(CDC::LOGPIXELSX));
    int cy = static_cast<int>(extent.cy / 100.0 / 25.4 * screen.GetDeviceCaps(CDC::LOGPIXELSY));
    view->set_viewport(0, 0, cx, cy);
    return view;
}
