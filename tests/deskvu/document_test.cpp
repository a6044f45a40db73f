// The document: its part and settings, callbacks, undo and redo, clearing and deleting.
#include "deskvu_fixture.hxx"

#include <cstdio>
#include <fstream>

#include "solcore/kernel_errors.hxx"

namespace {

using Document = DocumentFixture;

TEST_F(Document, OwnsAnActivePartWithItsOwnHistory) {
    ASSERT_NE(part(), nullptr);
    EXPECT_EQ(ActivePart(), part());
    EXPECT_EQ(CurrentVornDoc(), document.get());
    // Bit 1 marks a part owned by a document; DeletePart passes over parts that carry it.
    EXPECT_TRUE(part()->flags() & 2u);
    EXPECT_NE(part()->history_stream(), nullptr);
    // The part's own stream is also the default one, so commands that name no stream record their
    // steps in this document's history.
    EXPECT_EQ(get_default_stream(), part()->history_stream());
    EXPECT_NE(CVornDoc::m_cfVorn, 0u);
    // Windows returns the same number each time a format name is registered, so registering it
    // again is a way to look it up.
    EXPECT_EQ(CVornDoc::m_cfVorn, RegisterClipboardFormat("CF_VORN"));
    EXPECT_STREQ(document->GetRuntimeClass()->m_lpszClassName, "CVornDoc");
}

TEST_F(Document, CreatePartOfSizeZeroTakes1009AndDeletePartSkipsOwnedParts) {
    PART* made = nullptr;
    ASSERT_TRUE(document->CreatePart(0, made).ok());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<HASHTABLE_PART*>(made)->table_size(), 1009u);
    made->set_flags(2u);
    document->DeletePart(made);
    EXPECT_NE(std::find(all_parts().begin(), all_parts().end(), made), all_parts().end());
    // With the ownership bit cleared the same call does delete the part. Afterwards the pointer is
    // merely compared with the list's entries, not followed.
    made->set_flags(0);
    document->DeletePart(made);
    EXPECT_EQ(std::find(all_parts().begin(), all_parts().end(), made), all_parts().end());
    document->DeletePart(part()); // its own part, bit 1 set: kept
    EXPECT_NE(part(), nullptr);
}

TEST_F(Document, TheCurrentDocumentIsClearedWhenDestroyed) {
    // The document goes away while its part is the active one. The current document must then be
    // null, as the command below would otherwise reach for a destroyed object.
    document.reset();
    EXPECT_EQ(CurrentVornDoc(), nullptr);
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    api_del_entity(body);
}

TEST_F(Document, UnitsAndScaleFromTheProfile) {
    struct profile_case {
        const char* units;
        const char* scale;
        const char* expected_units;
        double expected_scale;
    };
    // The scale is read when the units are empty, and only a positive finite number is accepted:
    // text, 0, -3 and the overflowing 1e999 fall back to 1. With units given, the scale is
    // ignored, so mm with 2.5 still gives 1.
    const profile_case cases[] = {{"", "2.5", "mm", 2.5},   {"", "x", "mm", 1.0},     {"", "0", "mm", 1.0},
                                  {"", "-3", "mm", 1.0},    {"", "1e999", "mm", 1.0}, {"mm", "2.5", "mm", 1.0},
                                  {"inch", "", "inch", 1.0}};
    for (const profile_case& c : cases) {
        // Each case has its own application object and profile, filled before the document that
        // reads it is made.
        CWinApp profile_app;
        profile_app.WriteProfileString("VORN", "Units", c.units);
        profile_app.WriteProfileString("VORN", "Scale", c.scale);
        CDocument other_host;
        CVornDoc other(&other_host);
        EXPECT_STREQ(other.GetUnits(), c.expected_units) << c.units << " " << c.scale;
        EXPECT_DOUBLE_EQ(other.GetUnitsScale(), c.expected_scale) << c.units << " " << c.scale;
        EXPECT_EQ(other.Part()->SaveScale(), 1);
        // Taking the settings from the profile is no edit, so the host must not ask to save a new
        // document.
        EXPECT_FALSE(other_host.IsModified());
    }
}

