// The host's in-place server item and data objects: the item of a server document with its
// extent, the data source that puts blocks of bytes on the clipboard under registered formats,
// and the data object that reads them back as memory files.
#pragma once

#include "hostkit/export.hxx"

#include <map>
#include <memory>
#include <vector>

#include "hostkit/documents.hxx"
#include "hostkit/files.hxx"

// The aspects of an item's presentation, and a clipboard format request.
enum tagDVASPECT { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };
struct HOSTKIT_API tagFORMATETC {
    unsigned cfFormat = 0;
};

class HOSTKIT_API COleDataSource {
  public:
    virtual ~COleDataSource() = default;
    // Keeps the bytes of a memory file (or a detached memory block) under a format until
    // SetClipboard.
    void CacheGlobalData(unsigned format, const CMemFile& data);
    void CacheGlobalData(unsigned format, std::vector<unsigned char> block);
    bool holds(unsigned format) const { return cached_.count(format) != 0; }
    std::size_t cached_size(unsigned format) const;
    // Puts every cached format on the clipboard (emptying it first).
    void SetClipboard();

  private:
    std::map<unsigned, std::vector<unsigned char>> cached_;
};

class HOSTKIT_API COleServerItem : public CObject {
  public:
    // `linked`: the item stands for a link to part of the document, not the embedded item.
    explicit COleServerItem(COleServerDoc* document, bool linked = false) : document_(document), linked_(linked) {}
    COleServerDoc* GetDocument() const { return document_; }
    bool IsLinkedItem() const { return linked_; }
    // The host's own clipboard data of the item (its presentation and object descriptor);
    // counted here.
    virtual void GetClipboardData(COleDataSource* source, bool include_link, CPoint* offset, CSize* size);
    int clipboard_data_calls() const { return clipboard_calls_; }
    CSize extent;

  private:
    COleServerDoc* document_;
    bool linked_;
    int clipboard_calls_ = 0;
};

class HOSTKIT_API COleDataObject {
  public:
    // Attaches the object to the clipboard (the in-process one is always there).
    bool AttachClipboard() {
        attached_ = true;
        return true;
    }
    bool attached() const { return attached_; }
    bool IsDataAvailable(unsigned format) const;
    // The clipboard's data of the format as a memory file at its start; null when none.
    std::unique_ptr<CMemFile> GetFileData(unsigned format) const;

  private:
    bool attached_ = false;
};
