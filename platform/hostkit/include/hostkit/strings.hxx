// The host's string and geometry value types: CString, CSize, CPoint, CRect.
#pragma once

#include "hostkit/export.hxx"

#include <string>

class HOSTKIT_API CString {
  public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}
    CString(std::string text) : text_(std::move(text)) {}

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    // The last `count` characters (all of them when fewer).
    CString Right(int count) const;
    // 0 when equal ignoring case, else the sign of the first difference.
    int CompareNoCase(const char* other) const;
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    bool operator==(const char* other) const { return text_ == (other ? other : ""); }

  private:
    std::string text_;
};

struct HOSTKIT_API CSize {
    long cx = 0;
    long cy = 0;
    CSize() = default;
    CSize(long x, long y) : cx(x), cy(y) {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const CSize& other) const { return !(*this == other); }
};

struct HOSTKIT_API CPoint {
    long x = 0;
    long y = 0;
    CPoint() = default;
    CPoint(long px, long py) : x(px), y(py) {}
};

struct HOSTKIT_API CRect {
    long left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(long l, long t, long r, long b) : left(l), top(t), right(r), bottom(b) {}
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
};
