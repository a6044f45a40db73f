// Cameras, the saved camera entity, 3D views with their projections and drawing, the base
// driver, and the list of views.
#include "drawix/views.hxx"

#include <algorithm>
#include <cmath>

#include "drawix/rendering_contexts.hxx"
#include "drawix/rubberband.hxx"
#include "solcore/save_restore.hxx"

// Turns a camera and a viewport into a picture: view3d converts between pixels and model positions
// and passes drawing to its driver_context. The base driver projects 3D calls through its view and
// hands them to the 2D calls, which do nothing until a derived driver supplies them. Without a
// driver, drawing calls return 0 and settings stay in the view. Views enter a global list when
// built and leave it when destroyed; camera changes, redraws and deletion are announced to the
// view callbacks. VORN_CAMERA is the camera's saved form.
ENTITY_IMPLEMENT(VORN_CAMERA, ENTITY, "vorn_camera")
ENTITY_RESTORE_DEF(VORN_CAMERA, ENTITY_subclasses)

vorn_camera::vorn_camera() : camera_position(0.0, 0.0, 10.0), target(0.0, 0.0, 0.0) {}

unit_vector vorn_camera::view_direction() const {
    vector d = target - camera_position;
    // With eye and target in one place there is no direction to normalise, so the view looks down
    // -z, as the default camera does.
    if (d.len() == 0.0) return unit_vector(0.0, 0.0, -1.0);
    return normalise(d);
}

VORN_CAMERA::VORN_CAMERA(const vorn_camera& camera) : camera_(camera) {}
VORN_CAMERA::~VORN_CAMERA() { check_destroy(); }

void VORN_CAMERA::set_camera(const vorn_camera& camera) {
    // Comes before the assignment, while the entity still holds the old camera.
    backup();
    camera_ = camera;
}

void VORN_CAMERA::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    // restore_common reads these values back in exactly this order, so a field added or moved here
    // has to be added or moved there too.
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
    // Read as a plain vector, since a stored up of zero length can't be normalised; it is replaced
    // by the y axis.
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
// The camera is copied by value and points to no entity, so scanning and fixing add nothing to the
// base class.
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
    // Rubber bands, last event and callbacks hear of the deletion while the view is still whole
    // and listed; after this nobody may use the pointer. The driver isn't deleted, and it is
    // unhooked only if it hasn't been given another view since.
    rb_delete_view_notify(this);
    forget_view_of_last_event(this);
    notify_view_callbacks(VIEW_DELETED, this);
    get_All_Views().remove(this);
    if (driver_ && driver_->get_view3d() == this) driver_->set_view3d(nullptr);
}

void view3d::set_camera(const vorn_camera& camera) {
    camera_ = camera;
    invalidate_camera();
    notify_view_callbacks(VIEW_CAMERA_CHANGED, this);
}

void view3d::set_viewport(int x, int y, int width, int height) {
    vx_ = x;
    vy_ = y;
    // A viewport may have no area (a window not shown yet); nothing divides by its size.
    vw_ = width > 0 ? width : 0;
    vh_ = height > 0 ? height : 0;
    invalidate_ctm();
}

void view3d::resize(int width, int height) { set_viewport(vx_, vy_, width, height); }

double view3d::model_per_pixel() const {
    // The coarser of the two scales is used for both directions, so the camera's whole width and
    // height fit. Width 20 over 400 pixels is 0.05, height 10 over 100 pixels is 0.1: the result
    // is 0.1, and the width takes 200 pixels. An empty side counts as one pixel.
    double across = camera_.width / (vw_ > 0 ? vw_ : 1);
    double down = camera_.height / (vh_ > 0 ? vh_ : 1);
    return std::max(across, down);
}

void vorn_camera::screen_axes(unit_vector& right, unit_vector& up) const {
    unit_vector look = view_direction();
    // right is look x up. When up is parallel to look the product vanishes and the x axis stands
    // in, then the y axis; look can't be parallel to both.
    vector r = look * this->up;
    if (r.len() < 1e-12) r = look * unit_vector(1.0, 0.0, 0.0);
    if (r.len() < 1e-12) r = look * unit_vector(0.0, 1.0, 0.0);
    right = normalise(r);
    // Computed again from right and look, so the axes are at right angles even when the camera's
    // up leans. Look (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0) and up (0, 1, 0).
    up = normalise(right * look);
}

namespace {
void screen_axes(const vorn_camera& camera, unit_vector& right, unit_vector& up) { camera.screen_axes(right, up); }
} // namespace

unit_vector view3d::get_right() const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    return right;
}

unit_vector view3d::get_up() const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    return up;
}

unit_vector view3d::get_out() const { return -camera_.view_direction(); }

