// The host application: a hostkit CWinApp whose profile comes from a QSettings INI file, that
// makes the framework's CVornApp, starts and stops it with the tools, owns the tool the user
// chose, the document windows and the clipboard backend, and runs menu commands by identifier.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "clipboard.hxx"
#include "deskvu/application.hxx"
#include "deskvu/view.hxx"
#include "drawix/input_handlers.hxx"
#include "hostkit/application.hxx"

class document_window;

class qt_host_app : public CWinApp {
  public:
    qt_host_app();
    ~qt_host_app() override;
    qt_host_app(const qt_host_app&) = delete;
    qt_host_app& operator=(const qt_host_app&) = delete;

    // Reads the profile (the INI file at the path, else deskvu-qt.ini in the user's
    // configuration folder) and starts the framework. On failure a box shows string 9501 and
    // false is returned; the caller exits with 1.
    bool start(const QString& profile_path);
    // Closes every window and stops the framework (ToolsExit, VornExitInstance).
    void stop();
    bool started() const { return started_; }

    // A new window with a new document (File New).
    document_window* new_window();
    // A new window with the document of the file (File Open); null when it cannot be opened
    // (the reason was shown).
    document_window* open_window(const QString& path);
    QList<document_window*> windows() const;
    // The window of the current document (the one last activated), else the last made.
    document_window* active_window() const;
    // Runs a menu command in the active window (the pop-up menu's items come here).
    void run_command(unsigned id);

    // The tool the user chose: the previous one is cleared away and deleted.
    void set_tool(std::unique_ptr<input_event_handler> tool, unsigned long id);
    // A tool that takes itself off the stack when its gesture ends (zooming, orbiting, panning,
    // working systems): pushed over the current tool; the framework deletes it when it is done.
    void push_gesture_tool(input_event_handler* tool, unsigned long id);
    // Clears the tool stack (ClearAllTools) and deletes what the host owns on it.
    void clear_tools();

    // The profile file read at start.
    const QString& profile_path() const { return profile_path_; }

  private:
    friend class document_window;
    void forget_window(document_window* window);
    void delete_gesture_tools();
    QString profile_path_;
    std::unique_ptr<CVornApp> vorn_;
    qt_clipboard clipboard_;
    CVornViewLocator locator_;
    std::unique_ptr<input_event_handler> tool_;
    std::vector<input_event_handler*> gesture_tools_;
    QList<QPointer<document_window>> windows_;
    bool started_ = false;
    bool tools_started_ = false;
};

// The application that runs now (null when none).
qt_host_app* host_app();
