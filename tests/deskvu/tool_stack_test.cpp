// The tool stack, the mouse-tool protocol, edge snapping and the error report.
#include <gtest/gtest.h>

#include <cerrno>

#include "deskvu.hxx"
#include "drawix.hxx"
#include "hostkit/ui_services.hxx"
#include "makrin/construction.hxx"
#include "solcore/copy.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"

namespace {

// A tool that counts the positions it is given.
class counting_tool : public MouseTool {
  public:
    // Returns 7, a value that differs from the 1 given for events which never get here, so a test
    // can tell from processMouseEvent's result alone whether this method ran.
    int process_position_event(const input_position& p) override {
        ++positions;
        last = p.get_position();
        return 7;
    }
    int positions = 0;
    position last;
};

// The tool stack outlives a test, so every test in this fixture empties it at the end. A tag left
// behind would otherwise still answer CurrentTool and IsActiveTool in the next test.
class ToolStack : public ::testing::Test {
  protected:
    void TearDown() override { ClearAllTools(); }
};

// Zero is CurrentTool's answer for an empty stack, not a tag that matches: with nothing pushed,
// asking for tag 0 by either query still gives 0.
TEST_F(ToolStack, EmptyStackHasNoCurrentTool) {
    ClearAllTools();
    EXPECT_EQ(CurrentTool(), 0u);
    EXPECT_EQ(IsCurrentTool(0), 0);
    EXPECT_EQ(IsActiveTool(0), 0);
}

// IsCurrentTool compares with the top tag only, while IsActiveTool looks at the whole stack. With
// 22 over 11, tag 11 is therefore active but not current, and removing the lower tool leaves 22 on
// top.
TEST_F(ToolStack, TagsAreComparedDownTheStack) {
    counting_tool first, second;
    PushTool(&first, 11);
    PushTool(&second, 22);
    EXPECT_EQ(CurrentTool(), 22u);
    EXPECT_EQ(IsCurrentTool(11), 0);
    EXPECT_EQ(IsActiveTool(11), 1);
    PopTool(&first); // taken out from below
    EXPECT_EQ(IsActiveTool(11), 0);
    EXPECT_EQ(CurrentTool(), 22u);
}

TEST_F(ToolStack, PushAndPopKeepDriverSetsBalancedSetToolPushesNone) {
    ClearAllTools();
    // Counts are taken relative to this value, since the driver sets are shared state and the test
    // only cares about the change that each call makes.
    int base = rb_set_count();
    counting_tool tool;
    PushTool(&tool, 1);
    EXPECT_EQ(rb_set_count(), base + 1);
    rb_add_driver(new rubberband_line(position(0, 0, 0)));
    EXPECT_EQ(rb_driver_count(), 1);
    // A null argument takes off the current tool. The driver set that PushTool opened goes with
    // it, although a driver was still in it.
    PopTool(nullptr);
    EXPECT_EQ(rb_set_count(), base);
    EXPECT_EQ(get_first_input_event_handler(), nullptr);
    // SetTool installs the tool under its tag but opens no driver set, so the count stays at base
    // where PushTool would give base + 1.
    SetTool(&tool, 5);
    EXPECT_EQ(rb_set_count(), base);
    EXPECT_EQ(CurrentTool(), 5u);
}

TEST_F(ToolStack, LeftButtonDownReachesTheToolOthersDoNot) {
    counting_tool tool;
    PushTool(&tool, 3);
    view3d view; // looks down the z axis at the origin, 1 unit across 100 pixels
    struct event_case {
        mouse_event_type type;
        int button;
        int expected;
        int positions;
    };
    // The last two columns are the expected result and the number of positions the tool receives.
    // Only button 1 going down is mapped and passed on, giving 7 and 1; the right button and the
    // other event types give 1 and 0.
    const event_case cases[] = {{mouse_down, 1, 7, 1},
                                {mouse_down, 3, 1, 0},
                                {mouse_move, 1, 1, 0},
                                {mouse_up, 1, 1, 0},
                                {mouse_double_click, 1, 1, 0}};
    for (const event_case& c : cases) {
        // One tool serves all rows, so its count restarts for each; otherwise the first row's
        // position would be counted again in the rows after it.
        tool.positions = 0;
        EXPECT_EQ(processMouseEvent(c.type, pick_event(50, 50, c.button, &view)), c.expected) << c.type;
        EXPECT_EQ(tool.positions, c.positions) << c.type;
    }
}

TEST_F(ToolStack, UnmappedLeftButtonDownReturnsOneAndKeepsTheTool) {
    counting_tool tool;
    PushTool(&tool, 3);
    view3d view;
    // This is a copy of the camera, so the changes below have no effect until set_camera hands it
    // back to the view.
    vorn_camera side = view.camera();
    side.camera_position = position(10, 0, 0); // looks along the working plane: no position
    side.target = position(0, 0, 0);
    side.up = unit_vector(0, 0, 1);
    view.set_camera(side);
    // The pixel is the same one that maps in the test above; only the camera differs. The result
    // is 1 and not the tool's 7, because without a position process_position_event is not called.
    EXPECT_EQ(processMouseEvent(mouse_down, pick_event(50, 50, 1, &view)), 1);
    EXPECT_EQ(tool.positions, 0);
}

// A tool that takes itself off the stack and asks to be deleted while handling the event.
class self_popping_tool : public MouseTool {
  public:
    // The flag belongs to the test and must outlive the tool, as the destructor writes through
    // this pointer.
    explicit self_popping_tool(bool* deleted) : deleted_(deleted) {}
    ~self_popping_tool() override { *deleted_ = true; }
    int process_event(mouse_event_type, const pick_event&) override {
        PopTool(this);
        DeleteTool(this);
        touched = 1; // still alive: deletion waits for the event to end
        return 1;
    }
    int touched = 0;

