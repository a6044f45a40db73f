// The document window: its document, view, storage, printing and edit commands.
#include "document_window.hxx"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>

#include "deskvu/selection.hxx"
#include "deskvu/server_item.hxx"
#include "hostkit/ole.hxx"
#include "hostkit/ui_services.hxx"
#include "host_application.hxx"

// Runs one document window from creation to close: it ties the host document, the framework
// document and the view together, and carries out loading, saving, printing, copying and the
// question asked before closing. The modified flag lives in the host document and is mirrored to
// the window title here, so a load or save that ends in take_path clears both. Commands arrive by
// identifier through run_command, which refreshes the enabled state of the Edit actions
// afterwards. The view is attached once, by start_view, and must be detached before the document
// is destroyed.
void host_document::SetModifiedFlag(bool modified) {
    COleServerDoc::SetModifiedFlag(modified);
    if (window_) window_->setWindowModified(modified);
}

document_window::document_window(qt_host_app* app) : app_(app), host_(this) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The framework document is built on host_, which is declared before document_ and is
    // therefore destroyed after it; keep that member order.
    document_ = std::make_unique<CVornDoc>(&host_);
    view_ = new vorn_view_widget(&host_, this);
    view_->set_after_event([this] { update_command_ui(); });
    setCentralWidget(view_);
    resize(800, 600);
    build_menus();
    build_toolbar();
    statusBar()->showMessage("Ready");
    update_title();
}

// The view is a child widget, and QWidget deletes children only after this class's members,
// document_ included, are gone. Without the detach here the view would outlive the document it is
// attached to.
document_window::~document_window() {
    if (app_) app_->forget_window(this);
    // The view leaves the document before the document goes.
    view_->detach();
}

// Only the first call attaches the view. For a file it must follow open_document, as open_window
// does.
void document_window::start_view() {
    if (view_started_) return;
    view_started_ = true;
    view_->initial_update(document_.get());
    update_command_ui();
}

