// The host's in-place server item and data objects: the item of a server document with its
// extent, the data source that puts blocks of bytes on the clipboard under registered formats,
// and the data object that reads them back as memory files.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "hostkit/documents.hxx"
#include "hostkit/files.hxx"

class COleServerItem : public CObject {
  public:
    explicit COleServerItem(COleServerDoc* document) : document_(document) {}
    COleServerDoc* GetDocument() const { return document_; }
    CSize extent;

  private:
    COleServerDoc* document_;
};

class COleDataSource {
  public:
    // Keeps the bytes of a memory file under a format until SetClipboard.
    void CacheGlobalData(unsigned format, const CMemFile& data);
    // Puts every cached format on the clipboard (emptying it first).
    void SetClipboard();

  private:
    std::map<unsigned, std::vector<unsigned char>> cached_;
};

class COleDataObject {
  public:
    bool IsDataAvailable(unsigned format) const;
    // The clipboard's data of the format as a memory file at its start; null when none.
    std::unique_ptr<CMemFile> GetFileData(unsigned format) const;
};
