// The interactive construction layer: one public function per drawing command (lines, arcs,
// ellipses, splines, Bezier curves, fillets, changes to lines and ellipses, laws, points and
// text; curves along laws come from the kernel's api_curve_law). Each runs its worker in the public-function frame
// without argument checks; workers return their refusals as outcomes of the kernel's error modules. Curve angles are
// radians; omitted directions come from the active working coordinate system.
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

// Each drawing command takes its inputs by value, const reference or pointer, hands a new entity
// back through its last parameter and reports success or refusal in the returned outcome, so
// callers test the outcome before using the pointer. Curve commands come in pairs: a public
// function and a worker with the same arguments. Points, text and law edges are declared here only
// as public functions. The two modify commands differ in that they work on an edge the caller
// already has.
class APOINT;
class EDGE;
class TEXT_ENT;
class curve;
class law;

MAKRIN_API outcome api_curve_line(const position& start, const position& end, EDGE*& line);
// The ends are pointers, unlike those of api_curve_line, because each can be described by a
// position or by a picked curve.
MAKRIN_API outcome api_curve_line_tangent(const position* start, const entity_with_ray* start_curve,
                                          const position* end, const entity_with_ray* end_curve, EDGE*& line);
// No normal is passed, so the arc's plane depends on the working coordinate system active at the
// call. A quarter turn is 0 to about 1.5708, not 0 to 90 as for the face commands.
MAKRIN_API outcome api_curve_arc(const position& centre, double radius, double start_angle, double end_angle,
                                 EDGE*& arc);
MAKRIN_API outcome api_curve_arc_3pt(const position& first, const position& second, const position& third, int flag,
                                     EDGE*& arc);
// Centre, start and end lie on one line for a half circle and then fix no plane, which is when the
// normal matters; null leaves it to the working coordinate system.
MAKRIN_API outcome api_curve_arc_center_edge(const position& centre, const position& start, const position& end,
                                             const unit_vector* normal, EDGE*& arc);
MAKRIN_API outcome api_curve_arc_diagonal(const position& first, const position& second, int full, EDGE*& arc);
// Three lines forming a triangle have four circles touching them all, one inside and three
// outside, so the curves alone do not settle the answer; each pick also carries its ray.
MAKRIN_API outcome api_curve_arc_3curve(const entity_with_ray& first, const entity_with_ray& second,
                                        const entity_with_ray& third, int full, EDGE*& arc);
MAKRIN_API outcome api_curve_ellipse(const position& centre, const position& major_point, double radius_ratio,
                                     double start_angle, double end_angle, EDGE*& ellipse);
// The array carries no length of its own, so points must hold at least count positions.
MAKRIN_API outcome api_curve_spline(int count, const position* points, const unit_vector* start_dir,
                                    const unit_vector* end_dir, EDGE*& spline);
MAKRIN_API outcome api_curve_bezier(const position& p0, const position& p1, const position& p2, const position& p3,
                                    EDGE*& bezier);
// Two crossing lines leave four corners where an arc of the same radius fits, so the picks matter
// as well as the curves.
MAKRIN_API outcome api_curve_fillet(const entity_with_ray& first, const entity_with_ray& second, double radius,
                                    int trim_first, int trim_second, EDGE*& fillet);
MAKRIN_API outcome api_modify_line(EDGE* line, const position& start, const position& end);
// The major axis is a vector from the centre, whereas api_curve_ellipse takes a point: centre
// (1,0,0) with major point (5,0,0) corresponds to the vector (4,0,0) here.
MAKRIN_API outcome api_modify_ellipse(EDGE* ellipse, const position& centre, const unit_vector& normal,
                                      const vector& major_axis, double radius_ratio, double start_angle,
                                      double end_angle);
MAKRIN_API outcome api_create_point(const position& where, APOINT*& point);
MAKRIN_API outcome api_create_text(const position& where, const char* first, const char* second, int value,
                                   TEXT_ENT*& text);
// The result goes through a pointer to the caller's pointer, so pass its address, unlike the
// reference parameters above.
MAKRIN_API outcome api_edge_law(law* path, double start, double end, EDGE** edge);

// The workers, with the arguments of their public functions.
MAKRIN_API outcome create_line_2pt(const position& start, const position& end, EDGE*& line);
// The public function checks no arguments, so unusable combinations of ends arrive here and are
// refused through the outcome.
MAKRIN_API outcome create_line_tangent(const position* start, const entity_with_ray* start_curve, const position* end,
                                       const entity_with_ray* end_curve, EDGE*& line);
// Worker of api_curve_arc, despite the different name; the angles are still radians.
MAKRIN_API outcome create_arc_center_radius(const position& centre, double radius, double start_angle, double end_angle,
                                            EDGE*& arc);
MAKRIN_API outcome create_arc_3pt(const position& first, const position& second, const position& third, int flag,
                                  EDGE*& arc);
MAKRIN_API outcome create_arc_center_edge(const position& centre, const position& start, const position& end,
                                          const unit_vector* normal, EDGE*& arc);
MAKRIN_API outcome create_arc_diagonal(const position& first, const position& second, int full, EDGE*& arc);
// Named curve_ rather than create_, as is curve_fillet.
MAKRIN_API outcome curve_arc_3curve(const entity_with_ray& first, const entity_with_ray& second,
                                    const entity_with_ray& third, int full, EDGE*& arc);
MAKRIN_API outcome create_ellipse(const position& centre, const position& major_point, double radius_ratio,
                                  double start_angle, double end_angle, EDGE*& ellipse);
MAKRIN_API outcome create_spline_curve(int count, const position* points, const unit_vector* start_dir,
                                       const unit_vector* end_dir, EDGE*& spline);
MAKRIN_API outcome create_bezier_curve(const position& p0, const position& p1, const position& p2, const position& p3,
                                       EDGE*& bezier);
MAKRIN_API outcome curve_fillet(const entity_with_ray& first, const entity_with_ray& second, double radius,
                                int trim_first, int trim_second, EDGE*& fillet);
MAKRIN_API outcome modify_line(EDGE* line, const position& start, const position& end);
MAKRIN_API outcome modify_ellipse(EDGE* ellipse, const position& centre, const unit_vector& normal,
                                  const vector& major_axis, double radius_ratio, double start_angle, double end_angle);
// A new spline edge copying the edge's curve over its range in its direction.
MAKRIN_API outcome edge_to_spline(EDGE* edge, EDGE*& spline);