  private:
    bool* deleted_;
};

TEST_F(ToolStack, SelfPoppedToolIsDeletedAfterTheEvent) {
    bool deleted = false;
    PushTool(new self_popping_tool(&deleted), 9);
    // The tool's process_event ignores its event, so a null view and any pixel will do here.
    processMouseEvent(mouse_down, pick_event(0, 0, 1, nullptr));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CurrentTool(), 0u);
}

// Edge snapping over the edge (0,0,0)-(10,0,0), seen from above at 0.2 units a pixel.
class EdgeSnapping : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(api_curve_line(position(0, 0, 0), position(10, 0, 0), edge).ok());
        api_gi_display_entity(edge);
        vorn_camera camera = view.camera();
        camera.camera_position = position(5, 0, 10);
        camera.target = position(5, 0, 0);
        // With a viewport of 100 by 100 pixels, 20 units across come to 0.2 units a pixel, the
        // figure pixel_x divides by.
        camera.width = camera.height = 20;
        view.set_camera(camera);
        view.set_viewport(0, 0, 100, 100);
    }
    void TearDown() override {
        // The display is emptied before the edge it shows is deleted.
        clear_display();
        api_del_entity(edge);
    }
    // The pixel above model x (on the edge's line).
    static int pixel_x(double x) { return static_cast<int>(50 + (x - 5) / 0.2); }
    EDGE* edge = nullptr;
    view3d view;
    EdgePositionMapper mapper;
};

