// Input handlers, position mappers, rubber-band driver sets, views and the saved camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "drawix.hxx"
#include "solcore/copy.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/save_restore.hxx"

namespace {

// Small handlers, mappers, drivers and callbacks that count or record their calls are fed made-up
// mouse events, and the tests compare what they heard with worked-out results. An event carries
// pixel coordinates and a view; the view's camera and viewport turn the pixel into a ray, which a
// mapper turns into a model position or a driver into feedback. The handler stack, mapper stack,
// driver sets, view list and silhouette setting are shared by the tests, so a test that changes
// one puts it back before it ends. Several tests use a viewport of 100 by 100 pixels, which puts
// the view's centre at pixel (50, 50).
class recording_handler : public input_event_handler {
  public:
    int process_event(mouse_event_type type, const pick_event&) override {
        last_type = type;
        // The value 5 differs from the 1 that processMouseEvent gives with an empty stack, so the
        // caller can tell that the answer came from this handler.
        return 5;
    }
    void activate() override { ++activations; }
    int last_type = -1;
    int activations = 0;
};

TEST(HandlerStack, TheTopHandlerHearsEveryEvent) {
    recording_handler a, b;
    push_input_event_handler(&a);
    push_input_event_handler(&b);
    EXPECT_EQ(get_first_input_event_handler(), &b);
    EXPECT_EQ(processMouseEvent(mouse_up, pick_event()), 5);
    EXPECT_EQ(b.last_type, mouse_up);
    EXPECT_EQ(a.last_type, -1);
    EXPECT_TRUE(remove_input_event_handler(&b));
    EXPECT_EQ(a.activations, 2); // pushed, then on top again
    // A handler already taken off is reported as not found, and the stack stays as it was: the
    // next pop still yields a.
    EXPECT_FALSE(remove_input_event_handler(&b));
    EXPECT_EQ(pop_input_event_handler(), &a);
    EXPECT_EQ(get_first_input_event_handler(), nullptr);
    EXPECT_EQ(processMouseEvent(mouse_down, pick_event()), 1);
}

class refusing_mapper : public position_mapper {
  public:
    explicit refusing_mapper(EMappingStatus status) : status_(status) {}
    // The position is written whatever the status, so (7, 7, 7) marks a result that came from this
    // mapper and not from the working plane.
    EMappingStatus map_position(const pick_event&, input_position& p, int) override {
        p.set_position(position(7, 7, 7));
        return status_;
    }

  private:
    EMappingStatus status_;
};

TEST(Mappers, TheStackDecidesAndTheWorkingPlaneIsTheDefault) {
    view3d view;
    vorn_camera camera = view.camera();
    camera.camera_position = position(0, 0, 10);
    camera.width = camera.height = 10;
    view.set_camera(camera);
    view.set_viewport(0, 0, 100, 100);
    // Ten units of camera width over 100 pixels make 0.1 unit a pixel; pixel 60 is 10 pixels right
    // of the centre, hence x = 1.
    pick_event event(60, 50, 1, &view); // one unit to the right of the centre
    input_position p;
    ASSERT_EQ(map_position(event, p, 0, nullptr), 1);
    EXPECT_NEAR((p.get_position() - position(1, 0, 0)).len(), 0.0, 1e-12);

    refusing_mapper passes(position_mapper::not_mapped), refuses(position_mapper::refused),
        maps(position_mapper::mapped);
    push_position_mapper(&passes, 3);
    EXPECT_EQ(get_position_mapper_tag(), 3u);
    EXPECT_EQ(map_position(event, p, 0, nullptr), 1); // passed on to the default
    push_position_mapper(&refuses, 4);
    // A refusal ends the mapping with 0, where not_mapped above let the default try.
    EXPECT_EQ(map_position(event, p, 0, nullptr), 0);
    // The mapper given as an argument is asked before the stack, so its answer counts although the
    // refusing one is still on top.
    EXPECT_EQ(map_position(event, p, 0, &maps), 1);
    EXPECT_NEAR((p.get_position() - position(7, 7, 7)).len(), 0.0, 0.0);
    EXPECT_EQ(pop_position_mapper(), &refuses);
    EXPECT_EQ(pop_position_mapper(), &passes);

    // Pixel (60, 40) looks at x = 1, y = 1, since pixel rows grow downward. The ray misses the
    // line x = 3, and the result is the line's point nearest to it, (3, 1, 0).
    line_position_mapper along_y(position(3, 0, 0), unit_vector(0, 1, 0));
    ASSERT_EQ(along_y.map_position(pick_event(60, 40, 1, &view), p, 0), position_mapper::mapped);
    EXPECT_NEAR((p.get_position() - position(3, 1, 0)).len(), 0.0, 1e-12);
    // The plane's normal is x while the ray runs along z, so the two have no single meeting point
    // and the mapper refuses.
    plane_position_mapper side(position(0, 0, 0), unit_vector(1, 0, 0));
    EXPECT_EQ(side.map_position(event, p, 0), position_mapper::refused); // the ray runs in it
}

// Counts the calls and passes them on to the base class, so started() still follows the driver's
// real state.
class counting_driver : public rubberband_driver {
  public:
    explicit counting_driver(int* destroyed) : destroyed_(destroyed) {}
    ~counting_driver() override { ++*destroyed_; }
    void update(const pick_event& event) override {
        ++updates;
        rubberband_driver::update(event);
    }
    void stop() override {
        ++stops;
        rubberband_driver::stop();
    }
    int updates = 0;
    int stops = 0;

