// The application object, its INI profile and the OLE lock count.
#include "hostkit/application.hxx"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {
// Keeps the current application pointer and the OLE lock count behind the Afx functions, and
// profile values in memory. Constructing a CWinApp publishes it through current_app; LoadProfile
// and WriteProfileString fill profile_, and the two getters look values up by section and then
// key. A null section or key counts as the empty string in these lookups.
CWinApp* current_app = nullptr;
long ole_locks = 0;

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
} // namespace

CWinApp::CWinApp() { current_app = this; }
CWinApp::~CWinApp() {
    // A CWinApp made later may have replaced the pointer, so it is cleared only when it still
    // names this object.
    if (current_app == this) current_app = nullptr;
}

// Merges into the values already held: a repeated key takes the last value read, and keys before
// the first section header go under the empty section.
bool CWinApp::LoadProfile(const char* ini_path) {
    std::ifstream in(ini_path ? ini_path : "");
    if (!in) return false;
    std::string line, section;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The first equals sign splits the line, so "a = b=c" stores "b=c" under "a".
        profile_[section][trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    return true;
}

CString CWinApp::GetProfileString(const char* section, const char* key, const char* default_value) const {
    auto s = profile_.find(section ? section : "");
    if (s != profile_.end()) {
        auto k = s->second.find(key ? key : "");
        if (k != s->second.end()) return CString(k->second);
    }
    return CString(default_value);
}

int CWinApp::GetProfileInt(const char* section, const char* key, int default_value) const {
    auto s = profile_.find(section ? section : "");
    if (s == profile_.end()) return default_value;
    auto k = s->second.find(key ? key : "");
    if (k == s->second.end()) return default_value;
    // A value that is not a whole number in the range of int gives the default.
    errno = 0;
    char* end = nullptr;
    // strtol stops at the first character it cannot use: "12" ends on the terminator, while "12x"
    // leaves end on the x and gives the default.
    long value = std::strtol(k->second.c_str(), &end, 10);
    if (end == k->second.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return default_value;
    return static_cast<int>(value);
}

void CWinApp::WriteProfileString(const char* section, const char* key, const char* value) {
    profile_[section ? section : ""][key ? key : ""] = value ? value : "";
}

CWinApp* AfxGetApp() { return current_app; }
CWnd* AfxGetMainWnd() { return current_app ? current_app->m_pMainWnd : nullptr; }
void AfxOleLockApp() { ++ole_locks; }
void AfxOleUnlockApp() {
    // Stopping at 0 keeps a surplus unlock from cancelling a later lock.
    if (ole_locks > 0) --ole_locks;
}
long AfxOleLockCount() { return ole_locks; }
