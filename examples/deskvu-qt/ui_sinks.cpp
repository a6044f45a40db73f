// Message boxes, pop-up menus and the wait cursor of the Qt host.
#include "ui_sinks.hxx"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "hostkit/ui_services.hxx"

namespace {
// A QPointer becomes null by itself when the widget is destroyed, so a view deleted during its own
// event leaves no dangling pointer here.
QPointer<QWidget> current_view;
QList<QPointer<QMessageBox>> boxes;

// Prefers the window whose event is being handled. The active window is the fallback and may be
// null, which gives a box without a parent.
QWidget* box_parent() {
    if (current_view) return current_view->window();
    return QApplication::activeWindow();
}
} // namespace

QMessageBox::Icon message_box_icon(unsigned style) {
    // Keeps only the icon bits; the button choice in the low four bits is dropped. A style of 0x11
    // is compared as 0x10.
    switch (style & 0xF0u) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

void set_dispatching_view(QWidget* view) { current_view = view; }
QWidget* dispatching_view() { return current_view; }

QList<QMessageBox*> open_message_boxes() {
    QList<QMessageBox*> open;
    for (const QPointer<QMessageBox>& box : boxes)
        if (box && box->isVisible()) open.append(box.data());
    return open;
}

void install_ui_sinks(std::function<void(unsigned id)> command) {
    set_message_box_sink([](const message_box_record& record) {
        auto* box = new QMessageBox(message_box_icon(record.style), QString::fromStdString(record.title),
                                    QString::fromStdString(record.text), QMessageBox::Ok, box_parent());
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Closed boxes delete themselves and leave null pointers behind; clearing them here keeps
        // the list from growing.
        boxes.removeAll(nullptr);
        boxes.append(box);
        // open() returns at once, so the library call continues before the user has answered.
        box->open();
    });
    // Qt stacks override cursors, so each call with true needs a matching call with false before
    // the normal cursor returns.
    set_wait_cursor_sink([](bool shown) {
        if (shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The sink keeps its own copy of `command`, so whatever that function refers to must outlive
    // the installed sink.
    set_popup_menu_sink([command](const popup_menu_record& record) {
        QWidget* view = current_view;
        auto* menu = new QMenu(view ? view->window() : QApplication::activeWindow());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const CMenu::item& item : record.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            action->setEnabled((item.flags & CMenu::MF_GRAYED) == 0);
            // popup() returns before the user chooses, so the identifier is copied and nothing
            // refers to the record later.
            unsigned id = item.id;
            QObject::connect(action, &QAction::triggered, menu, [command, id] { command(id); });
        }
        // The tool gives the point in the view's pixels: the menu opens there on the screen.
        QPoint at(record.x, record.y);
        // Without a view the record's point has no frame of reference, so the menu opens at the
        // mouse pointer.
        menu->popup(view ? view->mapToGlobal(at) : QCursor::pos());
    });
}

void remove_ui_sinks() {
    set_message_box_sink(nullptr);
    set_wait_cursor_sink(nullptr);
    set_popup_menu_sink(nullptr);
}
