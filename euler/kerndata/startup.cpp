// Reference-counted start and stop of the Euler operators library: the first start brings up
// the intersectors, the kernel and the spline library; the last stop shuts them down.

#include "toplix/startup.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "solcore/kernel_init.hxx"

namespace {
int start_count = 0;
int start_result = 1;  // AND of the first start-up's results; never reset
}  // namespace

int initialize_euler_ops() {
    if (start_count++ == 0) {
        start_result &= initialize_intersectors() != 0 ? 1 : 0;
        start_result &= initialize_kernel() != 0 ? 1 : 0;
        start_result &= initialize_spline() != 0 ? 1 : 0;
    }
    return start_result;
}

int terminate_euler_ops() {
    if (start_count == 0) return 0;
    if (--start_count > 0) return 1;
    int result = 1;
    result &= terminate_intersectors() != 0 ? 1 : 0;
    result &= terminate_kernel() != 0 ? 1 : 0;
    result &= terminate_spline() != 0 ? 1 : 0;
    return result;
}