QAction* document_window::action(unsigned id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// "[*]" is Qt's placeholder for the modified mark, shown only while windowModified is set. A path
// "/work/part.zbt" gives "part.zbt[*] - deskvu-qt"; an empty path gives "Untitled[*] - deskvu-qt".
void document_window::update_title() {
    QString path = QString::fromLocal8Bit(static_cast<const char*>(host_.GetPathName()));
    QString name = path.isEmpty() ? QString("Untitled") : QFileInfo(path).fileName();
    setWindowTitle(name + "[*] - deskvu-qt");
    setWindowModified(host_.IsModified());
}

void document_window::show_failure(const QString& text) {
    // The bytes are held in a local so that the pointer passed to MessageBox stays valid for the
    // whole call.
    QByteArray bytes = text.toUtf8();
    MessageBox(nullptr, bytes.constData(), "deskvu-qt", MB_ICONERROR);
}

namespace {
bool is_text_part_file(const QString& path) { return path.endsWith(".zbt", Qt::CaseInsensitive); }
} // namespace

namespace {
// Stores the document in a file, or loads it from one, through an archive over the file.
bool serialize_file(CVornDoc& document, const std::string& name, CArchive::mode mode) {
    CFile file;
    CFileException error(CFileException::none, name);
    unsigned flags = mode == CArchive::load ? CFile::modeRead | CFile::typeBinary
                                            : CFile::modeCreate | CFile::modeWrite | CFile::typeBinary;
    if (!file.Open(name.c_str(), flags, &error)) return false;
    bool ok = true;
    try {
        // The archive is scoped to the try block, so its destructor runs while the file is still
        // open; Close comes after it on success and on failure alike.
        CArchive archive(&file, mode);
        document.Serialize(archive);
    } catch (const CArchiveException&) {
        ok = false;
    } catch (const CFileException&) {
        ok = false;
    }
    file.Close();
    return ok;
}
} // namespace

// The path is set before update_title, which reads it back from host_. Clearing the flag goes
// through the override in host_document and so reaches the window too.
void document_window::take_path(const std::string& name) {
    document_->OnComplete(name.c_str());
    host_.SetPathName(name.c_str());
    host_.SetModifiedFlag(false);
    update_title();
}

bool document_window::open_document(const QString& path) {
    // The name is only ever opened as a file (docs/frontend.md).
    std::string name = QFile::encodeName(path).toStdString();
    // Counted before the load so that a box shown during it can be noticed: 2 before and 3 after
    // means the user has already been told, 2 and 2 means show_failure must speak.
    std::size_t boxes = shown_message_boxes().size();
    bool ok = is_text_part_file(path) ? document_->OnOpenDocument(name.c_str()) != 0
                                      : serialize_file(*document_, name, CArchive::load);
    if (!ok) {
        // A failure the framework did not show itself is shown here.
        if (shown_message_boxes().size() == boxes) show_failure(QString("The document %1 could not be opened.").arg(path));
        return false;
    }
    take_path(name);
    view_->update();
    return true;
}

bool document_window::save_document(const QString& path) {
    std::string name = QFile::encodeName(path).toStdString();
    // The view's camera travels with the model.
    if (CVornView* view = view_->vorn_view())
        if (vorn_camera* camera = view->GetCamera()) document_->UpdateDefaultCamera(camera);
    bool ok = is_text_part_file(path) ? document_->OnSaveDocument(name.c_str()) != 0
                                      : serialize_file(*document_, name, CArchive::store);
    if (!ok) {
        show_failure(QString("The document could not be saved as %1.").arg(path));
        return false;
    }
    // Reached only after a successful write, so a failed save does not take the new path or clear
    // the modified flag here; closeEvent relies on that flag.
    take_path(name);
    return true;
}

bool document_window::print_to_pdf(const QString& path) {
    CVornView* view = view_->vorn_view();
    if (view == nullptr) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Must come before the page rectangle is computed: the image is sized in pixels of this
    // resolution and drawn one to one. A printable area of 8 by 10 inches gives 1200 by 1500
    // pixels.
    printer.setResolution(150);
    QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The page is drawn into an image at the printer's resolution, then onto the printer.
    qimage_dc dc(page.width(), page.height(), printer.resolution(), printer.resolution());
    dc.set_printing(true);
    // A new qimage_dc starts black, so the paper has to be painted white before the view draws on
    // it.
    dc.FillSolidRect(CRect(0, 0, page.width(), page.height()), RGB(255, 255, 255));
    CPrintInfo info;
    view->OnBeginPrinting(&dc, &info);
    view->OnDraw(&dc);
    view->OnEndPrinting(&dc, &info);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawImage(0, 0, dc.image());
    bool ok = painter.end();
    view_->update();
    return ok;
}

// An empty selection returns false without a message; cut_selection tells that case from a real
// failure by looking at the selection again. An exception while the data are made also ends as
// false.
bool document_window::copy_selection() {
    CVornSelection* selection = document_->GetSelection();
    if (selection == nullptr || selection->IsEmpty()) return false;
    COleServerItem item(&host_, /*linked=*/true);
    CVornSrvrItem server(&item, document_.get(), view_->vorn_view(), selection);
    std::unique_ptr<COleDataSource> source;
    try {
        source.reset(server.OnGetClipboardData(0, nullptr, nullptr));
    } catch (...) {
        return false;
    }
    if (!source || source->cached_size(CVornDoc::m_cfVorn) == 0) return false;
    source->SetClipboard();
    // Only what reached the clipboard counts as copied.
    COleDataObject check;
    // The clipboard is read back, so the result reflects what can be pasted and not just that
    // SetClipboard was called.
    return check.AttachClipboard() && check.IsDataAvailable(CVornDoc::m_cfVorn);
}

bool document_window::cut_selection() {
    if (!copy_selection()) {
        CVornSelection* selection = document_->GetSelection();
        if (selection && !selection->IsEmpty())
            show_failure("The selection could not be put on the clipboard; nothing was cut.");
        return false;
    }
    // Deletion comes last: the selection is removed only once copy_selection has confirmed the
    // data on the clipboard.
    if (CVornView* view = view_->vorn_view()) view->OnEditCut();
    return true;
}

// An identifier without a handler runs nothing, but the command states are refreshed all the same.
void document_window::run_command(unsigned id) {
    auto it = handlers_.find(id);
    if (it != handlers_.end()) it->second();
    update_command_ui();
}

namespace {
// The enabling of one menu command, shown on its action.
class action_cmd_ui : public CCmdUI {
  public:
    explicit action_cmd_ui(QAction* action) : action_(action) {}
    void Enable(bool on = true) override {
        CCmdUI::Enable(on);
        // action() returns null for an identifier that has no action, so the pointer is checked
        // before use.
        if (action_) action_->setEnabled(on);
    }

  private:
    QAction* action_;
};
} // namespace

void document_window::update_command_ui() {
    CVornView* view = view_ ? view_->vorn_view() : nullptr;
    // Wraps the identifier's action in a temporary command object that lives only for the handler
    // call; handlers must not keep the pointer.
    auto update = [this](unsigned id, const std::function<void(CCmdUI*)>& handler) {
        action_cmd_ui command(action(id));
        command.m_nID = id;
        handler(&command);
    };
    update(ID_HOST_EDIT_UNDO, [this](CCmdUI* c) { document_->OnUpdateEditUndo(c); });
    update(ID_HOST_EDIT_REDO, [this](CCmdUI* c) { document_->OnUpdateEditRedo(c); });
    update(ID_HOST_EDIT_DELETE, [this](CCmdUI* c) { document_->OnUpdateEditClear(c); });
    // Cut, Copy and Paste are decided by the view, so without one their actions keep the state
    // they had.
    if (view) {
        update(ID_HOST_EDIT_CUT, [view](CCmdUI* c) { view->OnUpdateEditCut(c); });
        update(ID_HOST_EDIT_COPY, [view](CCmdUI* c) { view->OnUpdateEditCopy(c); });
        update(ID_HOST_EDIT_PASTE, [view](CCmdUI* c) { view->OnUpdateEditPaste(c); });
    }
    setWindowModified(host_.IsModified());
}

// Closing a modified document takes two passes: the first is refused and opens the box, the second
// comes from the close() in the answer handler and is accepted.
void document_window::closeEvent(QCloseEvent* event) {
    if (discard_on_close_ || !host_.IsModified()) {
        event->accept();
        return;
    }
    // The question is asked without a loop of its own: the window closes when it is answered.
    event->ignore();
    auto* box = new QMessageBox(QMessageBox::Question, "deskvu-qt", "Save the changes to the document?",
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Save) {
            run_command(ID_HOST_FILE_SAVE);
            // Still modified after the save command means nothing was saved, so the window stays
            // open and the changes are kept.
            if (host_.IsModified()) return;
        }
        // Set before close(), which enters closeEvent again: after Discard the document is still
        // modified, and without the flag the question would be asked once more.
        discard_on_close_ = true;
        close();
    });
    box->open();
}
