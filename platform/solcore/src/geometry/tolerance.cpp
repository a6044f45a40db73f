// Storage of the kernel's tolerances and their setters.
#include "solcore/tolerance.hxx"

#include <cmath>

#include "curvix/spline_library.hxx"

namespace {
// Constant initialisers, so the values are already in place when static constructors elsewhere
// read them.
double resabs_value = 1e-6;
double resnor_value = 1e-10;
double resfit_value = 1e-3;
double resmch_value = 1e-11;

// Zero, negative, infinite or NaN values leave the slot alone; the old value comes back either
// way, so the result does not show a refusal.
double replace_tolerance(double& slot, double value) {
    double previous = slot;
    if (std::isfinite(value) && value > 0.0) slot = value;
    return previous;
}
}  // namespace

// Read-only views bound to the slots: readers see a new value at once, but changes must go through
// the setters.
const double& resabs = resabs_value;
const double& resnor = resnor_value;
const double& resfit = resfit_value;
const double& resmch = resmch_value;

double get_resabs() { return resabs_value; }
double get_resnor() { return resnor_value; }
double get_resfit() { return resfit_value; }
double get_resmch() { return resmch_value; }
double set_resabs(double value) {
    double previous = replace_tolerance(resabs_value, value);
    // Passes the stored value, not the argument: after set_resabs(-1.0) the spline layer is sent
    // the tolerance still in force.
    bs_set_tolerances(resabs_value, bs_default_fit_tolerance());  // the spline layer follows
    return previous;
}
double set_resnor(double value) { return replace_tolerance(resnor_value, value); }
double set_resfit(double value) {
    double previous = replace_tolerance(resfit_value, value);
    bs_set_tolerances(bs_point_tolerance(), resfit_value);  // the spline layer follows
    return previous;
}
double set_resmch(double value) { return replace_tolerance(resmch_value, value); }
