// Start-up and shut-down of the covering library.
#pragma once

#include "skinor/export.hxx"

#include "solcore/outcome.hxx"

// Reference-counted: the first call starts the Boolean library, the intersectors, the kernel and
// the spline library, in that order. Returns the start result (0 once any start failed).
SKINOR_API int initialize_covering();
// 0 when not started; 1 while other starts remain; on the last call the AND of 1 and stopping
// the same libraries.
SKINOR_API int terminate_covering();

SKINOR_API outcome api_initialize_covering();
SKINOR_API outcome api_terminate_covering();