position view3d::drawable_to_world(double x, double y) const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    double size = model_per_pixel();
    // The viewport's centre falls on the target, and pixel y grows downwards while up grows
    // upwards. In a 400 by 100 viewport at (0, 0) with size 0.1, pixel (250, 30) is 5 along right
    // and 2 along up from the target.
    double dx = (x - vx_ - vw_ / 2.0) * size;
    double dy = (vh_ / 2.0 - (y - vy_)) * size;
    return camera_.target + dx * right + dy * up;
}

pick_ray view3d::ray_through(int x, int y) const {
    position on_target_plane = drawable_to_world(x, y);
    if (perspective_) {
        // The ray leaves the eye through the pixel's point on the target's plane. If that point is
        // the eye itself there is no direction, and the parallel ray below is used.
        vector through = on_target_plane - camera_.camera_position;
        if (through.len() > 0.0) return pick_ray(camera_.camera_position, normalise(through));
    }
    // A parallel ray starts on the camera's plane, so that it sees everything in front of it.
    unit_vector look = camera_.view_direction();
    position start = on_target_plane - camera_.distance() * look;
    return pick_ray(start, look);
}

void view3d::project(const position& p, double& x, double& y) const {
    unit_vector right, up;
    screen_axes(camera_, right, up);
    double size = model_per_pixel();
    // Offsets are measured from the target, which lands in the viewport's centre; this reverses
    // drawable_to_world for points in the target's plane.
    vector d = p - camera_.target;
    double across = d % right, down = d % up;
    if (perspective_) {
        vector from_eye = p - camera_.camera_position;
        // Depth is measured along the look direction, so offsets shrink as it grows: at distance
        // 10 and depth 20 the ratio is 0.5, and a point 4 to the right is drawn as if at 2. Behind
        // the eye the depth is negative and the point comes out mirrored.
        double depth = from_eye % camera_.view_direction();
        double ratio = camera_.distance() / depth; // infinite in the eye's plane
        across = (from_eye % right) * ratio;
        down = (from_eye % up) * ratio;
    }
    x = vx_ + vw_ / 2.0 + across / size;
    y = vy_ + vh_ / 2.0 - down / size;
}

void view3d::set_driver_context(driver_context* driver) {
    // The link runs both ways: the view draws through the driver and the driver projects through
    // the view. Null detaches the view, and settings kept in own_context_ are not passed on here
    // to a driver set later.
    driver_ = driver;
    if (driver_) driver_->set_view3d(this);
}

void view3d::refresh() {
    ++refreshes_;
    if (driver_) {
        driver_->clear();
        draw_view_contents(this);
        driver_->flush();
    }
    notify_view_callbacks(VIEW_REDRAWN, this);
}

view_context& view3d::get_view_context() { return driver_ ? driver_->context() : own_context_; }
void view3d::set_view_context(const view_context& context) {
    view_context& target = get_view_context();
    // The settings go through the driver, which keeps its pens in step with them.
    if (driver_) {
        driver_->set_foreground_rgb(context.foreground);
        driver_->set_background_rgb(context.background);
        driver_->set_drawing_mode(context.mode);
        driver_->set_line_style(context.style);
        driver_->set_line_width(context.line_width);
        driver_->set_point_style(context.point_style);
        driver_->set_point_size(context.point_size);
        driver_->set_rubberband_mode(context.rubberband_mode);
    }
    target = context;
}
void view3d::set_foreground_rgb(const rgb_color& colour) {
    if (driver_)
        driver_->set_foreground_rgb(colour);
    else
        own_context_.foreground = colour;
}
void view3d::set_rubberband_mode(int on) {
    if (driver_)
        driver_->set_rubberband_mode(on);
    else
        own_context_.rubberband_mode = on;
}
int view3d::get_rubberband_mode() { return driver_ ? driver_->get_rubberband_mode() : own_context_.rubberband_mode; }
void view3d::clear() {
    if (driver_) driver_->clear();
}
void view3d::flush() {
    if (driver_) driver_->flush();
}

int view3d::draw_polyline_3d(int count, const float* points, int closed) {
    return driver_ ? driver_->draw_polyline_3d(count, points, closed) : 0;
}

int view3d::draw_polyline_3d_positions(int count, const position* points, int closed) {
    if (driver_ == nullptr || points == nullptr || count <= 0) return 0;
    std::vector<float> xyz;
    // Widened before the multiplication, so a large count can't overflow int.
    xyz.reserve(3 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis) xyz.push_back(static_cast<float>(points[i].coordinate(axis)));
    return driver_->draw_polyline_3d(count, xyz.data(), closed);
}

