// Free edges (straight, elliptic, on B-spline curves) and edge wires: edges joined end to end
// into a wire body.
#pragma once

#include "makrin/export.hxx"

#include "curvix/bs3_curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class EDGE;

// "makrin/kernwire/ewire": CLOSED_EDGE, DISCONNECTED_WIRE, EMPTY_EDGE_LIST, UNBOUNDED_EDGE,
// WIRE_SELF_INTERSECTS, in this order.
extern MAKRIN_API message_module makrin_ewire_errmod;
enum makrin_ewire_error {
    CLOSED_EDGE = 0,
    DISCONNECTED_WIRE = 1,
    EMPTY_EDGE_LIST = 2,
    UNBOUNDED_EDGE = 3,
    WIRE_SELF_INTERSECTS = 4
};

// A straight edge from start to end; always two vertices, even for equal positions.
MAKRIN_API EDGE* make_edge_line(const position& start, const position& end);
// An elliptic arc between the points in the directions at the two polar angles from the major
// axis about the normal; one vertex when the ends meet. Null when the major axis is not
// perpendicular to the normal.
MAKRIN_API EDGE* make_edge_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
                                   double ratio, double start_angle, double end_angle);
// A cubic interpolating the n points with the given end directions.
MAKRIN_API EDGE* make_edge_intcurve(int n, const position* points, const unit_vector& start_direction,
                                    const unit_vector& end_direction, double fit_tolerance);
// An edge on a copy of the curve (the caller keeps its curve); a null-reference position is
// replaced by the curve's end point.
MAKRIN_API EDGE* make_edge_bs3_curve(bs3_curve curve, const position& start, const position& end);
// As above, taking the curve over; a null position pointer means "the curve's end".
MAKRIN_API EDGE* make_edge_from_bs3(bs3_curve curve, const position* start, const position* end);
// 1 a bounded edge, 5 a closed one; other values an edge that cannot be in a wire (no end
// vertex, no curve, a point).
MAKRIN_API int classify_wire_edge(EDGE* edge);
// Joins the n edges end to end into a new wire body; raises errors of makrin_ewire_errmod.
MAKRIN_API void make_ewire(int n, EDGE* const* edges, BODY*& body);

MAKRIN_API outcome api_mk_ed_line(const position& start, const position& end, EDGE*& edge);
MAKRIN_API outcome api_mk_ed_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
                                     double ratio, double start_angle, double end_angle, EDGE*& edge);
MAKRIN_API outcome api_mk_ed_cubic(int n, const position* points, const unit_vector& start_direction,
                                   const unit_vector& end_direction, double fit_tolerance, EDGE*& edge);
MAKRIN_API outcome api_mk_ed_bs3_curve(bs3_curve curve, EDGE*& edge);
MAKRIN_API outcome api_make_ewire(int n, EDGE* const* edges, BODY*& body);
