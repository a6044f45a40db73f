// The document window's menus, view commands and toolbar. The Tools menu sets every tool of the
// framework with its kinds; the View menu and the toolbar carry the framework's view commands
// with its texts (prompt in the status bar, tooltip on the button).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "deskvu/application.hxx"
#include "deskvu/tool_classes.hxx"
#include "document_window.hxx"
#include "host_application.hxx"
#include "hostkit/ui_services.hxx"
#include "toolbar_bitmap.hxx"

namespace {

// The fillet tool's radius, in model units.
constexpr double fillet_radius = 1.0;

// One entry of the Tools menu. Its position in the table matters as well as its contents:
// build_menus derives the command identifier from the index.
struct tool_command {
    const char* submenu; // null: directly in the Tools menu
    const char* text;
    // Makes a new tool on each call, so choosing the command twice never reuses an object. The
    // caller takes charge of the result.
    std::function<input_event_handler*()> make;
    bool gesture; // pops itself when its gesture ends
};

// The table is a function static, built on the first call and kept until the program ends. The
// menu handlers hold references to its rows, so it must not become a local or be changed after the
// menus are built.
const std::vector<tool_command>& tool_commands() {
    // Rows with the same submenu text share one submenu, so the spelling, including the ampersand,
    // must match exactly. Inserting a row shifts the identifiers of all rows after it and that of
    // "No Tool".
    static const std::vector<tool_command> tools = {
        {nullptr, "&Line", [] { return new LineTool; }, false},
        {"&Circle", "Centre and Edge", [] { return new CircleTool(rubberband_circle::CENTER_EDGE); }, false},
        {"&Circle", "Three Points", [] { return new CircleTool(rubberband_circle::THREE_POINT); }, false},
        {"&Circle", "Diagonal", [] { return new CircleTool(rubberband_circle::DIAGONAL); }, false},
        {nullptr, "&Spline", [] { return new SplineTool; }, false},
        {nullptr, "&Rectangle", [] { return new RectangleTool; }, false},
        {"&Polyline", "Open", [] { return new PolylineTool(0, 0); }, false},
        {"&Polyline", "Closed", [] { return new PolylineTool(1, 0); }, false},
        {"&Polyline", "Open Wire", [] { return new PolylineTool(0, 1); }, false},
        {"&Polyline", "Closed Wire", [] { return new PolylineTool(1, 1); }, false},
        {"&Trim", "One End", [] { return new TrimTool(TrimTool::TRIM_END); }, false},
        {"&Trim", "Two Ends", [] { return new TrimTool(TrimTool::TRIM_TWO_ENDS); }, false},
        {"&Trim", "Middle", [] { return new TrimTool(TrimTool::TRIM_MIDDLE); }, false},
        {"&Trim", "Two Curves", [] { return new TrimTool(TrimTool::TRIM_TWO_CURVES); }, false},
        {nullptr, "&Fillet", [] { return new FilletTool(fillet_radius, 1, 1); }, false},
        {"S&elect", "Anything",
         [] { return new SelectionTool(SelectionTool::ANY, IDR_HOST_CONTEXT_MENU, 1, 1); }, false},
        {"S&elect", "Bodies",
         [] { return new SelectionTool(SelectionTool::BODIES, IDR_HOST_CONTEXT_MENU, 1, 1); }, false},
        {"S&elect", "Faces",
         [] { return new SelectionTool(SelectionTool::FACES, IDR_HOST_CONTEXT_MENU, 1, 1); }, false},
        {"S&elect", "Vertices",
         [] { return new SelectionTool(SelectionTool::VERTICES, IDR_HOST_CONTEXT_MENU, 1, 1); }, false},
        {nullptr, "&Drag", [] { return new DragTool; }, false},
        {"&Boolean", "Unite", [] { return new BooleanTool(bool_unite); }, false},
        {"&Boolean", "Subtract", [] { return new BooleanTool(bool_subtract); }, false},
        {"&Boolean", "Intersect", [] { return new BooleanTool(bool_intersect); }, false},
        {nullptr, "Bloc&k", [] { return new SolidBlockTool; }, false},
        {nullptr, "C&ylinder", [] { return new SolidCylinderTool; }, false},
        {nullptr, "Sp&here", [] { return new SolidSphereTool; }, false},
        {"&Zoom Window", "Press and Drag", [] { return new ZoomWindowTool(0); }, true},
        {"&Zoom Window", "Two Clicks", [] { return new ZoomWindowTool(1); }, true},
        {nullptr, "&Orbit", [] { return new CameraTool(rubberband_view::ORBIT); }, true},
        {nullptr, "P&an", [] { return new CameraTool(rubberband_view::PAN); }, true},
        {"&Working System", "Move Origin", [] { return new WcsTool(WcsTool::MOVE_ORIGIN); }, true},
        {"&Working System", "Three Points", [] { return new WcsTool(WcsTool::THREE_POINTS); }, true},
        {"&Working System", "On a Planar Face", [] { return new WcsTool(WcsTool::PLANAR_FACE); }, true},
        {"&Working System", "Pick Existing", [] { return new WcsTool(WcsTool::PICK_EXISTING); }, true},
    };
    return tools;
}

// The prompt (first line) and the tooltip (second line) of a framework resource string.
QStringList resource_lines(unsigned id) {
    const char* text = VornResourceString(id);
    // A null text counts as empty. Splitting yields at least one line and the loop pads to two, so
    // callers may read lines[0] and lines[1] unchecked: "Prompt" alone gives the prompt and an
    // empty tooltip.
    QStringList lines = QString::fromUtf8(text ? text : "").split('\n');
    while (lines.size() < 2) lines.append(QString());
    return lines;
}

// Registers the menu that the selection tools name by IDR_HOST_CONTEXT_MENU. Its items carry the
// same identifiers as the Edit menu's commands, so both must be changed together.
void register_context_menu() {
    CMenu edit;
    edit.AppendMenu(ID_HOST_EDIT_CUT, "Cu&t");
    edit.AppendMenu(ID_HOST_EDIT_COPY, "&Copy");
    edit.AppendMenu(ID_HOST_EDIT_PASTE, "&Paste");
    edit.AppendMenu(ID_HOST_EDIT_DELETE, "&Delete");
    CMenu bar;
    bar.AppendSubMenu(edit);
    register_menu_resource(IDR_HOST_CONTEXT_MENU, bar);
}

} // namespace

