// The host's documents, views and windows as the framework meets them: CDocument with its
// modified flag, path and views; COleServerDoc with its embedded and in-place states and its
// items; CWnd and CView, whose invalidations are counted so that a headless host can see them,
// and whose device context draws into an image of the window's client size.
#pragma once

#include "hostkit/export.hxx"

#include <memory>
#include <string>
#include <vector>

#include "hostkit/device_context.hxx"
#include "hostkit/object.hxx"
#include "hostkit/strings.hxx"

class CView;

// Window styles and the creation structure a window may change before it is made.
inline constexpr unsigned long WS_CLIPSIBLINGS = 0x04000000ul;
inline constexpr unsigned long WS_CLIPCHILDREN = 0x02000000ul;
struct HOSTKIT_API CREATESTRUCT {
    unsigned long style = 0;
    const char* lpszClass = nullptr;
};
// Window class styles, and the registration of a class (recorded; its name is returned).
inline constexpr unsigned CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20;
inline constexpr unsigned IDC_ARROW = 32512;
HOSTKIT_API const char* AfxRegisterWndClass(unsigned class_style, unsigned cursor = 0, unsigned brush = 0,
                                            unsigned icon = 0);
// The class style a registered name stands for (0 when none).
HOSTKIT_API unsigned registered_class_style(const char* name);

class HOSTKIT_API CWnd : public CObject {
    HOST_DECLARE_RUNTIME(CWnd)
  public:
    CWnd() = default;
    ~CWnd() override;
    // Marks the whole window for repainting (with `erase`, the background too).
    virtual void Invalidate(bool erase = true);
    int invalidation_count() const { return invalidations_; }
    int erase_count() const { return erasures_; }
    void GetClientRect(CRect* rect) const {
        if (rect) *rect = client_rect;
    }
    // The window's own device context: an image of the client rectangle's size (made again at
    // its new size when the rectangle changed) with the screen's capabilities. Every fetch and
    // release is counted.
    // A host with a screen gives its own context (the window's image) by overriding both.
    virtual CDC* GetDC();
    virtual int ReleaseDC(CDC* dc);
    int dc_fetch_count() const { return dc_fetches_; }
    int dc_release_count() const { return dc_releases_; }
    // The image drawn so far (null before the first GetDC).
    const CDC* image() const { return image_.get(); }
    CRect client_rect;

  private:
    int invalidations_ = 0;
    int erasures_ = 0;
    int dc_fetches_ = 0;
    int dc_releases_ = 0;
    std::unique_ptr<CDC> image_;
};

class HOSTKIT_API CDocument : public CObject {
  public:
    CDocument() = default;
    ~CDocument() override;
    bool IsModified() const { return modified_; }
    // A host with a screen overrides it to show the flag.
    virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    const CString& GetPathName() const { return path_; }
    void SetPathName(const char* path) { path_ = path; }
    // The document's views, in the order they were added.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& views() const { return views_; }
    // Invalidates every view.
    void UpdateAllViews(CView* sender = nullptr);
    // Whether this is an in-place server document (COleServerDoc).
    virtual bool is_server_document() const { return false; }

  private:
    bool modified_ = false;
    CString path_;
    std::vector<CView*> views_;
};

class HOSTKIT_API COleServerDoc : public CDocument {
  public:
    bool IsEmbedded() const { return embedded_; }
    void set_embedded(bool embedded) { embedded_ = embedded; }
    bool IsInPlaceActive() const { return in_place_; }
    void set_in_place_active(bool active) { in_place_ = active; }
    // Updates every server item (the content aspect); counted.
    void UpdateAllItems(CDocument* sender = nullptr);
    int item_update_count() const { return item_updates_; }
    bool is_server_document() const override { return true; }

  private:
    bool embedded_ = false;
    bool in_place_ = false;
    int item_updates_ = 0;
};

class HOSTKIT_API CView : public CWnd {
    HOST_DECLARE_RUNTIME(CView)
  public:
    explicit CView(CDocument* document = nullptr);
    ~CView() override;
    CDocument* GetDocument() const { return document_; }

  private:
    CDocument* document_;
};
