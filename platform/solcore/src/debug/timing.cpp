// The kernel's clock and the "timing" option (solcore/timing.hxx).
#include "solcore/timing.hxx"

#include <chrono>

#include "solcore/options.hxx"

// Takes steady-clock readings in seconds and subtracts an earlier from a later one, so that
// changes to the system's wall clock do not distort the interval.
option_header timing_option("timing", 0);

void time_val::debug(FILE* fp) const {
    if (fp == nullptr) return;
    std::fprintf(fp, "%.3f s", seconds_);
}

abs_time::abs_time()
    : seconds_(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()) {}

time_val abs_time::operator-(const abs_time& earlier) const { return time_val(seconds_ - earlier.seconds_); }
