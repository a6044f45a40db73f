// Start-up and shut-down of the Qt host, its profile, its windows and its tools.
#include "host_application.hxx"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "deskvu/document.hxx"
#include "deskvu/tools.hxx"
#include "document_window.hxx"
#include "hostkit/ui_services.hxx"
#include "ui_sinks.hxx"
#include "view_widget.hxx"

namespace {
qt_host_app* running = nullptr;

// Whether the handler is on the tool stack now.
bool on_tool_stack(const input_event_handler* handler) {
    for (input_event_handler* h = get_first_input_event_handler(); h != nullptr; h = h->next_handler())
        if (h == handler) return true;
    return false;
}
} // namespace

qt_host_app* host_app() { return running; }

qt_host_app::qt_host_app()
    : locator_(RUNTIME_CLASS(host_view), &vorn_view_widget::framework_view) {
    running = this;
}

qt_host_app::~qt_host_app() {
    stop();
    if (running == this) running = nullptr;
}

bool qt_host_app::start(const QString& profile_path) {
    profile_path_ = profile_path;
    if (profile_path_.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        profile_path_ = QDir(folder).filePath("deskvu-qt.ini");
    }
    // Every group and key of the INI file becomes the host profile's section and key.
    QSettings settings(profile_path_, QSettings::IniFormat);
    for (const QString& group : settings.childGroups()) {
        settings.beginGroup(group);
        for (const QString& key : settings.childKeys()) {
            QVariant value = settings.value(key);
            QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(',') : value.toString();
            WriteProfileString(group.toUtf8().constData(), key.toUtf8().constData(), text.toUtf8().constData());
        }
        settings.endGroup();
    }
    take_system_colours_from_palette();
    install_ui_sinks([this](unsigned id) { run_command(id); });
    set_clipboard_backend(&clipboard_);
    // Documents are first seen from the isometric direction.
    CVornDoc::DefaultCamera = DefCamIsometric;
    vorn_ = std::make_unique<CVornApp>(this);
    if (!vorn_->VornInitInstance()) {
        const char* text = VornResourceString(IDS_VORN_INIT_FAILED);
        MessageBox(nullptr, text, "deskvu-qt", MB_ICONERROR);
        return false;
    }
    started_ = true;
    ToolsInit();
    tools_started_ = true;
    return true;
}

void qt_host_app::stop() {
    // The tools go before the documents whose entities they may hold.
    if (tools_started_) clear_tools();
    // A window takes itself off the list when it goes: the list is walked as it was.
    for (document_window* window : windows()) delete window;
    windows_.clear();
    if (tools_started_) {
        ToolsExit();
        tools_started_ = false;
    }
    if (started_) {
        vorn_->VornExitInstance();
        started_ = false;
    }
    vorn_.reset();
    set_clipboard_backend(nullptr);
    remove_ui_sinks();
}

document_window* qt_host_app::new_window() {
    auto* window = new document_window(this);
    windows_.append(window);
    window->start_view();
    return window;
}

document_window* qt_host_app::open_window(const QString& path) {
    auto* window = new document_window(this);
    windows_.append(window);
    if (!window->open_document(path)) {
        delete window;
        return nullptr;
    }
    window->start_view();
    return window;
}

QList<document_window*> qt_host_app::windows() const {
    QList<document_window*> list;
    for (const QPointer<document_window>& window : windows_)
        if (window) list.append(window.data());
    return list;
}

document_window* qt_host_app::active_window() const {
    QList<document_window*> list = windows();
    for (document_window* window : list)
        if (window->document() == CurrentVornDoc()) return window;
    return list.isEmpty() ? nullptr : list.last();
}

void qt_host_app::forget_window(document_window* window) { windows_.removeAll(window); }

void qt_host_app::run_command(unsigned id) {
    if (document_window* window = active_window()) window->run_command(id);
}

void qt_host_app::delete_gesture_tools() {
    // A gesture tool that finished has been deleted by the framework; one still on the stack
    // is the host's to delete.
    for (input_event_handler* tool : gesture_tools_)
        if (tool != tool_.get() && on_tool_stack(tool)) DeleteTool(tool);
    gesture_tools_.clear();
}

void qt_host_app::set_tool(std::unique_ptr<input_event_handler> tool, unsigned long id) {
    delete_gesture_tools();
    SetTool(tool.get(), id);
    tool_ = std::move(tool);
}

void qt_host_app::push_gesture_tool(input_event_handler* tool, unsigned long id) {
    gesture_tools_.erase(std::remove_if(gesture_tools_.begin(), gesture_tools_.end(),
                                        [](input_event_handler* t) { return !on_tool_stack(t); }),
                         gesture_tools_.end());
    gesture_tools_.push_back(tool);
    PushTool(tool, id);
}

void qt_host_app::clear_tools() {
    delete_gesture_tools();
    ClearAllTools();
    tool_.reset();
}
