// Reference-counted start and stop of the blending library.
#include "rondix/blending_startup.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "makrin/startup.hxx"
#include "setrix/startup.hxx"
#include "solcore/kernel_init.hxx"
#include "toplix/startup.hxx"

namespace {
// Plain module-level state: all calls come from one thread.
int blending_users = 0;
int startup_result = 1;
}  // namespace

int initialize_blending() {
    if (blending_users++ != 0) return startup_result;
    // Every library is started even when one fails.
    int booleans = initialize_booleans();
    int euler = initialize_euler_ops();
    int constructors = initialize_constructors();
    int intersectors = initialize_intersectors();
    int kernel = initialize_kernel();
    int spline = initialize_spline();
    startup_result = startup_result && booleans && euler && constructors && intersectors && kernel && spline;
    return startup_result;
}

int terminate_blending() {
    if (blending_users == 0) return 0;
    if (--blending_users != 0) return 1;
    int booleans = terminate_booleans();
    int euler = terminate_euler_ops();
    int constructors = terminate_constructors();
    int intersectors = terminate_intersectors();
    int kernel = terminate_kernel();
    int spline = terminate_spline();
    return booleans && euler && constructors && intersectors && kernel && spline ? 1 : 0;
}