  private:
    // Points at a counter owned by the test, because the count is read after the driver itself is
    // gone.
    int* destroyed_;
};

TEST(DriverSets, DriversFollowTheMouseAndGoWithTheirSet) {
    // Empties the bottom set first, so that no driver left there also hears the moves below.
    rb_clear_drivers(1);
    int destroyed = 0;
    rb_push();
    auto* driver = new counting_driver(&destroyed);
    // Without this extra use rb_pop would destroy the driver, and the checks of stops and
    // started() would read freed memory.
    driver->add_use(); // the test keeps one use to look at it
    rb_add_driver(driver);
    EXPECT_TRUE(driver->started());
    // No handler is on the stack here; the moves reach the drivers through the default handling.
    processMouseEvent(mouse_move, pick_event());
    processMouseEvent(mouse_move, pick_event());
    EXPECT_EQ(driver->updates, 2);
    rb_pop();
    EXPECT_EQ(driver->stops, 1);
    EXPECT_FALSE(driver->started());
    EXPECT_EQ(destroyed, 0);
    // Gives up the last use, which is what destroys the driver; the pop had only released the
    // set's own.
    driver->remove_use();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(rb_set_count(), 1);
}

TEST(ReadyDrivers, KeepTheirFeedback) {
    view3d view;
    view.set_viewport(0, 0, 100, 100);
    rubberband_circle circle(position(0, 0, 0), rubberband_circle::CENTER_EDGE);
    // Pixel 75 is 25 of 100 pixels from the centre, so the radius is a quarter of the camera's
    // width.
    circle.update(pick_event(75, 50, 0, &view)); // a quarter of the camera's width across
    EXPECT_NEAR(circle.radius(), 0.25 * view.camera().width, 1e-12);
    EXPECT_TRUE(circle.is_a("rubberband_circle"));
    EXPECT_TRUE(circle.is_a("rubberband_driver"));
    EXPECT_FALSE(circle.is_a("rubberband_line"));
    rubberband_view orbit(pick_event(50, 50, 1, &view), rubberband_view::ORBIT, 0, 1.0);
    vorn_camera before = view.camera();
    before.up = unit_vector(0, 1, 0);
    before.camera_position = position(0, 0, 10);
    view.set_camera(before);
    // The mouse goes 90 pixels to the right, beyond the viewport's edge, and the camera swings
    // from (0, 0, 10) to (10, 0, 0), keeping its distance of 10.
    orbit.update(pick_event(140, 50, 0, &view)); // 90 degrees about the up vector
    EXPECT_NEAR((view.camera().camera_position - position(10, 0, 0)).len(), 0.0, 1e-9);
}

TEST(SavedCamera, RoundTripsThroughASave) {
    vorn_camera camera;
    camera.width = 12.5;
    camera.image_scale = 0.07;
    camera.target = position(1, 2, 3);
    VORN_CAMERA* saved = nullptr;
    ASSERT_TRUE(api_frame("make camera", [&] { saved = new VORN_CAMERA(camera); }).ok());
    ENTITY_LIST list;
    list.add(saved);
    std::FILE* fp = std::tmpfile();
    ASSERT_TRUE(api_save_entity_list(fp, true, list).ok());
    // Saving leaves the file position at the end; restoring reads from the current position, so it
    // must go back to the start.
    std::rewind(fp);
    ENTITY_LIST restored;
    ASSERT_TRUE(api_restore_entity_list(fp, true, restored).ok());
    std::fclose(fp);
    ASSERT_EQ(restored.count(), 1);
    ASSERT_TRUE(is_VORN_CAMERA(restored[0]));
    // A reference into the restored entity, valid only until that entity is deleted at the end of
    // the test.
    const vorn_camera& back = static_cast<VORN_CAMERA*>(restored[0])->camera();
    EXPECT_DOUBLE_EQ(back.width, 12.5);
    EXPECT_DOUBLE_EQ(back.image_scale, 0.07);
    EXPECT_NEAR((back.target - position(1, 2, 3)).len(), 0.0, 1e-15);
    api_del_entity(saved);
    api_del_entity(restored[0]);
}

class counting_view_callback : public view_callback {
  public:
    // The type is used directly as an index, so it must be 0, 1 or 2.
    void execute(int type, view3d*) override { ++heard[type]; }
    int heard[3] = {0, 0, 0};
};

TEST(Views, RegisterThemselvesAndTellTheirCallbacks) {
    counting_view_callback callback;
    get_view_callback_list().add(&callback);
    // Counts are compared with this starting value, so views that exist already do not matter.
    int views = get_All_Views().count();
    {
        view3d view;
        EXPECT_EQ(get_All_Views().count(), views + 1);
        get_All_Views().set_active(&view);
        view.set_camera(view.camera());
        zoom_window(&view, 25, 25, 75, 75);
        EXPECT_NEAR(view.camera().width, 0.5, 1e-12);
    }
    // The active view has been destroyed with no earlier active one to return to, so the list must
    // hold null and not a dangling pointer.
    EXPECT_EQ(get_All_Views().active(), nullptr);
    EXPECT_EQ(get_All_Views().count(), views);
    EXPECT_EQ(callback.heard[0], 2);
    EXPECT_EQ(callback.heard[1], 1);
    // The list holds the address of a local object, which has to come off before the test returns.
    get_view_callback_list().remove(&callback);
}

} // namespace

