// The framework's document: the companion of a host document that owns one part of the part
// manager with its history, the selection, the default camera, the chain of rendering contexts
// and the callbacks through which changes of the part reach the displays and the host.
#pragma once

#include "deskvu/export.hxx"

#include <utility>
#include <vector>

#include "drawix/display.hxx"
#include "drawix/rendering_contexts.hxx"
#include "drawix/views.hxx"
#include "hostkit/documents.hxx"
#include "hostkit/files.hxx"
#include "hostkit/object.hxx"
#include "hostkit/strings.hxx"
#include "scenor/part.hxx"
#include "solcore/application_services.hxx"
#include "solcore/history.hxx"
#include "solcore/outcome.hxx"

class CCmdUI;
class CDC;
class CVornDoc;
class CVornSelection;
class CViewCallback;
class CVornView;
class render_roll_cb;

// Told of the part's entity events: marks the document modified and keeps the selection clean.
class DESKVU_API CEntityCallback : public entity_callback {
  public:
    explicit CEntityCallback(CVornDoc* document);
    ~CEntityCallback() override;
    void execute(int type, ENTITY* entity) override;
    void SetDoc(CVornDoc* document) { m_pDoc = document; }
    void SetIgnore(int ignore) { m_ignore = ignore; }
    int GetIgnore() const { return m_ignore; }

  private:
    CVornDoc* m_pDoc;
    int m_ignore = 0;
};

// Passes entity events and rolls to the document's rendering contexts and to the graphic
// layer's own handler.
class DESKVU_API render_entity_handler : public entity_notification_handler {
  public:
    render_entity_handler(CVornDoc* document, entity_notification_handler* extension = nullptr);
    void create_entity(ENTITY* entity) override;
    void delete_entity(ENTITY* entity) override;
    void update_entity(ENTITY* entity) override;
    void roll_create(ENTITY* entity) override;
    void before_roll() override;
    void after_roll() override;

  private:
    CVornDoc* m_pDoc;
    entity_notification_handler* m_extension;
};

// The part's callback: turns event types into the handler's calls. Owns the handler.
class DESKVU_API render_entity_cb : public entity_callback {
  public:
    explicit render_entity_cb(render_entity_handler* handler) : m_handler(handler) {}
    ~render_entity_cb() override;
    void execute(int type, ENTITY* entity) override;

  private:
    render_entity_handler* m_handler;
};

// The roll callback: before and after every roll. Does not own the handler.
class DESKVU_API render_roll_cb : public roll_callback {
  public:
    explicit render_roll_cb(render_entity_handler* handler) : m_handler(handler) {}
    void execute(int type) override;

  private:
    render_entity_handler* m_handler;
};

// Watches one view of an embedded document: a change of its camera marks the document's items
// stale.
class DESKVU_API CViewCallback : public view_callback {
  public:
    CViewCallback(CVornDoc* document, view3d* view) : m_pDoc(document), m_view(view) {}
    void execute(int type, view3d* view) override;
    void Activate(int on) { m_active = on; }
    int IsActive() const { return m_active; }

  private:
    CVornDoc* m_pDoc;
    view3d* m_view;
    int m_active = 0;
};

enum DefCamTypes { DefCamFitted = 0, DefCamIsometric = 1, DefCamFront = 2, DefCamRight = 3 };

class DESKVU_API CVornDoc : public CObject {
    HOST_DECLARE_RUNTIME(CVornDoc)
  public:
    explicit CVornDoc(CDocument* host);
    ~CVornDoc() override;
    CVornDoc(const CVornDoc&) = delete;
    CVornDoc& operator=(const CVornDoc&) = delete;

    // Stores the part (binary) in the archive's file, or loads one from it.
    void Serialize(CArchive& archive) override;
    virtual void ModifyEntity(ENTITY* entity);
    virtual void OnComplete(const char* path);
    virtual int OnNewDocument();
    virtual void DeleteContents();
    virtual int OnOpenDocument(const char* path);
    virtual int OnSaveDocument(const char* path);
    virtual void OnShowViews(int show);
    virtual int LoadFile(CFile* file, CVornSelection* selection);
    virtual int SaveFile(CFile* file, CVornSelection* selection);
    virtual void Activate();
    virtual void AddView(view3d* view, rendering_context* context = nullptr);
    virtual void RemoveView(view3d* view);
    virtual rendering_context* FirstRenderingContext();
    virtual rendering_context* FindRenderingContext(view3d* view);
    virtual rendering_context* FindRenderingContext(const rendering_context_type& type);
    virtual rendering_context* FindRenderingContext(const char* name);
    virtual void AddRenderingContext(rendering_context* context, int populate);
    virtual int RemoveRenderingContext(rendering_context* context);
    virtual int ContainsRenderingContext(rendering_context* context);
    virtual void CreateEntityCB(ENTITY* entity);
    virtual void DeleteEntityCB(ENTITY* entity);
    virtual void UpdateEntityCB(ENTITY* entity);
    virtual void RollEntityCB(ENTITY* entity);
    virtual rendering_context* CreateRenderingContext();
    virtual void DeletePart(PART* part);
    virtual outcome CreatePart(unsigned size, PART*& part);
    virtual void AddEntity(ENTITY* entity);
    virtual void DoRedisplay();
    // In-place activation: the item's rectangles, the in-place frame, the end of the UI.
    virtual void OnSetItemRects(const CRect& position, const CRect& clip);
    virtual void OnDeactivateUI();
    virtual void OnCreateInPlaceFrame();
    virtual void OnDestroyInPlaceFrame();