int view3d::draw_polyline_2d(int count, const float* points, int closed) {
    return driver_ ? driver_->draw_polyline_2d(count, points, closed) : 0;
}
int view3d::draw_point_3d(const position& p) { return driver_ ? driver_->draw_point_3d(p) : 0; }
int view3d::draw_point_2d(float x, float y) { return driver_ ? driver_->draw_point_2d(x, y) : 0; }
int view3d::draw_line(const position& from, const position& to) { return driver_ ? driver_->draw_line(from, to) : 0; }
int view3d::set_pixel(float x, float y) { return driver_ ? driver_->set_pixel(x, y) : 0; }
int view3d::draw_text_3d(const position& p, const char* text) { return driver_ ? driver_->draw_text_3d(p, text) : 0; }
int view3d::draw_text_2d(float x, float y, const char* text) {
    return driver_ ? driver_->draw_text_2d(x, y, text) : 0;
}
void view3d::get_color_map(ColorMode& mode, int& red, int& green, int& blue) {
    if (driver_) {
        driver_->get_color_map(mode, red, green, blue);
        return;
    }
    mode = TRUE_COLOR_MODE;
    red = green = blue = 256;
}
void view3d::image_start(int x, int y, int width, int height) {
    if (driver_) driver_->image_start(x, y, width, height);
}
int view3d::draw_scanline(int x, int y, int count, const int* pixels) {
    return driver_ ? driver_->draw_scanline(x, y, count, pixels) : 0;
}
void view3d::image_end() {
    if (driver_) driver_->image_end();
}
int view3d::copy_to_clipboard() { return driver_ ? driver_->copy_to_clipboard() : 0; }

// ---- the base driver: settings only --------------------------------------------------------

driver_context::~driver_context() = default;

void driver_context::set_view3d(view3d* view) { view_ = view; }
void driver_context::name_window(const char*) {}
int driver_context::get_driver_capabilities() { return 0; }
void* driver_context::get_display() { return nullptr; }
void* driver_context::get_device_context() { return nullptr; }
void driver_context::release_device_context(void*) {}
int driver_context::is_valid() { return view_ != nullptr; }
void driver_context::set_display_window(void*) {}
void* driver_context::get_display_window() { return nullptr; }
void driver_context::set_viewport(int x, int y, int width, int height) {
    // The viewport is kept in the view; the base driver holds no copy, and without a view the call
    // is dropped and get_viewport reports zeros.
    if (view_) view_->set_viewport(x, y, width, height);
}
void driver_context::get_viewport(int& x, int& y, int& width, int& height) {
    x = view_ ? view_->viewport_x() : 0;
    y = view_ ? view_->viewport_y() : 0;
    width = view_ ? view_->viewport_width() : 0;
    height = view_ ? view_->viewport_height() : 0;
}
void driver_context::recompute_viewport() {}
void driver_context::clear() {}
void driver_context::flush() {}
void driver_context::set_foreground_color(int) {}
void driver_context::set_foreground_rgb(const rgb_color& colour) { context_.foreground = colour; }
int driver_context::get_foreground_color() { return 0; }
rgb_color driver_context::get_foreground_rgb() { return context_.foreground; }
void driver_context::set_background_color(int) {}
void driver_context::set_background_rgb(const rgb_color& colour) { context_.background = colour; }
int driver_context::get_background_color() { return 0; }
rgb_color driver_context::get_background_rgb() { return context_.background; }
void driver_context::set_foreground_to_background() { set_foreground_rgb(context_.background); }
void driver_context::set_drawing_mode(drawing_mode mode) { context_.mode = mode; }
drawing_mode driver_context::get_drawing_mode() { return context_.mode; }
void driver_context::set_line_style(line_style style) { context_.style = style; }
line_style driver_context::get_line_style() { return context_.style; }
void driver_context::set_line_width(int width) { context_.line_width = width; }
int driver_context::get_line_width() { return context_.line_width; }
void driver_context::set_point_style(int style) { context_.point_style = style; }
int driver_context::get_point_style() { return context_.point_style; }
void driver_context::set_point_size(int size) { context_.point_size = size; }
int driver_context::get_point_size() { return context_.point_size; }
// Sets nothing: the base driver has only the font named in its context and answers 1 if that is
// the one asked for. A null name is compared as an empty one.
int driver_context::set_text_font(const char* name) { return context_.font == (name ? name : "") ? 1 : 0; }
void driver_context::set_text_size(int) {}
void driver_context::set_rubberband_mode(int on) { context_.rubberband_mode = on; }
int driver_context::get_rubberband_mode() { return context_.rubberband_mode; }

