// Data sources and data objects over the in-process clipboard.
#include "hostkit/ole.hxx"

#include "hostkit/ui_services.hxx"

// Collects blocks by format in a COleDataSource and puts them on the clipboard in one go;
// COleDataObject reads them back. Caching a format again replaces its block, and nothing is
// published until SetClipboard runs.
void COleDataSource::CacheGlobalData(unsigned format, const CMemFile& data) { cached_[format] = data.bytes(); }
void COleDataSource::CacheGlobalData(unsigned format, std::vector<unsigned char> block) {
    cached_[format] = std::move(block);
}

std::size_t COleDataSource::cached_size(unsigned format) const {
    auto it = cached_.find(format);
    return it == cached_.end() ? 0 : it->second.size();
}

void COleServerItem::GetClipboardData(COleDataSource*, bool, CPoint*, CSize*) { ++clipboard_calls_; }

void COleDataSource::SetClipboard() {
    // Emptied first, so formats from an earlier source do not linger beside the new ones.
    EmptyClipboard();
    for (const auto& [format, bytes] : cached_) SetClipboardData(format, bytes);
}

bool COleDataObject::IsDataAvailable(unsigned format) const {
    std::vector<unsigned char> bytes;
    return GetClipboardData(format, bytes);
}

std::unique_ptr<CMemFile> COleDataObject::GetFileData(unsigned format) const {
    std::vector<unsigned char> bytes;
    if (!GetClipboardData(format, bytes)) return nullptr;
    // The caller owns this file, a separate copy that later clipboard changes do not affect.
    auto file = std::make_unique<CSharedFile>();
    file->set_bytes(bytes);
    return file;
}