TEST_F(Document, WithoutAPartTheDefaultsAnswer) {
    PART* own = part();
    // DeletePart would skip the part while its ownership bit is set.
    own->set_flags(0);
    document->DeletePart(own);
    ASSERT_EQ(document->Part(), nullptr);
    EXPECT_STREQ(document->GetUnits(), "unknown");
    EXPECT_DOUBLE_EQ(document->GetUnitsScale(), 1.0);
    // Without a part the units scale is 1, so a length in millimetres passes through unchanged.
    EXPECT_DOUBLE_EQ(document->MMToModel(7.0), 7.0);
    CMemFile file;
    // Saving and loading report failure as 0 here, since there is no part to write from or read
    // into.
    EXPECT_EQ(document->SaveFile(&file, nullptr), 0);
    EXPECT_EQ(document->LoadFile(&file, nullptr), 0);
}

TEST_F(Document, CutAndCopyNeedTopLevelEntities) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    ENTITY_LIST faces;
    get_faces(body, faces);
    struct enable_case {
        const char* what;
        std::vector<ENTITY*> selected;
        bool enabled;
    };
    // One entity below the top level is enough to disable all three commands, even when its own
    // body is selected beside it.
    const enable_case cases[] = {{"empty", {}, false},
                                 {"a face", {faces[0]}, false},
                                 {"a body", {body}, true},
                                 {"a body and its face", {body, faces[0]}, false}};
    for (const enable_case& c : cases) {
        // The selection outlives a case, so it is emptied before the next one fills it.
        document->GetSelection()->Clear();
        for (ENTITY* e : c.selected) document->GetSelection()->Add(e);
        CCmdUI cut, copy, clear;
        document->OnUpdateEditCut(&cut);
        document->OnUpdateEditCopy(&copy);
        document->OnUpdateEditClear(&clear);
        EXPECT_EQ(cut.enabled, c.enabled) << c.what;
        EXPECT_EQ(copy.enabled, c.enabled) << c.what;
        EXPECT_EQ(clear.enabled, c.enabled) << c.what;
    }
}

TEST_F(Document, UndoWithNothingStillInvalidatesTheViews) {
    CCmdUI undo, redo;
    document->OnUpdateEditUndo(&undo);
    document->OnUpdateEditRedo(&redo);
    EXPECT_FALSE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
    int before = host_view->erase_count();
    document->OnEditUndo();
    // The views are erased once although there was no step to take back.
    EXPECT_EQ(host_view->erase_count(), before + 1);
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    document->OnUpdateEditUndo(&undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_TRUE(host.IsModified());
}

// A handler that records which of its operations the callback called.
class recording_handler : public render_entity_handler {
  public:
    // The handler borrows the list of calls and does not own it, so the list has to outlive the
    // handler.
    explicit recording_handler(std::vector<std::string>* calls) : render_entity_handler(nullptr), calls_(calls) {}
    void create_entity(ENTITY*) override { calls_->push_back("create"); }
    void delete_entity(ENTITY*) override { calls_->push_back("delete"); }
    void update_entity(ENTITY*) override { calls_->push_back("update"); }
    void roll_create(ENTITY*) override { calls_->push_back("roll_create"); }
    void roll_delete(ENTITY*) override { calls_->push_back("roll_delete"); }
    void roll_update(ENTITY*) override { calls_->push_back("roll_update"); }

  private:
    std::vector<std::string>* calls_;
};

TEST(RenderEntityCallback, EventTypesChooseTheHandlersCall) {
    // The index is the event type. Types 1 and 5 both end in a delete, and type 7 lies past the
    // known ones, where the empty string stands for no call.
    const char* expected[] = {"create", "delete", "roll_create", "roll_delete", "roll_update", "delete", "update", ""};
    for (int type = 0; type <= 7; ++type) {
        // Declared before the callback, the list is destroyed after it, and each type starts with
        // an empty record.
        std::vector<std::string> calls;
        render_entity_cb callback(new recording_handler(&calls));
        // A null entity will do, because the recording handler ignores its argument.
        callback.execute(type, nullptr);
        if (*expected[type] == '\0') {
            EXPECT_TRUE(calls.empty()) << type;
        } else {
            ASSERT_EQ(calls.size(), 1u) << type;
            EXPECT_EQ(calls[0], expected[type]) << type;
        }
    }
}

TEST_F(Document, ClearingABodyWithItsFaceDeletesOnceAndUndoes) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    ENTITY_LIST faces;
    get_faces(body, faces);
    // The face is selected ahead of its own body. Deleting the body takes the face along, so
    // clearing must not delete the face again on its own.
    document->GetSelection()->Add(faces[0]);
    document->GetSelection()->Add(body);
    document->OnEditClear();
    EXPECT_TRUE(document->GetSelection()->IsEmpty());
    EXPECT_EQ(part_body_count(part()), 0);
    EXPECT_FALSE(bulletin_board_open());
    EXPECT_EQ(errors_shown(), 0);
    // The single undo restores the body complete with six faces, so the whole selection was
    // cleared in one step.
    document->OnEditUndo();
    EXPECT_EQ(part_body_count(part()), 1);
    EXPECT_EQ(face_count(body), 6);
}

