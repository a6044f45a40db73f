// B-spline curves in model space: construction, interpolation, conics, evaluation, point
// inversion, and the operations that cut, join, reshape and move them. A bs3_curve is owned
// by whoever made it and is freed with bs3_curve_delete. Functions that fail return null (or
// 0) and record the reason for bs_last_error. Conventions: docs/geometry.md, "Splines".
#pragma once

#include "curvix/export.hxx"

#include <cstdio>

#include "curvix/bs_data.hxx"

class CURVIX_API bs3_curve_def {
public:
    bs3_curve_def() = default;
    explicit bs3_curve_def(bs_curve_data data) : data(std::move(data)) {}
    bs_curve_data data;
    double fitol = 0.0;  // the fit tolerance of the approximation this curve stands for
};
typedef bs3_curve_def* bs3_curve;

// --- construction ---------------------------------------------------------------------------
// From control points and knots. The knot count is either control_count + degree - 1 (the end
// knots omitted) or control_count + degree + 1 (the full vector); an unclamped full vector is
// clamped to its range. Weights may be null for a non-rational curve. Points closer than
// point_tol to their neighbour and knots closer than knot_tol are merged only in the checks.
CURVIX_API bs3_curve bs3_curve_from_ctrlpts(int degree, int rational, int closed, int periodic, int num_ctrlpts,
                                 const position ctrlpts[], const double weights[], double point_tol,
                                 int num_knots, const double knots[], double knot_tol,
                                 const int* dimension = nullptr);
// The inverse: new[]-allocated arrays the caller frees with delete[]; num_knots and knots
// follow the end-knots-omitted convention.
CURVIX_API void bs3_curve_to_array(bs3_curve bs, int& dim, int& deg, int& rat, int& num_ctrlpts,
                        position*& ctrlpts, double*& weights, int& num_knots, double*& knots);

// Interpolation through n points, chord-length parameterised from 0. A null or zero end
// direction leaves that end free; a given one is the unit tangent there (the derivative
// has length 1 in this parameterisation). actual_tol, when given, gets the fit reached (0).
CURVIX_API bs3_curve bs3_curve_interp(int n, const position pts[], const unit_vector* start_dir,
                           const unit_vector* end_dir, double fitol = 0.0,
                           double* actual_tol = nullptr);
CURVIX_API bs3_curve bs3_curve_interp(int n, const position pts[], const unit_vector& start_dir,
                           const unit_vector& end_dir, double fitol = 0.0,
                           double* actual_tol = nullptr);
// Interpolation at given increasing parameters with optional end derivatives (vectors taken
// as they are).
CURVIX_API bs3_curve bs3_curve_interp_knots(int n, const position pts[], const double params[],
                                 const vector* start_deriv, const vector* end_deriv,
                                 double fitol = 0.0, double* actual_tol = nullptr);
// A periodic C2 cubic through n points (the first not repeated), chord-length parameterised.
CURVIX_API bs3_curve bs3_curve_interp_periodic(int n, const position pts[], double fitol = 0.0,
                                    double* actual_tol = nullptr);
// A fit tolerance suited to a set of points: 1e-3 of their box diagonal, at least the point
// tolerance.
CURVIX_API double bs3_curve_set_fitol(int n, const position pts[]);

// The straight line from start to end over [t0, t1] (degree 1).
CURVIX_API bs3_curve bs3_curve_make_line(const position& start, const position& end, double t0 = 0.0,
                              double t1 = 1.0);
// The conic from start to end whose tangents there meet at the shoulder; rho in (0, 1) is the
// ratio in which the conic's middle point divides the segment from the chord's middle to the
// shoulder (0.5 parabola, below ellipse, above hyperbola). Range [0, 1].
CURVIX_API bs3_curve bs3_curve_make_rho_conic(const position& start, const position& shoulder,
                                   const position& end, double rho, double tol = 0.0,
                                   double* actual_tol = nullptr);
// A cubic approximating any curve given by its evaluator over [t0, t1] within tol (0: the
// layer's default fit tolerance), keeping its parameterisation. The kernel's converter of
// its own curves calls this.
typedef position (*bs3_curve_evaluator)(double t, const void* context);
CURVIX_API bs3_curve bs3_curve_approximate(bs3_curve_evaluator f, const void* context, double t0, double t1,
                                double tol, double* actual_tol = nullptr, int initial_spans = 8);

CURVIX_API bs3_curve bs3_curve_copy(bs3_curve bs);
CURVIX_API void bs3_curve_delete(bs3_curve& bs);

