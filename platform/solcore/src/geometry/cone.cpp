// The cone equation: evaluation along generators and about the base ellipse, closed-form
// inversion for circular cones (Newton for elliptical ones), the apex, parameter lines and
// boxes.
#include "solcore/cone.hxx"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry_internal.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

cone::cone() : cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0) {}

cone::cone(const position& root, const unit_vector& axis, const vector& major_axis,
           double radius_ratio, double sine, double cosine, bool reverse_u)
    : base_(root, axis, major_axis, radius_ratio), reverse_u_(reverse_u) {
    double length = std::hypot(sine, cosine);
    // A pair already normalised to rounding (a restored or transformed cone) is kept as it is.
    if (std::fabs(sine * sine + cosine * cosine - 1.0) <= geometry_detail::rounding_slack) {
        sine_angle_ = sine;
        cosine_angle_ = cosine;
    } else if (length > 0.0) {
        sine_angle_ = sine / length;
        cosine_angle_ = cosine / length;
    }
}

bool cone::cylinder() const { return std::fabs(sine_angle_) <= resnor; }

bool cone::circular() const { return std::fabs(base_.radius_ratio() - 1.0) <= resnor; }

double cone::apex_param() const {
    if (cylinder()) return std::numeric_limits<double>::infinity();
    return u_sign() * (-1.0 / opening_sine());
}

position cone::apex() const {
    return base_.centre() + apex_height() * base_.normal();
}

double cone::apex_height() const {
    if (cylinder()) return std::numeric_limits<double>::infinity();
    double w = -1.0 / opening_sine();
    return opening_cosine() * base_.major_radius() * w;
}

surface* cone::make_copy() const { return new cone(*this); }

surface& cone::negate() {
    sine_angle_ = -sine_angle_;
    cosine_angle_ = -cosine_angle_;
    return *this;
}

surface& cone::operator*=(const transf& t) {
    rigid_transform r = rigid_part(t, "cone");
    // The base ellipse keeps its parameterisation (its normal turns over under a reflection);
    // the axis term then needs w -> -w and s -> -s to keep the point at each (u, v).
    base_ *= t;
    if (r.reflect) {
        sine_angle_ = -sine_angle_;
        reverse_u_ = !reverse_u_;
    }
    return *this;
}

void cone::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    double s = opening_sine(), c = opening_cosine(), sigma = u_sign();
    double w = sigma * uv.u;
    double factor = 1.0 + s * w;
    double radius = base_.major_radius();
    vector major = base_.major_axis(), minor = base_.minor_axis();
    double cv = std::cos(uv.v), sv = std::sin(uv.v);
    vector e = cv * major + sv * minor;
    vector de = (-sv) * major + cv * minor;
    const vector& axis = base_.normal();
    pos = base_.centre() + factor * e + (c * radius * w) * axis;
    if (first) {
        first[0] = sigma * (s * e + (c * radius) * axis);
        first[1] = factor * de;
    }
    if (second) {
        second[0] = vector();
        second[1] = (sigma * s) * de;
        second[2] = (-factor) * e;
    }
}

unit_vector cone::eval_normal(const par_pos& uv) const {
    double s = opening_sine(), c = opening_cosine();
    double factor = 1.0 + s * u_sign() * uv.u;
    // Within resabs of the apex there is no tangent plane to speak of: callers test for the
    // apex by the zero normal.
    if (std::fabs(factor) <= resmch || singular_u(uv.u)) return unit_vector(vector());
    vector major = base_.major_axis(), minor = base_.minor_axis();
    double cv = std::cos(uv.v), sv = std::sin(uv.v);
    vector e = cv * major + sv * minor;
    vector de = (-sv) * major + cv * minor;
    // de x generator points away from the axis for the opening pair; the stored cosine's
    // sign says which side the normal is on.
    vector out = de * (s * e + (c * base_.major_radius()) * base_.normal());
    return unit_vector(reversed() ? -out : out);
}

bool cone::left_handed_uv() const {
    position p;
    vector d[2];
    eval(par_pos(0, 0), p, d);
    return ((d[0] * d[1]) % eval_normal(par_pos(0, 0))) < 0.0;
}

