// Cameras, the saved camera entity, 3D views and the list of views.
#include "drawix/views.hxx"

#include <algorithm>
#include <cmath>

#include "solcore/save_restore.hxx"

ENTITY_IMPLEMENT(VORN_CAMERA, ENTITY, "vorn_camera")
ENTITY_RESTORE_DEF(VORN_CAMERA, ENTITY_subclasses)

vorn_camera::vorn_camera() : camera_position(0.0, 0.0, 10.0), target(0.0, 0.0, 0.0) {}

unit_vector vorn_camera::view_direction() const {
    vector d = target - camera_position;
    if (d.len() == 0.0) return unit_vector(0.0, 0.0, -1.0);
    return normalise(d);
}

VORN_CAMERA::VORN_CAMERA(const vorn_camera& camera) : camera_(camera) {}
VORN_CAMERA::~VORN_CAMERA() { check_destroy(); }

void VORN_CAMERA::set_camera(const vorn_camera& camera) {
    backup();
    camera_ = camera;
}

void VORN_CAMERA::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_position(camera_.camera_position);
    write_position(camera_.target);
    write_vector(camera_.up);
    write_real(camera_.width);
    write_real(camera_.height);
    write_real(camera_.image_scale);
    write_real(camera_.near_distance);
    write_real(camera_.far_distance);
    write_real(camera_.focal_length);
}

void VORN_CAMERA::restore_common() {
    ENTITY::restore_common();
    camera_.camera_position = read_position();
    camera_.target = read_position();
    vector up = read_vector();
    camera_.up = up.len() > 0.0 ? normalise(up) : unit_vector(0.0, 1.0, 0.0);
    camera_.width = read_real();
    camera_.height = read_real();
    camera_.image_scale = read_real();
    camera_.near_distance = read_real();
    camera_.far_distance = read_real();
    camera_.focal_length = read_real();
}

void VORN_CAMERA::copy_common(ENTITY_LIST& list, const VORN_CAMERA* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    camera_ = from->camera_;
}
void VORN_CAMERA::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
}
void VORN_CAMERA::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void VORN_CAMERA::debug_common(FILE* fp) const {
    ENTITY::debug_common(fp);
    if (fp) std::fprintf(fp, "camera width: %g height: %g\n", camera_.width, camera_.height);
}
void VORN_CAMERA::fixup_copy(VORN_CAMERA* copy) const { ENTITY::fixup_copy(copy); }

view3d::view3d() { get_All_Views().add(this); }

view3d::~view3d() {
    notify_view_callbacks(1, this);
    get_All_Views().remove(this);
}

void view3d::set_camera(const vorn_camera& camera) {
    camera_ = camera;
    notify_view_callbacks(0, this);
}

void view3d::set_viewport(int x, int y, int width, int height) {
    vx_ = x;
    vy_ = y;
    vw_ = width > 0 ? width : 1;
    vh_ = height > 0 ? height : 1;
}

double view3d::model_per_pixel() const { return camera_.width / (vw_ > 0 ? vw_ : 1); }

namespace {
// The camera's screen axes: right and up, perpendicular to the view direction.
void screen_axes(const vorn_camera& camera, unit_vector& right, unit_vector& up) {
    unit_vector look = camera.view_direction();
    vector r = look * camera.up;
    if (r.len() < 1e-12) r = look * unit_vector(1.0, 0.0, 0.0);
    if (r.len() < 1e-12) r = look * unit_vector(0.0, 1.0, 0.0);
    right = normalise(r);
    up = normalise(right * look);
}
} // namespace

pick_ray view3d::ray_through(int x, int y) const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    double size = model_per_pixel();
    double dx = (x - vx_ - vw_ / 2.0) * size;
    double dy = (vh_ / 2.0 - (y - vy_)) * size;
    position through = camera_.camera_position + dx * right + dy * up;
    return pick_ray(through, camera_.view_direction());
}

void view3d::project(const position& p, double& x, double& y) const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    vector d = p - camera_.camera_position;
    double size = model_per_pixel();
    x = vx_ + vw_ / 2.0 + (d % right) / size;
    y = vy_ + vh_ / 2.0 - (d % up) / size;
}

void view3d::refresh() { ++refreshes_; }

driver_context::~driver_context() = default;

void view_list::add(view3d* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void view_list::remove(view3d* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (active_ == view) active_ = nullptr;
}

view_list& get_All_Views() {
    static view_list list;
    return list;
}

view_callback::~view_callback() = default;

void notify_view_callbacks(int type, view3d* view) {
    for (view_callback* callback : callbacks_of(get_view_callback_list())) callback->execute(type, view);
}

view_callback_list& get_view_callback_list() {
    static view_callback_list list;
    return list;
}
