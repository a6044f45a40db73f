// Bounded circular and elliptical arcs: from angles, through three points, whole circles and
// arcs turning about a centre from one point towards another.
#include <cmath>

#include "solcore/bounded_curves.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Arcs are held as a full ellipse together with a start and an end angle, the end lying past the
// start by at most a whole turn. The constructors reduce angles, points or directions to a centre,
// normal, major axis and ratio, and sweep_between settles how far a partial arc runs. The getters
// read everything back from the stored ellipse.
constexpr double full_turn = 6.283185307179586476925286766559;

// The sweep from start to end anticlockwise: a sweep of a whole turn or more, or none, is a
// whole turn; an end before the start goes round once more.
double sweep_between(double start_angle, double end_angle) {
    // From 5 to 1 the difference is -4, and adding a turn gives about 2.283. A difference of minus
    // one whole turn leaves a remainder of 0, which the last test turns into a whole turn.
    double sweep = end_angle - start_angle;
    if (std::fabs(sweep) <= resnor || sweep >= full_turn - resnor) return full_turn;
    sweep = std::fmod(sweep, full_turn);
    if (sweep < 0.0) sweep += full_turn;
    if (sweep <= resnor) sweep = full_turn;
    return sweep;
}

struct circle_through_points {
    position centre;
    // Taken from the cross product of the two chords from the first point, so the three points run
    // anticlockwise about it.
    unit_vector normal;
    double sweep;  // from the first point to the third, passing the second
};

circle_through_points circle_through(const position& a, const position& b, const position& c) {
    const vector u = b - a, v = c - a;
    const vector w = u * v;
    const double scale = std::max(u.len(), v.len());
    // Dividing w.len() by the longer chord gives the distance of the other chord's end from that
    // chord's line, so the tolerance is a true length. The second test catches points that
    // coincide.
    if (w.len() <= resabs * scale || scale <= resabs)
        sys_error(kernel_geomhusk_errmod.message_code(9), "the three points of the arc lie on one line");
    // For (0,0), (2,0) and (0,2), w is (0,0,4), the sum is (32,32,0) and the divisor 32, giving
    // the centre (1,1).
    const vector offset = ((u % u) * (v * w) + (v % v) * (w * u)) / (2.0 * (w % w));
    const position centre = a + offset;
    const unit_vector normal = normalise(w);
    return {centre, normal, angle_between(a - centre, c - centre, normal)};
}

// The cast holds because each constructor here stores an ellipse.
const ellipse& ellipse_of(const bounded_curve& c) { return static_cast<const ellipse&>(c.get_vorn_curve()); }

}  // namespace

bounded_arc::bounded_arc(const position& centre, const unit_vector& normal, const vector& major_axis,
                         double start_angle, double end_angle, double radius_ratio)
    : bounded_curve(ellipse(centre, normal, major_axis, radius_ratio), start_angle,
                    start_angle + sweep_between(start_angle, end_angle)) {}

bounded_arc::bounded_arc(const position& first, const position& second, const position& third, int full)
    : bounded_curve(ellipse(), 0.0, full_turn) {
    const circle_through_points circle = circle_through(first, second, third);
    // The circle is known only after the base is built, so it replaces the default ellipse now.
    // Its major axis points at the first point, which puts angle 0 there.
    whole_.reset(new ellipse(circle.centre, circle.normal, first - circle.centre, 1.0));
    start_ = 0.0;
    end_ = full != 0 ? full_turn : sweep_between(0.0, circle.sweep);
}

namespace {
// The caller gives no direction, so compute_axes_from_z decides where the circle starts.
ellipse circle_of(const position& centre, double radius, const unit_vector& normal) {
    unit_vector x, y;
    compute_axes_from_z(normal, x, y);
    return ellipse(centre, normal, radius * x, 1.0);
}
}  // namespace

bounded_arc::bounded_arc(const position& centre, double radius, const unit_vector& normal)
    : bounded_curve(circle_of(centre, radius, normal), 0.0, full_turn) {}

namespace {
// With normal z, (3,0,4) becomes (3,0,0): the major axis must lie in the arc's plane, and the
// radius is then 3.
vector in_plane(const vector& v, const unit_vector& normal) { return v - (v % normal) * normal; }
}  // namespace

bounded_arc::bounded_arc(const position& centre, const position& from, const position& to,
                         const unit_vector& normal)
    : bounded_curve(ellipse(centre, normal, in_plane(from - centre, normal), 1.0), 0.0,
                    sweep_between(0.0, angle_between(from - centre, to - centre, normal))) {}

bounded_curve* bounded_arc::make_copy() const { return new bounded_arc(*this); }

position bounded_arc::get_center() const { return ellipse_of(*this).centre(); }
double bounded_arc::get_radius() const { return ellipse_of(*this).major_radius(); }
vector bounded_arc::get_major_axis() const { return ellipse_of(*this).major_axis(); }
double bounded_arc::get_radius_ratio() const { return ellipse_of(*this).radius_ratio(); }
unit_vector bounded_arc::get_normal() const { return ellipse_of(*this).normal(); }

bounded_arc* new_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
                         double radius_ratio, double start_angle, double end_angle) {
    // The caller owns the new arc. The ratio moves behind the angles in this call.
    return new bounded_arc(centre, normal, major_axis, start_angle, end_angle, radius_ratio);
}
