// Private algorithms of the spline layer on the data of bs_data.hxx: basis functions, knot
// insertion, splitting, degree elevation, joining, linear solves and interpolation.
#pragma once

#include <functional>
#include <vector>

#include "curvix/bs_data.hxx"

namespace bs_detail {

// The largest degree the layer builds or accepts.
inline constexpr int max_degree = 15;

// Index k of the span with knots[k] <= t < knots[k + 1], kept within [degree, count - 1].
int find_span(const std::vector<double>& knots, int degree, int count, double t);
// Values and derivatives (0..derivs) of the degree + 1 basis functions non-zero on span k:
// ders[d * (degree + 1) + r] is the d-th derivative of basis function k - degree + r.
void basis_derivatives(const std::vector<double>& knots, int degree, int span, double t,
                       int derivs, double* ders);

// The same for derivs <= 2 by a shorter route (the evaluators' hot path).
void basis_to_second(const std::vector<double>& knots, int degree, int span, double t, int derivs, double* ders);

// Multiplicity of the knot t (exact comparison).
int knot_multiplicity(const std::vector<double>& knots, double t);
// Inserts t `times` times into a curve (homogeneous points, any stride of numbers per point).
void insert_knot(std::vector<double>& knots, std::vector<double>& points, int stride,
                 int degree, double t, int times);

// Splits c at an interior t into [start, t] and [t, end]; false when t is not interior.
bool split_curve(const bs_curve_data& c, double t, bs_curve_data& low, bs_curve_data& high);
bs_curve_data subset_curve(const bs_curve_data& c, double t0, double t1);
void reverse_curve(bs_curve_data& c);
void reparam_curve(bs_curve_data& c, double start, double end);
// Raises the degree to `degree` (>= the current one); the shape is unchanged.
void elevate_curve(bs_curve_data& c, int degree);
// Joins b after a (b moved in parameter to start where a ends); the junction is the midpoint
// of a's end and b's start. Both are first brought to one degree.
bs_curve_data join_curves(bs_curve_data a, bs_curve_data b);
void transform_curve(bs_curve_data& c, const transf& t);
// Continues the end spans' polynomials to cover [t0, t1] (periodic curves are left alone).
void extend_curve(bs_curve_data& c, double t0, double t1);
bool curve_is_closed(const bs_curve_data& c, double tol);

// Banded linear system with partial pivoting: `bandwidth` nonzeros each side of the diagonal.
class band_system {
public:
    band_system(int size, int bandwidth);
    double& at(int row, int col);
    // Solves for `columns` right-hand sides stored row-major in rhs (size * columns), in
    // place; false when singular.
    bool solve(std::vector<double>& rhs, int columns);

private:
    int size_, band_, width_;
    std::vector<double> a_;
};

// Interpolation of points at given parameters by a spline of the given degree, with optional
// first derivatives at the ends (null: free). Points are rows of `stride` numbers. The knots
// are made by averaging the parameters (each end with a derivative counted twice). Returns
// false when the system is singular.
bool interpolate(int degree, const std::vector<double>& params, const std::vector<double>& points,
                 int stride, const double* start_deriv, const double* end_deriv,
                 std::vector<double>& knots, std::vector<double>& control);
// Knots for interpolation at params (averaging), as used by interpolate.
std::vector<double> averaged_knots(int degree, const std::vector<double>& params,
                                   bool start_deriv, bool end_deriv);
// Interpolation on a given full knot vector (params and optional end derivatives as above).
bool interpolate_on_knots(int degree, const std::vector<double>& knots,
                          const std::vector<double>& params, const std::vector<double>& points,
                          int stride, const double* start_deriv, const double* end_deriv,
                          std::vector<double>& control);

// Chord-length parameters from 0, one per point.
std::vector<double> chord_params(const std::vector<position>& points);

// A non-rational cubic spline through the points at the parameters, optionally with end
// derivatives; degree is lowered for few points.
bool interpolate_curve(const std::vector<position>& points, const std::vector<double>& params,
                       const vector* start_deriv, const vector* end_deriv, bs_curve_data& out);
// A periodic C2 cubic through the points (the first not repeated at the end) at params, where
// params has one more entry than points: the parameter at which the curve returns to the start.
bool interpolate_periodic(const std::vector<position>& points, const std::vector<double>& params,
                          bs_curve_data& out);

// Fits a cubic to a function of one parameter over [t0, t1] to within tol (by parameter, which
// bounds the distance), refining where the error is too big. Returns the error reached, or a
// negative value when the refinement bound was hit before the tolerance.
using curve_function = std::function<position(double)>;
double fit_function(const curve_function& f, double t0, double t1, double tol, int initial,
                    bs_curve_data& out);

using surface_function = std::function<position(double, double)>;
// `counts`, when given, says where the fit is measured: a probe outside it neither counts
// towards the error nor asks for refinement (the surface is used only inside it).
using surface_region = std::function<bool(double, double)>;
double fit_surface_function(const surface_function& f, double u0, double u1, double v0, double v1,
                            double tol, int initial_u, int initial_v, bs_surface_data& out,
                            const surface_region& counts = surface_region());
// Tensor interpolation of a u-major grid at given parameters (no end conditions).
bool interpolate_grid(const std::vector<position>& grid, const std::vector<double>& u_params,
                      const std::vector<double>& v_params, int degree, bs_surface_data& out);

// Nearest point of the curve to p, from a global search (or near the guess when given) then
// Newton; returns the parameter.
double invert_curve(const bs_curve_data& c, const position& p, const double* guess);
par_pos invert_surface(const bs_surface_data& s, const position& p, const par_pos* guess);

}  // namespace bs_detail
