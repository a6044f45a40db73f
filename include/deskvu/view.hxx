// The framework's view: the companion of a host window showing a document. It owns a
// view_3d_CDC that draws the document's entities into the window's device context, turns
// mouse messages into pick events for the tool stack, draws and prints, follows system
// colours and palettes, and handles the edit commands on the selection. CVornViewLocator lets
// the document find the framework view of each of the host's view classes.
//
// The public On... handlers are the host's entry points: a host calls them from its own
// message handling (mouse messages with their key flags MK_SHIFT and MK_CONTROL and the point
// in client pixels, sizes, activation, colour and palette changes, destruction), in any
// toolkit. docs/framework.md, "Views and drivers", lists them.
#pragma once

#include "deskvu/export.hxx"

#include <memory>

#include "deskvu/view_3d_cdc.hxx"
#include "drawix/input_handlers.hxx"
#include "hostkit/device_context.hxx"
#include "hostkit/documents.hxx"
#include "hostkit/object.hxx"
#include "hostkit/strings.hxx"

class CCmdUI;
class CPrintInfo;
class COleDataObject;
class CVornDoc;
class CVornSelection;
class rendering_context;

// How a view prints: at its size on the screen (falling back to fitting the page when it does
// not fit), fitted to the page with the display lists made again for the printer, or fitted
// to the page with the screen's display lists.
enum PRINT_OPT { PRINT_SCREEN_SIZE = 0, PRINT_FIT_PAGE = 1, PRINT_FIT_VIEW = 2 };

class DESKVU_API CVornView : public CObject {
    HOST_DECLARE_RUNTIME(CVornView)
  public:
    explicit CVornView(CWnd* window);
    ~CVornView() override;
    CVornView(const CVornView&) = delete;
    CVornView& operator=(const CVornView&) = delete;

    virtual void OnDraw(CDC* dc);
    virtual void OnInitialUpdate(CVornDoc* document);
    virtual int PreCreateWindow(CREATESTRUCT& cs);
    virtual int Create(const char*& class_name);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnActivateView(int activate, CView* activated, CView* deactivated);
    virtual int OnEraseBkgnd(CDC* dc);

    // Mouse messages of the host: key flags (MK_SHIFT, MK_CONTROL) and the point.
    void OnLButtonDown(unsigned flags, CPoint point);
    void OnLButtonUp(unsigned flags, CPoint point);
    void OnLButtonDblClk(unsigned flags, CPoint point);
    void OnRButtonDown(unsigned flags, CPoint point);
    void OnRButtonUp(unsigned flags, CPoint point);
    void OnRButtonDblClk(unsigned flags, CPoint point);
    // A move to the point of the last mouse event is no event.
    void OnMouseMove(unsigned flags, CPoint point);
    // Window messages: a new client size (type 1, minimised, is ignored), the window going
    // away, the system colours or another window's palette changed.
    void OnSize(unsigned type, int cx, int cy);
    void OnDestroy();
    void OnSysColorChange();
    void OnPaletteChanged(CWnd* focus_window);

    int SetWindowSize();
    void ResetView();
    void DrawSelection(CVornSelection* selection, CDC* dc, CSize size);
    void InitBgColor();
    void SetBgColor(COLORREF colour);
    void Set_PrintOpt(PRINT_OPT option) { m_printOption = option; }
    PRINT_OPT Get_PrintOpt() const { return m_printOption; }

    // Edit commands on the document's selection.
    CVornSelection* GetSelection() const;
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditCopy(CCmdUI* command);
    void OnUpdateEditCut(CCmdUI* command);
    void OnUpdateEditPaste(CCmdUI* command);
    void DoPasteItem(COleDataObject& object);
    void DoPasteNative(COleDataObject& object);

    CVornDoc* GetDocument() const { return m_pDoc; }
    view_3d_CDC* GetView3d() const { return m_pView3d; }
    CWnd* GetCWnd() const { return m_pWnd; }
    vorn_camera* GetCamera() const { return m_pView3d ? &m_pView3d->camera() : nullptr; }
    int IsSizeValid() const { return m_sizeValid; }
    void SetSizeValid(int valid) { m_sizeValid = valid; }
    int IsWindowSized() const { return m_windowSized; }
    int IsInPlaceSized() const { return m_inPlaceSized; }
    int HasFixedBackground() const { return m_fixedBackground; }
    int IsAdded() const { return m_added; }
    void SetAdded(int added) { m_added = added; }

    // The background of every view made from now on; until set, the system window colour.
    static void SetDefaultBgColor(COLORREF colour);
    static COLORREF GetDefaultBgColor();
    static bool HasDefaultBgColor();
    static int m_bUseDefaultBgColor;
    static COLORREF m_defaultBgColor;

  protected:
    virtual void OnMouseEvent(mouse_event_type type, int button, CPoint point, unsigned flags);

  private:
    rendering_context* RenderingContext() const;
    CVornDoc* m_pDoc = nullptr;
    CWnd* m_pWnd;
    view_3d_CDC* m_pView3d = nullptr;
    long m_lastMouseX = 0, m_lastMouseY = 0;
    int m_initialised = 0;
    int m_sizeValid = 0;
    int m_windowSized = 0;
    int m_inPlaceSized = 0;
    int m_fixedBackground = 0;
    int m_added = 0;
    PRINT_OPT m_printOption = PRINT_FIT_VIEW;
    int m_savedX = 0, m_savedY = 0, m_savedWidth = 0, m_savedHeight = 0;
};

// Which framework view belongs to a host view: one locator per host view class, with the
// function that gives a host window's framework view. Locators link themselves into one
// process-wide list while they live.
class DESKVU_API CVornViewLocator {
  public:
    using factory = CVornView* (*)(CWnd*);
    CVornViewLocator(const CRuntimeClass* host_class, factory make);
    ~CVornViewLocator();
    CVornViewLocator(const CVornViewLocator&) = delete;
    CVornViewLocator& operator=(const CVornViewLocator& other);

    const CRuntimeClass* GetClassType() const { return m_pClass; }
    factory GetFactory() const { return m_factory; }
    CVornViewLocator* Next() const { return m_pNext; }
    void SetNext(CVornViewLocator* next) { m_pNext = next; }
    // The factory of the first locator whose class the object is a kind of; null when none.
    static factory find(CObject* object);
    static CVornViewLocator* First();

  private:
    const CRuntimeClass* m_pClass;
    factory m_factory;
    CVornViewLocator* m_pNext = nullptr;
};
