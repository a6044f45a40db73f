// The ellipse equation: evaluation, robust nearest-point solution in the ellipse's plane,
// limited arcs, tight boxes, transforms and arc length.
#include "solcore/ellipse.hxx"

#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

namespace {

// The root s of G(s) = (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 - 1 = 0 in [z1 - 1, |(r0 z0, z1)| - 1]
// (or [z1 - 1, 0] when the point is inside). G is convex and decreasing there, so Newton
// started at the lower end (where G >= 0) climbs monotonically to the root; a step that would
// leave the bracket is replaced by bisection. Bounded: quadratic convergence needs a handful of
// steps, the bound only guards against a bracket of rounding noise.
double ellipse_root(double r0, double z0, double z1, double g) {
    double n0 = r0 * z0;
    double lo = z1 - 1.0;
    double hi = g < 0.0 ? 0.0 : std::hypot(n0, z1) - 1.0;
    double s = lo;
    constexpr int max_steps = 100;
    for (int i = 0; i < max_steps; ++i) {
        double a = n0 / (s + r0), b = z1 / (s + 1.0);
        double value = a * a + b * b - 1.0;
        if (value <= 0.0) {
            hi = s;
            if (value == 0.0) return s;
        } else {
            lo = s;
        }
        double slope = -2.0 * (a * a / (s + r0) + b * b / (s + 1.0));
        double next = slope < 0.0 ? s - value / slope : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (next == s || std::fabs(next - s) <= 1e-16 * (1.0 + std::fabs(s))) {
            // A tiny step is convergence only where the function vanishes: just above z1 - 1 a
            // point near the major axis's end (z1 tiny) makes the slope huge while the value is
            // far from zero, and the step there says nothing. Halve the bracket instead.
            if (std::fabs(value) <= 1e-12) return next;
            next = 0.5 * (lo + hi);
            if (next == s) return s;
        }
        s = next;
    }
    report_no_convergence();
    return s;
}

// Nearest point (x0, x1) of the ellipse (x/e0)^2 + (y/e1)^2 = 1, e0 >= e1 > 0, to a point
// (y0, y1) of the first quadrant (y0, y1 >= 0).
void nearest_in_quadrant(double e0, double e1, double y0, double y1, double& x0, double& x1) {
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            double z0 = y0 / e0, z1 = y1 / e1;
            double g = z0 * z0 + z1 * z1 - 1.0;
            if (g != 0.0) {
                double r0 = (e0 / e1) * (e0 / e1);
                double s = ellipse_root(r0, z0, z1, g);
                x0 = r0 * y0 / (s + r0);
                x1 = y1 / (s + 1.0);
            } else {
                x0 = y0;
                x1 = y1;
            }
        } else {
            x0 = 0.0;
            x1 = e1;
        }
        return;
    }
    double numer0 = e0 * y0, denom0 = e0 * e0 - e1 * e1;
    if (numer0 < denom0) {
        double xde0 = numer0 / denom0;
        x0 = e0 * xde0;
        x1 = e1 * std::sqrt(std::max(0.0, 1.0 - xde0 * xde0));
    } else {
        x0 = e0;
        x1 = 0.0;
    }
}

}  // namespace

ellipse::ellipse() : centre_(0, 0, 0), normal_(0, 0, 1), major_axis_(1, 0, 0), radius_ratio_(1.0) {}

ellipse::ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
                 double radius_ratio)
    : centre_(centre), normal_(normal), radius_ratio_(radius_ratio) {
    // Keep the major axis in the ellipse's plane whatever rounding the caller's came with.
    major_axis_ = geometry_detail::without_component(major_axis, normal_);
}

bool ellipse::is_circle() const { return std::fabs(radius_ratio_ - 1.0) <= resnor; }

curve* ellipse::make_copy() const { return new ellipse(*this); }

