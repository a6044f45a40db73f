// The fit tolerance for curves joined from approximations of edge curves, looked up by name
// by its users: below 0 the kernel's resfit, 0 resfit times the total length of the curves,
// above 0 the value itself (never less than 10 resabs).
#include "solcore/options.hxx"

option_header fitol_curve_interp_option("fitol_curve_interp", -1.0);
