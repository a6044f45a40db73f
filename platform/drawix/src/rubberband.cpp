// Rubber-band drivers and the stack of driver sets.
#include "drawix/rubberband.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawix/views.hxx"

// Drives the temporary graphics that follow the mouse. Drivers sit in a stack of sets: only the
// top set gets updates and repaints, while a deleted view is reported to the drivers of every set.
// Adding a driver takes a use, then runs init and start; removing it runs stop and end, then gives
// the use back, which may delete the driver. The line driver draws in rubber-band mode, where
// drawing the same line twice removes it; the view driver moves the camera instead of drawing.
rubberband_driver::~rubberband_driver() = default;

void rubberband_driver::start(const pick_event& event) {
    started_ = true;
    input_position p;
    if (map_position(event, p, 0, nullptr)) current_ = p.get_position();
}

void rubberband_driver::update(const pick_event& event) {
    input_position p;
    if (map_position(event, p, 0, nullptr)) current_ = p.get_position();
}

void rubberband_driver::stop() { started_ = false; }
void rubberband_driver::repaint(view3d*) {}
void rubberband_driver::init() {}
void rubberband_driver::end() {}
bool rubberband_driver::is_a(const char* name) const { return name && std::strcmp(name, "rubberband_driver") == 0; }
void rubberband_driver::delete_view_notify(view3d*) {}

void rubberband_driver::remove_use() {
    // The driver deletes itself with its last use, so it has to come from new, and the caller may
    // not touch it afterwards.
    if (--uses_ <= 0) delete this;
}

