// Checked construction of spline data from caller arrays (shared by curves and surfaces).
#pragma once

#include "bs_algorithms.hxx"

namespace bs_detail {

// The full knot vector from either counting convention; false (error recorded) otherwise.
bool full_knots(int degree, int count, int num_knots, const double* knots, double knot_tol,
                std::vector<double>& out);
bool make_curve_data(int degree, int rational, int form, int count, const position* ctrlpts,
                     const double* weights, double point_tol, int num_knots, const double* knots,
                     double knot_tol, bs_curve_data& out);
void curve_to_arrays(const bs_curve_data& c, int& deg, int& rat, int& num_ctrlpts, position*& ctrlpts,
                     double*& weights, int& num_knots, double*& knots);

}  // namespace bs_detail
