// The command line, the snapshot and the program's run.
#include "snapshot.hxx"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "document_window.hxx"
#include "host_application.hxx"
#include "ui_sinks.hxx"

// Starts at index 1 because the first argument is the program's name. The first mistake ends the
// reading, and callers must test `error` before using the other fields.
command_line read_command_line(const QStringList& arguments) {
    command_line line;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--profile" || argument == "--snapshot") {
            // The next argument is taken as the file name whatever it looks like, even if it
            // begins with two dashes. When an option is repeated, the last value counts.
            if (i + 1 >= arguments.size()) {
                line.error = argument + " needs a file name";
                return line;
            }
            (argument == "--profile" ? line.profile : line.snapshot) = arguments[++i];
        } else if (argument.startsWith("--")) {
            line.error = "unknown option " + argument;
            return line;
        } else {
            line.files.append(argument);
        }
    }
    // Checked after the loop because part files may stand before or after the option.
    if (!line.snapshot.isEmpty() && line.files.size() > 1) line.error = "--snapshot takes at most one part file";
    return line;
}

int write_snapshot(qt_host_app& app, const QString& png_path, const QString& part_path) {
    document_window* window = part_path.isEmpty() ? app.new_window() : app.open_window(part_path);
    if (window == nullptr) {
        std::fprintf(stderr, "deskvu-qt: %s could not be opened\n", qPrintable(part_path));
        return 1;
    }
    window->set_discard_on_close(true);
    vorn_view_widget* view = window->view();
    // The window is never shown, so no resize or paint event arrives: the size is set and the
    // drawing started by hand.
    view->set_client_size(snapshot_width, snapshot_height);
    view->render();
    // The image belongs to the view, so it has to be saved before the window is deleted.
    bool saved = view->image().save(png_path, "PNG");
    delete window;
    if (!saved) {
        std::fprintf(stderr, "deskvu-qt: %s could not be written\n", qPrintable(png_path));
        return 1;
    }
    return 0;
}

// Returns 2 for a bad command line and 1 when the start or the snapshot fails; otherwise the
// result is the event loop's.
int run_deskvu_qt(const QStringList& arguments) {
    command_line line = read_command_line(arguments);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "deskvu-qt: %s\nusage: deskvu-qt [--profile PATH] [--snapshot FILE.png] [PART...]\n",
                     qPrintable(line.error));
        return 2;
    }
    qt_host_app app;
    bool snapshot = !line.snapshot.isEmpty();
    if (!app.start(line.profile)) {
        std::fprintf(stderr, "deskvu-qt: %s\n", VornResourceString(IDS_VORN_INIT_FAILED));
        // Message boxes are opened without waiting, so one raised during the start needs an event
        // loop to be seen and closed. A snapshot run skips this, as it must end without a user.
        QList<QMessageBox*> boxes = open_message_boxes();
        if (snapshot || boxes.isEmpty()) return 1;
        // The box stays until it is closed; then the program ends with 1.
        QObject::connect(boxes.last(), &QMessageBox::finished, qApp, [] { QApplication::exit(1); });
        QApplication::exec();
        return 1;
    }
    if (snapshot) return write_snapshot(app, line.snapshot, line.files.isEmpty() ? QString() : line.files[0]);
    int shown = 0;
    for (const QString& file : line.files)
        if (document_window* window = app.open_window(file)) {
            window->show();
            ++shown;
        }
    // Counts windows, not arguments: if no file was given or none could be opened, an empty
    // document is shown so that the program has a window.
    if (shown == 0) app.new_window()->show();
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}
