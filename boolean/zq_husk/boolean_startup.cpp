// Reference-counted start and stop of the Boolean library. The library's registrations
// (attribute types, error modules, options, debug switches) run when it loads; starting only
// starts the libraries it stands on.
#include "setrix/startup.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "makrin/startup.hxx"
#include "coincidence_records.hxx"
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/body_intersection.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"
#include "toplix/startup.hxx"

namespace {
int start_count = 0;
int start_result = 1;  // AND of every start-up result; never reset

int as_flag(int result) { return result != 0 ? 1 : 0; }
}  // namespace

int initialize_booleans() {
    if (start_count++ != 0) return start_result;
    start_result &= as_flag(initialize_euler_ops());
    start_result &= as_flag(initialize_constructors());
    start_result &= as_flag(initialize_intersectors());
    start_result &= as_flag(initialize_kernel());
    start_result &= as_flag(initialize_spline());
    link_in_ATTRIB_COINVERT();
    link_in_ATTRIB_INTCOED();
    link_in_ATTRIB_EFINT();
    link_in_bool_stage_one();
    link_in_coincidence_records();
    link_in_ATTRIB_SPLIT();
    link_in_ATTRIB_DISPOSE();
    return start_result;
}

int terminate_booleans() {
    if (start_count == 0) return 0;
    if (--start_count > 0) return 1;
    int result = 1;
    result &= as_flag(terminate_euler_ops());
    result &= as_flag(terminate_constructors());
    result &= as_flag(terminate_intersectors());
    result &= as_flag(terminate_kernel());
    result &= as_flag(terminate_spline());
    return result;
}

outcome api_initialize_booleans() {
    return api_frame("api_initialize_booleans", [] { return initialize_booleans(); });
}

outcome api_terminate_booleans() {
    return api_frame("api_terminate_booleans", [] { return terminate_booleans(); });
}
