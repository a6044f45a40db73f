// Start and stop of the graphic-interaction layer.
#include "drawix/startup.hxx"

#include "drawix/display.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/kernel_init.hxx"

namespace {
// Counts successful starts, each holding one kernel start; a failed kernel start isn't counted.
int starts = 0;
}

outcome api_initialize_graphic_interaction() {
    if (!initialize_kernel()) return outcome(kernel_api_errmod.message_code(0), "kernel start");
    ++starts;
    return outcome();
}

outcome api_terminate_graphic_interaction() {
    if (starts == 0) return outcome(kernel_api_errmod.message_code(0), "graphic interaction not started");
    // The last stop clears the display while the kernel is still up; earlier ones leave it alone.
    if (--starts == 0) clear_display();
    terminate_kernel();
    return outcome();
}

bool graphic_interaction_started() { return starts > 0; }
