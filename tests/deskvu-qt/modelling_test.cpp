// Modelling through the menus and the view: a block made with three clicks, undone and redone,
// and a block the kernel refuses, with its reason in a box.
#include "frontend_fixture.hxx"

namespace {

TEST_F(FrontEnd, ThreeClicksOfTheBlockToolMakeABlockThatUndoesAndRedoes) {
    trigger(ID_VIEW_ISOMETRIC);
    trigger(tool_id("Block"));
    EXPECT_EQ(CurrentTool(), tool_id("Block"));
    click(position(0, 0, 0));
    click(position(10, 10, 0));
    click(position(10, 10, 10));
    ASSERT_EQ(body_count(document()), 1);
    EXPECT_EQ(faces_of_first_body(document()), 6);
    EXPECT_TRUE(window->isWindowModified());

    trigger(ID_HOST_EDIT_UNDO);
    EXPECT_EQ(body_count(document()), 0);
    EXPECT_FALSE(window->action(ID_HOST_EDIT_UNDO)->isEnabled());
    EXPECT_TRUE(window->action(ID_HOST_EDIT_REDO)->isEnabled());

    trigger(ID_HOST_EDIT_REDO);
    EXPECT_EQ(body_count(document()), 1);
    EXPECT_EQ(faces_of_first_body(document()), 6);
    EXPECT_TRUE(window->action(ID_HOST_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(window->action(ID_HOST_EDIT_REDO)->isEnabled());
}

// The constructors accept a cuboid of no height (a flat block is theirs to refuse), so the
// block the kernel refuses here is one whose base has no width: its second corner is picked
// where the first is.
TEST_F(FrontEnd, ABlockTheKernelRefusesShowsItsErrorAndMakesNothing) {
    trigger(ID_VIEW_ISOMETRIC);
    trigger(tool_id("Block"));
    click(position(0, 0, 0));
    click(position(0, 0, 0));
    click(position(0, 0, 10));
    QMessageBox* box = last_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "VORN Error");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    BODY* flat = nullptr;
    outcome refused = api_solid_block(position(0, 0, 0), position(0, 0, 10), flat);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(box->text(), QString::fromUtf8(find_err_mess(refused.error_number())));
    close_message_boxes();
    EXPECT_TRUE(open_message_boxes().isEmpty());
    EXPECT_EQ(body_count(document()), 0);
    EXPECT_EQ(CurrentTool(), tool_id("Block")); // the tool waits for the next block
}

TEST_F(FrontEnd, AWindowClosedWhileABooleanWaitsForItsToolLeavesNothingBehind) {
    trigger(ID_VIEW_ISOMETRIC);
    make_block();
    make_block(position(5, 5, 5), position(15, 15, 15));
    trigger(tool_id("Unite"));
    // A Shift-click picks the blank and waits for the tool.
    QTest::mouseMove(view(), pixel_of(position(2, 2, 0)));
    click(pixel_of(position(1, 1, 0)), Qt::ShiftModifier);
    ASSERT_EQ(body_count(document()), 2);
    auto* unite = static_cast<BooleanTool*>(get_first_input_event_handler());
    ASSERT_EQ(unite->GetPickedCount(), 1);
    delete window;
    EXPECT_EQ(unite->GetPickedCount(), 0); // the bodies that went are forgotten
    window = nullptr;
    EXPECT_TRUE(app->windows().isEmpty());
    // The tool forgot the bodies of the document that went: setting another is safe.
    window = app->new_window();
    window->set_discard_on_close(true);
    trigger(tool_id("Line"));
    EXPECT_EQ(CurrentTool(), tool_id("Line"));
}

TEST_F(FrontEnd, EveryToolOfTheMenuIsSetWithItsOwnIdentifier) {
    int tools = 0;
    for (unsigned id = ID_HOST_TOOL_FIRST; QAction* action = window->action(id); ++id) {
        if (action->text().remove('&') == "No Tool") break;
        action->trigger();
        // A tool that ends with its gesture is pushed over the one before; each is on top.
        EXPECT_EQ(CurrentTool(), id) << action->text().toStdString();
        ++tools;
    }
    EXPECT_EQ(tools, 34);
    trigger(tool_id("No Tool"));
    EXPECT_EQ(CurrentTool(), 0u);
}

} // namespace