interval cone::natural_range_u() const {
    if (cylinder()) return interval::infinite();
    double apex_u = apex_param();
    // The surface lies where 1 + s w >= 0.
    bool grows_with_u = u_sign() * opening_sine() > 0.0;
    return grows_with_u ? interval(interval_finite_below, apex_u)
                        : interval(interval_finite_above, apex_u);
}

interval cone::natural_range_v() const { return interval(-pi, pi); }

interval cone::param_range_u(const box* region) const {
    interval natural = limited_range_u(natural_range_u());
    if (!region || region->empty() || !region->finite()) return natural;
    double c = opening_cosine(), radius = base_.major_radius();
    // Heights of the region's corners bound the heights, hence the u, of the part inside.
    // Below this cosine the generators run almost flat and heights no longer bound u.
    constexpr double min_cosine_for_clipping = 1e-3;
    if (c < min_cosine_for_clipping || radius == 0.0) return natural;
    interval heights;
    for (int corner = 0; corner < 8; ++corner) {
        position q((corner & 1) ? region->x_range().end_pt() : region->x_range().start_pt(),
                   (corner & 2) ? region->y_range().end_pt() : region->y_range().start_pt(),
                   (corner & 4) ? region->z_range().end_pt() : region->z_range().start_pt());
        heights |= (q - base_.centre()) % base_.normal();
    }
    interval w_range = heights * (1.0 / (c * radius));
    return natural & (w_range * u_sign());
}

interval cone::param_range_v(const box*) const { return limited_range_v(interval(-pi, pi)); }

double cone::param_period_v() const { return two_pi; }

bool cone::singular_u(double u) const {
    if (cylinder()) return false;
    return base_.major_radius() * std::fabs(u - apex_param()) <= resabs;
}

par_pos cone::circular_foot(const position& p, const par_pos* guess) const {
    double s = opening_sine(), c = opening_cosine(), radius = base_.major_radius();
    const unit_vector& axis = base_.normal();
    unit_vector x_dir(base_.major_axis());
    unit_vector y_dir(base_.minor_axis());
    vector d = p - base_.centre();
    double h = d % axis;
    vector radial = d - h * axis;
    double rho = radial.len();
    double v = rho > 0.0 ? std::atan2(radial % y_dir, radial % x_dir) : (guess ? guess->v : 0.0);
    interval w_range = natural_range_u() * u_sign();
    auto clamp_w = [&](double w) {
        if (w_range.bounded_below()) w = std::max(w, w_range.start_pt());
        if (w_range.bounded_above()) w = std::min(w, w_range.end_pt());
        return w;
    };
    // In the half-plane through the axis and p the cone is the generator from (R, 0) along
    // (s, c); the opposite half-plane's generator may be nearer for points behind the apex.
    auto candidate = [&](double side_rho, double& distance_sq) {
        double w = radius == 0.0 ? h / std::max(c, resnor) : ((side_rho - radius) * s + h * c) / radius;
        w = clamp_w(w);
        double dr = side_rho - radius * (1.0 + s * w), dz = h - c * radius * w;
        distance_sq = dr * dr + dz * dz;
        return w;
    };
    double near_sq, far_sq;
    double w = candidate(rho, near_sq);
    if (!cylinder()) {
        double w_other = candidate(-rho, far_sq);
        if (far_sq < near_sq) {
            w = w_other;
            v += pi;
        }
    }
    par_pos uv(u_sign() * w, v);
    return shift_into_range(uv, guess);
}

