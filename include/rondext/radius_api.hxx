// Radius objects for variable-radius blends: the radius curves made from radii at parameters,
// at positions near a curve or from a model-space spline, and the public functions that wrap
// them (and the other kernel radius forms) into radius objects. The caller owns each object
// until it hands it to a blend.
#pragma once

#include "rondext/export.hxx"

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class CURVE;
class EDGE;
class var_radius;

// ---- radius curves (first coordinate the radius, as a function of the curve parameter) ----
// The C1 cubic through the n pairs (params[i], radii[i]) in parameter order, free ends; null
// when n < 2. The caller's arrays are left as they are.
RONDEXT_API bs2_curve rad_fcn_from_params(int n, const double* params, const double* radii);
// Radii at the parameters of the feet of the points on def's curve; a periodic curve gets seam
// points and matching end slopes. Null when n < 2 or def has no curve.
RONDEXT_API bs2_curve rad_fcn_from_positions(CURVE* def, int n, const position* points, const double* radii);
// A model-space spline whose x is the parameter and y the radius, re-packed as a radius curve;
// periodic when def is given and periodic and `periodic` is nonzero. Null without a spline.
RONDEXT_API bs2_curve rad_fcn_from_bs3_curve(bs3_curve b3, CURVE* def, int periodic);

// The steps the makers share.
RONDEXT_API void sort_radius_points(int n, double* params, double* radii);
RONDEXT_API void sort_radius_positions(int n, double* params, position* feet, double* radii);
RONDEXT_API void drop_coincident_params(int& n, double* params, double* radii);
RONDEXT_API void segment_inner_values(double r0, double r1, const double* s0, const double* s1, double t0, double t1,
                                      double& a, double& b);
RONDEXT_API bs2_curve interp_radius_points(int n, const double* radii, const double* params, const double* start_slope,
                                           const double* end_slope);

// ---- public functions ----------------------------------------------------------------------
RONDEXT_API outcome api_make_radius_constant(double r, var_radius*& out);
RONDEXT_API outcome api_make_radius_two_ends(double start, double end, var_radius*& out);
RONDEXT_API outcome api_make_radius_fixed_width(double width, var_radius*& out);
// Fewer than two fixes make no radius curve: the call fails (kernel_api_errmod 0) and makes
// nothing.
RONDEXT_API outcome api_make_radius_param_rads(int n, double* params, double* radii, var_radius*& out);
RONDEXT_API outcome api_make_radius_pos_rads(EDGE* e, int n, position* points, double* radii, var_radius*& out);
RONDEXT_API outcome api_make_radius_pos_rads(CURVE* c, int n, position* points, double* radii, var_radius*& out);
// Without a spline (no radius curve) the call fails and makes nothing.
RONDEXT_API outcome api_make_radius_spline_rad(bs3_curve b3, var_radius*& out, CURVE* c = nullptr, int periodic = 0);
RONDEXT_API outcome api_make_radius_rnd_chamfer(double start_left, double end_left, double start_right,
                                                double end_right, var_radius*& left, var_radius*& right);
RONDEXT_API outcome api_make_radius_rot_ellipse(double major_start, double major_end, double minor_start,
                                                double minor_end, double start_angle, double end_angle, int side,
                                                var_radius*& out);