TEST_F(EdgeSnapping, KeysChooseTheSnap) {
    using keys = pick_event::key_flags;
    struct snap_case {
        const char* what;
        double x;
        unsigned keys;
        int status;
        int type;
        position at;
        double parameter;
    };
    // Shift and control together take the nearest point: x = 3 on an edge 10 long has parameter
    // 0.3. Control alone goes to the midpoint, 5 and 0.5, though the pick is at 3. Shift alone
    // takes the vertex, and no key gives status 1 with type 0.
    const snap_case cases[] = {
        {"nearest point", 3, keys::shift_key | keys::control_key, 0, 101, position(3, 0, 0), 0.3},
        {"vertex", 0, keys::shift_key, 0, 100, position(0, 0, 0), 0.0},
        {"midpoint", 3, keys::control_key, 0, 102, position(5, 0, 0), 0.5},
        {"no key", 3, keys::no_keys, 1, 0, position(), 0.0},
    };
    for (const snap_case& c : cases) {
        input_position result;
        // A starting type that no row expects. The row without keys wants 0, so map_position has
        // to reset the type even when it makes no snap.
        result.set_type(55);
        int status = mapper.map_position(pick_event(pixel_x(c.x), 50, 1, &view, c.keys), result, 0);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(result.type(), c.type) << c.what;
        // Without a snap there is no position, parameter or edge to compare, so the row ends with
        // its status and type.
        if (c.status != 0) continue;
        EXPECT_NEAR((result.get_position() - c.at).len(), 0.0, 1e-9) << c.what;
        EXPECT_NEAR(result.parameter(), c.parameter, 1e-9) << c.what;
        EXPECT_EQ(result.data(), edge) << c.what;
    }
}

// Pixel row 0 lies 50 rows from the edge, or 10 units. Status 2 says that a snap was asked for and
// no edge was found, which differs from status 1, where no key asked for one.
TEST_F(EdgeSnapping, ShiftOverEmptySpaceIsRefused) {
    input_position result;
    EXPECT_EQ(mapper.map_position(pick_event(50, 0, 1, &view, pick_event::shift_key), result, 0), 2);
    EXPECT_EQ(mapper.map_position(pick_event(50, 0, 1, &view), result, 0), 1);
}

// The pair of null pointers ends the list, so SILENT at index 0 is its one message.
const err_mess_list silent_entries[] = {{"SILENT", ""}, {nullptr, nullptr}};
message_module silent_module("tests/deskvu/silent", silent_entries);

TEST(CheckOutcomeReport, ShowsTheKernelsTextOrTheNumber) {
    // Shown boxes collect in a list shared by the tests, so it is emptied before counting. The
    // success adds none and each of the two failures adds one, hence the size of 2 below.
    clear_message_boxes();
    EXPECT_EQ(CheckOutcome(outcome()), 1);
    EXPECT_TRUE(shown_message_boxes().empty());
    err_mess_type code = kernel_api_errmod.message_code(17);
    EXPECT_EQ(CheckOutcome(outcome(code)), 0);
    err_mess_type silent = silent_module.message_code(0);
    EXPECT_EQ(CheckOutcome(outcome(silent)), 0);
    ASSERT_EQ(shown_message_boxes().size(), 2u);
    const message_box_record& box = shown_message_boxes()[0];
    EXPECT_EQ(box.title, "VORN Error");
    EXPECT_EQ(box.text, find_err_mess(code));
    EXPECT_EQ(box.style, MB_ICONERROR);
    EXPECT_EQ(box.owner, nullptr);
    // For this code the box carries the number itself, written out in decimal.
    EXPECT_EQ(shown_message_boxes()[1].text, std::to_string(silent));
}

TEST(CheckOutcomeReport, ShowLastErrorUsesTheInformationIcon) {
    clear_message_boxes();
    // Set right before the call, because other library calls may change errno. The wording for
    // ENOENT depends on the platform, so the test only asks that there is some text.
    errno = ENOENT;
    ShowLastError();
    ASSERT_EQ(shown_message_boxes().size(), 1u);
    EXPECT_EQ(shown_message_boxes()[0].title, "Error");
    EXPECT_EQ(shown_message_boxes()[0].style, MB_ICONINFORMATION);
    EXPECT_FALSE(shown_message_boxes()[0].text.empty());
}

} // namespace
