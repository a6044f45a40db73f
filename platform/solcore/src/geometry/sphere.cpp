// The sphere equation: latitude-longitude evaluation, closed-form inversion with poles,
// parameter lines and tight patch boxes.
#include "solcore/sphere.hxx"

#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

sphere::sphere() : sphere(position(0, 0, 0), 1.0) {}

sphere::sphere(const position& centre, double radius)
    : sphere(centre, radius, unit_vector(1, 0, 0), unit_vector(0, 0, 1), false) {}

sphere::sphere(const position& centre, double radius, const unit_vector& uv_oridir,
               const unit_vector& pole_dir, bool reverse_v)
    : centre_(centre), radius_(radius), pole_dir_(pole_dir), reverse_v_(reverse_v) {
    vector x = geometry_detail::without_component(uv_oridir, pole_dir_);
    uv_oridir_ = is_zero(x, resnor) ? perpendicular(pole_dir_) : geometry_detail::unit_direction(x);
}

vector sphere::y_axis() const {
    vector y = pole_dir_ * uv_oridir_;
    return reverse_v_ ? -y : y;
}

surface* sphere::make_copy() const { return new sphere(*this); }

bool sphere::equal(const surface& other) const {
    if (other.type() != sphere_type) return false;
    const auto& o = static_cast<const sphere&>(other);
    return same_point(centre_, o.centre_) && std::fabs(radius_ - o.radius_) <= resabs;
}

surface& sphere::negate() {
    radius_ = -radius_;
    return *this;
}

surface& sphere::operator*=(const transf& t) {
    rigid_transform r = rigid_part(t, "sphere");
    centre_ = centre_ * t;
    radius_ *= r.scale;
    uv_oridir_ = turn(r, uv_oridir_);
    pole_dir_ = turn(r, pole_dir_);
    // A reflection turns pole x reference over; flipping the longitude sense keeps the point
    // at each (u, v) where the transform puts it.
    if (r.reflect) reverse_v_ = !reverse_v_;
    return *this;
}

void sphere::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    double r = std::fabs(radius_);
    double cu = std::cos(uv.u), su = std::sin(uv.u), cv = std::cos(uv.v), sv = std::sin(uv.v);
    vector x = uv_oridir_, y = y_axis(), z = pole_dir_;
    vector radial = cv * x + sv * y;      // longitude direction in the equator plane
    vector around = (-sv) * x + cv * y;   // its derivative in v
    pos = centre_ + (r * cu) * radial + (r * su) * z;
    if (first) {
        first[0] = (-r * su) * radial + (r * cu) * z;
        first[1] = (r * cu) * around;
    }
    if (second) {
        second[0] = (-r * cu) * radial - (r * su) * z;
        second[1] = (-r * su) * around;
        second[2] = (-r * cu) * radial;
    }
}

unit_vector sphere::eval_normal(const par_pos& uv) const {
    double cu = std::cos(uv.u), su = std::sin(uv.u), cv = std::cos(uv.v), sv = std::sin(uv.v);
    vector out = (cu * cv) * uv_oridir_ + (cu * sv) * y_axis() + su * pole_dir_;
    return unit_vector(radius_ < 0.0 ? -out : out);
}

surf_princurv sphere::eval_prin_curv(const par_pos& uv) const {
    // Umbilic everywhere: the meridian and the parallel directions, curvature 1 / radius.
    surf_princurv c;
    double cu = std::cos(uv.u), su = std::sin(uv.u), cv = std::cos(uv.v), sv = std::sin(uv.v);
    vector radial = cv * uv_oridir_ + sv * y_axis();
    c.dir1 = unit_vector((-su) * radial + cu * pole_dir_);
    c.dir2 = unit_vector(eval_normal(uv) * c.dir1);
    c.cur1 = c.cur2 = radius_ == 0.0 ? 0.0 : 1.0 / radius_;
    return c;
}

par_pos sphere::param(const position& p, const par_pos* guess) const {
    vector d = p - centre_;
    double x = d % uv_oridir_, y = d % y_axis(), z = d % pole_dir_;
    double rho = std::hypot(x, y);
    double u = std::atan2(z, rho);
    // On the polar axis every longitude is the same point: keep the guess's, else 0.
    double v = rho == 0.0 ? (guess ? guess->v : 0.0) : std::atan2(y, x);
    if (rho == 0.0 && z == 0.0) u = guess ? guess->u : 0.0;  // the centre: every point is nearest
    return shift_into_range(par_pos(u, v), guess ? &*guess : nullptr);
}

