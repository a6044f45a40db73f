// Tensor-product B-spline surfaces: construction from a control net, interpolation and
// fitting of point grids, surfaces from curves, evaluation, point inversion and parameter
// lines. Control nets and point grids are u-major (docs/geometry.md, "Splines").
#pragma once

#include "curvix/export.hxx"

#include <cstdio>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"

class CURVIX_API bs3_surface_def {
public:
    bs3_surface_def() = default;
    explicit bs3_surface_def(bs_surface_data data) : data(std::move(data)) {}
    bs_surface_data data;
    double fitol = 0.0;
};
typedef bs3_surface_def* bs3_surface;

// Forms: 0 open, 1 closed, 2 periodic. The pole flags are written by the layer from the net:
// bit 1 when the low side collapses to a point, bit 2 the high side. Knot counts as for
// curves (control_count + degree - 1, or the full vector).
CURVIX_API bs3_surface bs3_surface_from_ctrlpts(int u_degree, int u_rational, int u_form, int& u_pole, int u_count,
                                     int v_degree, int v_rational, int v_form, int& v_pole, int v_count,
                                     const position ctrlpts[], const double weights[], double point_tol,
                                     int u_knot_count, const double u_knots[], int v_knot_count,
                                     const double v_knots[], double knot_tol);
// A copy of an open, non-rational surface grown to cover the ranges given (an empty interval
// leaves that direction as it is): each row and column of the control net continues its end
// polynomials. Null for a rational, closed or singular surface.
CURVIX_API bs3_surface bs3_surface_extend(bs3_surface bs, const interval& u, const interval& v);
CURVIX_API void bs3_surface_to_array(bs3_surface bs, int& dim, int& rational_u, int& rational_v, int& form_u,
                          int& form_v, int& pole_u, int& pole_v, int& num_u, int& num_v,
                          position*& ctrlpts, double*& weights, int& degree_u, int& num_uknots,
                          double*& uknots, int& degree_v, int& num_vknots, double*& vknots);
// Bicubic interpolation of a u_count x v_count grid, with optional end directions: u_start and
// u_end hold v_count unit vectors (one per row along u), v_start and v_end hold u_count; null
// arrays leave those ends free, and a zero vector in an array takes the chord to the
// neighbouring point as that line's end direction.
CURVIX_API bs3_surface bs3_surface_intp(int u_count, int v_count, const position points[], const unit_vector u_start[],
                             const unit_vector u_end[], const unit_vector v_start[], const unit_vector v_end[]);
// A surface within tolerance of the grid points (it passes through them), with optional end
// directions in u.
CURVIX_API bs3_surface bs3_surface_fit(double tolerance, int u_count, int v_count, const position points[],
                            const unit_vector u_start[], const unit_vector u_end[]);
// A surface approximating a function of (u, v) over a parameter box within tol (0: default);
// the kernel's converter of its own surfaces calls this.
typedef position (*bs3_surface_evaluator)(double u, double v, const void* context);
CURVIX_API bs3_surface bs3_surface_approximate(bs3_surface_evaluator f, const void* context, const par_box& range,
                                    double tol, double* actual_tol = nullptr);
// The same, with the fit measured only where `inside` holds: for a surface used over a part of
// its parameter box only (an n-sided patch over its polygon), which the fit need not follow
// elsewhere.
typedef bool (*bs3_surface_region)(double u, double v, const void* context);
CURVIX_API bs3_surface bs3_surface_approximate_within(bs3_surface_evaluator f, bs3_surface_region inside,
                                                      const void* context, const par_box& range, double tol,
                                                      double* actual_tol = nullptr);
// The translational surface S(u, v) = a(u) + b(v) - b(v0): a's shape swept along b, passing
// through a at the start of b's range.
CURVIX_API bs3_surface bs3_surface_sum_curves(bs3_curve a, bs3_curve b, double tol = 0.0);
// Coons patches: S(u, 0) = c0, S(1, v) = c1, S(u, 1) = c2, S(0, v) = c3 (each curve over its
// own range, mapped to [0, 1]). The three-curve form collapses the side opposite c0 to the
// end of c1: c2 then runs from the start of c0 to the end of c1.
CURVIX_API bs3_surface bs3_surface_4crv(bs3_curve c0, bs3_curve c1, bs3_curve c2, bs3_curve c3);
CURVIX_API bs3_surface bs3_surface_3crv(bs3_curve c0, bs3_curve c1, bs3_curve c2);
// An n-sided patch (n >= 3) over a closed ring of curves, each running along the ring from
// corner i to corner i + 1 (the last back to corner 0). The curves are shared out among the four
// sides of a Coons patch, consecutive curves of one side joined end to end by arc length (three
// curves collapse the fourth side to a point), and the patch is fitted within tol (0: default).
// Null for fewer than three curves, a missing curve or a ring whose ends do not meet within the
// point tolerance. actual_tol receives the fit reached. See docs/geometry.md ("N-sided patches").
CURVIX_API bs3_surface bs3_surface_ncrv(int n, const bs3_curve curves[], double tol = 0.0, double* actual_tol = nullptr);
// A test surface over [-width/2, width/2] x [-depth/2, depth/2] at height `height`, whose four
// sides (v low, u high, v high, u low) are shaped by t1..t4 in -2..2: 0 straight, +-1 one bump
// up or down, +-2 one wave starting up or down.
CURVIX_API bs3_surface bs3_surface_wiggle(double width, double depth, double height, int t1, int t2, int t3, int t4);