namespace {

// A driver that keeps the pixels of what the view draws.
class recording_driver : public driver_context {
  public:
    int draw_polyline_2d(int count, const float* points, int) override {
        // Each point is an x, y pair, so count points take 2 * count floats; they are copied so
        // that each picture can be compared later.
        lines.emplace_back(points, points + 2 * count);
        return 0;
    }
    std::vector<std::vector<float>> lines;
};

TEST(Views, PerspectiveAndParallelProjections) {
    view3d view;
    view.set_viewport(0, 0, 100, 100);
    vorn_camera camera;
    camera.camera_position = position(0, 0, 10);
    camera.target = position(0, 0, 0);
    camera.width = camera.height = 10;
    view.set_camera(camera);
    EXPECT_NEAR((view.get_out() - unit_vector(0, 0, 1)).len(), 0.0, 1e-12);
    EXPECT_NEAR((view.viewpoint() - position(0, 0, 10)).len(), 0.0, 1e-12);
    double x = 0, y = 0;
    // At 10 pixels a unit, 2.5 units are 25 pixels right of the centre: 75.
    view.project(position(2.5, 0, 5), x, y); // parallel: depth does not matter
    EXPECT_NEAR(x, 75.0, 1e-9);
    view.set_perspective(true);
    // The eye is at z = 10, so this point is 5 away and the target's plane 10. The offset grows by
    // 10 / 5, from 25 to 50 pixels.
    view.project(position(2.5, 0, 5), x, y); // half-way to the eye: twice as far out
    EXPECT_NEAR(x, 100.0, 1e-9);
    view.project(position(2.5, 0, 0), x, y); // on the target's plane as in parallel
    EXPECT_NEAR(x, 75.0, 1e-9);
    pick_ray ray = view.ray_through(75, 50);
    EXPECT_NEAR((ray.point() - position(0, 0, 10)).len(), 0.0, 1e-12);
    // The ray goes from the eye to (2.5, 0, 0), so its cosine with the view direction is 10 /
    // sqrt(106.25), about 0.970.
    EXPECT_NEAR(ray.direction() % vector(0, 0, -1), 10.0 / std::sqrt(10.0 * 10.0 + 2.5 * 2.5), 1e-12);
    // The default mapping finds where the perspective ray meets the working plane.
    input_position where;
    ASSERT_TRUE(map_position(pick_event(75, 50, 1, &view), where, 0, nullptr));
    EXPECT_NEAR((where.get_position() - position(2.5, 0, 0)).len(), 0.0, 1e-9);
}

TEST(Views, ADriverReceivesTheProjectedPixels) {
    view3d view;
    recording_driver driver;
    view.set_driver_context(&driver);
    EXPECT_EQ(driver.get_view3d(), &view);
    view.set_viewport(0, 0, 100, 100);
    position line[2] = {position(0, 0, 0), position(0.25 * view.camera().width, 0, 0)};
    view.draw_polyline_3d_positions(2, line, 0);
    ASSERT_EQ(driver.lines.size(), 1u);
    // A recorded line is x0, y0, x1, y1, so indices 0 and 2 are the two x values.
    EXPECT_FLOAT_EQ(driver.lines[0][0], 50.0f);
    EXPECT_FLOAT_EQ(driver.lines[0][2], 75.0f);
    view.set_rubberband_mode(1);
    EXPECT_EQ(driver.get_rubberband_mode(), 1);
    // The driver was declared after the view and is destroyed first, so it is detached while both
    // still exist.
    view.set_driver(nullptr);
}

TEST(Views, TheViewActiveBeforeComesBackWhenTheActiveOneGoes) {
    view3d first;
    get_All_Views().set_active(&first);
    {
        auto* loading = new view3d;
        get_All_Views().set_active(loading);
        delete loading;
    }
    EXPECT_EQ(get_All_Views().active(), &first);
}

TEST(ReadyDrivers, APanMovesCameraAndTargetWithTheMouse) {
    view3d view;
    view.set_viewport(0, 0, 100, 100);
    vorn_camera camera = view.camera();
    camera.up = unit_vector(0, 1, 0);
    view.set_camera(camera);
    rubberband_view pan(pick_event(50, 50, 1, &view), rubberband_view::PAN, 0);
    pan.update(pick_event(60, 50, 1, &view)); // ten pixels to the right
    double pixel = view.model_per_pixel();
    // The camera moves against the mouse so that the model seems to follow it; moving target and
    // camera by the same amount keeps the view direction.
    EXPECT_NEAR(view.camera().target.x(), -10 * pixel, 1e-12);
    EXPECT_NEAR(view.camera().camera_position.x(), -10 * pixel, 1e-12);
    view3d* gone = nullptr;
    {
        view3d other;
        gone = &other;
        // The set keeps this driver after the view it works in has been destroyed at the closing
        // brace.
        rb_add_driver(new rubberband_view(pick_event(0, 0, 1, &other), rubberband_view::ORBIT, 0));
    }
    EXPECT_NE(gone, nullptr);
    processMouseEvent(mouse_move, pick_event(5, 5, 1, nullptr)); // the driver forgot the view
    rb_clear_drivers(1);
}

TEST(Silhouettes, TheSettingReturnsThePreviousOne) {
    EXPECT_EQ(dynamic_silhouette_display(0), 1);
    EXPECT_EQ(silhouette_display(), 0);
    // Puts the setting back to 1 for later tests and shows that the 0 had been stored.
    EXPECT_EQ(dynamic_silhouette_display(1), 0);
}

TEST(Zoom, BetweenTwoEventsOfOneView) {
    view3d view, other;
    view.set_viewport(0, 0, 100, 100);
    double width = view.camera().width;
    zoom_window(pick_event(0, 0, 1, &view), pick_event(50, 50, 1, &other), 1); // two views
    EXPECT_DOUBLE_EQ(view.camera().width, width);
    int refreshes = view.refresh_count();
    // The window spans 50 of 100 pixels, so the width halves, and the whole zoom costs one
    // refresh.
    zoom_window(pick_event(0, 0, 1, &view), pick_event(50, 50, 1, &view), 1);
    EXPECT_NEAR(view.camera().width, 0.5 * width, 1e-12);
    EXPECT_EQ(view.refresh_count(), refreshes + 1);
}

} // namespace

