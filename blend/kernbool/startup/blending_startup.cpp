// Reference-counted start and stop of the blending library.
#include "rondix/blending_startup.hxx"

#include "crossor/offsetting.hxx"
#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "makrin/startup.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/old_blend_attribs.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"
#include "setrix/startup.hxx"
#include "solcore/kernel_init.hxx"
#include "toplix/startup.hxx"

namespace {
// Plain module-level state: all calls come from one thread.
int blending_users = 0;
int startup_result = 1;

// The link-in calls of the spline extensions of variable-radius blends, which are not built
// yet: empty until those units define their own.
void link_in_var_blend_spl_sur_extension() {}
void link_in_spring_int_cur_extension() {}

void link_in_units() {
    link_in_ATTRIB_BLEND();
    link_in_ATTRIB_CONST_CHAMFER();
    link_in_ATTRIB_CHAMFER();
    link_in_ATTRIB_CONST_ROUND();
    link_in_ATTRIB_VBLEND();
    link_in_ATTRIB_VAR_BLEND();
    link_in_var_blend_spl_sur_extension();
    link_in_spring_int_cur_extension();
}
}  // namespace

int initialize_blending() {
    if (blending_users++ != 0) return startup_result;
    // Every library is started even when one fails.
    int offsetting = initialize_offsetting();
    int booleans = initialize_booleans();
    int euler = initialize_euler_ops();
    int constructors = initialize_constructors();
    int intersectors = initialize_intersectors();
    int kernel = initialize_kernel();
    int spline = initialize_spline();
    startup_result = startup_result && offsetting && booleans && euler && constructors && intersectors && kernel && spline;
    link_in_units();
    return startup_result;
}

int terminate_blending() {
    if (blending_users == 0) return 0;
    if (--blending_users != 0) return 1;
    int offsetting = terminate_offsetting();
    int booleans = terminate_booleans();
    int euler = terminate_euler_ops();
    int constructors = terminate_constructors();
    int intersectors = terminate_intersectors();
    int kernel = terminate_kernel();
    int spline = terminate_spline();
    return offsetting && booleans && euler && constructors && intersectors && kernel && spline ? 1 : 0;
}
