// The kernel's clock for timing lines in the debug file: a moment (`abs_time`), the span
// between two moments (`time_val`) and its print, and the option "timing" (integer, off) that
// switches such lines on.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "solcore/debug.hxx"

class option_header;

// A span of time in seconds.
class SOLCORE_API time_val {
public:
    explicit time_val(double seconds = 0.0) : seconds_(seconds) {}
    double seconds() const { return seconds_; }
    // Writes the span as "<seconds> s" with millisecond digits, no new line.
    void debug(FILE* fp = debug_file_ptr) const;

private:
    double seconds_;
};

// A moment of the kernel's monotonic clock.
class SOLCORE_API abs_time {
public:
    // The present moment.
    abs_time();
    // The span from `earlier` to this moment.
    time_val operator-(const abs_time& earlier) const;

private:
    double seconds_;  // since an arbitrary, fixed origin
};

// The option "timing": off by default; library functions that time themselves write their
// line only while it is on.
extern SOLCORE_API option_header timing_option;