#define DRIVER_IS_A(CLASS)                                                                \
    bool CLASS::is_a(const char* name) const {                                            \
        return (name && std::strcmp(name, #CLASS) == 0) || rubberband_driver::is_a(name); \
    }
DRIVER_IS_A(rubberband_line)
DRIVER_IS_A(rubberband_circle)
DRIVER_IS_A(rubberband_rectangle)
DRIVER_IS_A(rubberband_drag)
DRIVER_IS_A(rubberband_window)
DRIVER_IS_A(rubberband_view)

void rubberband_line::draw() {
    const float points[6] = {static_cast<float>(from_.x()),    static_cast<float>(from_.y()),
                             static_cast<float>(from_.z()),    static_cast<float>(current_.x()),
                             static_cast<float>(current_.y()), static_cast<float>(current_.z())};
    view_->set_rubberband_mode(1);
    view_->draw_polyline_3d(2, points, 0);
    view_->set_rubberband_mode(0);
}

void rubberband_line::start(const pick_event& event) {
    rubberband_driver::start(event);
    view_ = event.view();
    drawn_ = false;
    if (view_ == nullptr) return;
    draw();
    drawn_ = true;
    view_->flush();
}

void rubberband_line::update(const pick_event& event) {
    if (view_ == nullptr || event.view() != view_) {
        // A move in another view: the line moves there.
        if (view_ && drawn_) draw();
        start(event);
        return;
    }
    // The old line is drawn over while current_ still holds its old end; after the base update
    // that end would be lost and the old line would stay on screen.
    if (drawn_) draw();
    rubberband_driver::update(event);
    draw();
    drawn_ = true;
    view_->flush();
}

void rubberband_line::stop() {
    if (view_ && drawn_) {
        draw();
        view_->flush();
    }
    view_ = nullptr;
    drawn_ = false;
    rubberband_driver::stop();
}

void rubberband_line::repaint(view3d* view) {
    // A redrawn view has lost the line: it is drawn again.
    if (view && view == view_ && drawn_) draw();
}

void rubberband_line::delete_view_notify(view3d* view) {
    if (view == view_) {
        view_ = nullptr;
        drawn_ = false;
    }
}

void rubberband_window::update(const pick_event& event) {
    rubberband_driver::update(event);
    x2_ = event.x();
    y2_ = event.y();
}

namespace {
// `offset` turned by `angle` about the unit `axis`.
vector turned_about(const vector& offset, const unit_vector& axis, double angle) {
    // Splits offset into the part along the axis, which a turn leaves alone, and the part across
    // it, which turns in its plane. Example: (1, 0, 2) about (0, 0, 1) by 90 degrees gives along
    // (0, 0, 2), across (1, 0, 0) and the result (0, 1, 2).
    vector along = (offset % axis) * axis;
    vector across = offset - along;
    return std::cos(angle) * across + std::sin(angle) * (axis * across) + along;
}
} // namespace

void rubberband_view::update(const pick_event& event) {
    if (view_ == nullptr) return;
    int dx = event.x() - x_, dy = event.y() - y_;
    x_ = event.x();
    y_ = event.y();
    vorn_camera camera = view_->camera();
    if (mode_ == PAN) {
        // The scene follows the mouse: the camera moves the other way.
        double size = view_->model_per_pixel();
        // Pixel y grows downwards, hence the opposite signs. With size 0.5, a move of dx 10 and dy
        // 4 shifts the camera by -5 along right and +2 along up; target gets the same shift, so
        // direction and distance stay.
        vector shift = -dx * size * view_->get_right() + dy * size * view_->get_up();
        camera.camera_position = camera.camera_position + shift;
        camera.target = camera.target + shift;
    } else {
        unit_vector right = view_->get_right();
        double across = dx * rate_ * M_PI / 180.0, down = dy * rate_ * M_PI / 180.0;
        vector offset = turned_about(camera.camera_position - camera.target, camera.up, across);
        offset = turned_about(offset, right, down);
        // Position and up go through the same two turns, which keeps the angle between them. The
        // inner turn leaves up as it is, since up is its own axis.
        vector up = turned_about(turned_about(camera.up, camera.up, across), right, down);
        camera.camera_position = camera.target + offset;
        if (up.len() > 0.0) camera.up = normalise(up);
    }
    view_->set_camera(camera);
    if (redraw_) view_->refresh();
}

void rubberband_view::delete_view_notify(view3d* view) {
    if (view == view_) view_ = nullptr;
}

namespace {
std::vector<std::vector<rubberband_driver*>>& sets() {
    // Starts with one empty set, and rb_pop keeps the last one, so back() is valid everywhere.
    static std::vector<std::vector<rubberband_driver*>> stack(1);
    return stack;
}

void release_set(std::vector<rubberband_driver*>& set) {
    std::vector<rubberband_driver*> drivers;
    // Emptied before the calls, so that a driver which reaches back into these functions from stop
    // or end no longer finds itself in the set.
    drivers.swap(set);
    for (rubberband_driver* d : drivers) {
        d->stop();
        d->end();
        d->remove_use();
    }
}
} // namespace

void rb_push() { sets().emplace_back(); }

void rb_pop() {
    release_set(sets().back());
    if (sets().size() > 1) sets().pop_back();
}

void rb_add_driver(rubberband_driver* driver) {
    if (driver == nullptr) return;
    auto& top = sets().back();
    if (std::find(top.begin(), top.end(), driver) != top.end()) return;
    driver->add_use();
    top.push_back(driver);
    driver->init();
    driver->start(last_pick_event());
}

void rb_remove_driver(rubberband_driver* driver) {
    for (auto& set : sets()) {
        auto it = std::find(set.begin(), set.end(), driver);
        if (it == set.end()) continue;
        set.erase(it);
        driver->stop();
        driver->end();
        driver->remove_use();
        return;
    }
}

void rb_clear_drivers(int all) {
    if (!all) {
        release_set(sets().back());
        return;
    }
    while (sets().size() > 1) rb_pop();
    release_set(sets().back());
}

void rb_repaint_notify(view3d* view) {
    for (rubberband_driver* d : sets().back()) d->repaint(view);
}

void rb_delete_view_notify(view3d* view) {
    for (auto& set : sets())
        for (rubberband_driver* d : set) d->delete_view_notify(view);
}

void rb_update(const pick_event& event) {
    // Walks a copy, so a driver's update may change the set without breaking the loop; a driver
    // added meanwhile waits for the next event.
    std::vector<rubberband_driver*> drivers = sets().back();
    for (rubberband_driver* d : drivers) d->update(event);
}

int rb_set_count() { return static_cast<int>(sets().size()); }
int rb_driver_count() { return static_cast<int>(sets().back().size()); }
