// Tangency solvers for curves lying in one plane (given by its normal): lines tangent to a
// curve from a point or to two curves, circles tangent to three curves, and fillet arcs
// between two curves. Start parameters are updated to the tangent points.
#pragma once

#include "curvix/export.hxx"

#include "curvix/bs3_curve.hxx"

// The most Newton steps of the solvers below that refine from start parameters (100): reaching
// it unconverged fails them with bs_fit_failed. Settable so that tests can reach it.
CURVIX_API int& bs_tangency_newton_limit();

// Every point q of crv where the line from pt to q touches the curve, up to `capacity` of them
// in `pts` (in parameter order), their number in `count`. Nonzero on success; zero with
// bs_capacity_reached when the curve has more such points than `capacity` (the first
// `capacity` are kept), never a silently shortened list.
CURVIX_API int bs3_curve_line_tan_pt_crv(const position& pt, bs3_curve crv, const unit_vector& normal, int capacity,
                              int& count, position* pts);
// A line touching both curves, found from the start parameters t1 and t2 (updated); its ends
// are the two tangent points. Nonzero on success.
CURVIX_API int bs3_curve_line_tan_2crv(bs3_curve crv1, double& t1, bs3_curve crv2, double& t2, const unit_vector& normal,
                            position& pt1, position& pt2);
// A circle touching three curves, found from the start parameters (updated to the tangent
// points); its radius and centre. Zero on success, nonzero when no circle was found.
CURVIX_API int bs3_curve_arc_3curve(bs3_curve crv1, double& t1, bs3_curve crv2, double& t2, bs3_curve crv3, double& t3,
                         const unit_vector& normal, double& radius, position& centre);
// The arc of radius r1 (from the first curve) = r2 (from the second) touching both curves,
// found from the start parameters, on the side of each curve that faces the other, the short
// way round. A rational quadratic over [0, 1]; null when there is none.
CURVIX_API bs3_curve bs3_curve_fillet_curves(bs3_curve crv1, double r1, double t1, bs3_curve crv2, double r2, double t2,
                                  const unit_vector& normal);