par_pos cone::param(const position& p, const par_pos* guess) const {
    par_pos uv = circular_foot(p, guess);
    if (base_.is_circle()) return uv;
    // Elliptical cones have no closed form. Two starts for Newton: the circular solution with
    // the ellipse's angle, and the nearest point of the cross-section ellipse at p's height
    // (exact for a cylinder, close for a cone); the nearer converged point wins, and the apex
    // is the last candidate.
    std::vector<par_pos> starts;
    unit_vector x_dir(base_.major_axis());
    unit_vector y_dir(base_.minor_axis());
    vector d = p - base_.centre();
    double x = d % x_dir, y = d % y_dir;
    par_pos from_circle = uv;
    if (x != 0.0 || y != 0.0) from_circle.v = std::atan2(y / base_.radius_ratio(), x);
    starts.push_back(from_circle);
    // The parameters p has when it lies on the cone: the height along the axis gives w, the
    // angle in the base ellipse's frame gives v. Exact for points of the surface however flat
    // or eccentric the cone, where the other starts can lead Newton to a far local minimum.
    if (opening_cosine() > 0.0 && base_.major_radius() > 0.0) {
        par_pos on_surface = from_circle;
        on_surface.u = u_sign() * ((d % base_.normal()) / (opening_cosine() * base_.major_radius()));
        starts.push_back(on_surface);
    }
    // Below this cosine the generators run almost flat and the height says little about u.
    constexpr double min_cosine_for_sections = 0.1;
    double c = opening_cosine(), radius = base_.major_radius();
    if (c >= min_cosine_for_sections && radius > 0.0) {
        double u = u_sign() * ((d % base_.normal()) / (c * radius));
        interval ur = natural_range_u();
        if (ur.bounded_below()) u = std::max(u, ur.start_pt());
        if (ur.bounded_above()) u = std::min(u, ur.end_pt());
        if (curve* section = v_param_line(u)) {
            par_pos on_section(u, section->param(p));
            delete section;
            // Every section of a cylinder is perpendicular to its generators, so the nearest
            // point of the section through p is the foot itself.
            if (cylinder()) return shift_into_range(on_section, guess);
            starts.push_back(on_section);
        }
    }
    double best = std::numeric_limits<double>::infinity();
    for (par_pos start : starts) {
        newton_point_perp(p, start);
        double distance_sq = (eval_position(start) - p).len_sq();
        if (distance_sq < best) {
            best = distance_sq;
            uv = start;
        }
    }
    if (!cylinder() && (apex() - p).len_sq() < best) uv.u = apex_param();
    return shift_into_range(uv, guess);
}

surf_princurv cone::eval_prin_curv(const par_pos& uv) const {
    if (!base_.is_circle()) return surface::eval_prin_curv(uv);
    // Circular cone: straight along the generators; about the axis the normal curvature is
    // cos(half-angle) over the local radius, negative for a reversed cone.
    surf_princurv c;
    position p;
    vector d[2];
    eval(uv, p, d);
    double factor = 1.0 + opening_sine() * u_sign() * uv.u;
    double local_radius = base_.major_radius() * factor;
    if (std::fabs(factor) <= resmch || local_radius == 0.0) return c;  // the apex
    c.dir1 = unit_vector(d[0]);
    c.dir2 = unit_vector(eval_normal(uv) * c.dir1);
    c.cur1 = 0.0;
    c.cur2 = (reversed() ? -1.0 : 1.0) * opening_cosine() / local_radius;
    return c;
}

void cone::point_perp(const position& p, position& foot, unit_vector& normal,
                      surf_princurv& curvature, const par_pos* guess, par_pos* actual) const {
    par_pos uv = param(p, guess);
    if (actual) *actual = uv;
    if (!base_.is_circle()) {
        eval(uv, foot);
        normal = eval_normal(uv);
        curvature = normal.len_sq() == 0.0 ? surf_princurv() : eval_prin_curv(uv);
        return;
    }
    // A circular cone's foot, normal and curvatures from one evaluation of the section's
    // directions: the same expressions as eval, eval_normal and eval_prin_curv, so the same
    // values, at a quarter of the cost (this runs in every relaxation and containment test).
    const double s = opening_sine(), c = opening_cosine(), sigma = u_sign();
    const double w = sigma * uv.u;
    const double factor = 1.0 + s * w;
    const double radius = base_.major_radius();
    const vector major = base_.major_axis(), minor = base_.minor_axis();
    const double cv = std::cos(uv.v), sv = std::sin(uv.v);
    const vector e = cv * major + sv * minor;
    const vector de = (-sv) * major + cv * minor;
    const vector& axis = base_.normal();
    foot = base_.centre() + factor * e + (c * radius * w) * axis;
    curvature = surf_princurv();
    if (std::fabs(factor) <= resmch || singular_u(uv.u)) {
        normal = unit_vector(vector());
        return;
    }
    const vector generator = s * e + (c * radius) * axis;
    const vector out = de * generator;
    normal = unit_vector(reversed() ? -out : out);
    if (normal.len_sq() == 0.0) return;
    const double local_radius = radius * factor;
    if (local_radius == 0.0) return;
    curvature.dir1 = unit_vector(sigma * generator);
    curvature.dir2 = unit_vector(normal * curvature.dir1);
    curvature.cur1 = 0.0;
    curvature.cur2 = (reversed() ? -1.0 : 1.0) * c / local_radius;
}