CURVIX_API bs3_surface bs3_surface_copy(bs3_surface bs);
CURVIX_API void bs3_surface_delete(bs3_surface& bs);

CURVIX_API interval bs3_surface_range_u(bs3_surface bs);
CURVIX_API interval bs3_surface_range_v(bs3_surface bs);
CURVIX_API par_box bs3_surface_range(bs3_surface bs);
CURVIX_API int bs3_surface_closed_u(bs3_surface bs);
CURVIX_API int bs3_surface_closed_v(bs3_surface bs);
CURVIX_API int bs3_surface_periodic_u(bs3_surface bs);
CURVIX_API int bs3_surface_periodic_v(bs3_surface bs);
// Whether the line of constant u (singular_u) or constant v collapses to one point.
CURVIX_API int bs3_surface_singular_u(double u, bs3_surface bs);
CURVIX_API int bs3_surface_singular_v(double v, bs3_surface bs);
CURVIX_API int bs3_surface_same(bs3_surface a, bs3_surface b, double tol = 0.0);
CURVIX_API box bs3_surface_box(bs3_surface bs);
CURVIX_API void bs3_surface_set_open_u(bs3_surface bs);
CURVIX_API void bs3_surface_set_open_v(bs3_surface bs);
CURVIX_API void bs3_surface_set_closed_u(bs3_surface bs);
CURVIX_API void bs3_surface_set_closed_v(bs3_surface bs);
CURVIX_API void bs3_surface_set_periodic_u(bs3_surface bs);
CURVIX_API void bs3_surface_set_periodic_v(bs3_surface bs);
CURVIX_API void bs3_surface_reparam_u(double start, double end, bs3_surface bs);
CURVIX_API void bs3_surface_reparam_v(double start, double end, bs3_surface bs);
CURVIX_API void bs3_surface_trans(bs3_surface bs, const transf& t);
// Splits at an interior u (or v): bs keeps the low side, the result is the high side; both
// are open in that direction and match the original exactly. Null (bs unchanged, reason
// bs_not_interior) when the parameter is not strictly inside the range.
CURVIX_API bs3_surface bs3_surface_split_u(bs3_surface& bs, double u);
CURVIX_API bs3_surface bs3_surface_split_v(bs3_surface& bs, double v);
// The piece over a parameter box inside the range, as a new surface (null, bs_not_interior,
// when the box is empty or leaves the range).
CURVIX_API bs3_surface bs3_surface_subset(bs3_surface bs, const par_box& range);

// d1 gets Su, Sv; d2 gets Suu, Suv, Svv (arrays of 2 and 3, or null).
CURVIX_API void bs3_surface_eval(const par_pos& uv, bs3_surface bs, position& pos, vector* d1 = nullptr,
                      vector* d2 = nullptr);
CURVIX_API position bs3_surface_position(const par_pos& uv, bs3_surface bs);
// Unit normal Su x Sv; at a pole the limit taken just inside the surface.
CURVIX_API unit_vector bs3_surface_normal(const par_pos& uv, bs3_surface bs);
CURVIX_API par_pos bs3_surface_invert(const position& pt, bs3_surface bs, const par_pos* guess = nullptr);
CURVIX_API void bs3_surface_perp(const position& pt, bs3_surface bs, position& foot, unit_vector& normal,
                      par_pos& uv, const par_pos* guess = nullptr);

// The model-space curve of constant v running in u, and of constant u running in v (exact).
CURVIX_API bs3_curve bs3_curve_u_param_line(bs3_surface bs, double v);
CURVIX_API bs3_curve bs3_curve_v_param_line(bs3_surface bs, double u);
// The same lines in the parameter plane: from (u0, v) to (u1, v), over the u range.
CURVIX_API bs2_curve bs2_curve_u_param_line(bs3_surface bs, double v);
CURVIX_API bs2_curve bs2_curve_v_param_line(bs3_surface bs, double u);

CURVIX_API void bs3_surface_debug(bs3_surface bs, const char* leader, FILE* fp);
