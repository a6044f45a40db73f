// The host's user-interface services, recorded rather than shown so that a host without a
// screen (and the tests) can see what the framework asked for: message boxes, menus and
// command enabling, the wait cursor, the error text of the last system error, the save and
// load failure report, system colours, and an in-process clipboard of registered formats.
#pragma once

#include "hostkit/export.hxx"

#include <functional>
#include <string>
#include <vector>

#include "hostkit/files.hxx"

class CWnd;

enum message_box_style : unsigned {
    MB_OK = 0x0,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40
};

struct HOSTKIT_API message_box_record {
    const CWnd* owner;
    std::string text;
    std::string title;
    unsigned style;
};
// Shows (records) a message box; returns 1 (OK).
HOSTKIT_API int MessageBox(const CWnd* owner, const char* text, const char* title, unsigned style);
HOSTKIT_API const std::vector<message_box_record>& shown_message_boxes();
HOSTKIT_API void clear_message_boxes();

// Hooks through which a host with a screen shows what is recorded: each is called after the
// record is made and must return at once (no modal loop may run inside a library call). An
// empty hook shows nothing.
HOSTKIT_API void set_message_box_sink(std::function<void(const message_box_record&)> sink);
// Told true when the first wait cursor goes up and false when the last goes.
HOSTKIT_API void set_wait_cursor_sink(std::function<void(bool shown)> sink);

// The command-enabling object of one menu item or button.
class HOSTKIT_API CCmdUI {
  public:
    virtual ~CCmdUI() = default;
    virtual void Enable(bool on = true) {
        enabled = on;
        ++calls;
    }
    unsigned m_nID = 0;
    bool enabled = false;
    int calls = 0;
};

// Page information of a print job.
class HOSTKIT_API CPrintInfo {
  public:
    bool m_bPreview = false;
    unsigned m_nCurPage = 1;
};

// The wait cursor, shown while an object of this class lives.
class HOSTKIT_API CWaitCursor {
  public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
// How many wait cursors are up now, and how many were ever shown.
HOSTKIT_API int wait_cursor_depth();
HOSTKIT_API int wait_cursor_shows();

// The calling thread's last system error code (errno) and its text.
HOSTKIT_API unsigned long GetLastError();
HOSTKIT_API std::string system_error_text(unsigned long code);

// The host's report of a file that failed to open or save: recorded with its path, the
// exception's cause, whether it was loading and the prompt identifier.
struct HOSTKIT_API save_load_report {
    std::string path;
    int cause;
    bool loading;
    unsigned prompt;
};
HOSTKIT_API void ReportSaveLoadException(const char* path, const CFileException* error, bool loading, unsigned prompt);
HOSTKIT_API const std::vector<save_load_report>& save_load_reports();
HOSTKIT_API void clear_save_load_reports();
inline constexpr unsigned AFX_IDP_FAILED_TO_OPEN_DOC = 0xF101;

// System colours: COLOR_WINDOW is the window background (white unless set), COLOR_WINDOWTEXT
// the text on it (black unless set).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
HOSTKIT_API unsigned long GetSysColor(int index);
HOSTKIT_API void set_system_color(int index, unsigned long colour);

// The clipboard: formats registered by name (the same name gives the same identifier, from
// 0xC000 on) and one block of bytes per format.
HOSTKIT_API unsigned RegisterClipboardFormat(const char* name);
HOSTKIT_API void SetClipboardData(unsigned format, const std::vector<unsigned char>& bytes);
// False when the clipboard holds no data of the format.
HOSTKIT_API bool GetClipboardData(unsigned format, std::vector<unsigned char>& bytes);
HOSTKIT_API void EmptyClipboard();
// The name a format was registered under (empty for none).
HOSTKIT_API std::string GetClipboardFormatName(unsigned format);
// A host's own clipboard in place of the in-process one (null puts the in-process one back).
class HOSTKIT_API clipboard_backend {
  public:
    virtual ~clipboard_backend() = default;
    virtual void empty() = 0;
    virtual void set(unsigned format, const std::vector<unsigned char>& bytes) = 0;
    virtual bool get(unsigned format, std::vector<unsigned char>& bytes) = 0;
};
HOSTKIT_API void set_clipboard_backend(clipboard_backend* backend);

// The key and button flags of a mouse message.
enum mouse_key_flags : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };
// Flags of a pop-up menu.
enum popup_menu_flags : unsigned { TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2 };

// A menu whose items and their states are recorded. Menus are loaded from resources that
// the host registers; a pop-up menu is handed to the menu sink, which records it and returns
// at once (no modal loop runs inside the library).
class HOSTKIT_API CMenu {
  public:
    enum item_flags : unsigned { MF_ENABLED = 0, MF_GRAYED = 1, MF_CHECKED = 8 };
    struct item {
        unsigned id;
        std::string text;
        unsigned flags;
    };
    void AppendMenu(unsigned id, const char* text);
    // Sets an item's enabling / check mark; returns the previous flags, or -1 for no such item.
    int EnableMenuItem(unsigned id, bool enable);
    int CheckMenuItem(unsigned id, bool check);
    const std::vector<item>& items() const { return items_; }
    // A submenu appended to this menu.
    void AppendSubMenu(const CMenu& submenu) { submenus_.push_back(submenu); }
    CMenu* GetSubMenu(int position);
    // The resource of the identifier; false when none is registered.
    bool LoadMenu(unsigned resource_id);
    // Gives the menu to the menu sink; returns 0 (no command chosen).
    int TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner);

  private:
    item* find(unsigned id);
    std::vector<item> items_;
    std::vector<CMenu> submenus_;
};

HOSTKIT_API void register_menu_resource(unsigned resource_id, const CMenu& menu);
// The pop-up menus handed to the menu sink.
struct HOSTKIT_API popup_menu_record {
    std::vector<CMenu::item> items;
    unsigned flags;
    int x, y;
    const CWnd* owner;
};
HOSTKIT_API const std::vector<popup_menu_record>& tracked_popup_menus();
HOSTKIT_API void clear_tracked_popup_menus();
// The menu sink of a host with a screen: called with each record; it must return at once.
HOSTKIT_API void set_popup_menu_sink(std::function<void(const popup_menu_record&)> sink);
