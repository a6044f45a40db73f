// Free straight and elliptic edges, each with its own new vertices and curve.
#include <cmath>

#include "makrin/edges.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {
VERTEX* new_vertex(const position& p) { return new VERTEX(new APOINT(p)); }
}  // namespace

EDGE* make_edge_line(const position& start, const position& end) {
    VERTEX* a = new_vertex(start);
    VERTEX* b = new_vertex(end);
    return new EDGE(a, b, new STRAIGHT(straight(start, normalise(end - start))), FORWARD);
}

EDGE* make_edge_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis, double ratio,
                        double start_angle, double end_angle) {
    if (std::fabs(normalise(major_axis) % normal) > resnor) return nullptr;
    CURVE* curve = new ELLIPSE(ellipse(centre, normal, major_axis, ratio));
    vector minor_axis = (ratio * vector(normal)) * major_axis;
    // The point in the direction at polar angle a from the major axis about the normal.
    auto point_at = [&](double a) {
        double s = std::sin(a), q = ratio * std::cos(a), f = std::sqrt(s * s + q * q);
        // f is 0 only for a zero ratio at a multiple of π (reachable with checking off): take
        // the ellipse's own parameter there instead of dividing by zero.
        if (f == 0.0) return centre + std::cos(a) * major_axis + std::sin(a) * minor_axis;
        return centre + (q / f) * major_axis + (s / f) * minor_axis;
    };
    position p0 = point_at(start_angle), p1 = point_at(end_angle);
    VERTEX* start = new_vertex(p0);
    VERTEX* end = (p1 - p0).len() >= resabs ? new_vertex(p1) : start;
    return new EDGE(start, end, curve, FORWARD);
}

outcome api_mk_ed_line(const position& start, const position& end, EDGE*& edge) {
    return api_frame(
        "api_mk_ed_line", [&] { check_pos_length((end - start).len(), "length"); },
        [&] {
            check_finite(start, "start");
            check_finite(end, "end");
            edge = make_edge_line(start, end);
        });
}

outcome api_mk_ed_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis, double ratio,
                          double start_angle, double end_angle, EDGE*& edge) {
    return api_frame(
        "api_mk_ed_ellipse",
        [&] {
            check_pos_length(normal.len(), "normal");
            check_pos_length(major_axis.len(), "rad1");
            check_vector_perp(normal, major_axis);
            check_range(resabs, 1.0, ratio, "ratio");
        },
        [&] {
            // Read whatever the checking switch says: a NaN makes an edge no file can hold.
            check_finite(centre, "centre");
            check_finite(normal, "normal");
            check_finite(major_axis, "major_axis");
            check_finite(ratio, "ratio");
            check_finite(start_angle, "start_angle");
            check_finite(end_angle, "end_angle");
            return edge = make_edge_ellipse(centre, normal, major_axis, ratio, start_angle, end_angle);
        });
}
