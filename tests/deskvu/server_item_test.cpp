// The server item: its size, drawing into a metafile, storing and clipboard data; and the
// whole round of a view, a tool, an item and a paste through exported functions only.
#include "deskvu_fixture.hxx"

namespace {

using ServerItem = ViewFixture;

TEST_F(ServerItem, WithoutViewsItCannotUpdateTheMetafile) {
    CDocument lonely_host;
    CVornDoc lonely(&lonely_host);
    COleServerItem host_item(nullptr);
    CVornSrvrItem item(&host_item, &lonely);
    CMetaFileDC metafile(100, 100);
    CSize size;
    EXPECT_EQ(item.OnDraw(&metafile, size), 1);
    ASSERT_EQ(shown_message_boxes().size(), 1u);
    EXPECT_EQ(shown_message_boxes()[0].text, "Cannot update metafile");
    EXPECT_TRUE(metafile.records().empty());
    document->Activate();
}

TEST_F(ServerItem, TheExtentOfACubeOfTenInMillimetres) {
    BODY* cube = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), cube).ok());
    document->SetDefaultCamera(nullptr); // fitted again: image scale 7
    ASSERT_DOUBLE_EQ(document->GetDefaultCamera().image_scale, 7.0);
    COleServerItem host_item(nullptr);
    CVornSrvrItem whole(&host_item, document.get());
    CSize size;
    EXPECT_EQ(whole.OnGetExtent(DVASPECT_CONTENT, size), 1);
    EXPECT_EQ(size, CSize(7000, 7000)); // ModelToMM(10 * 7) * 100
    CVornSelection selection;
    selection.Add(cube);
    CVornSrvrItem part_of(&host_item, document.get(), nullptr, &selection);
    EXPECT_EQ(part_of.OnGetExtent(DVASPECT_ICON, size), 1); // any aspect
    EXPECT_EQ(size, CSize(7000, 7000));
    // A single vertex has a box of no size: the whole document's extent.
    ENTITY_LIST vertices;
    get_vertices(cube, vertices);
    BODY* small = nullptr;
    ASSERT_TRUE(MakeBlock(position(20, 0, 0), position(21, 1, 1), small).ok());
    CVornSelection one_vertex;
    one_vertex.Add(vertices[0]);
    CVornSrvrItem vertex_item(&host_item, document.get(), nullptr, &one_vertex);
    CSize whole_size;
    document->GetExtent(whole_size);
    EXPECT_EQ(vertex_item.OnGetExtent(DVASPECT_CONTENT, size), 1);
    EXPECT_EQ(size, whole_size);
}

TEST_F(ServerItem, SettingTheExtentSizesTheDefaultCamera) {
    COleServerItem host_item(nullptr);
    CVornSrvrItem item(&host_item, document.get());
    vorn_camera& camera = document->GetDefaultCamera(); // 76.2 mm, image scale 1
    CSize same;
    document->GetExtent(same);
    vorn_camera before = camera;
    item.OnSetExtent(DVASPECT_CONTENT, same);
    EXPECT_EQ(camera.width, before.width);
    EXPECT_EQ(camera.height, before.height);
    item.OnSetExtent(DVASPECT_THUMBNAIL, CSize(100, 100)); // other aspects: ignored
    EXPECT_EQ(camera.width, before.width);
    item.OnSetExtent(DVASPECT_CONTENT, CSize(5000, 2500));
    EXPECT_DOUBLE_EQ(camera.width, 50.0);
    EXPECT_DOUBLE_EQ(camera.height, 25.0);
}

