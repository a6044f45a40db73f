// Start-up and shut-down of the Boolean library.
#pragma once

#include "setrix/export.hxx"

#include "solcore/outcome.hxx"

// Reference-counted: the first call starts the Euler operators, the constructors, the
// intersectors, the kernel and the spline library, in that order. Returns the start result
// (0 once any start failed, on this call or an earlier one).
SETRIX_API int initialize_booleans();
// 0 when not started; 1 while other starts remain; on the last call the AND of stopping the
// same libraries.
SETRIX_API int terminate_booleans();

SETRIX_API outcome api_initialize_booleans();
SETRIX_API outcome api_terminate_booleans();