bool ellipse::equal(const curve& other) const {
    if (other.type() != ellipse_type) return false;
    const auto& o = static_cast<const ellipse&>(other);
    if (!same_point(centre_, o.centre_)) return false;
    if (!are_parallel(normal_, o.normal_)) return false;
    if (std::fabs(major_radius() - o.major_radius()) > resabs) return false;
    if (std::fabs(minor_radius() - o.minor_radius()) > resabs) return false;
    if (is_circle() && o.is_circle()) return true;
    // An ellipse is the same with its major axis turned over.
    return biparallel(major_axis_, o.major_axis_, resabs / std::max(major_radius(), resabs));
}

curve& ellipse::negate() {
    // P(-t) = C + M cos t - m sin t: turning the normal over negates the minor axis.
    normal_ = -normal_;
    negate_subset();
    return *this;
}

curve& ellipse::operator*=(const transf& t) {
    rigid_transform r = rigid_part(t, "ellipse");
    centre_ = centre_ * t;
    major_axis_ = r.scale * (r.rotation * major_axis_);
    // Under a reflection the image of normal x major is -(image normal x image major), so the
    // normal is turned over to keep the point at each parameter where the transform puts it.
    unit_vector turned = turn(r, normal_);
    normal_ = r.reflect ? -turned : turned;
    return *this;
}

void ellipse::eval(double t, position& pos, vector* first, vector* second) const {
    double c = std::cos(t), s = std::sin(t);
    vector minor = minor_axis();
    pos = centre_ + c * major_axis_ + s * minor;
    if (first) *first = (-s) * major_axis_ + c * minor;
    if (second) *second = (-c) * major_axis_ - s * minor;
}

interval ellipse::natural_range() const { return interval(-pi, pi); }

double ellipse::natural_period() const { return two_pi; }

double ellipse::nearest_param(const position& p, const double* guess) const {
    double a = major_radius();
    if (a == 0.0) return guess ? *guess : 0.0;
    unit_vector x_dir(major_axis_);
    unit_vector y_dir(normal_ * major_axis_);
    vector d = p - centre_;
    double x = d % x_dir, y = d % y_dir;
    double b = radius_ratio_ * a;
    double t;
    if (is_circle() || b <= 0.0) {
        if (x == 0.0 && y == 0.0) return guess ? *guess : 0.0;  // every point is nearest
        t = std::atan2(y, x);
        if (b <= 0.0) t = x >= 0.0 ? 0.0 : pi;  // a collapsed ellipse is the segment [-a, a]
    } else {
        // Solve in the first quadrant with the longer semi-axis first, then restore signs.
        bool swapped = b > a;
        double e0 = swapped ? b : a, e1 = swapped ? a : b;
        double y0 = std::fabs(swapped ? y : x), y1 = std::fabs(swapped ? x : y);
        double x0, x1;
        nearest_in_quadrant(e0, e1, y0, y1, x0, x1);
        double fx = swapped ? x1 : x0, fy = swapped ? x0 : x1;
        fx = std::copysign(fx, x);
        fy = std::copysign(fy, y);
        t = std::atan2(fy / b, fx / a);
        // On an axis inside the evolute the two mirrored feet are equally near: the guess,
        // when given, chooses between them.
        if (guess) {
            double mirrored = t;
            if (y == 0.0 && fy != 0.0) mirrored = -t;
            else if (x == 0.0 && fx != 0.0) mirrored = principal_angle(pi - t);
            if (mirrored != t) {
                double to_t = std::fabs(move_param_near(t, two_pi, *guess) - *guess);
                double to_m = std::fabs(move_param_near(mirrored, two_pi, *guess) - *guess);
                if (to_m < to_t) t = mirrored;
            }
        }
    }
    return t;
}