TEST_F(ServerItem, DrawingIntoAMetafileUsesTheFirstViewAndPutsItBack) {
    BODY* cube = nullptr;
    ASSERT_TRUE(MakeBlock(position(-5, -5, 0), position(5, 5, 10), cube).ok());
    COleServerItem host_item(nullptr);
    CVornSrvrItem item(&host_item, document.get());
    CMetaFileDC metafile(400, 400);
    CSize size;
    int viewport = view->GetView3d()->viewport_width();
    EXPECT_EQ(item.OnDraw(&metafile, size), 1);
    EXPECT_EQ(item.GetView(), view.get());
    EXPECT_GT(metafile.records().size(), 12u); // the background and the block's edges
    EXPECT_GT(metafile.count_pixels_not(GetSysColor(COLOR_WINDOW)), 100);
    EXPECT_EQ(metafile.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(view->GetView3d()->viewport_width(), viewport);
    EXPECT_EQ(document->FindRenderingContext(view->GetView3d())->rendering_to_bitmap(), 0);
}

TEST_F(ServerItem, ClipboardDataOnlyWithASelectionAndOnlyInItsFormat) {
    COleServerItem host_item(nullptr);
    CVornSelection empty;
    CVornSrvrItem nothing(&host_item, document.get(), nullptr, &empty);
    EXPECT_EQ(nothing.OnGetClipboardData(0, nullptr, nullptr), nullptr);
    CVornSrvrItem none(&host_item, document.get());
    EXPECT_EQ(none.OnGetClipboardData(0, nullptr, nullptr), nullptr);
    tagFORMATETC vorn, text;
    vorn.cfFormat = CVornDoc::m_cfVorn;
    text.cfFormat = RegisterClipboardFormat("CF_TEXT");
    EXPECT_EQ(none.BeginRenderFileData(&vorn), 1);
    EXPECT_EQ(none.BeginRenderFileData(&text), 0);
    EXPECT_EQ(none.BeginRenderFileData(nullptr), 0);
}

TEST_F(ServerItem, ALinkedItemStoresItsSelection) {
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), a).ok());
    ASSERT_TRUE(MakeBlock(position(3, 0, 0), position(4, 1, 1), b).ok());
    CVornSelection selection;
    selection.Add(a);
    COleServerItem linked(nullptr, /*linked=*/true);
    CVornSrvrItem item(&linked, document.get(), nullptr, &selection);
    CMemFile file;
    CArchive store(&file, CArchive::store);
    item.Serialize(store);
    file.Seek(0, CFile::begin);
    CDocument other_host;
    CVornDoc other(&other_host);
    CVornSelection loaded;
    COleServerItem other_linked(nullptr, true);
    CVornSrvrItem other_item(&other_linked, &other, nullptr, &loaded);
    CArchive load(&file, CArchive::load);
    other_item.Serialize(load);
    EXPECT_EQ(part_body_count(other.Part()), 1);
    EXPECT_EQ(loaded.GetCount(), 2); // the block and the saved camera that travels with it
    // Rendered file data: the selection alone, through an archive.
    CMemFile rendered;
    EXPECT_EQ(item.EndRenderFileData(&rendered), 1);
    EXPECT_GT(rendered.GetLength(), 0);
    document->Activate();
}

// The round of the framework through its exported functions: a document and its view on a
// 400 x 300 memory window, a block made with three clicks, the item's size, and the block
// copied to the clipboard and pasted back.
TEST_F(ServerItem, ABlockMadeByClicksIsSizedCopiedAndPasted) {
    SetTool(new SolidBlockTool, 1);
    std::unique_ptr<input_event_handler> tool(get_first_input_event_handler());
    int background = static_cast<int>(window->image()->count_pixels_not(GetSysColor(COLOR_WINDOW)));
    click(position(-5, -5, 0));
    click(position(5, 5, 0));
    click(position(5, 5, 10));
    ASSERT_EQ(part_body_count(part()), 1);
    ENTITY_LIST bodies;
    entity_test_filter is_body([](const ENTITY* e) { return is_BODY(e); });
    part()->get_entities(bodies, &is_body);
    BODY* block = static_cast<BODY*>(bodies[0]);
    EXPECT_EQ(face_count(block), 6);
    paint();
    EXPECT_GT(window->image()->count_pixels_not(GetSysColor(COLOR_WINDOW)), background + 100);
    // One undo step took the whole block back; redo brings it again.
    document->OnEditUndo();
    EXPECT_EQ(part_body_count(part()), 0);
    document->OnEditRedo();
    EXPECT_EQ(part_body_count(part()), 1);

    BODY* cube = nullptr;
    document->DeleteContents();
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), cube).ok());
    document->SetDefaultCamera(nullptr);
    COleServerItem host_item(nullptr);
    CVornSrvrItem whole(&host_item, document.get());
    CSize size;
    whole.OnGetExtent(DVASPECT_CONTENT, size);
    EXPECT_EQ(size, CSize(7000, 7000));

    document->GetSelection()->Add(cube);
    CVornSrvrItem copied(&host_item, document.get(), view.get(), document->GetSelection());
    std::unique_ptr<COleDataSource> source(copied.OnGetClipboardData(0, nullptr, nullptr));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->holds(CVornDoc::m_cfVorn));
    EXPECT_EQ(host_item.clipboard_data_calls(), 1);
    source->SetClipboard();
    CCmdUI paste;
    view->OnUpdateEditPaste(&paste);
    EXPECT_TRUE(paste.enabled);
    view->OnEditPaste();
    EXPECT_EQ(part_body_count(part()), 2);
    EXPECT_EQ(document->GetSelection()->GetCount(), 1); // the copy left the selection alone
}

} // namespace
