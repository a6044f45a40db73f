// The framework's view: its 3D view, sizing, drawing, mouse events, colours, printing, the
// edit commands, and the locators of framework views. docs/framework.md, "Views and drivers".
#include "deskvu/view.hxx"

#include "deskvu/document.hxx"
#include "deskvu/selection.hxx"
#include "drawix/rubberband.hxx"
#include "hostkit/ole.hxx"
#include "hostkit/ui_services.hxx"

// Joins a host window to a 3D view and a document. The constructor makes the 3D view,
// OnInitialUpdate attaches the document, and OnSize supplies a viewport; the first OnDraw after
// both adds the view to the document. Mouse messages become pick events in OnMouseEvent and go on
// to the input handlers. Printing replaces the viewport between OnBeginPrinting and OnEndPrinting,
// which must come in pairs. At the end, a linked list of locators finds the factory registered for
// a host object's class.
HOST_IMPLEMENT_RUNTIME(CVornView, CObject, 0xFFFF, nullptr)

int CVornView::m_bUseDefaultBgColor = 0;
COLORREF CVornView::m_defaultBgColor = 0;

namespace {
// Bit 1 of the 3D view's flags: the view belongs to a framework view (its application data).
constexpr unsigned framework_view_flag = 1u << 1;
constexpr unsigned size_minimized = 1;

// Translates the host's key mask into pick_event's own bits; mouse button bits are dropped.
unsigned pick_keys(unsigned flags) {
    return (flags & MK_SHIFT ? pick_event::shift_key : 0u) | (flags & MK_CONTROL ? pick_event::control_key : 0u);
}
} // namespace

void CVornView::SetDefaultBgColor(COLORREF colour) {
    // Keeps the three colour bytes and drops the top one, so 0x02FF8040 becomes 0xFF8040. Views
    // take the default up in InitBgColor, so those already open keep their colour.
    m_defaultBgColor = colour & 0xFFFFFFul;
    m_bUseDefaultBgColor = 1;
}
COLORREF CVornView::GetDefaultBgColor() {
    return m_bUseDefaultBgColor ? m_defaultBgColor : GetSysColor(COLOR_WINDOW);
}
bool CVornView::HasDefaultBgColor() { return m_bUseDefaultBgColor != 0; }

CVornView::CVornView(CWnd* window) : m_pWnd(window) {
    m_pView3d = new view_3d_CDC(window);
    // The flag and the application data belong together: document_of casts the data to CVornView
    // only when this bit is set.
    m_pView3d->set_flags(m_pView3d->flags() | framework_view_flag);
    m_pView3d->set_application_data(this);
    InitBgColor();
}

CVornView::~CVornView() { OnDestroy(); }

rendering_context* CVornView::RenderingContext() const {
    return m_pDoc && m_pView3d ? m_pDoc->FindRenderingContext(m_pView3d) : nullptr;
}

int CVornView::PreCreateWindow(CREATESTRUCT& cs) {
    // Clipping keeps the 3D drawing from painting over child and sibling windows.
    cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return 1;
}

int CVornView::Create(const char*& class_name) {
    // CS_DBLCLKS is needed for Windows to send double-click messages. The class has no background
    // brush, as OnEraseBkgnd clears the window.
    class_name = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0, 0);
    return 1;
}

void CVornView::OnInitialUpdate(CVornDoc* document) {
    if (m_pView3d == nullptr || document == nullptr) return;
    m_pDoc = document;
    m_pView3d->set_camera(document->GetDefaultCamera());
    // Makes the first draw adjust the 3D view to the window before it shows anything.
    m_windowSized = 0;
    CDC* dc = m_pWnd ? m_pWnd->GetDC() : nullptr;
    double x = 0.0, y = 0.0;
    document->GetPixPerUnit(dc, x, y);
    m_pView3d->SetPixelsPerUnit(x, y);
    if (m_pWnd) m_pWnd->ReleaseDC(dc);
    // SetWindowSize does nothing until this is set, so the camera and the scale are in place
    // before any sizing.
    m_initialised = 1;
    document->InitViewCallback(m_pView3d);
}

// Runs on window destruction and again from the destructor; the null pointer makes the second call
// do nothing. The document lets go of the 3D view before it is deleted.
void CVornView::OnDestroy() {
    if (m_pView3d == nullptr) return;
    if (m_pDoc) m_pDoc->RemoveView(m_pView3d);
    delete m_pView3d;
    m_pView3d = nullptr;
}

// Needs a size from OnSize and a finished OnInitialUpdate. Until both are there it returns
// m_inPlaceSized, and OnDraw gives up when that is 0.
int CVornView::SetWindowSize() {
    if (!(m_sizeValid && m_initialised && m_pView3d)) return m_inPlaceSized;
    m_pView3d->AdjustWindowSize();
    m_windowSized = 1;
    m_inPlaceSized = 1;
    return 1;
}

