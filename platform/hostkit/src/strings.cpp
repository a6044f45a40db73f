// CString operations.
#include "hostkit/strings.hxx"

#include <cctype>

// Takes string tails and compares without case; a count beyond the length returns the whole
// string.
CString CString::Right(int count) const {
    if (count <= 0) return CString();
    std::size_t n = static_cast<std::size_t>(count);
    if (n >= text_.size()) return *this;
    return CString(text_.substr(text_.size() - n));
}

int CString::CompareNoCase(const char* other) const {
    const char* a = text_.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        // A shorter string meets its terminator first and sorts lower: "ab" against "ABC" gives
        // -1.
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}
