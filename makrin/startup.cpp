// Start and stop of the constructors library and what it registers when it loads.
#include "makrin/startup.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"

option_header makrin_props_option("props", 0);
module_debug makrin_module_header("makrin");

namespace {
// Plain module-level state: all calls come from one thread.
int constructor_users = 0;
int startup_result = 1;
}  // namespace

int initialize_constructors() {
    if (constructor_users++ != 0) return startup_result;
    // All three are started even when one fails.
    int intersectors = initialize_intersectors();
    int kernel = initialize_kernel();
    int spline = initialize_spline();
    startup_result = startup_result && intersectors && kernel && spline;
    return startup_result;
}

int terminate_constructors() {
    if (constructor_users == 0) return 0;
    if (--constructor_users != 0) return 1;
    int intersectors = terminate_intersectors();
    int kernel = terminate_kernel();
    int spline = terminate_spline();
    return intersectors && kernel && spline ? 1 : 0;
}

outcome api_initialize_constructors() {
    return api_frame("api_initialize_constructors", [] { return initialize_constructors(); });
}

outcome api_terminate_constructors() {
    return api_frame("api_terminate_constructors", [] { return terminate_constructors(); });
}
