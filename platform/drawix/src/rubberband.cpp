// Rubber-band drivers and the stack of driver sets.
#include "drawix/rubberband.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawix/views.hxx"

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
    if (--uses_ <= 0) delete this;
}

#define DRIVER_IS_A(CLASS)                                                                \
    bool CLASS::is_a(const char* name) const {                                            \
        return (name && std::strcmp(name, #CLASS) == 0) || rubberband_driver::is_a(name); \
    }
DRIVER_IS_A(rb_line_driver)
DRIVER_IS_A(rb_circle_driver)
DRIVER_IS_A(rb_rectangle_driver)
DRIVER_IS_A(rb_drag_driver)
DRIVER_IS_A(rb_window_driver)
DRIVER_IS_A(rb_view_driver)

void rb_window_driver::update(const pick_event& event) {
    rubberband_driver::update(event);
    x2_ = event.x();
    y2_ = event.y();
}

void rb_view_driver::update(const pick_event& event) {
    if (view_ == nullptr) return;
    // Orbit about the target: horizontal motion turns about the camera's up vector.
    double angle = (event.x() - x_) * rate_ * M_PI / 180.0;
    x_ = event.x();
    y_ = event.y();
    vorn_camera camera = view_->camera();
    vector offset = camera.camera_position - camera.target;
    const unit_vector& axis = camera.up;
    vector along = (offset % axis) * axis;
    vector across = offset - along;
    vector turned = std::cos(angle) * across + std::sin(angle) * (axis * across) + along;
    camera.camera_position = camera.target + turned;
    view_->set_camera(camera);
}

void rb_view_driver::delete_view_notify(view3d* view) {
    if (view == view_) view_ = nullptr;
}

namespace {
std::vector<std::vector<rubberband_driver*>>& sets() {
    static std::vector<std::vector<rubberband_driver*>> stack(1);
    return stack;
}

void release_set(std::vector<rubberband_driver*>& set) {
    std::vector<rubberband_driver*> drivers;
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

void rb_update(const pick_event& event) {
    std::vector<rubberband_driver*> drivers = sets().back();
    for (rubberband_driver* d : drivers) d->update(event);
}

int rb_set_count() { return static_cast<int>(sets().size()); }
int rb_driver_count() { return static_cast<int>(sets().back().size()); }