curve* cone::u_param_line(double v) const {
    position p;
    vector d[2];
    eval(par_pos(0, v), p, d);
    auto* line = new straight(p, unit_vector(d[0]), d[0].len());
    if (!cylinder()) line->limit(param_range_u());
    return line;
}

curve* cone::v_param_line(double u) const {
    double factor = 1.0 + opening_sine() * u_sign() * u;
    double radius = base_.major_radius();
    if (radius * std::fabs(factor) <= resabs) return nullptr;
    position centre = base_.centre() + (opening_cosine() * radius * u_sign() * u) * base_.normal();
    return new ellipse(centre, base_.normal(), factor * base_.major_axis(), base_.radius_ratio());
}

box cone::bound(const par_box& region, const transf* t, bool) const {
    cone image(*this);
    if (t) image *= *t;
    par_box clipped = region.empty() ? par_box(image.param_range_u(), image.param_range_v())
                                     : region & par_box(image.param_range_u(), interval::infinite());
    if (clipped.empty()) return box();
    if (!clipped.u_range().finite()) return box::infinite();
    // Generators are straight, so the patch's box is that of its two end arcs.
    box result;
    for (double u : {clipped.u_range().start_pt(), clipped.u_range().end_pt()}) {
        curve* arc = image.v_param_line(u);
        if (arc) {
            result |= arc->bound(clipped.v_range());
            delete arc;
        } else {
            result |= image.eval_position(par_pos(u, 0.0));
        }
    }
    return result;
}

bool cone::equal(const surface& other) const {
    if (other.type() != cone_type) return false;
    const auto& o = static_cast<const cone&>(other);
    if (cylinder() != o.cylinder()) return false;
    if (!biparallel(base_.normal(), o.base_.normal())) return false;
    if (std::fabs(base_.radius_ratio() - o.base_.radius_ratio()) > resnor) return false;
    vector offset = o.base_.centre() - base_.centre();
    if ((offset - (offset % base_.normal()) * base_.normal()).len() > resabs) return false;
    // Same axis line: compare points and normals of the other at a few parameters.
    interval ur = o.natural_range_u();
    double u_start = ur.bounded_below() ? ur.start_pt() + 0.5 : (ur.bounded_above() ? ur.end_pt() - 0.5 : 0.0);
    for (double du : {0.0, 0.25}) {
        for (double v : {0.0, 2.0, 4.0}) {
            par_pos uv(u_start + (ur.bounded_above() && !ur.bounded_below() ? -du : du), v);
            position q = o.eval_position(uv);
            par_pos here;
            if (!test_point(q, nullptr, &here)) return false;
            if (!are_parallel(eval_normal(here), o.eval_normal(uv))) return false;
        }
    }
    return true;
}

void cone::debug(const char* leader, FILE* fp) const {
    surface::debug(leader, fp);
    if (!fp) return;
    const position& c = base_.centre();
    const unit_vector& a = base_.normal();
    const vector& m = base_.major_axis();
    std::fprintf(fp,
                 "%s  root (%.10g, %.10g, %.10g) axis (%.10g, %.10g, %.10g) major axis "
                 "(%.10g, %.10g, %.10g) ratio %.10g sine %.10g cosine %.10g%s\n",
                 leader ? leader : "", c.x(), c.y(), c.z(), a.x(), a.y(), a.z(), m.x(), m.y(),
                 m.z(), base_.radius_ratio(), sine_angle_, cosine_angle_,
                 reverse_u_ ? " u reversed" : "");
}
