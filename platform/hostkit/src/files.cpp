// Disk and memory files.
#include "hostkit/files.hxx"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Reads and writes bytes through one interface, over a C stream in CFile and over a growing vector
// in CMemFile. Open reports failure by returning false, while failed reads, writes and seeks throw
// CFileException. In CMemFile, length_ marks the bytes in use and data_ may be larger, so sizes
// must come from length_.
CFile::~CFile() { CFile::Close(); }

bool CFile::Open(const char* path, unsigned flags, CFileException* error) {
    Close();
    path_ = path ? path : "";
    bool create = flags & modeCreate;
    bool write = flags & (modeWrite | modeReadWrite);
    // Creating empties an existing file; writing without modeCreate uses "r+b", which needs the
    // file to exist and keeps its contents.
    const char* mode = create ? (flags & modeReadWrite ? "w+b" : "wb") : (write ? "r+b" : "rb");
    stream_ = path ? std::fopen(path, mode) : nullptr;
    if (stream_ == nullptr) {
        if (error)
            *error =
                CFileException(errno == ENOENT ? CFileException::fileNotFound : CFileException::accessDenied, path_);
        return false;
    }
    return true;
}

void CFile::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    if (stream_ == nullptr) throw CFileException(CFileException::generic, path_);
    std::size_t got = std::fread(buffer, 1, count, stream_);
    // A short count at the end of the file is a normal result; only a stream error throws.
    if (got < count && std::ferror(stream_)) throw CFileException(CFileException::generic, path_);
    return got;
}

void CFile::Write(const void* buffer, std::size_t count) {
    if (stream_ == nullptr || std::fwrite(buffer, 1, count, stream_) != count)
        throw CFileException(CFileException::diskFull, path_);
}

long CFile::Seek(long offset, seek_from from) {
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (stream_ == nullptr || std::fseek(stream_, offset, whence) != 0)
        throw CFileException(CFileException::generic, path_);
    return std::ftell(stream_);
}

long CFile::GetPosition() const { return stream_ ? std::ftell(stream_) : 0; }

long CFile::GetLength() const {
    if (stream_ == nullptr) return 0;
    long here = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_END);
    long length = std::ftell(stream_);
    // Measuring moves the stream to its end, so the position is put back for the next read or
    // write.
    std::fseek(stream_, here, SEEK_SET);
    return length;
}

std::size_t CMemFile::Read(void* buffer, std::size_t count) {
    // Seek may leave the position past the end; the test comes first because the unsigned
    // subtraction would wrap there.
    std::size_t n = position_ < length_ ? std::min(count, length_ - position_) : 0;
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void CMemFile::Write(const void* buffer, std::size_t count) {
    std::size_t end = position_ + count;
    // Rounds the size up to a multiple of grow_by_: with a step of 1024, an end of 1025 gives
    // 2048. Small writes then seldom reallocate.
    if (end > data_.size()) data_.resize((end + grow_by_ - 1) / grow_by_ * grow_by_);
    if (count) std::memcpy(data_.data() + position_, buffer, count);
    position_ = end;
    // Overwriting bytes in the middle must not shorten the file.
    length_ = std::max(length_, end);
}

long CMemFile::Seek(long offset, seek_from from) {
    long base = from == begin ? 0 : from == current ? static_cast<long>(position_) : static_cast<long>(length_);
    long target = base + offset;
    // Throws before position_ is touched, so a refused seek leaves the position as it was.
    if (target < 0) throw CFileException(CFileException::generic, "memory file");
    position_ = static_cast<std::size_t>(target);
    return target;
}

std::vector<unsigned char> CMemFile::bytes() const {
    // Copies the bytes in use and leaves out the spare room added by Write.
    return std::vector<unsigned char>(data_.begin(), data_.begin() + static_cast<long>(length_));
}

void CMemFile::set_bytes(const std::vector<unsigned char>& bytes) {
    data_ = bytes;
    length_ = bytes.size();
    position_ = 0;
}