// --- queries ----------------------------------------------------------------------------------
CURVIX_API interval bs3_curve_range(bs3_curve bs);
CURVIX_API int bs3_curve_nspans(bs3_curve bs);
CURVIX_API int bs3_curve_degree(bs3_curve bs);
CURVIX_API int bs3_curve_rational(bs3_curve bs);
CURVIX_API int bs3_curve_num_ctlpts(bs3_curve bs);
CURVIX_API int bs3_curve_closed(bs3_curve bs);
CURVIX_API int bs3_curve_periodic(bs3_curve bs);
CURVIX_API int bs3_curve_open(bs3_curve bs);
CURVIX_API double bs3_curve_knottol();
CURVIX_API box bs3_curve_box(bs3_curve bs);  // the box of the control points (holds the curve)
// A box holding the curve's piece over the range (clamped to the curve's own): the Bezier
// control points of the piece on each knot span, found without making the subset and no
// larger than the box of the subset's control points. An empty or outside range gives the
// whole curve's box. On a periodic curve the range is taken modulo the period (across the
// curve's seam when it runs past the end).
CURVIX_API box bs3_curve_box(bs3_curve bs, const interval& range);
// Whether two curves are the same within tol (0: exactly the same data).
CURVIX_API int bs3_curve_same(bs3_curve a, bs3_curve b, double tol = 0.0);
// 0 not planar, 1 planar (normal set), 2 a straight line or a point (no one plane).
CURVIX_API int bs3_curve_planar(bs3_curve bs, unit_vector& normal, double tol = 0.0);
// Number of steps along the curve at a turning of 0.15 radian per step.
CURVIX_API int bs3_curve_complexity(bs3_curve bs);

// --- evaluation -------------------------------------------------------------------------------
CURVIX_API void bs3_curve_eval(double t, bs3_curve bs, position& pos, vector* d1 = nullptr, vector* d2 = nullptr);
CURVIX_API void bs3_curve_eval(double t, bs3_curve bs, position& pos, vector& d1, vector& d2);
CURVIX_API position bs3_curve_position(double t, bs3_curve bs);
CURVIX_API vector bs3_curve_deriv(double t, bs3_curve bs);
CURVIX_API unit_vector bs3_curve_tangent(double t, bs3_curve bs);
// Curvature vector (towards the centre, length 1/radius); zero where the curve is straight.
CURVIX_API vector bs3_curve_curvature(double t, bs3_curve bs);
CURVIX_API position bs3_curve_start(bs3_curve bs);
CURVIX_API position bs3_curve_end(bs3_curve bs);
// The parameter of the point of the curve nearest to pt (global search, or Newton from the
// guess when one is given), and the foot, when asked.
CURVIX_API double bs3_curve_invert(const position& pt, bs3_curve bs, const double* guess = nullptr);
CURVIX_API void bs3_curve_perp(const position& pt, bs3_curve bs, position& foot, unit_vector& tangent,
                    double& param, const double* guess = nullptr);

// --- change -----------------------------------------------------------------------------------
CURVIX_API void bs3_curve_reparam(double start, double end, bs3_curve bs);
CURVIX_API void bs3_curve_reparam(bs3_curve bs, double start, double end);
CURVIX_API void bs3_curve_reverse(bs3_curve bs);
CURVIX_API void bs3_curve_trans(bs3_curve bs, const transf& t);
// Splits at an interior t: bs keeps [start, t], the result is [t, end]. Null (bs unchanged)
// when t is not inside the range.
CURVIX_API bs3_curve bs3_curve_split(bs3_curve& bs, double t);
// The piece over [t0, t1] as a new curve.
CURVIX_API bs3_curve bs3_curve_subset(bs3_curve bs, const interval& range, double fitol = 0.0,
                           double* actual_tol = nullptr);
// A new curve: a followed by b, b moved in parameter to start where a ends. join requires the
// end of a and the start of b to be within the point tolerance; connect accepts any gap up to
// tol (0: the point tolerance) and meets at the middle. The inputs are left as they were.
CURVIX_API bs3_curve bs3_curve_join(bs3_curve a, bs3_curve b);
CURVIX_API bs3_curve bs3_curve_connect(bs3_curve a, bs3_curve b, double tol = 0.0);
CURVIX_API void bs3_curve_set_open(bs3_curve bs);
CURVIX_API void bs3_curve_set_closed(bs3_curve bs);   // only when the ends meet
CURVIX_API void bs3_curve_set_periodic(bs3_curve bs); // only when the ends meet
CURVIX_API int bs3_curve_degree_elevate(bs3_curve bs, int degree);
// Continues the end spans' polynomials so that the range covers `range` (the shape inside the
// old range is unchanged; a periodic curve is left as it is).
CURVIX_API void bs3_curve_extend(bs3_curve bs, const interval& range);
// Projected onto the plane through root with the given normal, along dir (exact).
CURVIX_API bs3_curve bs3_curve_project(bs3_curve bs, const position& root, const unit_vector& normal,
                            const unit_vector& dir);
CURVIX_API bs3_curve bs3_curve_project(bs3_curve bs, const unit_vector& dir, const position& root,
                            const unit_vector& normal);
// A curve in the plane of the given normal at distance dist from bs: to the left looking down
// the normal (normal x tangent) when side is nonzero, to the right otherwise. Approximated
// within the default fit tolerance; null when the offset cannot be made (curve not planar).
CURVIX_API bs3_curve bs3_curve_offset_by_dist(bs3_curve bs, double dist, int side, const unit_vector& normal);

// --- output -----------------------------------------------------------------------------------
CURVIX_API void bs3_curve_debug(bs3_curve bs, const char* leader, FILE* fp);
