// The program's entry: the command line (--profile PATH, --snapshot FILE.png [PART], files to
// open) and the snapshot, which draws the first view at 640 x 480 without showing a window.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int snapshot_width = 640;
inline constexpr int snapshot_height = 480;

struct command_line {
    QString profile;  // empty: the user's configuration folder
    QString snapshot; // empty: no snapshot, the windows are shown
    QStringList files;
    QString error; // a command line that cannot be read
};
command_line read_command_line(const QStringList& arguments);

class qt_host_app;
// Draws a view of the part (or of an empty document) into a PNG file; 0 on success, 1 with
// the reason written to the standard error stream otherwise.
int write_snapshot(qt_host_app& app, const QString& png_path, const QString& part_path);

// The whole program over a running QApplication: returns its exit status.
int run_deskvu_qt(const QStringList& arguments);
