// The torus equation: evaluation, closed-form inversion for every shape (ring, apple, lemon,
// vortex), singular points on the axis, parameter lines and tight patch boxes.
#include "solcore/torus.hxx"

#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

torus::torus() : torus(position(0, 0, 0), unit_vector(0, 0, 1), 2.0, 1.0) {}

torus::torus(const position& centre, const unit_vector& axis, double major_radius,
             double minor_radius)
    : torus(centre, axis, major_radius, minor_radius, reference_direction(axis), false) {}

torus::torus(const position& centre, const unit_vector& axis, double major_radius,
             double minor_radius, const unit_vector& uv_oridir, bool reverse_v)
    : centre_(centre), axis_(axis), major_(major_radius), minor_(minor_radius),
      reverse_v_(reverse_v) {
    vector x = geometry_detail::without_component(uv_oridir, axis_);
    uv_oridir_ = is_zero(x, resnor) ? reference_direction(axis_) : geometry_detail::unit_direction(x);
}

bool torus::set_origin_dir(const unit_vector& dir) {
    vector x = geometry_detail::without_component(dir, axis_);
    if (is_zero(x, resnor)) return false;
    uv_oridir_ = geometry_detail::unit_direction(x);
    return true;
}

torus_shape torus::shape() const {
    double r = std::fabs(minor_);
    if (major_ < 0.0) return -major_ < r ? torus_lemon : torus_degenerate;
    if (major_ == 0.0) return torus_vortex;
    return r < major_ ? torus_ring : torus_apple;
}

double torus::singular_angle() const {
    double r = std::fabs(minor_);
    switch (shape()) {
    case torus_apple: return pi - std::acos(std::min(1.0, major_ / r));
    case torus_lemon: return std::acos(std::min(1.0, -major_ / r));
    case torus_vortex: return half_pi;
    default: return 0.0;
    }
}

vector torus::y_axis() const {
    // v runs clockwise about the axis, so that (u, v) is right-handed about the outward
    // normal: a patch bounded u low, v low, u high, v high in that order is then anticlockwise
    // about its normal, as the face makers build it. reverse_v turns it the other way.
    vector y = uv_oridir_ * axis_;
    return reverse_v_ ? -y : y;
}

vector torus::along(double v) const { return std::cos(v) * uv_oridir_ + std::sin(v) * y_axis(); }

surface* torus::make_copy() const { return new torus(*this); }

bool torus::equal(const surface& other) const {
    if (other.type() != torus_type) return false;
    const auto& o = static_cast<const torus&>(other);
    // A torus is symmetric about its central plane, so the axis may be turned over.
    return same_point(centre_, o.centre_) && biparallel(axis_, o.axis_) &&
           std::fabs(major_ - o.major_) <= resabs && std::fabs(minor_ - o.minor_) <= resabs;
}

surface& torus::negate() {
    minor_ = -minor_;
    return *this;
}

surface& torus::operator*=(const transf& t) {
    rigid_transform r = rigid_part(t, "torus");
    centre_ = centre_ * t;
    major_ *= r.scale;
    minor_ *= r.scale;
    axis_ = turn(r, axis_);
    uv_oridir_ = turn(r, uv_oridir_);
    if (r.reflect) reverse_v_ = !reverse_v_;  // keeps the point at each (u, v), as for spheres
    return *this;
}

void torus::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    double r = std::fabs(minor_);
    double cu = std::cos(uv.u), su = std::sin(uv.u);
    vector e = along(uv.v);
    vector de = std::cos(uv.v) * y_axis() - std::sin(uv.v) * uv_oridir_;
    double rho = major_ + r * cu;
    pos = centre_ + rho * e + (r * su) * axis_;
    if (first) {
        first[0] = (-r * su) * e + (r * cu) * axis_;
        first[1] = rho * de;
    }
    if (second) {
        second[0] = (-r * cu) * e - (r * su) * axis_;
        second[1] = (-r * su) * de;
        second[2] = (-rho) * e;
    }
}

unit_vector torus::eval_normal(const par_pos& uv) const {
    // The singular points of apple, lemon and vortex tori are cone-like points on the axis
    // without a tangent plane.
    if (singular_u(uv.u)) return unit_vector(vector());
    vector out = std::cos(uv.u) * along(uv.v) + std::sin(uv.u) * axis_;
    return unit_vector(minor_ < 0.0 ? -out : out);
}

interval torus::natural_range_u() const {
    if (shape() == torus_ring) return interval(-pi, pi);
    double s = singular_angle();
    return interval(-s, s);
}

interval torus::natural_range_v() const { return interval(-pi, pi); }

interval torus::param_range_u(const box*) const { return limited_range_u(natural_range_u()); }

interval torus::param_range_v(const box*) const { return limited_range_v(interval(-pi, pi)); }

double torus::param_period_u() const { return shape() == torus_ring ? two_pi : 0.0; }

double torus::param_period_v() const { return two_pi; }

bool torus::singular_u(double u) const {
    if (shape() == torus_ring || shape() == torus_degenerate) return false;
    return std::fabs(minor_) * std::fabs(std::fabs(u) - singular_angle()) <= resabs;
}