// Drawing stops until the next OnSize, which then sets the viewport from the origin again. m_added
// stays set, so the view is not added to the document twice.
void CVornView::ResetView() {
    m_sizeValid = 0;
    m_windowSized = 0;
    m_inPlaceSized = 0;
}

void CVornView::OnDraw(CDC* dc) {
    if (m_pView3d == nullptr || m_pDoc == nullptr) return;
    if (!m_added) {
        // The view must have its size before the document adds it, so an early paint returns and a
        // later one tries again.
        if (m_windowSized == 0 && SetWindowSize() == 0) return;
        m_pDoc->AddView(m_pView3d, nullptr);
        m_added = 1;
    }
    double x = 0.0, y = 0.0;
    // The scale is taken from the DC at every draw, because a printer and the screen differ in
    // pixels per unit.
    m_pDoc->GetPixPerUnit(dc, x, y);
    m_pView3d->SetPixelsPerUnit(x, y);
    if (m_windowSized == 0 && SetWindowSize() == 0) return;
    // A viewport without area (a print that could not be fitted) shows nothing.
    if (m_pView3d->viewport_width() <= 0 || m_pView3d->viewport_height() <= 0) return;
    m_pView3d->SetDC(dc);
    // OnEraseBkgnd has the task of clearing, so the refresh runs with clearing off and turns it on
    // again for others.
    m_pView3d->EnableClear(0);
    m_pView3d->refresh();
    m_pView3d->EnableClear(1);
    // Rubber bands are told of the repaint after the scene is drawn and while the DC is still set.
    rb_repaint_notify(m_pView3d);
    m_pView3d->ClearDC();
}

int CVornView::OnEraseBkgnd(CDC* dc) {
    if (m_pView3d) {
        m_pView3d->SetDC(dc);
        m_pView3d->clear();
        m_pView3d->ClearDC();
    }
    // A nonzero result tells Windows that the background needs no further erasing.
    return 1;
}

void CVornView::DrawSelection(CVornSelection* selection, CDC* dc, CSize) {
    rendering_context* context = RenderingContext();
    // A non-null context also proves that m_pDoc and m_pView3d are set, so neither is tested
    // below.
    if (selection == nullptr || selection->IsEmpty() || context == nullptr) return;
    m_pView3d->SetDC(dc);
    double x = 0.0, y = 0.0;
    m_pDoc->GetPixPerUnit(dc, x, y);
    m_pView3d->SetPixelsPerUnit(x, y);
    ENTITY_LIST* list = selection->GetEntityList();
    list->init();
    for (ENTITY* e = list->next(); e != nullptr; e = list->next()) context->display_in_view(e, m_pView3d, 0);
    m_pView3d->ClearDC();
}

void CVornView::OnSize(unsigned type, int cx, int cy) {
    // Minimising or an empty size keeps the last viewport, so no later step works with a zero
    // width or height.
    if (type == size_minimized || m_pView3d == nullptr || cx == 0 || cy == 0) return;
    // Once the view has been sized, an in-place session changes just the extent and keeps the
    // viewport's origin, while a normal window goes through resize. The first size falls through
    // and sets the viewport from (0,0).
    if (m_inPlaceSized) {
        if (m_pDoc && m_pDoc->IsInPlaceActive())
            m_pView3d->set_viewport(m_pView3d->viewport_x(), m_pView3d->viewport_y(), cx, cy);
        else
            m_pView3d->resize(cx, cy);
        return;
    }
    m_pView3d->set_viewport(0, 0, cx, cy);
    m_sizeValid = 1;
}

void CVornView::OnActivateView(int activate, CView*, CView*) {
    if (!activate) return;
    if (m_pDoc) m_pDoc->Activate();
    if (m_pView3d) get_All_Views().set_active(m_pView3d);
}

void CVornView::OnMouseEvent(mouse_event_type type, int button, CPoint point, unsigned flags) {
    if (m_pView3d == nullptr) return;
    // Remembered for OnMouseMove, which compares against the last event of any kind.
    m_lastMouseX = point.x;
    m_lastMouseY = point.y;
    pick_event event(static_cast<int>(point.x), static_cast<int>(point.y), button, m_pView3d, pick_keys(flags));
    processMouseEvent(type, event);
}

