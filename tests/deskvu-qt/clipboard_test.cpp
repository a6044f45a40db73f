// Copy, cut and paste through QClipboard: the selection's bytes under "application/x-cf-vorn",
// one history step per paste, a cut that never loses what it cuts, and pasted bytes from
// elsewhere that are refused without a change.
#include <QClipboard>
#include <QMimeData>

#include "frontend_fixture.hxx"

namespace {

// Each test starts from a fresh window holding one block and an emptied clipboard, then triggers
// the Edit menu's actions and reads the outcome from body counts, the selection, the clipboard and
// the message boxes. Raw bytes are read and replaced through clipboard_bytes and
// set_clipboard_bytes, which go straight to QClipboard and so can plant data that no copy made.
// The failing cut is tested by swapping the clipboard backend for one that stores nothing.
constexpr const char* vorn_mime = "application/x-cf-vorn";

class Clipboard : public FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        QGuiApplication::clipboard()->clear();
        // The isometric view looks down from above, so the top face that select_block clicks is
        // turned towards the camera.
        trigger(ID_VIEW_ISOMETRIC);
        make_block();
        view()->repaint();
    }
    // Selects the block by clicking on its top face.
    void select_block() {
        // The submenu is given too, since tool_id would otherwise take the first entry with this
        // text from whichever menu has it.
        trigger(tool_id("Bodies", "Select"));
        // The middle of the top face: the default block runs from 0 to 10 on each axis.
        click(position(5, 5, 10));
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_EQ(document()->GetSelection()->GetCount(), 1);
    }
    QByteArray clipboard_bytes() const {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // A clipboard with no data and one without this format both give an empty array.
        return data ? data->data(vorn_mime) : QByteArray();
    }
    void set_clipboard_bytes(const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(vorn_mime, bytes);
        // The clipboard takes ownership of data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

TEST_F(Clipboard, CopyPutsTheFormatOnTheClipboardAndPasteIsOneStep) {
    select_block();
    EXPECT_TRUE(window->action(ID_HOST_EDIT_COPY)->isEnabled());
    trigger(ID_HOST_EDIT_COPY);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(vorn_mime));
    EXPECT_GT(clipboard_bytes().size(), 0);
    EXPECT_TRUE(window->action(ID_HOST_EDIT_PASTE)->isEnabled());

    trigger(ID_HOST_EDIT_PASTE);
    EXPECT_EQ(body_count(document()), 2);
    trigger(ID_HOST_EDIT_UNDO);
    // Back to 1 and not 0: the paste is a step of its own, apart from the one that made the block.
    EXPECT_EQ(body_count(document()), 1);
}

TEST_F(Clipboard, CutThenPasteBringsTheBodyBack) {
    select_block();
    trigger(ID_HOST_EDIT_CUT);
    EXPECT_EQ(body_count(document()), 0);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(vorn_mime));
    trigger(ID_HOST_EDIT_PASTE);
    ASSERT_EQ(body_count(document()), 1);
    EXPECT_EQ(faces_of_first_body(document()), 6);
}

// A clipboard that keeps nothing: the copy never reaches it.
class lost_clipboard : public clipboard_backend {
  public:
    void empty() override {}
    void set(unsigned, const std::vector<unsigned char>&) override {}
    bool get(unsigned, std::vector<unsigned char>&) override { return false; }
};

TEST_F(Clipboard, ACutWhoseCopyFailsCutsNothing) {
    select_block();
    lost_clipboard lost;
    set_clipboard_backend(&lost);
    trigger(ID_HOST_EDIT_CUT);
    qt_clipboard real;
    set_clipboard_backend(&real);
    // The cut may delete only after its copy has succeeded, so the body is still there and still
    // selected, and the user is told by an error box.
    EXPECT_EQ(body_count(document()), 1);
    EXPECT_EQ(document()->GetSelection()->GetCount(), 1);
    ASSERT_NE(last_box(), nullptr);
    EXPECT_EQ(last_box()->icon(), QMessageBox::Critical);
}

TEST_F(Clipboard, TheCopiedBytesLoadIntoAnotherDocumentAsOneBody) {
    select_block();
    trigger(ID_HOST_EDIT_COPY);
    QByteArray bytes = clipboard_bytes();
    ASSERT_GT(bytes.size(), 0);
    CMemFile file;
    file.set_bytes(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    CDocument other_host;
    CVornDoc other(&other_host);
    EXPECT_EQ(other.LoadFile(&file, nullptr), 1);
    EXPECT_EQ(body_count(&other), 1);
    EXPECT_EQ(faces_of_first_body(&other), 6);
    // The load filled the other document only; the one copied from keeps its single body.
    EXPECT_EQ(body_count(document()), 1);
}

TEST_F(Clipboard, BytesFromElsewhereAreRefusedAndChangeNothing) {
    select_block();
    trigger(ID_HOST_EDIT_COPY);
    QByteArray good = clipboard_bytes();
    // Above 16 bytes, both shortened copies below are true prefixes: a copy of 17 bytes would give
    // 8 for the half and 12 for the header case.
    ASSERT_GT(good.size(), 16);
    struct pasted_case {
        const char* what;
        QByteArray bytes;
    };
    const pasted_case cases[] = {
        {"text of another program", QByteArray("not a part at all, just some words on the clipboard")},
        {"a truncated copy", good.left(good.size() / 2)},
        {"a copy cut short in its header", good.left(12)},
        {"no bytes", QByteArray()},
    };
    for (const pasted_case& c : cases) {
        set_clipboard_bytes(c.bytes);
        // Forgets earlier boxes, so the one found below was opened by this paste.
        clear_message_boxes();
        trigger(ID_HOST_EDIT_PASTE);
        ASSERT_NE(last_box(), nullptr) << c.what;
        EXPECT_EQ(last_box()->windowTitle(), "VORN Error") << c.what;
        EXPECT_EQ(body_count(document()), 1) << c.what;
        close_message_boxes();
    }
    // No paste left a step behind: one undo takes the block away, and nothing is left to undo.
    trigger(ID_HOST_EDIT_UNDO);
    EXPECT_EQ(body_count(document()), 0);
    EXPECT_FALSE(window->action(ID_HOST_EDIT_UNDO)->isEnabled());
}

} // namespace