// Files the action and its handler under one identifier. Identifiers must be unique within the
// window, because a second use replaces both stored entries while the first action stays in its
// menu.
void document_window::add_command(QMenu* menu, unsigned id, const QString& text, std::function<void()> handler,
                                  const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // The action triggers run_command with the identifier instead of calling the handler itself,
    // which gives menus, shortcuts and calls such as Save's step to Save As one common path.
    connect(action, &QAction::triggered, this, [this, id] { run_command(id); });
    actions_[id] = action;
    handlers_[id] = std::move(handler);
}

// Must run before build_toolbar, which looks up the view actions created here by their identifiers
// and uses them without a null check.
void document_window::build_menus() {
    register_context_menu();
    QMenu* file = menuBar()->addMenu("&File");
    add_command(file, ID_HOST_FILE_NEW, "&New", [this] { app_->new_window()->show(); }, QKeySequence::New);
    add_command(file, ID_HOST_FILE_OPEN, "&Open...", [this] {
        QString path = QFileDialog::getOpenFileName(this, "Open", QString(),
                                                    "Text part files (*.zbt);;Part files (*.vpt);;All files (*)");
        // An empty path means that the dialog was cancelled. A null window means that the part was
        // not opened, and then there is nothing to show.
        if (!path.isEmpty())
            if (document_window* window = app_->open_window(path)) window->show();
    }, QKeySequence::Open);
    add_command(file, ID_HOST_FILE_SAVE, "&Save", [this] {
        // A document without a path has no file yet, so Save turns into Save As; otherwise it
        // writes to the known path without asking.
        QString path = QString::fromLocal8Bit(static_cast<const char*>(host_.GetPathName()));
        if (path.isEmpty())
            run_command(ID_HOST_FILE_SAVE_AS);
        else
            save_document(path);
    }, QKeySequence::Save);
    add_command(file, ID_HOST_FILE_SAVE_AS, "Save &As...", [this] {
        QString path = QFileDialog::getSaveFileName(this, "Save As", QString(),
                                                    "Text part files (*.zbt);;Part files (*.vpt);;All files (*)");
        if (!path.isEmpty()) save_document(path);
    });
    add_command(file, ID_HOST_FILE_PRINT_PDF, "&Print to PDF...", [this] {
        QString path = QFileDialog::getSaveFileName(this, "Print to PDF", QString(), "PDF files (*.pdf)");
        // Cancelling the dialog stays silent; the message appears only when a path was chosen and
        // printing to it failed.
        if (!path.isEmpty() && !print_to_pdf(path)) show_failure(QString("%1 could not be printed.").arg(path));
    });
    file->addSeparator();
    add_command(file, ID_HOST_FILE_CLOSE, "&Close", [this] { close(); }, QKeySequence::Close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    add_command(edit, ID_HOST_EDIT_UNDO, "&Undo", [this] { document_->OnEditUndo(); }, QKeySequence::Undo);
    add_command(edit, ID_HOST_EDIT_REDO, "&Redo", [this] { document_->OnEditRedo(); }, QKeySequence::Redo);
    edit->addSeparator();
    add_command(edit, ID_HOST_EDIT_CUT, "Cu&t", [this] { cut_selection(); }, QKeySequence::Cut);
    add_command(edit, ID_HOST_EDIT_COPY, "&Copy", [this] { copy_selection(); }, QKeySequence::Copy);
    add_command(edit, ID_HOST_EDIT_PASTE, "&Paste", [this] {
        if (CVornView* view = view_->vorn_view()) view->OnEditPaste();
    }, QKeySequence::Paste);
    add_command(edit, ID_HOST_EDIT_DELETE, "&Delete", [this] {
        document_->OnEditClear();
    }, QKeySequence::Delete);
    connect(edit, &QMenu::aboutToShow, this, [this] { update_command_ui(); });
    // Shortcuts work without the menu being opened, so refreshing on aboutToShow alone would leave
    // the commands' state stale after the clipboard changes.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { update_command_ui(); });

    QMenu* tools = menuBar()->addMenu("&Tools");
    std::map<QString, QMenu*> submenus;
    const std::vector<tool_command>& table = tool_commands();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const tool_command& tool = table[i];
        QMenu* menu = tools;
        if (tool.submenu) {
            // The reference points into the map: an unknown title inserts a null entry, and the
            // assignment below fills it. The first "&Circle" row thus creates the submenu and the
            // next two rows find it.
            QMenu*& sub = submenus[tool.submenu];
            if (sub == nullptr) sub = tools->addMenu(tool.submenu);
            menu = sub;
        }
        // "&Line" at index 0 gets ID_HOST_TOOL_FIRST itself, and the first "&Trim" row at index 10
        // gets ID_HOST_TOOL_FIRST + 10.
        unsigned id = ID_HOST_TOOL_FIRST + static_cast<unsigned>(i);
        // The row is captured by reference, which holds because the table is static; the
        // identifier is a loop local and has to be copied.
        add_command(menu, id, tool.text, [this, &tool, id] {
            // A gesture tool is pushed on top of the current tool, which comes back when the
            // gesture ends. Other tools are installed with set_tool, which receives ownership
            // through the unique_ptr.
            if (tool.gesture)
                app_->push_gesture_tool(tool.make(), id);
            else
                app_->set_tool(std::unique_ptr<input_event_handler>(tool.make()), id);
        });
    }
    tools->addSeparator();
    // Takes the first identifier after the table: 34 rows use offsets 0 to 33, so this command has
    // offset 34. The range reserved for tools must leave room for it.
    add_command(tools, ID_HOST_TOOL_FIRST + static_cast<unsigned>(table.size()), "&No Tool",
                [this] { app_->clear_tools(); });

    QMenu* view = menuBar()->addMenu("&View");
    // Relies on the view identifiers being consecutive from ID_VIEW_ISOMETRIC to ID_VIEW_ZOOM_OUT;
    // view_command decodes the same offsets.
    for (unsigned id = ID_VIEW_ISOMETRIC; id <= ID_VIEW_ZOOM_OUT; ++id) {
        QStringList lines = resource_lines(id);
        add_command(view, id, lines[1], [this, id] { view_command(id); });
        actions_[id]->setStatusTip(lines[0]);
        actions_[id]->setToolTip(lines[1]);
        // The separators follow offsets 6 and 8, which sets apart the seven fixed directions, then
        // orbit and pan, then the zoom commands.
        if (id == ID_VIEW_ISOMETRIC + 6 || id == ID_VIEW_ISOMETRIC + 8) view->addSeparator();
    }
}

