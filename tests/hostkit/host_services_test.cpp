// The host stand-ins: strings, memory and disk files, the profile, documents and views, device
// contexts and the recorded user-interface services.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hostkit.hxx"

namespace {

TEST(HostStrings, RightAndCaseInsensitiveCompare) {
    // Right counts from the end, so the last four characters of "model.ZBT" are the extension with
    // its dot.
    CString path("model.ZBT");
    EXPECT_STREQ(path.Right(4), ".ZBT");
    // Asking for more characters than there are returns the whole string instead of reading before
    // its start.
    EXPECT_STREQ(CString("ab").Right(4), "ab");
    EXPECT_EQ(path.Right(4).CompareNoCase(".zbt"), 0);
    // The comparison runs to the end of both strings, so a longer extension that merely begins
    // with ".zbt" is not a match.
    EXPECT_NE(CString(".zbtx").CompareNoCase(".zbt"), 0);
    EXPECT_TRUE(CString().IsEmpty());
}

TEST(HostFiles, MemoryFilesGrowInStepsAndSeek) {
    CSharedFile file;
    std::vector<unsigned char> bytes(5000, 1);
    file.Write(bytes.data(), bytes.size());
    EXPECT_EQ(file.GetLength(), 5000);
    // Capacity runs ahead of length: 5000 written bytes sit in a block of 8192, and GetLength must
    // still report 5000.
    EXPECT_EQ(file.capacity(), 8192u);
    // Seek returns the new position from the start of the file, here 5000 - 10 = 4990.
    EXPECT_EQ(file.Seek(-10, CFile::end), 4990);
    unsigned char out[20];
    // Ten bytes remain after position 4990, so a request for 20 gives a short count and no
    // exception.
    EXPECT_EQ(file.Read(out, 20), 10u);
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
}

TEST(HostFiles, DiskFilesReportOpenFailures) {
    CFile file;
    // The cause starts as none, so finding fileNotFound afterwards proves that Open filled the
    // object in.
    CFileException error(CFileException::none, "");
    EXPECT_FALSE(file.Open("/nonexistent-dir/file.bin", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    std::string path = "/tmp/hostkit_file.bin";
    // The same object is opened again after its failed attempt. Read and write access are both
    // needed because the bytes are read back without reopening.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    file.Write("abcdef", 6);
    EXPECT_EQ(file.GetLength(), 6);
    file.Seek(2, CFile::begin);
    // One byte more than is read, zeroed, so that the three bytes from offset 2 end as the string
    // "cde".
    char out[4] = {};
    EXPECT_EQ(file.Read(out, 3), 3u);
    EXPECT_STREQ(out, "cde");
    file.Close();
    std::remove(path.c_str());
}

TEST(HostProfile, ReadsSectionsAndKeys) {
    std::string path = "/tmp/hostkit_profile.ini";
    {
        // The inner scope closes the stream, which flushes the text to disk before LoadProfile
        // reads it.
        std::ofstream ini(path);
        // The text mixes a comment line, a key with blanks around its equals sign, keys without
        // blanks, a value that is not a number, and a second section repeating Units, so a lookup
        // that ignored the section could return the wrong unit.
        ini << "; settings\n[VORN]\nUnits = inch\nSaveScale=0\nBad=12x\n[Other]\nUnits=mm\n";
    }
    CWinApp app;
    ASSERT_TRUE(app.LoadProfile(path.c_str()));
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.GetProfileString("VORN", "Units"), "inch");
    EXPECT_STREQ(app.GetProfileString("VORN", "Missing", "dflt"), "dflt");
    // The default is 1, so a result of 0 can come only from the file: a stored zero does not count
    // as a missing key.
    EXPECT_EQ(app.GetProfileInt("VORN", "SaveScale", 1), 0);
    // "12x" is turned down as a whole. Its leading 12 is not used, and the caller's default 7
    // comes back.
    EXPECT_EQ(app.GetProfileInt("VORN", "Bad", 7), 7);
    EXPECT_EQ(app.GetProfileInt("VORN", "Missing", 3), 3);
    EXPECT_FALSE(app.LoadProfile("/nonexistent-dir/x.ini"));
    std::remove(path.c_str());
}

TEST(HostDocuments, ViewsAreInvalidatedWithErasing) {
    CDocument document;
    {
        // Constructing a view attaches it to the document and destroying it detaches it, which is
        // why the list is empty after this scope.
        CView first(&document), second(&document);
        EXPECT_EQ(document.views().size(), 2u);
        // The view passed in is taken as the sender of the change and is skipped: first stays at 0
        // while second is invalidated once, with erasing.
        document.UpdateAllViews(&first);
        EXPECT_EQ(first.invalidation_count(), 0);
        EXPECT_EQ(second.erase_count(), 1);
    }
    EXPECT_TRUE(document.views().empty());
    COleServerDoc server;
    EXPECT_TRUE(server.is_server_document());
    // No item has been created for this document, so the count records the calls made and not the
    // items reached.
    server.UpdateAllItems();
    EXPECT_EQ(server.item_update_count(), 1);
}

TEST(HostDeviceContext, CopyAndXorDrawing) {
    // The two resolutions differ so that swapping the horizontal and vertical values would show.
    CDC dc(10, 10, 120, 96);
    EXPECT_EQ(dc.GetDeviceCaps(CDC::LOGPIXELSX), 120);
    EXPECT_EQ(dc.GetDeviceCaps(CDC::LOGPIXELSY), 96);
    dc.SetPenColor(RGB(255, 0, 0));
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(dc.GetPixel(4, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 0), 0u); // the end point is not drawn
    dc.SetROP2(CDC::xor_mode);
    // LineTo leaves the current position at its end point, so the pen has to go back before the
    // same pixels can be covered again.
    dc.MoveTo(0, 0);
    // Red is combined with the red left by the first line, and 255 xor 255 is 0.
    dc.LineTo(5, 0); // drawn twice in XOR: gone
    EXPECT_EQ(dc.GetPixel(4, 0), 0u);
    // Reading outside the surface gives 0 and does not touch the pixel store.
    EXPECT_EQ(dc.GetPixel(-1, 3), 0u);
}

TEST(HostServices, RecordedAndClipboard) {
    // The record of shown boxes is shared by the whole process, so it is emptied before the count
    // is checked.
    clear_message_boxes();
    MessageBox(nullptr, "text", "title", MB_ICONERROR);
    ASSERT_EQ(shown_message_boxes().size(), 1u);
    EXPECT_EQ(shown_message_boxes()[0].style, MB_ICONERROR);
    {
        CWaitCursor wait;
        EXPECT_EQ(wait_cursor_depth(), 1);
    }
    EXPECT_EQ(wait_cursor_depth(), 0);
    unsigned format = RegisterClipboardFormat("CF_TEST");
    // Registering a name again returns the number it already has, which lets separate callers
    // agree on a format by name.
    EXPECT_EQ(RegisterClipboardFormat("CF_TEST"), format);
    EXPECT_GE(format, 0xC000u);
    std::vector<unsigned char> out;
    EXPECT_FALSE(GetClipboardData(format, out));
    SetClipboardData(format, {1, 2, 3});
    ASSERT_TRUE(GetClipboardData(format, out));
    EXPECT_EQ(out.size(), 3u);
    EmptyClipboard();
    EXPECT_FALSE(GetClipboardData(format, out));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFul);
    AfxOleLockApp();
    // The count is taken while the lock is held and compared relatively, so locks held elsewhere
    // do not disturb the test.
    long locks = AfxOleLockCount();
    AfxOleUnlockApp();
    EXPECT_EQ(AfxOleLockCount(), locks - 1);
}

} // namespace