TEST_F(Document, DeleteContentsEmptiesThePartAndItsHistory) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    document->GetSelection()->Add(body);
    EXPECT_EQ(document->OnNewDocument(), 1);
    EXPECT_EQ(part()->count(), 0);
    EXPECT_TRUE(document->GetSelection()->IsEmpty());
    // The history goes together with the contents; a step left behind could roll back to entities
    // of the old document.
    EXPECT_FALSE(can_roll_back(nullptr));
    EXPECT_EQ(pm_state_depth(), 0);
    EXPECT_FALSE(bulletin_board_open());
}

TEST_F(Document, RenderingContextsFollowTheParts) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    view3d view;
    // Adding a view creates its context and fills it with what the part already holds. Bodies made
    // later reach the context as they are created.
    document->AddView(&view);
    rendering_context* context = document->FindRenderingContext(&view);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(document->FirstRenderingContext(), context);
    // An empty name and "display" both find this context, while an unknown or null name finds
    // none.
    EXPECT_EQ(document->FindRenderingContext(""), context);
    EXPECT_EQ(document->FindRenderingContext("display"), context);
    EXPECT_EQ(document->FindRenderingContext("other"), nullptr);
    // The cast picks the overload that takes a name, since a bare null pointer could also mean a
    // view.
    EXPECT_EQ(document->FindRenderingContext(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_TRUE(context->holds(body)); // the part's entities populate a new context
    EXPECT_EQ(static_cast<display_list_context*>(context)->display_list(body).size(), 12u);
    BODY* second = nullptr;
    ASSERT_TRUE(MakeBlock(position(2, 0, 0), position(3, 1, 1), second).ok());
    EXPECT_TRUE(context->holds(second));
    auto* extra = new display_list_context;
    document->AddRenderingContext(extra, 0);
    EXPECT_EQ(document->ContainsRenderingContext(extra), 1);
    // Removing the head of the list moves the next context to the front. A second removal finds
    // nothing and returns 0, as does null.
    EXPECT_EQ(document->RemoveRenderingContext(context), 1); // the head: its successor leads
    EXPECT_EQ(document->FirstRenderingContext(), extra);
    EXPECT_EQ(document->RemoveRenderingContext(context), 0);
    EXPECT_EQ(document->RemoveRenderingContext(nullptr), 0);
}

} // namespace

namespace {

// Queries between a command and its undo (picking, fitting the camera) must not become a step
// of their own: undo still takes back the command.
TEST_F(Document, QueriesAfterACommandLeaveItsUndoInPlace) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    api_gi_display_entity(body);
    view3d view;
    vorn_camera camera = view.camera();
    camera.camera_position = position(5, 5, 50);
    camera.target = position(5, 5, 0);
    camera.width = camera.height = 100;
    view.set_camera(camera);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_gi_pick_faces(pick_event(50, 50, 1, &view), faces).ok());
    // The line of sight runs down the z axis through (5, 5). It crosses the top face at z = 10 and
    // the bottom at z = 0 and misses the four sides.
    EXPECT_EQ(faces.count(), 2);
    // Fitting the camera measures the model's box, which is the second kind of query made between
    // the command and its undo.
    document->GetDefaultCamera();
    document->OnEditUndo();
    EXPECT_EQ(part_body_count(part()), 0);
}

}  // namespace
