// Recorded user-interface services and the in-process clipboard.
#include "hostkit/ui_services.hxx"

#include <cerrno>
#include <cstring>
#include <map>

namespace {
// Records message boxes, menus and save or load reports in lists that callers can read and clear,
// and passes boxes, menus and wait cursor changes to a sink when one is set. Clipboard calls go to
// host_clipboard when it is set and otherwise to the map here. All of this state is shared by the
// whole process and has no locking.
std::vector<message_box_record> boxes;
std::vector<save_load_report> reports;
int wait_depth = 0;
int wait_shows = 0;
std::map<int, unsigned long> system_colors;
std::map<std::string, unsigned> formats;
std::map<unsigned, std::vector<unsigned char>> clipboard;
std::map<unsigned, CMenu> menu_resources;
std::vector<popup_menu_record> popups;
std::function<void(const message_box_record&)> box_sink;
std::function<void(bool)> cursor_sink;
std::function<void(const popup_menu_record&)> menu_sink;
clipboard_backend* host_clipboard = nullptr;
} // namespace

void set_message_box_sink(std::function<void(const message_box_record&)> sink) { box_sink = std::move(sink); }
void set_wait_cursor_sink(std::function<void(bool)> sink) { cursor_sink = std::move(sink); }
void set_popup_menu_sink(std::function<void(const popup_menu_record&)> sink) { menu_sink = std::move(sink); }
// The pointer is kept without ownership, so the backend must outlive its use; null returns to the
// in-process map. Data already stored is not moved across.
void set_clipboard_backend(clipboard_backend* backend) { host_clipboard = backend; }

int MessageBox(const CWnd* owner, const char* text, const char* title, unsigned style) {
    boxes.push_back({owner, text ? text : "", title ? title : "", style});
    // Stored before the sink runs, so the sink already finds the box in shown_message_boxes. The
    // reference points into the list and holds only until the list next grows or is cleared.
    if (box_sink) box_sink(boxes.back());
    return 1;
}
const std::vector<message_box_record>& shown_message_boxes() { return boxes; }
void clear_message_boxes() { boxes.clear(); }

CWaitCursor::CWaitCursor() {
    ++wait_shows;
    // Nested cursors share one depth, so the sink hears true for the outermost alone; the
    // destructor sends false when the depth is back to 0.
    if (wait_depth++ == 0 && cursor_sink) cursor_sink(true);
}
CWaitCursor::~CWaitCursor() {
    if (--wait_depth == 0 && cursor_sink) cursor_sink(false);
}
int wait_cursor_depth() { return wait_depth; }
int wait_cursor_shows() { return wait_shows; }

// The code is the C errno, so it must be read before another library call changes it;
// system_error_text expects the same numbering.
unsigned long GetLastError() { return static_cast<unsigned long>(errno); }
std::string system_error_text(unsigned long code) { return std::strerror(static_cast<int>(code)); }

void ReportSaveLoadException(const char* path, const CFileException* error, bool loading, unsigned prompt) {
    reports.push_back({path ? path : "", error ? error->m_cause : CFileException::generic, loading, prompt});
}
const std::vector<save_load_report>& save_load_reports() { return reports; }
void clear_save_load_reports() { reports.clear(); }

unsigned long GetSysColor(int index) {
    auto it = system_colors.find(index);
    if (it != system_colors.end()) return it->second;
    // Without an override, the window colour is white and any other index is black.
    return index == COLOR_WINDOW ? 0xFFFFFFul : 0ul;
}
void set_system_color(int index, unsigned long colour) { system_colors[index] = colour; }

unsigned RegisterClipboardFormat(const char* name) {
    std::string key = name ? name : "";
    auto it = formats.find(key);
    if (it != formats.end()) return it->second;
    // Formats are never removed, so the map's size gives an unused number: the first name gets
    // 0xC000, the second 0xC001. Registering a name again returns its first number.
    unsigned id = 0xC000u + static_cast<unsigned>(formats.size());
    formats.emplace(key, id);
    return id;
}

std::string GetClipboardFormatName(unsigned format) {
    for (const auto& [name, id] : formats)
        if (id == format) return name;
    return "";
}

void SetClipboardData(unsigned format, const std::vector<unsigned char>& bytes) {
    if (host_clipboard)
        host_clipboard->set(format, bytes);
    else
        clipboard[format] = bytes;
}

bool GetClipboardData(unsigned format, std::vector<unsigned char>& bytes) {
    if (host_clipboard) return host_clipboard->get(format, bytes);
    auto it = clipboard.find(format);
    // On a miss the caller's buffer is left untouched.
    if (it == clipboard.end()) return false;
    bytes = it->second;
    return true;
}

void EmptyClipboard() {
    if (host_clipboard)
        host_clipboard->empty();
    else
        clipboard.clear();
}

void CMenu::AppendMenu(unsigned id, const char* text) { items_.push_back({id, text ? text : "", MF_ENABLED}); }

CMenu::item* CMenu::find(unsigned id) {
    for (item& i : items_)
        if (i.id == id) return &i;
    return nullptr;
}

int CMenu::EnableMenuItem(unsigned id, bool enable) {
    item* i = find(id);
    if (i == nullptr) return -1;
    int previous = static_cast<int>(i->flags);
    // Changes the grey bit alone, so a check mark survives. The return value is the flags from
    // before the change, or -1 for an unknown id.
    i->flags = enable ? (i->flags & ~unsigned(MF_GRAYED)) : (i->flags | MF_GRAYED);
    return previous;
}

int CMenu::CheckMenuItem(unsigned id, bool check) {
    item* i = find(id);
    if (i == nullptr) return -1;
    int previous = static_cast<int>(i->flags);
    i->flags = check ? (i->flags | MF_CHECKED) : (i->flags & ~unsigned(MF_CHECKED));
    return previous;
}

CMenu* CMenu::GetSubMenu(int position) {
    // The position counts submenus from 0, not menu items.
    if (position < 0 || static_cast<std::size_t>(position) >= submenus_.size()) return nullptr;
    return &submenus_[static_cast<std::size_t>(position)];
}

bool CMenu::LoadMenu(unsigned resource_id) {
    auto it = menu_resources.find(resource_id);
    if (it == menu_resources.end()) return false;
    *this = it->second;
    return true;
}

int CMenu::TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner) {
    // Copies the items as they are now, so later changes to the menu do not alter the record. The
    // result is always 0; no choice is reported back.
    popups.push_back({items_, flags, x, y, owner});
    if (menu_sink) menu_sink(popups.back());
    return 0;
}

void register_menu_resource(unsigned resource_id, const CMenu& menu) { menu_resources[resource_id] = menu; }
const std::vector<popup_menu_record>& tracked_popup_menus() { return popups; }
void clear_tracked_popup_menus() { popups.clear(); }