namespace {

TEST(HostMenus, ItemStatesAreRecorded) {
    CMenu menu;
    menu.AppendMenu(10, "Undo");
    // The return value is the state before the call: enabled here, although the item is grayed
    // from now on.
    EXPECT_EQ(menu.EnableMenuItem(10, false), CMenu::MF_ENABLED);
    EXPECT_EQ(menu.items()[0].flags, unsigned(CMenu::MF_GRAYED));
    // The previous flags come back again, and they still hold the gray set two lines above.
    EXPECT_EQ(menu.CheckMenuItem(10, true), CMenu::MF_GRAYED);
    // No item has the command 11, which is reported as -1.
    EXPECT_EQ(menu.EnableMenuItem(11, true), -1);
}

TEST(HostClipboard, DataSourcesAndObjectsCarryBytes) {
    unsigned format = RegisterClipboardFormat("CF_HOSTKIT_TEST");
    CSharedFile file;
    file.Write("model", 5);
    COleDataSource source;
    // Caching keeps the bytes in the source; the clipboard does not have them until SetClipboard.
    source.CacheGlobalData(format, file);
    COleDataObject object;
    EXPECT_FALSE(object.IsDataAvailable(format));
    source.SetClipboard();
    // The object was made before the data was published and still finds it, so it looks at the
    // clipboard when asked and not when constructed.
    ASSERT_TRUE(object.IsDataAvailable(format));
    std::unique_ptr<CMemFile> data = object.GetFileData(format);
    ASSERT_NE(data, nullptr);
    char out[6] = {};
    // The returned file is positioned at its beginning, although the file that was cached had been
    // written to its end.
    EXPECT_EQ(data->Read(out, 5), 5u);
    EXPECT_STREQ(out, "model");
    EmptyClipboard();
    EXPECT_EQ(object.GetFileData(format), nullptr);
    COleServerDoc server;
    COleServerItem item(&server);
    EXPECT_EQ(item.GetDocument(), &server);
}

// The sinks of a host with a screen hear what is recorded: every message box and pop-up menu,
// and the wait cursor when the first goes up and the last goes.
TEST(HostServices, SinksHearWhatIsShown) {
    std::vector<std::string> boxes;
    std::vector<bool> cursor;
    std::vector<int> menus_at;
    set_message_box_sink([&](const message_box_record& box) { boxes.push_back(box.title + ": " + box.text); });
    set_wait_cursor_sink([&](bool shown) { cursor.push_back(shown); });
    // Both coordinates are packed into one number: 12 * 1000 + 34 = 12034.
    set_popup_menu_sink([&](const popup_menu_record& menu) { menus_at.push_back(menu.x * 1000 + menu.y); });
    MessageBox(nullptr, "text", "title", MB_ICONERROR);
    {
        CWaitCursor outer;
        // The depth goes 0, 1, 2, 1, 0. The sink hears the first step as true and the last as
        // false, and the two inner steps pass in silence.
        CWaitCursor inner;
    }
    CMenu menu;
    menu.AppendMenu(7, "Seven");
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, 12, 34, nullptr);
    // The sinks capture local vectors by reference, so they must be taken out before this test
    // returns.
    set_message_box_sink(nullptr);
    set_wait_cursor_sink(nullptr);
    set_popup_menu_sink(nullptr);
    MessageBox(nullptr, "unheard", "title", MB_OK);
    EXPECT_EQ(boxes, std::vector<std::string>({"title: text"}));
    EXPECT_EQ(cursor, std::vector<bool>({true, false}));
    EXPECT_EQ(menus_at, std::vector<int>({12034}));
}

