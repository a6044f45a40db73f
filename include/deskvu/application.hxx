// The framework's application object: starts the kernel, the graphic-interaction layer and
// the part manager, reads the settings of the host's profile section "VORN" and sets colours,
// the pick aperture and the point size. Also the resources the library offers the host.
#pragma once

#include "deskvu/export.hxx"

#include <memory>
#include <vector>

#include "hostkit/object.hxx"
#include "hostkit/strings.hxx"

class CWinApp;
class vorn_wcs_callback;

class DESKVU_API CVornApp : public CObject {
    HOST_DECLARE_RUNTIME(CVornApp)
  public:
    explicit CVornApp(CWinApp* host);
    ~CVornApp() override;
    CVornApp(const CVornApp&) = delete;
    CVornApp& operator=(const CVornApp&) = delete;

    virtual int VornInitInstance();
    virtual int VornExitInstance();
    virtual int CheckInterrupt();

    // A colour as a host colour value (red in the low byte): a whole number from 0 to
    // 0xFFFFFF, or one of the names white, black, red, green, blue, yellow, magenta, cyan in
    // any case. 0 for any other text; `colour` is 0 then.
    static int ColorFromString(const CString& text, unsigned long& colour);

  private:
    CWinApp* m_pHost;
    std::unique_ptr<vorn_wcs_callback> m_wcsCallback;
};

// Resources: the start-up error text and the prompts of the view commands, each
// "prompt\ntooltip".
inline constexpr unsigned IDS_VORN_INIT_FAILED = 9501;
inline constexpr unsigned IDR_VORN_VIEW_TOOLBAR = 9501;
inline constexpr unsigned ID_VIEW_ISOMETRIC = 49501;
inline constexpr unsigned ID_VIEW_ZOOM_OUT = 49513;
// The text of a string resource, null when the library has none of that identifier.
DESKVU_API const char* VornResourceString(unsigned id);

// The view toolbar: buttons of 16 x 15 pixels on a 16-colour bitmap of one button per command;
// 0 in the list is a separator.
struct DESKVU_API vorn_toolbar_resource {
    unsigned id;
    int button_width;
    int button_height;
    int bitmap_width;
    int bitmap_height;
    int bitmap_colours;
    std::vector<unsigned> buttons;
};
DESKVU_API const vorn_toolbar_resource& VornToolbar();
