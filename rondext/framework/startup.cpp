// Start and stop of the advanced blending library, its options and the hooks it installs in
// the blending library when it loads.
#include "rondext/startup.hxx"
#include "rondext/sheet_convexity_split.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "glidex/startup.hxx"
#include "makrin/startup.hxx"
#include "rondext/adv_var_blend.hxx"
#include "rondext/blend_instruction.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/var_radius_blend.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/rondext_hooks.hxx"
#include "setrix/startup.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/options.hxx"
#include "toplix/startup.hxx"

option_header abl_remote_ints_option("abl_rem#ote_ints", 1);
option_header abl_caps_option("abl_c#aps", 1);
option_header abl_require_on_support_option("abl_require_on#_support", 1);
option_header abl_off_xcurves_option("abl_off_x#curves", 0);

namespace {
// Plain module-level state: all calls come from one thread. The start result is only ever
// ANDed, so one failed start is remembered for good.
int advanced_blending_users = 0;
int startup_result = 1;

// Installs the hooks when the library loads, before any call into it; they stay installed.
struct register_rondext_hooks {
    register_rondext_hooks() {
        do_rondext_processing_function = &do_rondext_processing;
        rondext_cleanup_function = &rondext_cleanup_blank_body;
        rondext_next_stage_function = &rondext_next_stage;
    }
} hooks_installer;
}  // namespace

int initialize_advanced_blending() {
    if (advanced_blending_users++ != 0) return startup_result;
    int results[] = {initialize_blending(),     initialize_sweeping(),  initialize_booleans(),
                     initialize_euler_ops(),    initialize_constructors(), initialize_intersectors(),
                     initialize_kernel(),       initialize_spline()};
    for (int result : results) startup_result = startup_result && result;
    link_in_ATT_BL_CR();
    link_in_ATTRIB_ADV_VAR_BLEND();
    link_in_ATT_BL_ENT_ENT();
    link_in_ATT_BL_ENT();
    link_in_ATT_BL_INST();
    link_in_ATT_BL_TAN_ED();
    link_in_ATT_BL_VR();
    return startup_result;
}

int terminate_advanced_blending() {
    if (advanced_blending_users == 0) return 0;
    if (--advanced_blending_users != 0) return 1;
    int results[] = {terminate_blending(),     terminate_sweeping(),  terminate_booleans(),
                     terminate_euler_ops(),    terminate_constructors(), terminate_intersectors(),
                     terminate_kernel(),       terminate_spline()};
    int all = 1;
    for (int result : results) all = all && result;
    return all;
}

outcome api_initialize_advanced_blending() {
    return api_frame("api_initialize_advanced_blending", [] { return initialize_advanced_blending(); });
}

outcome api_terminate_advanced_blending() {
    return api_frame("api_terminate_advanced_blending", [] { return terminate_advanced_blending(); });
}

int rondext_processing_needed(const ENTITY*, const position&, int, const ENTITY*, const position&, int) {
    return 0;
}
