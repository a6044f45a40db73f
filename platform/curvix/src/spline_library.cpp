// Start-up count, tolerances and last-error record of the spline layer.
#include <cmath>

#include "curvix/spline_library.hxx"

namespace {
// Counts starts not yet matched by a terminate.
int start_count = 0;
double point_tolerance = 1e-6;
double fit_tolerance = 1e-6;
// One record per thread, so a failure in one thread does not replace the code another is about to
// read. The tolerances above are shared by all threads.
thread_local bs_error_code last_error = bs_ok;
}  // namespace

int initialize_spline() {
    ++start_count;
    return 1;
}

int terminate_spline() {
    // A terminate without a matching start returns 0 and keeps the count from going negative.
    if (start_count == 0) return 0;
    --start_count;
    return 1;
}

double bs_point_tolerance() { return point_tolerance; }
double bs_default_fit_tolerance() { return fit_tolerance; }

void bs_set_tolerances(double point_tol, double fit_tol) {
    // Each value is judged separately: (1e-4, 0) changes the point tolerance and keeps the fit
    // tolerance. NaN and infinity are ignored too.
    if (point_tol > 0.0 && std::isfinite(point_tol)) point_tolerance = point_tol;
    if (fit_tol > 0.0 && std::isfinite(fit_tol)) fit_tolerance = fit_tol;
}

bs_error_code bs_last_error() { return last_error; }
void bs_set_error(bs_error_code code) { last_error = code; }

const char* bs_error_message(bs_error_code code) {
    switch (code) {
    case bs_ok: return "no error";
    case bs_bad_degree: return "degree out of range";
    case bs_bad_counts: return "control point or knot count does not match the degree";
    case bs_bad_knots: return "knots decrease or the range is empty";
    case bs_bad_weights: return "weights must be positive";
    case bs_too_few_points: return "too few points";
    case bs_coincident_points: return "consecutive points coincide";
    case bs_singular_system: return "interpolation system is singular";
    case bs_not_interior: return "parameter is not inside the range";
    case bs_not_connected: return "curves do not meet";
    case bs_fit_failed: return "fit tolerance not reached";
    case bs_bad_argument: return "argument out of range";
    case bs_capacity_reached: return "more results than the array holds";
    }
    // Reached for a value outside the cases above.
    return "unknown spline error";
}