par_pos torus::param(const position& p, const par_pos* guess) const {
    double r = std::fabs(minor_);
    vector d = p - centre_;
    double h = d % axis_;
    vector radial = d - h * axis_;
    double x = radial % uv_oridir_, y = radial % y_axis();
    double rho = std::hypot(x, y);
    // On the axis every v is equally near: keep the guess's.
    double v = rho > 0.0 ? std::atan2(y, x) : (guess ? guess->v : 0.0);
    bool ring = shape() == torus_ring;
    double s = singular_angle();
    // In the half-plane at v the tube is the circle about (R, 0); for apple, lemon and vortex
    // tori only its arc |u| <= s belongs to the surface, and the half-plane at v + pi holds the
    // other arc, which may be nearer.
    auto foot_on_arc = [&](double side_rho, double& distance_sq) {
        double dr = side_rho - major_;
        double u = (dr == 0.0 && h == 0.0) ? (guess ? guess->u : 0.0) : std::atan2(h, dr);
        if (!ring) u = std::clamp(u, -s, s);  // distance on a circle is unimodal in the angle
        double fr = major_ + r * std::cos(u) - side_rho, fz = r * std::sin(u) - h;
        distance_sq = fr * fr + fz * fz;
        return u;
    };
    double near_sq, far_sq;
    double u = foot_on_arc(rho, near_sq);
    if (!ring) {
        double u_other = foot_on_arc(-rho, far_sq);
        if (far_sq < near_sq) {
            u = u_other;
            v += pi;
        }
    }
    return shift_into_range(par_pos(u, v), guess);
}

surf_princurv torus::eval_prin_curv(const par_pos& uv) const {
    // Around the tube the curvature is 1/r; about the axis cos u over the distance from the
    // axis (Meusnier), zero at the singular points where that distance vanishes.
    surf_princurv c;
    if (singular_u(uv.u)) return c;
    double r = std::fabs(minor_), sign = minor_ < 0.0 ? -1.0 : 1.0;
    double cu = std::cos(uv.u), su = std::sin(uv.u);
    double rho = major_ + r * cu;
    c.dir1 = unit_vector((-su) * along(uv.v) + cu * axis_);
    c.dir2 = unit_vector(eval_normal(uv) * c.dir1);
    c.cur1 = r == 0.0 ? 0.0 : sign / r;
    c.cur2 = rho == 0.0 ? 0.0 : sign * cu / rho;
    return c;
}

void torus::point_perp(const position& p, position& foot, unit_vector& normal,
                       surf_princurv& curvature, const par_pos* guess, par_pos* actual) const {
    par_pos uv = param(p, guess);
    eval(uv, foot);
    normal = eval_normal(uv);
    curvature = eval_prin_curv(uv);
    if (actual) *actual = uv;
}

curve* torus::u_param_line(double v) const {
    double r = std::fabs(minor_);
    vector e = along(v);
    // normal = e x axis, so that normal x e = axis: the tube circle rises with u.
    auto* tube = new ellipse(centre_ + major_ * e, unit_vector(e * axis_), r * e, 1.0);
    if (shape() != torus_ring) tube->limit(param_range_u());
    return tube;
}

curve* torus::v_param_line(double u) const {
    double r = std::fabs(minor_);
    double rho = major_ + r * std::cos(u);
    if (std::fabs(rho) <= resabs) return nullptr;
    // normal x reference = y axis.
    unit_vector n = reverse_v_ ? axis_ : -axis_;
    return new ellipse(centre_ + (r * std::sin(u)) * axis_, n, rho * uv_oridir_, 1.0);
}

box torus::bound(const par_box& region, const transf* t, bool tight) const {
    torus image(*this);
    if (t) image *= *t;
    double r = std::fabs(image.minor_);
    // The torus lies in the sum of its centre circle and a ball of radius |r|.
    vector extent;
    for (int i = 0; i < 3; ++i) {
        double a = image.axis_[i];
        extent.set_component(i, std::fabs(image.major_) * std::sqrt(std::max(0.0, 1.0 - a * a)) + r);
    }
    box whole(image.centre_ - extent, image.centre_ + extent);
    if (region.empty() && !tight) return whole;
    par_box clipped = (region.empty() ? image.param_range() : region) &
                      par_box(image.shape() == torus_ring ? interval::infinite() : image.param_range_u(),
                              interval::infinite());
    if (!clipped.finite()) return whole;
    if (!tight) return whole;
    // Interior extremes of coordinate i are where the normal is +-e_i: with e_i = a axis + b e
    // (b >= 0 along the longitude v_i), the points (atan2(a, b), v_i) and (atan2(-a, -b), v_i),
    // and the same at v_i + pi with b negated. Along the axis direction they form the top and
    // bottom circles, added as lines.
    std::vector<par_pos> extremes;
    box result;
    for (int i = 0; i < 3; ++i) {
        vector e_i;
        e_i.set_component(i, 1.0);
        double a = e_i % image.axis_;
        vector flat = e_i - a * image.axis_;
        double b = flat.len();
        if (b <= resnor) {
            for (double u : {half_pi, -half_pi}) {
                if (!clipped.u_range().contains(u) && !clipped.u_range().contains(u + two_pi) &&
                    !clipped.u_range().contains(u - two_pi))
                    continue;
                curve* circle = image.v_param_line(u);
                if (circle) {
                    result |= circle->bound(clipped.v_range());
                    delete circle;
                }
            }
            continue;
        }
        double v_i = std::atan2(flat % image.y_axis(), flat % image.uv_oridir_);
        for (double side : {1.0, -1.0}) {
            double v = side > 0.0 ? v_i : v_i + pi;
            double bb = side * b;
            extremes.push_back(par_pos(std::atan2(a, bb), v));
            extremes.push_back(par_pos(std::atan2(-a, -bb), v));
        }
    }
    return result | patch_box(image, clipped, extremes);
}

void torus::debug(const char* leader, FILE* fp) const {
    surface::debug(leader, fp);
    if (!fp) return;
    std::fprintf(fp,
                 "%s  centre (%.10g, %.10g, %.10g) axis (%.10g, %.10g, %.10g) major %.10g "
                 "minor %.10g\n",
                 leader ? leader : "", centre_.x(), centre_.y(), centre_.z(), axis_.x(),
                 axis_.y(), axis_.z(), major_, minor_);
}
