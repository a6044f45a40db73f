// Reference-counted start and stop of the covering library. Its registrations (error module,
// trace switch, option) run when it loads; starting only starts the libraries it stands on.
#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "setrix/startup.hxx"
#include "skinor/startup.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"

namespace {
int start_count = 0;
int start_result = 1;  // AND of every start-up result; never reset

int as_flag(int result) { return result != 0 ? 1 : 0; }
}  // namespace

int initialize_covering() {
    if (start_count++ != 0) return start_result;
    start_result &= as_flag(initialize_booleans());
    start_result &= as_flag(initialize_intersectors());
    start_result &= as_flag(initialize_kernel());
    start_result &= as_flag(initialize_spline());
    return start_result;
}

int terminate_covering() {
    if (start_count == 0) return 0;
    if (--start_count > 0) return 1;
    int result = 1;
    result &= as_flag(terminate_booleans());
    result &= as_flag(terminate_intersectors());
    result &= as_flag(terminate_kernel());
    result &= as_flag(terminate_spline());
    return result;
}

outcome api_initialize_covering() {
    return api_frame("api_initialize_covering", [] { return initialize_covering(); });
}

outcome api_terminate_covering() {
    return api_frame("api_terminate_covering", [] { return terminate_covering(); });
}
