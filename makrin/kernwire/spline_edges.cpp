// Free edges on B-spline curves: given curves (copied or taken over) and cubics interpolated
// through points.
#include "curvix/bs3_curve.hxx"
#include "makrin/edges.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {
VERTEX* new_vertex(const position& p) { return new VERTEX(new APOINT(p)); }
}  // namespace

EDGE* make_edge_from_bs3(bs3_curve c, const position* start, const position* end) {
    if (c == nullptr) return nullptr;
    interval range = bs3_curve_range(c);
    // Given positions are used as they stand, not projected onto the curve. They are read
    // before the curve is handed over to its equation, which owns it from then on.
    position p0 = start ? *start : bs3_curve_position(range.start_pt(), c);
    position p1 = end ? *end : bs3_curve_position(range.end_pt(), c);
    CURVE* geometry = new INTCURVE(intcurve(c, /*fitol=*/0.0));
    VERTEX* v0 = new_vertex(p0);
    VERTEX* v1 = (p1 - p0).len() >= resabs ? new_vertex(p1) : v0;
    return new EDGE(v0, v1, geometry, FORWARD);
}

EDGE* make_edge_bs3_curve(bs3_curve curve, const position& start, const position& end) {
    if (curve == nullptr) return nullptr;
    return make_edge_from_bs3(bs3_curve_copy(curve), is_null_ref(start) ? nullptr : &start,
                              is_null_ref(end) ? nullptr : &end);
}

EDGE* make_edge_intcurve(int n, const position* points, const unit_vector& start_direction,
                         const unit_vector& end_direction, double fit_tolerance) {
    if (n < 1 || points == nullptr) return nullptr;
    bs3_curve cubic = bs3_curve_interp(n, points, start_direction, end_direction, fit_tolerance);
    if (cubic == nullptr) return nullptr;
    return make_edge_from_bs3(cubic, &points[0], &points[n - 1]);
}

outcome api_mk_ed_cubic(int n, const position* points, const unit_vector& start_direction,
                        const unit_vector& end_direction, double fit_tolerance, EDGE*& edge) {
    return api_frame("api_mk_ed_cubic", [&] {
        // The points are read whatever the checking switch says: a cubic needs two or more
        // distinct, finite points, and a failed interpolation is a failure, not a null edge.
        check_array_exists(points, "points");
        check_range(2, 1 << 24, n, "n");
        for (int i = 0; i < n; ++i) check_finite(points[i], "points");
        for (int i = 0; i + 1 < n; ++i)
            if ((points[i + 1] - points[i]).len() < resabs)
                check_non_zero_length((points[i + 1] - points[i]).len(),
                                      ("points " + std::to_string(i) + " and " + std::to_string(i + 1)).c_str());
        check_finite(start_direction, "start_direction");
        check_finite(end_direction, "end_direction");
        check_finite(fit_tolerance, "fit_tolerance");
        return edge = make_edge_intcurve(n, points, start_direction, end_direction, fit_tolerance);
    });
}

outcome api_mk_ed_bs3_curve(bs3_curve curve, EDGE*& edge) {
    return api_frame("api_mk_ed_bs3_curve", [&] {
        check_array_exists(curve, "curve");
        return edge = make_edge_bs3_curve(curve, NULL_REF, NULL_REF);
    });
}
