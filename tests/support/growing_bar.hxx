// The growing model of the history's memory checks: a bar that starts as a 10 mm cube and onto
// which block i (from 0) is united, standing out of the bar's end and alternately higher, so
// that every unite adds faces. Shared by the setrix tests and benchmarks.
#pragma once

#include "makrin.hxx"
#include "solcore/topology.hxx"

inline BODY* growing_bar_start() {
    BODY* bar = nullptr;
    api_solid_block(position(0, 0, 0), position(10, 10, 10), bar);
    return bar;
}

inline BODY* growing_bar_block(int i) {
    BODY* block = nullptr;
    api_solid_block(position(10.0 * i + 5, 2, 2), position(10.0 * i + 15, 8 + (i % 2), 8), block);
    return block;
}
