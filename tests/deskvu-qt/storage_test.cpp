// Saving and opening documents: text part files and the binary form through the menus'
// functions, the saved camera, part files read back by the part manager, file names that are
// only ever opened as files, and printing into a PDF file.
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "frontend_fixture.hxx"

namespace {

// Each test makes a block and saves or prints it into the temporary folder, or tries to open a bad
// file, then checks what comes back. Saved parts are read by a second window or by the part
// manager into a separate document, so the bodies counted there can only come from the file.
// Windows opened here get set_discard_on_close, as the fixture's own window does in SetUp.
VORN_CAMERA* saved_camera(CVornDoc* document) { return document->FindCamera(); }

TEST_F(FrontEnd, ASavedTextPartOpensInANewWindowWithItsCamera) {
    trigger(ID_VIEW_ISOMETRIC);
    make_block();
    QString path = folder.filePath("t.zbt");
    ASSERT_TRUE(window->save_document(path));
    EXPECT_FALSE(window->isWindowModified());
    // Taken from the view on the screen, to compare with the camera that the opened document
    // holds.
    double width = view3()->camera().width;

    document_window* opened = app->open_window(path);
    ASSERT_NE(opened, nullptr);
    opened->set_discard_on_close(true);
    opened->show();
    ASSERT_EQ(body_count(opened->document()), 1);
    EXPECT_EQ(faces_of_first_body(opened->document()), 6);
    VORN_CAMERA* camera = saved_camera(opened->document());
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->camera().width, width);
    EXPECT_FALSE(opened->isWindowModified());
    // The window and its host document each keep a modified state; loading the part and its camera
    // must set neither.
    EXPECT_FALSE(opened->host().IsModified());
    EXPECT_TRUE(opened->windowTitle().startsWith("t.zbt"));
}

TEST_F(FrontEnd, ATextPartTheProgramSavedLoadsWithThePartManager) {
    make_block();
    QString path = folder.filePath("block.zbt");
    ASSERT_TRUE(window->save_document(path));
    // fopen needs the name in the file system's encoding, which encodeName gives.
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(stream, nullptr);
    CDocument other_host;
    CVornDoc other(&other_host);
    ENTITY_LIST loaded;
    outcome result = api_pm_load_part(stream, 1, other.Part(), 0, loaded);
    // Closed before the ASSERT, which would leave the test with the stream still open.
    std::fclose(stream);
    ASSERT_TRUE(result.ok()) << result.error_message();
    EXPECT_EQ(body_count(&other), 1);
    EXPECT_EQ(faces_of_first_body(&other), 6);
}

TEST_F(FrontEnd, TheBinaryFormGoesThroughTheArchive) {
    make_block();
    // Only the extension differs from the text tests: the same save_document and open_window calls
    // are used.
    QString path = folder.filePath("block.vpt");
    ASSERT_TRUE(window->save_document(path));
    EXPECT_GT(QFileInfo(path).size(), 0);
    document_window* opened = app->open_window(path);
    ASSERT_NE(opened, nullptr);
    opened->set_discard_on_close(true);
    EXPECT_EQ(body_count(opened->document()), 1);
    EXPECT_FALSE(opened->isWindowModified());
}

TEST_F(FrontEnd, AFileThatCannotBeOpenedOpensNoWindow) {
    QString damaged = folder.filePath("damaged.zbt");
    {
        // The file object ends with this block, which closes it and puts its bytes on the disk
        // before open_window reads them.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are not the records of a part\n");
    }
    struct open_case {
        const char* what;
        QString path;
    };
    const open_case cases[] = {{"a missing text part", folder.filePath("missing.zbt")},
                               {"a missing binary part", folder.filePath("missing.vpt")},
                               {"a damaged text part", damaged}};
    for (const open_case& c : cases) {
        // Already counts the fixture's own window, so a failed open must leave this number as it
        // is.
        int windows = static_cast<int>(app->windows().size());
        EXPECT_EQ(app->open_window(c.path), nullptr) << c.what;
        EXPECT_EQ(static_cast<int>(app->windows().size()), windows) << c.what;
        EXPECT_NE(last_box(), nullptr) << c.what;
        // Leaves no box open, so the next case must open its own to pass.
        close_message_boxes();
    }
}

TEST_F(FrontEnd, FileNamesAreOpenedAsFilesAndNeverRun) {
    make_block();
    // Words a shell would run; here they are only part of a name.
    QString path = folder.filePath("$(touch ran).zbt");
    ASSERT_TRUE(window->save_document(path));
    // The file has the name letter for letter; a shell would have replaced the $(...) part by the
    // command's output.
    EXPECT_TRUE(QFileInfo::exists(path));
    document_window* opened = app->open_window(path);
    ASSERT_NE(opened, nullptr);
    opened->set_discard_on_close(true);
    EXPECT_EQ(body_count(opened->document()), 1);
    // A command that did run could have left its file in the part's folder or in the current
    // directory, so both are checked.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("ran")));
    EXPECT_FALSE(QFileInfo::exists("ran"));
}

TEST_F(FrontEnd, PrintingWritesAPdfFile) {
    make_block();
    QString path = folder.filePath("view.pdf");
    ASSERT_TRUE(window->print_to_pdf(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature that a PDF file starts with.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 1000);
    // The view is on the screen as before.
    EXPECT_EQ(view3()->viewport_width(), view()->width());
}

} // namespace