void document_window::build_toolbar() {
    const vorn_toolbar_resource& resource = VornToolbar();
    toolbar_ = addToolBar("View");
    toolbar_->setObjectName("view_toolbar");
    toolbar_->setIconSize(QSize(resource.button_width, resource.button_height));
    QList<QIcon> icons = view_toolbar_icons();
    int button = 0;
    for (unsigned id : resource.buttons) {
        // An identifier of 0 stands for a separator and uses up no icon, hence the separate button
        // counter: for the identifiers a, 0, b, the icons 0 and 1 go to a and b.
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* command = action(id);
        // The bitmap holds six icons, so later buttons are added without one. The action is the
        // same object as in the View menu, so an icon set here belongs to the menu entry too.
        if (button < icons.size()) command->setIcon(icons[button]);
        ++button;
        toolbar_->addAction(command);
    }
}

// Changes the direction on a local camera and hands it back with set_camera, then asks for a
// repaint. The direction may have any length since it is normalised here, but it must not be the
// zero vector.
void document_window::set_view_direction(const vector& direction, const unit_vector& up) {
    CVornView* view = view_->vorn_view();
    if (view == nullptr || view->GetView3d() == nullptr) return;
    vorn_camera camera = view->GetView3d()->camera();
    CVornDoc::SetDirection(camera, normalise(direction), up);
    view->GetView3d()->set_camera(camera);
    view_->update();
}

