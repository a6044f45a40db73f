// Counted start and stop of the clearance library.
#include "gapsor/startup.hxx"

#include "crossor/startup.hxx"
#include "makrin/startup.hxx"
#include "meshor/faceting_driver.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"

namespace {
int start_count = 0;
// Starts at 1 because each result is and-ed in, so one failing library leaves it at 0.
int start_success = 1;
}  // namespace

int initialize_clearance() {
    // Only the call that raises the count from 0 starts the libraries; nested calls return the
    // stored result. The count also rises when a library fails to start.
    if (start_count++ == 0) {
        start_success &= initialize_faceter() ? 1 : 0;
        start_success &= initialize_constructors() ? 1 : 0;
        start_success &= initialize_intersectors() ? 1 : 0;
        start_success &= initialize_kernel() ? 1 : 0;
    }
    return start_success;
}

int terminate_clearance() {
    // An unmatched call returns 0 and leaves the count at 0. After two starts, the first stop
    // returns 1 with the libraries still running and the second ends all four.
    if (start_count == 0) return 0;
    if (--start_count > 0) return 1;
    int result = 1;
    result &= terminate_faceter() ? 1 : 0;
    result &= terminate_constructors() ? 1 : 0;
    result &= terminate_intersectors() ? 1 : 0;
    result &= terminate_kernel() ? 1 : 0;
    return result;
}

outcome api_initialize_clearance() { return api_frame("api_initialize_clearance", [] { return initialize_clearance(); }); }
outcome api_terminate_clearance() { return api_frame("api_terminate_clearance", [] { return terminate_clearance(); }); }
