// The view environment: camera, view frame and window, clipping, resolution and the box,
// visibility and projection tests. The perspective switch follows the projection given to
// set_view (1 perspective, anything else parallel); see docs/faceting.md.
#include "mesh_engine/view_environment.hxx"

#include <algorithm>
#include <cmath>

namespace {
constexpr double degree = rounded_half_turn / 180.0;
// Serves both as a distance between eye and target and as a bound on the length of direction cross
// up. The second also depends on the length of up, so a very short up vector counts as parallel to
// the view.
constexpr double coincident_view = 0.0001;

bool same(const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
bool same(const vector& a, const vector& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

// The codes are single bits so that results for many points can be ORed: 4 below, 2 inside with
// both ends included, 1 above. A union of 5 means points on both sides and none inside.
int range_bit(double value, double low, double high) {
    if (value < low) return 4;
    if (value <= high) return 2;
    return 1;
}
}  // namespace

// The fields start at the defaults of the header (projection 0), so this first view, with
// projection 1, always rebuilds the frame.
YF_ENVIRONMENT::YF_ENVIRONMENT() {
    set_view(position(1, 0, 0), position(0, 0, 0), vector(0, 0, 1), 1, 30);
    set_clipping(1, 1000);
    set_sub_image(0, 767, 0, 511);
}

void YF_ENVIRONMENT::set_view(position from, position to, vector up, int projection, double angle) {
    // The comparison is exact and made against the working view, so repeating a request whose eye
    // or up vector had to be replaced builds the frame again.
    if (same(from, working_from_) && same(to, working_to_) && same(up, working_up_) && projection == projection_ &&
        angle == angle_)
        return;
    from_ = working_from_ = from;
    to_ = working_to_ = to;
    up_ = working_up_ = up;
    angle_ = angle;
    projection_ = projection;
    perspective_ = projection == 1 ? 1 : 0;
    // An eye on the target gives no direction to normalise. It is moved one unit back along y,
    // which makes the view look along +y at distance 1; get_view still reports the eye as given.
    if ((working_from_ - working_to_).len() < coincident_view) working_from_ = working_to_ - vector(0, 1, 0);
    build_view();
}

void YF_ENVIRONMENT::get_view(position& from, position& to, vector& up, int& projection, double& angle) const {
    from = from_;
    to = to_;
    up = up_;
    projection = projection_;
    angle = angle_;
}

void YF_ENVIRONMENT::set_clipping(double near_distance, double far_distance) {
    if (near_distance == near_ && far_distance == far_) return;
    near_ = near_distance;
    far_ = far_distance;
    build_view();
}

void YF_ENVIRONMENT::get_clipping(double& near_distance, double& far_distance) const {
    near_distance = near_;
    far_distance = far_;
}

void YF_ENVIRONMENT::build_view() {
    direction_ = normalise(working_to_ - working_from_);
    vector r = direction_ * working_up_;
    // Up is parallel to the view or nearly zero, so it cannot fix a right axis. The z axis
    // replaces it, or the y axis when the view itself runs along z.
    if (r.len() < coincident_view) {
        working_up_ = (std::fabs(direction_.x()) >= coincident_view || std::fabs(direction_.y()) >= coincident_view)
                          ? vector(0, 0, 1)
                          : vector(0, 1, 0);
        r = direction_ * working_up_;
    }
    right_ = normalise(r);
    true_up_ = normalise(right_ * direction_);
    distance_ = (working_from_ - working_to_).len();
    clipping_active_ = 0;
    // Clipping is off only when neither limit is positive. Otherwise the limits are repaired in
    // place, so get_clipping returns the repaired values: near 5, far 0 and distance 10 give far
    // 25.
    if (near_ > 0.0 || far_ > 0.0) {
        if (!(near_ > 0.0)) near_ = 0.0;
        if (!(far_ > near_)) far_ = near_ + 2.0 * distance_;
        clipping_active_ = 1;
    }
    scaled_right_ = right_ * distance_;
    scaled_up_ = true_up_ * distance_;
    direction_copy_ = direction_;
    window_area_ = 1.0;
    if (angle_ > 0.0) {
        // Half the side of the square window at the target's depth: an angle of 90 degrees at
        // distance 10 gives about 10, hence an area of about 400.
        const double h = std::tan(angle_ / 2.0 * degree) * distance_;
        x_max_ = y_max_ = h;
        x_min_ = y_min_ = -h;
        window_area_ = std::fabs((x_max_ - x_min_) * (y_max_ - y_min_));
    }
}

void YF_ENVIRONMENT::set_resolution(int x_count, int y_count, double pixel_width, double pixel_height) {
    x_count_ = x_count;
    y_count_ = y_count;
    pixel_width_ = pixel_width;
    pixel_height_ = pixel_height;
    aspect_ = x_count != 0 ? y_count * pixel_width / x_count : 1.0;
    // Resets any sub-image to the full output, so a smaller one must be set after the resolution.
    set_sub_image(0, x_count - 1, 0, y_count - 1);
}

void YF_ENVIRONMENT::get_resolution(int& x_count, int& y_count, double& pixel_width, double& pixel_height) const {
    x_count = x_count_;
    y_count = y_count_;
    pixel_width = pixel_width_;
    pixel_height = pixel_height_;
}

void YF_ENVIRONMENT::set_sub_image(int x0, int x1, int y0, int y1) {
    req_x0_ = x0;
    req_x1_ = x1;
    req_y0_ = y0;
    req_y1_ = y1;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Keeps the upper bound at 0 or more when a count is zero, since std::clamp needs ordered
    // bounds.
    const int x_top = std::max(0, x_count_ - 1), y_top = std::max(0, y_count_ - 1);
    sub_x0_ = std::clamp(x0, 0, x_top);
    sub_x1_ = std::clamp(x1, 0, x_top);
    sub_y0_ = std::clamp(y0, 0, y_top);
    sub_y1_ = std::clamp(y1, 0, y_top);
    // Both ends belong to the sub-image, so its width is at least 1. With 768 columns, a request
    // for 700 to 900 becomes 700 to 767, 68 wide, while get_sub_image still returns 700 and 900.
    sub_width_ = sub_x1_ - sub_x0_ + 1;
    sub_height_ = sub_y1_ - sub_y0_ + 1;
    half_width_ = sub_width_ / 2.0;
    half_height_ = sub_height_ / 2.0;
}

void YF_ENVIRONMENT::get_sub_image(int& x0, int& x1, int& y0, int& y1) const {
    x0 = req_x0_;
    x1 = req_x1_;
    y0 = req_y0_;
    y1 = req_y1_;
}

vector YF_ENVIRONMENT::view_coordinates(const position& p) const {
    const vector d = p - working_from_;
    return vector(d % scaled_right_, d % scaled_up_, d % direction_);
}

vector YF_ENVIRONMENT::transform_to_view_space(const position& p) const {
    const vector d = p - working_from_;
    return vector(d % right_, d % true_up_, d % direction_);
}

vector YF_ENVIRONMENT::transform_to_view_plane(const position& p) const {
    const vector v = view_coordinates(p);
    // The axes are scaled by the viewing distance, so at the target's depth the division gives
    // back true lengths. Points level with or behind the eye are returned undivided.
    if (perspective_ && v.z() > 0.0) return vector(v.x() / v.z(), v.y() / v.z(), v.z());
    return v;
}

int YF_ENVIRONMENT::oriented_visibility_test(const position& p, const vector& normal, vector& on_plane) const {
    // A surface seen edge-on, with a zero product, passes. On failure on_plane is left untouched.
    if (normal % direction_ > 0.0) return 0;
    on_plane = transform_to_view_plane(p);
    return 1;
}

void YF_ENVIRONMENT::boxtest_start() { x_bits_ = y_bits_ = depth_bits_ = 0; }

void YF_ENVIRONMENT::boxtest_point(const position& p) {
    const vector v = view_coordinates(p);
    const double z = v.z();
    // The window is multiplied by the depth instead of dividing the point by it: at depth 2, a
    // window of -1 to 1 becomes -2 to 2, and x = 3 falls above it.
    const double scale = perspective_ && z > 0.0 ? z : 1.0;
    x_bits_ |= range_bit(v.x(), scale * x_min_, scale * x_max_);
    y_bits_ |= range_bit(v.y(), scale * y_min_, scale * y_max_);
    depth_bits_ |= range_bit(z, near_, far_);
}

void YF_ENVIRONMENT::boxtest_status(int& x_bits, int& y_bits, int& depth_bits) const {
    x_bits = x_bits_;
    y_bits = y_bits_;
    depth_bits = depth_bits_;
}

int YF_ENVIRONMENT::boxtest_all_out() const {
    // One side alone in any direction means that every point since boxtest_start lies beyond that
    // same limit. A result of 0 does not prove that anything is visible, and it is also the answer
    // when no point was given.
    for (const int bits : {x_bits_, y_bits_, depth_bits_})
        if (bits == 4 || bits == 1) return 1;
    return 0;
}

void YF_ENVIRONMENT::view_window_area(double& area) const { area = std::fabs(window_area_); }

void YF_ENVIRONMENT::view_plane_window_dimensions(double& width, double& height) const {
    width = x_max_ - x_min_;
    height = y_max_ - y_min_;
}

void YF_ENVIRONMENT::view_window_to_screen(double x, double y, double& sx, double& sy) const {
    const double w = std::fabs(x_max_ - x_min_), h = std::fabs(y_max_ - y_min_);
    sx = (w > 0.0 ? (x - x_min_) * sub_width_ / w : 0.0) - half_width_;
    sy = (h > 0.0 ? (y - y_min_) * sub_height_ / h : 0.0) - half_height_;
    // Shrinks one axis so that the square window stays square over the full image. With 768 by 512
    // unit pixels the aspect is 2/3, and the window's upper corner goes from (384, 256) to (256,
    // 256), measured from the centre.
    if (aspect_ >= 1.0) sy /= aspect_;
    else sx *= aspect_;
}