// The line driver draws each line twice in rubber-band mode (once to show it, once to take it
// back): the drawn pictures of one view pair up, and a repaint shows the line once more.
TEST(ReadyDrivers, TheLineDrawsAndTakesBackItsPicture) {
    view3d view;
    recording_driver driver;
    view.set_driver_context(&driver);
    view.set_viewport(0, 0, 100, 100);
    rubberband_line line(position(0, 0, 0));
    line.start(pick_event(50, 50, 1, &view));
    ASSERT_EQ(driver.lines.size(), 1u);
    // An update adds two pictures, the old line to take it back and then the new one: 1 + 2 = 3.
    line.update(pick_event(75, 50, 0, &view));
    ASSERT_EQ(driver.lines.size(), 3u);
    EXPECT_EQ(driver.lines[1], driver.lines[0]); // the old line again: taken back
    EXPECT_FLOAT_EQ(driver.lines[2][0], 50.0f);  // from the fixed point ...
    EXPECT_FLOAT_EQ(driver.lines[2][2], 75.0f);  // ... to the mouse
    line.repaint(&view);
    EXPECT_EQ(driver.lines.size(), 4u);
    view3d other;
    line.repaint(&other); // another view has no line
    EXPECT_EQ(driver.lines.size(), 4u);
    line.stop();
    // Stopping draws the current line once more to take it back, so the fifth picture equals the
    // third.
    ASSERT_EQ(driver.lines.size(), 5u);
    EXPECT_EQ(driver.lines[4], driver.lines[2]);
    line.stop(); // nothing left to take back
    EXPECT_EQ(driver.lines.size(), 5u);
    // A view that goes away is forgotten: nothing is drawn in it afterwards.
    line.start(pick_event(50, 50, 1, &view));
    line.delete_view_notify(&view);
    line.stop();
    // The sixth picture comes from the second start; the stop after the notice adds none.
    EXPECT_EQ(driver.lines.size(), 6u);
    EXPECT_EQ(driver.get_rubberband_mode(), 0);
    view.set_driver(nullptr);
}