    PART* Part() const { return m_pPart; }
    CDocument* Host() const { return m_pHost; }
    void SetModifiedFlag(int modified);
    int IsEmbedded() const;
    int IsInPlaceActive() const;
    int IsLinkable() const;
    CVornSelection* GetSelection() const { return m_pSelection; }
    int GetAutoDisplay() const { return m_autoDisplay; }
    void SetAutoDisplay(int on) { m_autoDisplay = on; }
    double GetUnitsScale() const;
    void SetUnitsScale(double scale, int mark);
    const char* GetUnits() const;
    void SetUnits(const char* units, int mark);
    double ModelToMM(double value) const;
    double MMToModel(double value) const;
    int CheckOutcome(const outcome& result);
    CEntityCallback* GetEntityCallback() const { return m_pEntityCallback; }
    void ClearEntityCallback() { m_pEntityCallback = nullptr; }

    // Undo, redo, clearing the selection and the enabling of their commands.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* command);
    void OnUpdateEditRedo(CCmdUI* command);
    void OnEditClear();
    void OnUpdateEditCutCopy(CCmdUI* command);
    void OnUpdateEditClear(CCmdUI* command) { OnUpdateEditCutCopy(command); }
    void OnUpdateEditCopy(CCmdUI* command) { OnUpdateEditCutCopy(command); }
    void OnUpdateEditCut(CCmdUI* command) { OnUpdateEditCutCopy(command); }

    // Text part files (".zbt").
    int LoadZbtFile(const char* path);
    int SaveZbtFile(const char* path);

    // Cameras and views.
    vorn_camera& GetDefaultCamera();
    void SetDefaultCamera(const vorn_camera* camera);
    void UpdateDefaultCamera(const vorn_camera* camera);
    VORN_CAMERA* FindCamera();
    static void SetDirection(vorn_camera& camera, const unit_vector& direction, const unit_vector& up);
    int Get3DExtent(position& low, position& high);
    int GetExtent(CSize& size);
    void GetPixPerUnit(CDC* dc, double& x, double& y);
    // The zooms between an in-place item of this size (device units) and the extent; an
    // extent of 0 along an axis keeps that zoom at 1.
    void ComputeZoomFactors(const CSize& size);
    // The default camera takes the model size that an item of this size (device units) shows.
    void ResizeExtent(const CSize& size);
    double GetHorizontalZoom() const { return m_zoomX; }
    double GetVerticalZoom() const { return m_zoomY; }
    const CSize& GetItemExtent() const { return m_itemExtent; }
    // The framework view of the host's first view that has one (CVornViewLocator); null when
    // none.
    CVornView* FindFirstView();
    void InvalidateViews();
    void InitViewCallback(view3d* view);
    // A view without a window sized to the document (the caller deletes it).
    view3d* SetDisplayTol();
    int HasDefaultCamera() const { return m_pDefaultCamera != nullptr; }
    int CameraResized() const { return m_cameraResized; }
    int ItemsStale() const { return m_itemsStale; }
    void MarkItemsStale() { m_itemsStale = 1; }
    void MarkCameraResized() { m_cameraResized = 1; }

    static unsigned m_cfVorn;
    static DefCamTypes DefaultCamera;

  private:
    void DropDefaultCamera();
    CDocument* m_pHost;
    PART* m_pPart = nullptr;
    render_roll_cb* m_pRollCallback = nullptr;
    // The roll callback of every part this document made, with its part.
    std::vector<std::pair<PART*, render_roll_cb*>> m_rollCallbacks;
    rendering_context* m_pFirstContext = nullptr;
    CVornSelection* m_pSelection = nullptr;
    CEntityCallback* m_pEntityCallback = nullptr;
    CViewCallback* m_pViewCallback = nullptr;
    int m_cameraResized = 0;
    vorn_camera* m_pDefaultCamera = nullptr;
    int m_itemsStale = 0;
    double m_zoomX = 1.0;
    double m_zoomY = 1.0;
    CSize m_itemExtent;
    int m_autoDisplay = 1;
};

// The document last activated, null when none is (or it was destroyed).
DESKVU_API CVornDoc* CurrentVornDoc();
