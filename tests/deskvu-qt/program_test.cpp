// The program deskvu-qt itself: its snapshot of a saved part, and its start-up failure.
#include <QFileInfo>
#include <QProcess>

#include "frontend_fixture.hxx"

namespace {

// The program is run as a child process and judged by its exit code, its error output and the
// image it writes; the start failure and the command line are also tested inside this process.
// run_program returns -1 when the child does not finish within a minute or ends abnormally, and
// fills errors only when it did finish. The codes expected are 0 for a snapshot written, 1 for a
// part or a start that failed and 2 for a command line that was refused.
int run_program(const QStringList& arguments, QString* errors = nullptr) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited platform, so the child never needs a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(DESKVU_QT_PROGRAM, arguments);
    if (!program.waitForFinished(60000)) return -1;
    if (errors) *errors = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

class Program : public FrontEnd {
  protected:
    // A pure red that the tests can tell from the model; the child gets the same profile by
    // --profile.
    std::string profile_lines() const override { return "BackgroundColor=red\n"; }
};

TEST_F(Program, ASnapshotOfASavedPartShowsTheModelOnTheBackground) {
    make_block();
    QString part = folder.filePath("block.zbt");
    ASSERT_TRUE(window->save_document(part));
    QString png = folder.filePath("v.png");
    ASSERT_EQ(run_program({"--profile", profile, "--snapshot", png, part}), 0);
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    long drawn = 0;
    // Looks at the middle half in each direction, 320 x 240 pixels, where more than 100 must
    // differ from the background.
    for (int y = 120; y < 360; ++y)
        for (int x = 160; x < 480; ++x) drawn += image.pixel(x, y) != qRgb(255, 0, 0);
    EXPECT_GT(drawn, 100);
}

TEST_F(Program, ASnapshotOfAPartThatIsNotThereFails) {
    QString errors;
    EXPECT_EQ(run_program({"--profile", profile, "--snapshot", folder.filePath("v.png"), folder.filePath("none.zbt")},
                          &errors),
              1);
    EXPECT_TRUE(errors.contains("none.zbt"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("v.png")));
}

TEST(ProgramStart, AJournalInAMissingFolderFailsTheStart) {
    QTemporaryDir folder;
    QString profile = folder.filePath("journal.ini");
    std::ofstream(profile.toStdString()) << "[VORN]\nJournalFile=" << folder.filePath("no/such/folder/journal.txt").toStdString()
                                         << "\n";
    {
        clear_message_boxes();
        // Lives only in this block, so it is gone before the child process starts on the same
        // profile.
        qt_host_app app;
        EXPECT_FALSE(app.start(profile));
        QList<QMessageBox*> boxes = open_message_boxes();
        // Must stop the test on failure, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0]->text(), "VORN initialization failed.");
        EXPECT_EQ(boxes[0]->icon(), QMessageBox::Critical);
        close_message_boxes();
    }
    QString errors;
    // The child reports the failed start on standard error and exits, instead of waiting for
    // someone to close a box.
    EXPECT_EQ(run_program({"--profile", profile, "--snapshot", folder.filePath("v.png")}, &errors), 1);
    EXPECT_TRUE(errors.contains("VORN initialization failed."));
}

TEST(ProgramStart, ACommandLineItCannotReadIsRefused) {
    // An option without its value.
    EXPECT_EQ(read_command_line({"deskvu-qt", "--snapshot"}).error.isEmpty(), false);
    // An option the program does not know.
    EXPECT_EQ(read_command_line({"deskvu-qt", "--colour", "red"}).error.isEmpty(), false);
    command_line line = read_command_line({"deskvu-qt", "--profile", "p.ini", "a.zbt", "b.zbt"});
    EXPECT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.profile, "p.ini");
    EXPECT_EQ(line.files, QStringList({"a.zbt", "b.zbt"}));
    EXPECT_EQ(run_program({"--snapshot"}), 2);
}

} // namespace