void sphere::point_perp(const position& p, position& foot, unit_vector& normal,
                        surf_princurv& curvature, const par_pos* guess, par_pos* actual) const {
    par_pos uv = param(p, guess);
    vector d = p - centre_;
    double length = d.len();
    if (length == 0.0) {
        // The centre: every point is nearest; the guess's (or (0, 0)) is taken.
        eval(uv, foot);
        normal = eval_normal(uv);
        curvature = eval_prin_curv(uv);
    } else {
        // The foot lies along the ray from the centre; no trigonometry is needed.
        unit_vector out = unit_vector::unit_vector_raw(d.x() / length, d.y() / length, d.z() / length);
        foot = centre_ + std::fabs(radius_) * out;
        normal = radius_ < 0.0 ? -out : out;
        vector meridian = pole_dir_ - (pole_dir_ % out) * out;
        curvature.dir1 = is_zero(meridian, resnor) ? eval_prin_curv(uv).dir1 : unit_vector(meridian);
        curvature.dir2 = unit_vector(normal * curvature.dir1);
        curvature.cur1 = curvature.cur2 = radius_ == 0.0 ? 0.0 : 1.0 / radius_;
    }
    if (actual) *actual = uv;
}

interval sphere::natural_range_u() const { return interval(-half_pi, half_pi); }

interval sphere::natural_range_v() const { return interval(-pi, pi); }

interval sphere::param_range_u(const box*) const {
    return limited_range_u(interval(-half_pi, half_pi));
}

interval sphere::param_range_v(const box*) const { return limited_range_v(interval(-pi, pi)); }

double sphere::param_period_v() const { return two_pi; }

bool sphere::singular_u(double u) const { return std::fabs(std::fabs(u) - half_pi) <= resnor; }

curve* sphere::u_param_line(double v) const {
    double r = std::fabs(radius_);
    vector along = std::cos(v) * uv_oridir_ + std::sin(v) * y_axis();
    // normal = along x pole, so that normal x along = pole: the meridian rises with u.
    auto* meridian = new ellipse(centre_, unit_vector(along * pole_dir_), r * along, 1.0);
    meridian->limit(param_range_u());
    return meridian;
}

curve* sphere::v_param_line(double u) const {
    double r = std::fabs(radius_);
    double rho = r * std::cos(u);
    if (std::fabs(rho) <= resabs) return nullptr;
    // normal x reference = y axis: the pole when v runs anticlockwise, else its opposite.
    unit_vector n = reverse_v_ ? -pole_dir_ : pole_dir_;
    return new ellipse(centre_ + (r * std::sin(u)) * pole_dir_, n, rho * uv_oridir_, 1.0);
}

box sphere::bound(const par_box& region, const transf* t, bool tight) const {
    sphere image(*this);
    if (t) image *= *t;
    double r = std::fabs(image.radius_);
    box whole(image.centre_ - vector(r, r, r), image.centre_ + vector(r, r, r));
    if (!tight) return whole;
    par_box clipped = (region.empty() ? param_range() : region) &
                      par_box(param_range_u(), interval::infinite());
    if (!clipped.finite()) return whole;
    // Interior extremes of each coordinate are the points of the sphere along +-axis.
    std::vector<par_pos> extremes;
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : {-1.0, 1.0}) {
            vector offset;
            offset.set_component(axis, sign * r);
            par_pos uv = image.param(image.centre_ + offset);
            extremes.push_back(uv);
            if (image.singular_u(uv.u)) {
                // A pole belongs to the patch whatever its longitude range.
                extremes.push_back(par_pos(uv.u, clipped.v_range().mid_pt()));
            }
        }
    return patch_box(image, clipped, extremes);
}

void sphere::debug(const char* leader, FILE* fp) const {
    surface::debug(leader, fp);
    if (!fp) return;
    std::fprintf(fp, "%s  centre (%.10g, %.10g, %.10g) radius %.10g\n", leader ? leader : "",
                 centre_.x(), centre_.y(), centre_.z(), radius_);
}
