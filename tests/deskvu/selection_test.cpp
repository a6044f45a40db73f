// The selection and its storage through an archive.
#include "deskvu_fixture.hxx"

namespace {

using Selection = DocumentFixture;

TEST(SelectionCounts, AddTwiceCountsOnceRemovingAnAbsentOneKeepsTheCount) {
    CVornSelection selection;
    WCS* a = nullptr;
    WCS* b = nullptr;
    // Both are made from the same three points, so the checks below show that the selection tells
    // entities apart by identity and not by geometry.
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), b).ok());
    // Add and Remove return the count after the call, so adding the same entity again still gives
    // 1.
    EXPECT_EQ(selection.Add(a), 1);
    EXPECT_EQ(selection.Add(a), 1);
    EXPECT_EQ(selection.Remove(b), 1);
    EXPECT_EQ(selection.Contains(a), 1);
    EXPECT_EQ(selection.Contains(b), 0);
    EXPECT_EQ(selection.Remove(a), 0);
    EXPECT_EQ(selection.IsEmpty(), 1);
    EXPECT_STREQ(selection.GetRuntimeClass()->m_lpszClassName, "CVornSelection");
    // MFC writes the class name and schema number along with objects stored through an archive.
    // Changing either would keep stored data from being read.
    EXPECT_EQ(selection.GetRuntimeClass()->m_wSchema, 1u);
    // The object is made on the heap by its runtime class and belongs to the caller, hence the
    // delete below.
    CObject* made = RUNTIME_CLASS(CVornSelection)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CVornSelection)));
    delete made;
    api_del_entity(a);
    api_del_entity(b);
}

TEST_F(Selection, HighlightOnlyWithAPositiveCount) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    CVornSelection selection;
    selection.GetEntityList()->add(body); // in the list, not counted
    selection.SetHighlight(1);
    EXPECT_FALSE(is_highlighted(body));
    // The body put in directly has to go first, so that Add meets an empty list and really counts
    // it.
    selection.Clear();
    selection.Add(body);
    selection.SetHighlight(1);
    EXPECT_TRUE(is_highlighted(body));
    selection.SetHighlight(0);
    EXPECT_FALSE(is_highlighted(body));
}

TEST_F(Selection, StoresNothingWhenEmptyAndRoundTripsItsEntities) {
    CMemFile empty_file;
    CVornSelection empty;
    CArchive store_empty(&empty_file, CArchive::store);
    empty.Serialize(store_empty);
    EXPECT_EQ(empty_file.GetLength(), 0);

    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), a).ok());
    ASSERT_TRUE(MakeSphere(position(5, 0, 0), 1, b).ok());
    CVornSelection selection;
    selection.Add(a);
    selection.Add(b);
    CMemFile file;
    CArchive store(&file, CArchive::store);
    selection.Serialize(store);
    // The length is read with the archive still open, so Serialize itself has to get the bytes
    // into the file.
    EXPECT_GT(file.GetLength(), 0);
    file.Seek(0, CFile::begin);
    CVornSelection loaded;
    CArchive load(&file, CArchive::load);
    loaded.Serialize(load);
    EXPECT_EQ(loaded.GetCount(), 2);
    // The block was added first and comes back first, with its six faces: the order is kept.
    EXPECT_EQ(face_count(loaded.GetEntityList()->operator[](0)), 6);
    // Loading made new entities beside the two originals, and the test deletes them itself.
    for (int i = 0; i < 2; ++i) api_del_entity((*loaded.GetEntityList())[i]);
}

TEST_F(Selection, DamagedDataThrowTheArchiveException) {
    CMemFile file;
    file.set_bytes({1, 2, 3, 4, 5});
    CVornSelection selection;
    CArchive load(&file, CArchive::load);
    // A failed load must surface as MFC's archive exception, which callers of Serialize expect,
    // and must leave the selection empty.
    EXPECT_THROW(selection.Serialize(load), CArchiveException);
    EXPECT_EQ(selection.GetCount(), 0);
}

} // namespace
