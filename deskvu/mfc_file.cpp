// The buffered stream over a host file. Writing: `position` bytes are pending in the buffer and
// `fill` is 0. Reading: the buffer holds `fill` bytes read ahead, of which `position` are
// consumed. The logical offset of the stream is therefore the file's position plus the pending
// bytes, or minus the bytes read ahead and not yet consumed.
#include "deskvu/storage.hxx"

#include <algorithm>
#include <cstring>

#include "hostkit/files.hxx"

MfcFile::MfcFile(CFile* file) : BinaryFile(nullptr), file_(file), position_(0), fill_(0), end_reached_(0) {}

MfcFile::MfcFile(const MfcFile& other)
    : BinaryFile(nullptr),
      file_(other.file_),
      position_(other.position_),
      fill_(other.fill_),
      end_reached_(other.end_reached_) {
    std::memcpy(buffer_, other.buffer_, buffer_size);
}

MfcFile::~MfcFile() {
    if (position_ > fill_) flush();
}

bool MfcFile::flush() {
    if (fill_ != 0 || position_ == 0) return true;
    std::size_t pending_bytes = position_;
    position_ = 0;
    try {
        if (file_ == nullptr) return false;
        file_->Write(buffer_, pending_bytes);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

void MfcFile::write(const void* data, std::size_t length, int) {
    if (file_ == nullptr) throw CFileException(CFileException::generic, "no file");
    if (fill_ != 0) {
        // Switching from reading to writing: the file is put at the logical offset first.
        file_->Seek(set_mark(), CFile::begin);
        position_ = fill_ = 0;
    }
    std::size_t room = buffer_size - position_;
    if (length > room) {
        if (position_ > 0) file_->Write(buffer_, position_);
        position_ = 0;
        room = buffer_size;
    }
    if (length > room) {
        file_->Write(data, length);
    } else {
        std::memcpy(buffer_ + position_, data, length);
        position_ += length;
    }
}

std::size_t MfcFile::read(void* data, std::size_t length, int) {
    if (file_ == nullptr) return 0;
    if (fill_ == 0 && position_ > 0 && !flush()) return 0; // pending writes go out first
    auto* out = static_cast<unsigned char*>(data);
    std::size_t delivered = 0;
    try {
        while (length > 0) {
            std::size_t available = fill_ - position_;
            std::size_t k = std::min(available, length);
            std::memcpy(out, buffer_ + position_, k);
            position_ += k;
            out += k;
            delivered += k;
            length -= k;
            if (length == 0 || end_reached_) break;
            position_ = fill_ = 0;
            if (length >= buffer_size) {
                std::size_t got = file_->Read(out, length);
                out += got;
                delivered += got;
                if (got < length) end_reached_ = 1;
                length -= got;
            } else {
                fill_ = file_->Read(buffer_, buffer_size);
                if (fill_ < buffer_size) end_reached_ = 1;
            }
        }
    } catch (const CFileException&) {
        // A file that fails while being read ends the read with what was delivered.
    }
    return delivered;
}

long MfcFile::set_mark() {
    if (file_ == nullptr) return -1;
    long at = file_->GetPosition();
    if (fill_ > 0) return at - static_cast<long>(fill_ - position_);
    return at + static_cast<long>(position_);
}

long MfcFile::goto_mark(long mark) {
    if (file_ == nullptr || mark < 0 || !flush()) return -1;
    try {
        long at = file_->Seek(mark, CFile::begin);
        position_ = fill_ = 0;
        end_reached_ = 0;
        return at;
    } catch (const CFileException&) {
        return -1;
    }
}

long MfcFile::remaining_bytes() {
    if (file_ == nullptr) return -1;
    long left = file_->GetLength() - set_mark();
    return left < 0 ? 0 : left;
}