// Scales the width and height that the camera takes in and leaves its position alone. A factor
// below 1 zooms in: 0.8 turns a width of 100 into 80, and 1.25 brings it back to 100.
void document_window::zoom_by(double factor) {
    CVornView* view = view_->vorn_view();
    if (view == nullptr || view->GetView3d() == nullptr) return;
    vorn_camera camera = view->GetView3d()->camera();
    camera.width *= factor;
    camera.height *= factor;
    view->GetView3d()->set_camera(camera);
    view_->update();
}

// Fits the model's bounding box into the view while keeping the viewing direction. Without a 3D
// view or an extent the camera stays as it was.
void document_window::zoom_all() {
    CVornView* view = view_->vorn_view();
    position low, high;
    if (view == nullptr || view->GetView3d() == nullptr || !document_->Get3DExtent(low, high)) return;
    vorn_camera camera = view->GetView3d()->camera();
    // Taken before the target moves, because it is the old line from target to camera that has to
    // be preserved.
    unit_vector back = normalise(camera.camera_position - camera.target);
    position centre = low + 0.5 * (high - low);
    // The box's diagonal is its longest span from whatever side it is seen. For a box from (0,0,0)
    // to (2,4,4) it is 6, with the centre at (1,2,2).
    double size = (high - low).len();
    // A box shrunk to a point would give the camera a width and height of zero.
    if (size <= 0.0) return;
    // Never moves the camera closer than twice the diagonal, which keeps it outside the box: with
    // a diagonal of 6 the distance is at least 12, while the corners lie only 3 from the centre.
    double distance = std::max(camera.distance(), 2.0 * size);
    camera.target = centre;
    camera.camera_position = centre + distance * back;
    camera.width = camera.height = size;
    // The far limit only grows. With distance 12 and size 6 it becomes at least 18, beyond the
    // farthest corner at no more than 15.
    camera.far_distance = std::max(camera.far_distance, distance + size);
    view->GetView3d()->set_camera(camera);
    view_->update();
}

void document_window::view_command(unsigned id) {
    const unit_vector z(0, 0, 1), y(0, 1, 0);
    // The case numbers are offsets from ID_VIEW_ISOMETRIC and must follow the order of the
    // identifiers. The subtraction is unsigned, so a smaller identifier wraps to a large number
    // and ends in the default case.
    switch (id - ID_VIEW_ISOMETRIC) {
        case 0:
            return set_view_direction(vector(1, -1, 1), z);
        case 1:
            // Looking along z, the z axis cannot serve as the up direction, so this case uses y
            // and case 5 uses the negative y axis.
            return set_view_direction(vector(0, 0, 1), y);
        case 2:
            return set_view_direction(vector(0, -1, 0), z);
        case 3:
            return set_view_direction(vector(1, 0, 0), z);
        case 4:
            return set_view_direction(vector(0, 1, 0), z);
        case 5:
            return set_view_direction(vector(0, 0, -1), unit_vector(0, -1, 0));
        case 6:
            return set_view_direction(vector(-1, 0, 0), z);
        case 7:
            return app_->push_gesture_tool(new CameraTool(rubberband_view::ORBIT), id);
        case 8:
            return app_->push_gesture_tool(new CameraTool(rubberband_view::PAN), id);
        case 9:
            return zoom_all();
        case 10:
            return app_->push_gesture_tool(new ZoomWindowTool(1), id);
        case 11:
            // The two zoom steps are reciprocal, 0.8 and 1.25, so one step in and one step out
            // restore the former size.
            return zoom_by(1.0 / 1.25);
        case 12:
            return zoom_by(1.25);
        default:
            return;
    }
}
