// Lines between points and arcs of the construction layer: about a centre from angles,
// through three points, from a centre and two points, on a diameter, and ellipses.
#include <cmath>
#include <memory>

#include "construction_frame.hxx"
#include "makrin/construction.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/wcs.hxx"

using namespace makrin_construction;

namespace {

// Makes the edge of a bounded curve inside an untraced block; `edge` is written only when the
// block succeeds.
template <class Make>
outcome edge_of(EDGE*& edge, Make&& make) {
    // The edge goes into a local first, so a failure while the curve is built or turned into an
    // edge leaves the caller's pointer as it was.
    EDGE* made = nullptr;
    outcome result = untraced_block([&] {
        // The bounded curve is only a means to the edge. The unique_ptr frees it when the block
        // ends, also when make_edge raises.
        std::unique_ptr<bounded_curve> curve(make());
        made = curve->make_edge();
    });
    if (result.ok()) edge = made;
    return result;
}

}  // namespace

outcome create_line_2pt(const position& start, const position& end, EDGE*& line) {
    return edge_of(line, [&] { return new bounded_line(start, end); });
}

// The angles count from the WCS x axis around the WCS z axis. With radius 5 the major axis is (5,
// 0, 0), so angle 0 lies at centre + (5, 0, 0), and the ratio 1.0 makes the ellipse a circle.
outcome create_arc_center_radius(const position& centre, double radius, double start_angle, double end_angle,
                                 EDGE*& arc) {
    const unit_vector normal = wcs_z_axis();
    const vector major_axis = radius * wcs_x_axis();
    return edge_of(arc, [&] { return new bounded_arc(centre, normal, major_axis, start_angle, end_angle, 1.0); });
}

outcome create_arc_3pt(const position& first, const position& second, const position& third, int flag,
                       EDGE*& arc) {
    return edge_of(arc, [&] { return new bounded_arc(first, second, third, flag); });
}

// The start point gives the radius, while the end point gives only a direction. With the centre at
// the origin, start (2, 0, 0) and end (0, 5, 0), the arc stops at (0, 2, 0).
outcome create_arc_center_edge(const position& centre, const position& start, const position& end,
                               const unit_vector* normal, EDGE*& arc) {
    position from = start, to = end;
    // With a given normal both points are first dropped into the plane through the centre, so the
    // radius is the projected distance. A point straight above the centre lands on it and is
    // refused with entry 10 below.
    if (normal != nullptr) {
        from = proj_pt_to_plane(start, centre, *normal);
        to = proj_pt_to_plane(end, centre, *normal);
    }
    const vector r1 = from - centre, r2 = to - centre;
    if (is_zero(r1.len()) || is_zero(r2.len())) return geomhusk_failure(10, "a point of the arc lies at its centre");
    unit_vector n;
    if (normal != nullptr) {
        n = normalise(*normal);
    } else {
        const unit_vector z = wcs_z_axis(), y = wcs_y_axis();
        n = normalise(r1 * r2);
        // When start, centre and end are in line, the cross product vanishes and the plane is
        // open. (r1 * z) * r1 is the part of z at right angles to r1, so r1 = (1, 0, 0) gives z.
        // If r1 itself runs along z that vanishes too, and y takes its place.
        if (is_zero(n)) {
            n = normalise((r1 * z) * r1);
            if (is_zero(n)) n = normalise((r1 * y) * r1);
        } else if (are_parallel(n, z, 0.0)) {
            // The axis itself replaces the computed normal, so an arc in a plane parallel to WCS
            // xy carries no rounding in its normal.
            n = z;
        }
    }
    double sweep = angle_between(r1, r2, n);
    // Coinciding directions mean a whole circle, not an empty arc. create_arc_diagonal relies on
    // this when it passes the same point as start and end.
    if (is_zero(sweep)) sweep = rounded_full_turn;
    return edge_of(arc, [&] { return new bounded_arc(centre, n, r1, 0.0, sweep, 1.0); });
}

// The centre is the midpoint, so start and end are opposite and the normal comes from the in-line
// case of create_arc_center_edge. From (0, 0, 0) to (10, 0, 0) the centre is (5, 0, 0) and the
// normal is z. Equal points put the start at the centre and fail with entry 10.
outcome create_arc_diagonal(const position& first, const position& second, int full, EDGE*& arc) {
    const position centre = interpolate(0.5, first, second);
    return create_arc_center_edge(centre, first, full ? first : second, nullptr, arc);
}

outcome create_ellipse(const position& centre, const position& major_point, double radius_ratio,
                       double start_angle, double end_angle, EDGE*& ellipse) {
    const vector major_axis = major_point - centre;
    unit_vector a, b;
    compute_axes_from_z(normalise(major_axis), a, b);
    const unit_vector z = wcs_z_axis();
    // Both axes are square to the major axis. The one leaning more towards WCS z, in either
    // direction, is taken, and a tie goes to b.
    const unit_vector chosen = std::fabs(a % z) > std::fabs(b % z) ? a : b;
    // The angles turn about this normal, so dropping the sign would run the same start and end
    // angles the other way round.
    const unit_vector normal = -chosen;
    return edge_of(ellipse, [&] {
        return new_ellipse(centre, normal, major_axis, radius_ratio, start_angle, end_angle);
    });
}

// ---- public functions -------------------------------------------------------------------------

outcome api_curve_line(const position& start, const position& end, EDGE*& line) {
    // The public functions in this group add only the named frame. Arguments and the edge
    // reference go straight to the worker, whose outcome the frame receives.
    return api_frame("api_curve_line", [&] { return create_line_2pt(start, end, line); });
}

outcome api_curve_arc(const position& centre, double radius, double start_angle, double end_angle, EDGE*& arc) {
    return api_frame("api_curve_arc",
                     [&] { return create_arc_center_radius(centre, radius, start_angle, end_angle, arc); });
}

outcome api_curve_arc_3pt(const position& first, const position& second, const position& third, int flag,
                          EDGE*& arc) {
    return api_frame("api_curve_arc_3pt", [&] { return create_arc_3pt(first, second, third, flag, arc); });
}

outcome api_curve_arc_center_edge(const position& centre, const position& start, const position& end,
                                  const unit_vector* normal, EDGE*& arc) {
    return api_frame("api_curve_arc_center_edge",
                     [&] { return create_arc_center_edge(centre, start, end, normal, arc); });
}

outcome api_curve_arc_diagonal(const position& first, const position& second, int full, EDGE*& arc) {
    return api_frame("api_curve_arc_diagonal", [&] { return create_arc_diagonal(first, second, full, arc); });
}

outcome api_curve_ellipse(const position& centre, const position& major_point, double radius_ratio,
                          double start_angle, double end_angle, EDGE*& ellipse) {
    return api_frame("api_curve_ellipse", [&] {
        return create_ellipse(centre, major_point, radius_ratio, start_angle, end_angle, ellipse);
    });
}
