// The host's application object: CWinApp with its profile (an INI file of sections and keys),
// the OLE lock count that keeps a server alive, and the one current application.
#pragma once

#include "hostkit/export.hxx"

#include <map>
#include <string>

#include "hostkit/object.hxx"
#include "hostkit/strings.hxx"

class CWnd;

class HOSTKIT_API CWinApp : public CObject {
  public:
    // The application's main window (null when none).
    CWnd* m_pMainWnd = nullptr;
    CWinApp();
    ~CWinApp() override;
    // Reads the profile from an INI file ("[section]" lines and "key=value" lines; ";" starts a
    // comment). False when the file cannot be read.
    bool LoadProfile(const char* ini_path);
    CString GetProfileString(const char* section, const char* key, const char* default_value = "") const;
    int GetProfileInt(const char* section, const char* key, int default_value) const;
    void WriteProfileString(const char* section, const char* key, const char* value);

  private:
    std::map<std::string, std::map<std::string, std::string>> profile_;
};

// The application made last (null when none lives), and its main window.
HOSTKIT_API CWinApp* AfxGetApp();
HOSTKIT_API CWnd* AfxGetMainWnd();

// The OLE lock count of the application: documents raise it while they live.
HOSTKIT_API void AfxOleLockApp();
HOSTKIT_API void AfxOleUnlockApp();
HOSTKIT_API long AfxOleLockCount();
