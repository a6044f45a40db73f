// The host's user-interface sinks: message boxes become QMessageBox windows opened with open(),
// pop-up menus QMenu::popup at the view's point mapped to the screen, the wait cursor the
// application's override cursor. None of them starts an event loop, so a paint or a tool never
// runs again inside the library call that asked (docs/frontend.md, "Mended faults").
#pragma once

#include <QIcon>
#include <QMessageBox>

#include <functional>

class QWidget;

// The icon of a host message box style.
QMessageBox::Icon message_box_icon(unsigned style);

// Installs the three sinks. `command` runs a menu command by its identifier; the pop-up menu's
// items run through it.
void install_ui_sinks(std::function<void(unsigned id)> command);
void remove_ui_sinks();

// The widget whose mouse event the library is handling now (the view that a pop-up menu's
// point belongs to); null outside event handling.
void set_dispatching_view(QWidget* view);
QWidget* dispatching_view();

// The message boxes the sinks opened that are still open, oldest first.
QList<QMessageBox*> open_message_boxes();
