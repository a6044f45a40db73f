// The document window: a QMainWindow with one host document (a hostkit COleServerDoc whose
// modified flag is the window's), the framework document made on it, one view widget, and the
// File, Edit, Tools and View menus with the view toolbar and the status bar.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "deskvu/document.hxx"
#include "hostkit/documents.hxx"
#include "view_widget.hxx"

class QAction;
class QToolBar;
class qt_host_app;
class document_window;

class host_document : public COleServerDoc {
  public:
    explicit host_document(document_window* window) : window_(window) {}
    void SetModifiedFlag(bool modified = true) override;

  private:
    document_window* window_;
};

// Menu command identifiers of the host (the view commands are the framework's 49501-49513).
enum host_command : unsigned {
    ID_HOST_FILE_NEW = 40101,
    ID_HOST_FILE_OPEN,
    ID_HOST_FILE_SAVE,
    ID_HOST_FILE_SAVE_AS,
    ID_HOST_FILE_PRINT_PDF,
    ID_HOST_FILE_CLOSE,
    ID_HOST_EDIT_UNDO = 40201,
    ID_HOST_EDIT_REDO,
    ID_HOST_EDIT_CUT,
    ID_HOST_EDIT_COPY,
    ID_HOST_EDIT_PASTE,
    ID_HOST_EDIT_DELETE,
    // Tools: 40301 on, in the order of the Tools menu (tool_command_table()).
    ID_HOST_TOOL_FIRST = 40301
};
// The menu resource of the selection tool's context menu (its first submenu is shown).
inline constexpr unsigned IDR_HOST_CONTEXT_MENU = 40001;

class document_window : public QMainWindow {
  public:
    explicit document_window(qt_host_app* app);
    ~document_window() override;
    document_window(const document_window&) = delete;
    document_window& operator=(const document_window&) = delete;

    CVornDoc* document() const { return document_.get(); }
    host_document& host() { return host_; }
    vorn_view_widget* view() const { return view_; }
    QToolBar* view_toolbar() const { return toolbar_; }
    // The action of a command identifier (null for none).
    QAction* action(unsigned id) const;

    // Attaches the view to the document (after a load, so that the camera fits the model).
    void start_view();
    // Opens a file into this window's document: ".zbt" through OnOpenDocument, any other file
    // through Serialize over an archive. False (the reason shown) when it cannot.
    bool open_document(const QString& path);
    // Saves the document (the view's camera with it) as the file; same two forms.
    bool save_document(const QString& path);
    // Prints the view into a PDF file through QPrinter.
    bool print_to_pdf(const QString& path);
    // Puts the selection on the clipboard through a server item; false when nothing reached it.
    bool copy_selection();
    // Cut: the copy first; a failed copy cancels the cut.
    bool cut_selection();

    void run_command(unsigned id);
    // Enables the Edit commands through their handlers (a CCmdUI over each action).
    void update_command_ui();
    // Discards changes when the window closes (no question asked).
    void set_discard_on_close(bool discard) { discard_on_close_ = discard; }
    void update_title();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_menus();
    void build_toolbar();
    void add_command(QMenu* menu, unsigned id, const QString& text, std::function<void()> handler,
                     const QKeySequence& shortcut = QKeySequence());
    void view_command(unsigned id);
    void set_view_direction(const vector& direction, const unit_vector& up);
    void zoom_by(double factor);
    void zoom_all();
    void show_failure(const QString& text);
    // After a successful open or save: the document takes the path and is not modified.
    void take_path(const std::string& name);
    qt_host_app* app_;
    host_document host_;
    std::unique_ptr<CVornDoc> document_;
    vorn_view_widget* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<unsigned, QAction*> actions_;
    std::map<unsigned, std::function<void()>> handlers_;
    bool discard_on_close_ = false;
    bool view_started_ = false;
};