void CVornView::OnLButtonDown(unsigned flags, CPoint point) { OnMouseEvent(mouse_down, 1, point, flags); }
void CVornView::OnLButtonUp(unsigned flags, CPoint point) { OnMouseEvent(mouse_up, 1, point, flags); }
void CVornView::OnLButtonDblClk(unsigned flags, CPoint point) { OnMouseEvent(mouse_double_click, 1, point, flags); }
void CVornView::OnRButtonDown(unsigned flags, CPoint point) { OnMouseEvent(mouse_down, 3, point, flags); }
void CVornView::OnRButtonUp(unsigned flags, CPoint point) { OnMouseEvent(mouse_up, 3, point, flags); }
void CVornView::OnRButtonDblClk(unsigned flags, CPoint point) { OnMouseEvent(mouse_double_click, 3, point, flags); }
void CVornView::OnMouseMove(unsigned flags, CPoint point) {
    // Windows can send move messages when the pointer has not moved; dropping them saves the
    // handlers needless work.
    if (point.x == m_lastMouseX && point.y == m_lastMouseY) return;
    OnMouseEvent(mouse_move, 0, point, flags);
}

// Records whether the colour was chosen or follows the system; OnSysColorChange repaints the
// background only in the second case.
void CVornView::InitBgColor() {
    COLORREF colour = 0;
    if (m_bUseDefaultBgColor) {
        colour = m_defaultBgColor;
        m_fixedBackground = 1;
    } else {
        colour = GetSysColor(COLOR_WINDOW);
        m_fixedBackground = 0;
    }
    if (m_pView3d) m_pView3d->GetDriver()->set_background_rgb(RgbFromColorref(colour));
}

void CVornView::SetBgColor(COLORREF colour) {
    if (m_pView3d) m_pView3d->GetDriver()->set_background_rgb(RgbFromColorref(colour));
    m_fixedBackground = 1;
}

void CVornView::OnSysColorChange() {
    if (m_pView3d && !m_fixedBackground)
        m_pView3d->GetDriver()->set_background_rgb(RgbFromColorref(GetSysColor(COLOR_WINDOW)));
}

void CVornView::OnPaletteChanged(CWnd* focus_window) {
    // The window that changed the palette is skipped, as answering its own change could set off an
    // endless series of messages.
    if (focus_window != m_pWnd && m_pView3d) m_pView3d->UpdateColors();
}

// ---- printing ------------------------------------------------------------------------------

void CVornView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    if (m_pView3d == nullptr || dc == nullptr) return;
    rendering_context* context = RenderingContext();
    if (context) context->render_to_bitmap(1);
    double a = dc->GetDeviceCaps(CDC::HORZRES), b = dc->GetDeviceCaps(CDC::VERTRES);
    // Saved before the first return that follows, since OnEndPrinting restores these four values
    // however the fitting went.
    int x = m_savedX = m_pView3d->viewport_x();
    int y = m_savedY = m_pView3d->viewport_y();
    int w = m_savedWidth = m_pView3d->viewport_width();
    int h = m_savedHeight = m_pView3d->viewport_height();
    // Fitting divides by the viewport's size: a viewport without area is kept and prints
    // nothing.
    if (w <= 0 || h <= 0) return;
    bool preview = info && info->m_bPreview;
    bool display_lists = context && context->is_a(Display_List_Context_Type);
    // Scales the viewport to the page width, or to its height if that would overflow. An 800 by
    // 600 view on a 6400 by 2400 page first gets factor 8 and height 4800, which is too tall;
    // factor 4 then gives 3200 by 2400. The lambda overwrites a, the page width, so it must run
    // only once.
    auto fit = [&](double& e, double& f) {
        e = a / w;
        f = static_cast<int>(h * e);
        if (f > b) {
            e = b / h;
            f = static_cast<int>(b);
            a = static_cast<int>(w * e);
        }
        a = static_cast<int>(a);
    };
    double e = 0.0, f = 0.0;
    PRINT_OPT option = m_printOption;
    if (option == PRINT_SCREEN_SIZE && m_pDoc && m_pWnd) {
        double px = 0.0, py = 0.0, sx = 0.0, sy = 0.0;
        m_pDoc->GetPixPerUnit(dc, px, py);
        CDC* screen = m_pWnd->GetDC();
        m_pDoc->GetPixPerUnit(screen, sx, sy);
        m_pWnd->ReleaseDC(screen);
        // The ratio of printer to screen pixels per unit keeps the physical size: 12 against 4
        // gives 3, so 800 by 600 pixels print as 2400 by 1800.
        double c = px / sx, cy = py / sy;
        int d = static_cast<int>(w * c), f0 = static_cast<int>(h * cy);
        if (d <= a && f0 <= b) {
            m_pView3d->set_viewport(static_cast<int>(x * c), static_cast<int>(y * cy), d, f0);
            return;
        }
        // Too large for the page at its real size, so it is fitted instead. Only the local copy
        // changes; m_printOption keeps the user's choice.
        option = PRINT_FIT_PAGE;
    }
    fit(e, f);
    auto fitted_viewport = [&] {
        m_pView3d->set_viewport(static_cast<int>(x * e), static_cast<int>(y * e), static_cast<int>(a),
                                static_cast<int>(f));
    };
    if (option == PRINT_FIT_PAGE || option == PRINT_SCREEN_SIZE) {
        fitted_viewport();
        // Display lists are rebuilt for the new viewport, except in a preview.
        if (display_lists && !preview && m_pDoc) m_pDoc->DoRedisplay();
        return;
    }
    // With the remaining option, a display list context gets the fitted viewport; others keep
    // their viewport and have the driver's output extents set, which OnEndPrinting returns to
    // zero.
    if (display_lists)
        fitted_viewport();
    else
        m_pView3d->GetDriver()->set_output_extents(0, 0, static_cast<int>(a), static_cast<int>(f));
}