// A host's own clipboard takes the place of the in-process one, format by format.
TEST(HostClipboard, AHostClipboardReceivesTheFormats) {
    class map_clipboard : public clipboard_backend {
      public:
        void empty() override { data.clear(); }
        void set(unsigned format, const std::vector<unsigned char>& bytes) override { data[format] = bytes; }
        bool get(unsigned format, std::vector<unsigned char>& bytes) override {
            auto it = data.find(format);
            if (it == data.end()) return false;
            bytes = it->second;
            return true;
        }
        std::map<unsigned, std::vector<unsigned char>> data;
    } host;
    unsigned format = RegisterClipboardFormat("CF_HOST_TEST");
    EXPECT_EQ(GetClipboardFormatName(format), "CF_HOST_TEST");
    EXPECT_EQ(GetClipboardFormatName(format + 1000), "");
    // The in-process clipboard is emptied while it is still the active one, so the last lookup
    // cannot find older data there.
    EmptyClipboard();
    // The backend is handed over by address and lives on this stack frame, so it has to be unset
    // before the test ends.
    set_clipboard_backend(&host);
    SetClipboardData(format, {1, 2, 3});
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(GetClipboardData(format, bytes));
    EXPECT_EQ(bytes, std::vector<unsigned char>({1, 2, 3}));
    // Looking into the map shows that the bytes reached the host, which the round trip alone would
    // not prove.
    EXPECT_EQ(host.data.size(), 1u);
    set_clipboard_backend(nullptr);
    EXPECT_FALSE(GetClipboardData(format, bytes)); // the in-process clipboard never had it
}

// A context that keeps its pixels elsewhere draws through its own operations: the base's line
// drawing reaches the subclass's pixel writes.
TEST(HostDeviceContext, ASubclassDrawsWithItsOwnPixels) {
    class counting_dc : public CDC {
      public:
        // The tag tells the base to keep no pixels of its own, while the size and resolution are
        // still answered from these arguments.
        counting_dc() : CDC(20, 10, 96, 96, 32, no_pixel_store{}) {}
        // Counting replaces storing, so the total equals the number of pixel writes the base's
        // line drawing makes.
        void SetPixel(int, int, COLORREF) override { ++pixels; }
        int pixels = 0;
    } dc;
    EXPECT_EQ(dc.GetDeviceCaps(CDC::HORZRES), 20);
    // GetPixel is not overridden here, and without a pixel store the base answers 0 even for a
    // point inside the area.
    EXPECT_EQ(dc.GetPixel(1, 1), 0ul);
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(dc.pixels, 5); // the end point is not drawn
    EXPECT_EQ(dc.GetCurrentPosition().x, 5);
    CPen pen(PS_SOLID, 3, 0xFF);
    dc.SelectObject(&pen);
    EXPECT_EQ(dc.current_pen().width(), 3);
    EXPECT_EQ(dc.current_brush(), nullptr);
}

} // namespace
