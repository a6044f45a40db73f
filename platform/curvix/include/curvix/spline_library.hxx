// Start and stop of the spline layer, its own tolerances and the reason for the last
// failure. The spline layer links nothing of the kernel, so the kernel hands its tolerances
// down through bs_set_tolerances whenever they change.
#pragma once

#include "curvix/export.hxx"

// Nonzero on success. Calls are counted; only the first start and the last stop act.
CURVIX_API int initialize_spline();
CURVIX_API int terminate_spline();

// Distance below which two points are one, and the fit tolerance used when a caller asks for
// tolerance 0 ("as exact as the layer can make it"). Defaults 1e-6 and 1e-6.
CURVIX_API double bs_point_tolerance();
CURVIX_API double bs_default_fit_tolerance();
CURVIX_API void bs_set_tolerances(double point_tol, double fit_tol);

// Newton steps the last point inversion (curve or surface) on this thread took after its
// start was found; negative when it stopped at its bound of 60 steps before converging.
CURVIX_API int bs_last_newton_iterations();
// That bound, settable so that tests can reach it.
CURVIX_API int& bs_inversion_newton_limit();

// Why the last operation of the layer that returned null or failure did so.
enum bs_error_code {
    bs_ok = 0,
    bs_bad_degree,        // "degree out of range"
    bs_bad_counts,        // "control point or knot count does not match the degree"
    bs_bad_knots,         // "knots decrease or the range is empty"
    bs_bad_weights,       // "weights must be positive"
    bs_too_few_points,    // "too few points"
    bs_coincident_points, // "consecutive points coincide"
    bs_singular_system,   // "interpolation system is singular"
    bs_not_interior,      // "parameter is not inside the range"
    bs_not_connected,     // "curves do not meet"
    bs_fit_failed,        // "fit tolerance not reached"
    bs_bad_argument,      // "argument out of range"
    bs_capacity_reached   // "more results than the array holds"
};
CURVIX_API bs_error_code bs_last_error();
CURVIX_API const char* bs_error_message(bs_error_code code);
CURVIX_API void bs_set_error(bs_error_code code);
