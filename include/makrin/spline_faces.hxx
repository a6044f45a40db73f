// Faces on spline surfaces with complete boundary topology: one loop round the parameter
// rectangle (low v, high u, high v, low u), with poles left out and closed directions sharing
// a seam edge; surfaces from control nets, interpolation and fitting of grids, and law
// surfaces; and edges on B-spline curves from control points. Grids and nets are stored u-major
// (docs/geometry.md, "Point grids"); choices are written in docs/makrin.md ("Spline faces").
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class EDGE;
class FACE;
class curve;
class law;
class spline;

// A free forward face on a copy of the surface. A side curve that is the null reference
// (NULL_REF) is made from the surface's parameter line. Null for a spline without a B-spline.
MAKRIN_API FACE* make_face_spline(const spline& surface, const curve& low_v_curve, const curve& high_v_curve,
                                  const curve& low_u_curve, const curve& high_u_curve);

MAKRIN_API FACE* make_face_spl_ctrlpts(int u_degree, int u_rational, int u_form, int u_pole, int u_count, int v_degree,
                                       int v_rational, int v_form, int v_pole, int v_count, const position* ctrlpts,
                                       const double* weights, double point_tol, int u_knot_count, const double* u_knots,
                                       int v_knot_count, const double* v_knots, double knot_tol);
// u_start, u_end: v_count directions at u low and u high; v_start, v_end: u_count directions at
// v low and v high; each array may be null.
MAKRIN_API FACE* make_face_spl_intp(int u_count, int v_count, const position* points, const unit_vector* u_start,
                                    const unit_vector* u_end, const unit_vector* v_start, const unit_vector* v_end);
MAKRIN_API FACE* make_face_spl_fit(double tolerance, int u_count, int v_count, const position* points,
                                   const unit_vector* u_start, const unit_vector* u_end);
// A face on the law surface of a law of (u, v) with three values over the ranges, bounded by
// curves along the law. Null when a boundary curve cannot be made.
MAKRIN_API FACE* make_lawface(const law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi);

MAKRIN_API EDGE* make_edge_int_ctrlpts(int degree, int rational, int closed, int periodic, int count,
                                       const position* ctrlpts, const double* weights, double point_tol, int knot_count,
                                       const double* knots, double knot_tol);

MAKRIN_API outcome api_mk_fa_spl_ctrlpts(int u_degree, int u_rational, int u_form, int u_pole, int u_count,
                                         int v_degree, int v_rational, int v_form, int v_pole, int v_count,
                                         const position* ctrlpts, const double* weights, double point_tol,
                                         int u_knot_count, const double* u_knots, int v_knot_count,
                                         const double* v_knots, double knot_tol, FACE*& face);
MAKRIN_API outcome api_mk_fa_spl_intp(int u_count, int v_count, const position* points, const unit_vector* u_start,
                                      const unit_vector* u_end, const unit_vector* v_start, const unit_vector* v_end,
                                      FACE*& face);
MAKRIN_API outcome api_mk_fa_spl_fit(double tolerance, int u_count, int v_count, const position* points,
                                     const unit_vector* u_start, const unit_vector* u_end, FACE*& face);
MAKRIN_API outcome api_mk_ed_int_ctrlpts(int degree, int rational, int closed, int periodic, int count,
                                         const position* ctrlpts, const double* weights, double point_tol,
                                         int knot_count, const double* knots, double knot_tol, EDGE*& edge);
