// The buffered stream through which the part manager's binary save reaches a host file: a
// 2048-byte buffer over a CFile. Marks are logical offsets of the stream, so that the kernel's
// peeks (which go back to a mark) see the bytes still buffered.
#pragma once

#include "deskvu/export.hxx"

#include <cstddef>

#include "solcore/file_interface.hxx"

class CFile;

class DESKVU_API MfcFile : public BinaryFile {
  public:
    static constexpr std::size_t buffer_size = 2048;

    explicit MfcFile(CFile* file);
    MfcFile(const MfcFile& other);
    MfcFile& operator=(const MfcFile&) = delete;
    // Writes out pending bytes (a failure there is lost: call flush first to see it).
    ~MfcFile() override;

    long set_mark() override;
    long goto_mark(long mark) override;
    std::size_t read(void* data, std::size_t length, int swap) override;
    void write(const void* data, std::size_t length, int swap) override;
    long remaining_bytes() override;
    // Writes out pending bytes; false when the file refused them.
    bool flush();
    std::size_t pending() const { return fill_ == 0 ? position_ : 0; }

  private:
    CFile* file_;
    unsigned char buffer_[buffer_size];
    std::size_t position_;
    std::size_t fill_;
    int end_reached_;
};
