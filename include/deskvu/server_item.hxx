// The server item: the companion of a host in-place server item. It stores and loads the
// item (the whole document, or a linked item's selection), gives its size in 0.01 mm, draws
// it into a metafile for the container, and puts its data on the clipboard in the format
// "CF_VORN".
#pragma once

#include "deskvu/export.hxx"

#include "hostkit/device_context.hxx"
#include "hostkit/files.hxx"
#include "hostkit/object.hxx"
#include "hostkit/ole.hxx"
#include "hostkit/strings.hxx"

class CVornDoc;
class CVornSelection;
class CVornView;

class DESKVU_API CVornSrvrItem : public CObject {
    HOST_DECLARE_RUNTIME(CVornSrvrItem)
  public:
    CVornSrvrItem(COleServerItem* host, CVornDoc* document, CVornView* view = nullptr,
                  CVornSelection* selection = nullptr);
    ~CVornSrvrItem() override;
    CVornSrvrItem(const CVornSrvrItem&) = delete;
    CVornSrvrItem& operator=(const CVornSrvrItem&) = delete;

    void Serialize(CArchive& archive) override;
    // Draws the item into the container's context at the item's size; 1.
    virtual int OnDraw(CDC* dc, CSize& size);
    // The item's size in 0.01 mm: the document's extent, or that of the selection as the
    // camera sees it; 1.
    virtual int OnGetExtent(tagDVASPECT aspect, CSize& size);
    // The container's size for the item (content aspect only) sizes the default camera; 1.
    virtual int OnSetExtent(tagDVASPECT aspect, const CSize& size);
    // The selection's data with the host's own (the caller owns the source); null for no or
    // an empty selection.
    virtual COleDataSource* OnGetClipboardData(int include_link, CPoint* offset, CSize* size);
    virtual int BeginRenderFileData(tagFORMATETC* format);
    virtual int EndRenderFileData(CFile* file);

    // The view drawn: the item's, or else the document's first (kept from then on).
    CVornView* GetView();
    void GetNativeClipboardData(COleDataSource* source);
    COleServerItem* GetHostItem() const { return m_pHost; }
    CVornDoc* GetDocument() const { return m_pDoc; }
    CVornSelection* GetSelection() const { return m_pSelection; }

  private:
    COleServerItem* m_pHost;
    CVornDoc* m_pDoc;
    CVornSelection* m_pSelection;
    CVornView* m_pView;
};
