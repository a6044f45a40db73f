// Start-up and shut-down of the covering library.
#pragma once

#include "solcore/outcome.hxx"

// Reference-counted: the first call starts the Boolean library, the intersectors, the kernel and
// the spline library, in that order. Returns the start result (0 once any start failed).
int initialize_covering();
// 0 when not started; 1 while other starts remain; on the last call the AND of 1 and stopping
// the same libraries.
int terminate_covering();

outcome api_initialize_covering();
outcome api_terminate_covering();