int driver_context::draw_polyline_3d(int count, const float* points, int closed) {
    if (view_ == nullptr || points == nullptr || count <= 0) return 0;
    std::vector<float> pixels;
    pixels.reserve(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0;
        // Each x, y, z triple becomes one x, y pixel pair: 3 points read 9 floats and yield 6.
        view_->world_to_drawable(position(points[3 * i], points[3 * i + 1], points[3 * i + 2]), x, y);
        // Far outside the image (or at infinity) a pixel is only a direction: float keeps it.
        pixels.push_back(static_cast<float>(x));
        pixels.push_back(static_cast<float>(y));
    }
    return draw_polyline_2d(count, pixels.data(), closed);
}

// Lines and polylines in 3D both end here, so a driver that overrides this one call gets both.
int driver_context::draw_polyline_2d(int, const float*, int) { return 0; }
int driver_context::draw_point_3d(const position& p) {
    if (view_ == nullptr) return 0;
    double x = 0.0, y = 0.0;
    view_->world_to_drawable(p, x, y);
    return draw_point_2d(static_cast<float>(x), static_cast<float>(y));
}
int driver_context::draw_point_2d(float x, float y) { return set_pixel(x, y); }
int driver_context::draw_line(const position& from, const position& to) {
    float xyz[6] = {static_cast<float>(from.x()), static_cast<float>(from.y()), static_cast<float>(from.z()),
                    static_cast<float>(to.x()),   static_cast<float>(to.y()),   static_cast<float>(to.z())};
    return draw_polyline_3d(2, xyz, 0);
}
int driver_context::set_pixel(float, float) { return 0; }
int driver_context::draw_text_3d(const position& p, const char* text) {
    if (view_ == nullptr) return 0;
    double x = 0.0, y = 0.0;
    view_->world_to_drawable(p, x, y);
    return draw_text_2d(static_cast<float>(x), static_cast<float>(y), text);
}
int driver_context::draw_text_2d(float, float, const char*) { return 0; }
void driver_context::get_color_map(ColorMode& mode, int& red, int& green, int& blue) {
    mode = TRUE_COLOR_MODE;
    red = green = blue = 256;
}
void driver_context::image_start(int, int, int, int) {}
int driver_context::draw_scanline(int, int, int, const int*) { return 0; }
void driver_context::image_end() {}
int driver_context::copy_to_clipboard() { return 0; }

void driver_context::set_output_extents(int x, int y, int width, int height) {
    output_x_ = x;
    output_y_ = y;
    output_width_ = width;
    output_height_ = height;
}
void driver_context::get_output_origin(int& x, int& y) const {
    x = output_x_;
    y = output_y_;
}
void driver_context::get_output_size(int& width, int& height) const {
    // Both sides have to be positive for the set extents to count: 800 by 0 falls back to the
    // viewport, or to 0 by 0 without a view. The origin has no such fallback.
    if (output_width_ > 0 && output_height_ > 0) {
        width = output_width_;
        height = output_height_;
        return;
    }
    width = view_ ? view_->viewport_width() : 0;
    height = view_ ? view_->viewport_height() : 0;
}

void view_list::add(view3d* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void view_list::set_active(view3d* view) {
    active_ = view;
    if (view == nullptr) return;
    // Moves the view to the end, so activated_ holds each view once, latest last: activating A, B,
    // A leaves B, A. Null clears the active view but keeps this history.
    activated_.erase(std::remove(activated_.begin(), activated_.end(), view), activated_.end());
    activated_.push_back(view);
}

void view_list::remove(view3d* view) {
    // Leaves both lists first, so the view going away can't be picked as the next active one. With
    // B, A in activated_, deleting the active A makes B active.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    activated_.erase(std::remove(activated_.begin(), activated_.end(), view), activated_.end());
    // A view that goes away while active leaves the one active before it (it may have been made
    // active for a moment, to load a part, by whoever then deleted it).
    if (active_ == view) active_ = activated_.empty() ? nullptr : activated_.back();
}

view_list& get_All_Views() {
    // Built at first use, so a view constructed during static initialisation already finds its
    // list.
    static view_list list;
    return list;
}

view_callback::~view_callback() = default;

void notify_view_callbacks(int type, view3d* view) {
    // Runs each callback before returning, so set_camera and refresh wait for them. With
    // VIEW_DELETED the view is inside its destructor, and a callback must let go of the pointer.
    for (view_callback* callback : callbacks_of(get_view_callback_list())) callback->execute(type, view);
}

namespace {
int silhouettes_on = 1;
}
int dynamic_silhouette_display(int on) {
    // The old value is returned so that a caller can put it back; any non-zero input is stored as
    // 1.
    int previous = silhouettes_on;
    silhouettes_on = on ? 1 : 0;
    return previous;
}
int silhouette_display() { return silhouettes_on; }

view_callback_list& get_view_callback_list() {
    static view_callback_list list;
    return list;
}
