// The host's files and archives: CFile over a disk file, CMemFile and CSharedFile over memory
// (the clipboard's global blocks), CFileException, and CArchive, which hands a file to the
// objects it stores or loads.
#pragma once

#include "hostkit/export.hxx"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

class CObject;

class HOSTKIT_API CFileException : public std::exception {
  public:
    enum cause { none = 0, generic = 1, fileNotFound = 2, accessDenied = 5, endOfFile = 14, diskFull = 13 };
    CFileException(int cause_code, std::string file_name) : m_cause(cause_code), m_strFileName(std::move(file_name)) {}
    const char* what() const noexcept override { return "file exception"; }
    int m_cause;
    std::string m_strFileName;
};

class HOSTKIT_API CArchiveException : public std::exception {
  public:
    enum cause { none = 0, generic = 1, badSchema = 6, endOfFile = 3 };
    explicit CArchiveException(int cause_code = generic) : m_cause(cause_code) {}
    const char* what() const noexcept override { return "archive exception"; }
    int m_cause;
};

// Raised for a request the object does not support (data of a format not offered).
class HOSTKIT_API CNotSupportedException : public std::exception {
  public:
    const char* what() const noexcept override { return "not supported"; }
};

class HOSTKIT_API CFile {
  public:
    enum open_flags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum seek_from { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a disk file; false (and `error` filled when given) on failure.
    virtual bool Open(const char* path, unsigned flags, CFileException* error = nullptr);
    virtual void Close();
    // Reads up to `count` bytes; fewer at the end of the file.
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Writes every byte or throws CFileException.
    virtual void Write(const void* buffer, std::size_t count);
    // Moves the position; throws CFileException for a position before the start.
    virtual long Seek(long offset, seek_from from);
    virtual long GetPosition() const;
    virtual long GetLength() const;
    const std::string& GetFilePath() const { return path_; }
    // The C stream of an open disk file (null for memory files).
    std::FILE* stream() const { return stream_; }

  protected:
    std::FILE* stream_ = nullptr;
    std::string path_;
};

// A file held in memory, grown in steps of `grow_by` bytes.
class HOSTKIT_API CMemFile : public CFile {
  public:
    explicit CMemFile(std::size_t grow_by = 1024) : grow_by_(grow_by ? grow_by : 1) {}
    bool Open(const char*, unsigned, CFileException* = nullptr) override { return true; }
    void Close() override {}
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    long Seek(long offset, seek_from from) override;
    long GetPosition() const override { return static_cast<long>(position_); }
    long GetLength() const override { return static_cast<long>(length_); }
    // The bytes written (the file's length), and the capacity reserved so far.
    std::vector<unsigned char> bytes() const;
    std::size_t capacity() const { return data_.size(); }
    // Replaces the content (the position goes back to the start).
    void set_bytes(const std::vector<unsigned char>& bytes);

  private:
    std::vector<unsigned char> data_;
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    std::size_t grow_by_;
};

// The memory file of clipboard data: movable, shareable global memory grown by 4096 bytes.
class HOSTKIT_API CSharedFile : public CMemFile {
  public:
    CSharedFile() : CMemFile(4096) {}
    // Hands the memory block over (its bytes) and leaves the file empty.
    std::vector<unsigned char> Detach() {
        std::vector<unsigned char> block = bytes();
        set_bytes({});
        return block;
    }
};

class HOSTKIT_API CArchive {
  public:
    enum mode { store = 0, load = 1 };
    // The buffer size is the host's; bytes reach the file as they are written here.
    CArchive(CFile* file, mode archive_mode, int buffer_size = 4096)
        : file_(file), mode_(archive_mode), buffer_size_(buffer_size) {}
    bool IsStoring() const { return mode_ == store; }
    bool IsLoading() const { return mode_ == load; }
    CFile* GetFile() const { return file_; }
    void Flush() {}
    int buffer_size() const { return buffer_size_; }

  private:
    CFile* file_;
    mode mode_;
    int buffer_size_;
};