double ellipse::nearest_param_in_range(const position& p, double unlimited_foot,
                                       const interval& r) const {
    double moved = move_param_near(unlimited_foot, two_pi, r.mid_pt());
    if (r.contains(moved)) return moved;
    // The global foot is outside the arc. A point near the centre of an elongated ellipse has
    // a second local nearest point, so look for interior minima of the distance as well as
    // the ends: sample, then refine each sampled minimum by Newton on (P - p).P' = 0.
    double best_t = r.start_pt();
    double best_d = (eval_position(best_t) - p).len_sq();
    double end_d = (eval_position(r.end_pt()) - p).len_sq();
    if (end_d < best_d) {
        best_d = end_d;
        best_t = r.end_pt();
    }
    constexpr int samples = 16;
    double h = r.length() / samples;
    for (int i = 1; i < samples; ++i) {
        double t = r.start_pt() + i * h;
        constexpr int max_newton = 30;
        int step = 0;
        for (; step < max_newton; ++step) {
            position pos;
            vector d1, d2;
            eval(t, pos, &d1, &d2);
            vector offset = pos - p;
            double f = offset % d1, df = d1 % d1 + offset % d2;
            // Near a maximum of the distance, or heading out of the arc: the sample gives
            // nothing better than the ends, which are already candidates.
            double next = df > 0.0 ? t - f / df : t;
            if (df <= 0.0 || next < r.start_pt() || next > r.end_pt()) break;
            bool settled = std::fabs(next - t) <= resmch;
            t = next;
            if (settled) break;
        }
        if (step == max_newton) report_no_convergence();
        double d = (eval_position(t) - p).len_sq();
        if (d < best_d) {
            best_d = d;
            best_t = t;
        }
    }
    return best_t;
}

void ellipse::point_perp(const position& p, position& foot, unit_vector& tangent,
                         vector& curvature, const double* guess, double* actual) const {
    double t = nearest_param(p, guess);
    interval r = param_range();
    if (subsetted() && !periodic())
        t = nearest_param_in_range(p, t, r);
    else
        t = shift_into_range(t, guess);
    vector d1, d2;
    eval(t, foot, &d1, &d2);
    tangent = normalise(d1);
    double speed_sq = d1.len_sq();
    curvature = speed_sq == 0.0 ? vector() : ((d1 * d2) * d1) / (speed_sq * speed_sq);
    if (actual) *actual = t;
}

box ellipse::bound(const interval& r, const transf* t) const {
    if (t && t->shear()) {
        // A sheared ellipse is still bounded by the image of this one's box.
        return bound(r) * *t;
    }
    ellipse image(*this);
    if (t) image *= *t;
    interval range = r.empty() ? param_range() : r;
    if (range.empty()) return box();
    vector minor = image.minor_axis();
    bool full = !range.finite() || range.length() >= two_pi;
    interval axes[3];
    for (int i = 0; i < 3; ++i) {
        double m = image.major_axis_[i], n = minor[i], c = image.centre_[i];
        double extent = std::hypot(m, n);
        if (full) {
            axes[i] = interval(c - extent, c + extent);
            continue;
        }
        double lo = range.start_pt(), hi = range.end_pt();
        auto coordinate = [&](double s) { return c + m * std::cos(s) + n * std::sin(s); };
        interval span(coordinate(lo));
        span |= coordinate(hi);
        // Extremes of m cos s + n sin s at s = atan2(n, m) (+ pi for the minimum).
        double peak = std::atan2(n, m);
        for (double extreme : {peak, peak + pi}) {
            double moved = move_param_near(extreme, two_pi, 0.5 * (lo + hi));
            if (moved >= lo && moved <= hi) span |= coordinate(moved);
            else if (moved - two_pi >= lo) span |= coordinate(moved - two_pi);
            else if (moved + two_pi <= hi) span |= coordinate(moved + two_pi);
        }
        axes[i] = span;
    }
    return box(axes[0], axes[1], axes[2]);
}

double ellipse::length(double t0, double t1) const {
    if (is_circle()) return (t1 - t0) * major_radius();
    return curve::length(t0, t1);
}

void ellipse::debug(const char* leader, FILE* fp) const {
    curve::debug(leader, fp);
    if (!fp) return;
    std::fprintf(fp,
                 "%s  centre (%.10g, %.10g, %.10g) normal (%.10g, %.10g, %.10g) major axis "
                 "(%.10g, %.10g, %.10g) ratio %.10g\n",
                 leader ? leader : "", centre_.x(), centre_.y(), centre_.z(), normal_.x(),
                 normal_.y(), normal_.z(), major_axis_.x(), major_axis_.y(), major_axis_.z(),
                 radius_ratio_);
}