void CVornView::OnEndPrinting(CDC*, CPrintInfo* info) {
    if (m_pView3d == nullptr) return;
    // The screen viewport comes back before any redisplay, so rebuilt display lists match the
    // window again.
    m_pView3d->set_viewport(m_savedX, m_savedY, m_savedWidth, m_savedHeight);
    rendering_context* context = RenderingContext();
    bool preview = info && info->m_bPreview;
    if (context && context->is_a(Display_List_Context_Type) && !preview && m_printOption == PRINT_FIT_PAGE && m_pDoc)
        m_pDoc->DoRedisplay();
    if (context) context->render_to_bitmap(0);
    m_pView3d->GetDriver()->set_output_extents(0, 0, 0, 0);
}

// ---- edit commands -------------------------------------------------------------------------

CVornSelection* CVornView::GetSelection() const { return m_pDoc ? m_pDoc->GetSelection() : nullptr; }

void CVornView::OnEditCopy() {}

void CVornView::OnEditCut() {
    OnEditCopy();
    if (m_pDoc == nullptr) return;
    m_pDoc->OnEditClear();
    m_pDoc->InvalidateViews();
}

void CVornView::OnUpdateEditCopy(CCmdUI* command) {
    if (m_pDoc) m_pDoc->OnUpdateEditCutCopy(command);
}
void CVornView::OnUpdateEditCut(CCmdUI* command) {
    if (m_pDoc) m_pDoc->OnUpdateEditCutCopy(command);
}

void CVornView::OnEditPaste() {
    COleDataObject object;
    object.AttachClipboard();
    DoPasteItem(object);
}

void CVornView::DoPasteItem(COleDataObject& object) {
    CWaitCursor wait;
    try {
        // The exception is caught just below, so a clipboard in another format ends the paste
        // quietly and the wait cursor is still released.
        if (!object.IsDataAvailable(CVornDoc::m_cfVorn)) throw CNotSupportedException();
        DoPasteNative(object);
    } catch (const CNotSupportedException&) {
        // Data of another format are not pasted.
    }
}

void CVornView::DoPasteNative(COleDataObject& object) {
    std::unique_ptr<CMemFile> file = object.GetFileData(CVornDoc::m_cfVorn);
    // The file stays owned here and lives until LoadFile returns; a null file means there was
    // nothing to read.
    if (file && m_pDoc) m_pDoc->LoadFile(file.get(), nullptr);
}

void CVornView::OnUpdateEditPaste(CCmdUI* command) {
    if (command == nullptr) return;
    COleDataObject object;
    // The clipboard must be attached before its formats can be asked for, so the order of the two
    // tests matters.
    command->Enable(object.AttachClipboard() && object.IsDataAvailable(CVornDoc::m_cfVorn));
}

// ---- locators ------------------------------------------------------------------------------

namespace {
// Set to null before any constructor runs, so locators defined as static objects can register
// during start-up in any order.
CVornViewLocator* first_locator = nullptr;
}

CVornViewLocator::CVornViewLocator(const CRuntimeClass* host_class, factory make)
    : m_pClass(host_class), m_factory(make), m_pNext(first_locator) {
    // New locators go to the front, so the list runs from the newest to the oldest.
    first_locator = this;
}

CVornViewLocator::~CVornViewLocator() {
    // Walks the links rather than the nodes, so removing the first locator needs no special case:
    // the link is then first_locator itself.
    for (CVornViewLocator** link = &first_locator; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            break;
        }
    }
}

CVornViewLocator& CVornViewLocator::operator=(const CVornViewLocator& other) {
    m_pClass = other.m_pClass;
    m_factory = other.m_factory;
    m_pNext = other.m_pNext;
    return *this;
}

CVornViewLocator* CVornViewLocator::First() { return first_locator; }

// IsKindOf also accepts derived classes, and the first match wins. When both a base and a derived
// class are registered, the later registration decides for a derived object. Null comes back if
// nothing matches.
CVornViewLocator::factory CVornViewLocator::find(CObject* object) {
    if (object == nullptr) return nullptr;
    for (CVornViewLocator* l = first_locator; l; l = l->m_pNext)
        if (l->m_pClass && object->IsKindOf(l->m_pClass)) return l->m_factory;
    return nullptr;
}
