// Start-up and shut-down of the blending library.
#pragma once

#include "rondix/export.hxx"

// Reference-counted: the first call starts the offsetting library, the Booleans, the Euler
// operators, the constructors, the intersectors, the kernel and the spline library, in that
// order (all of them even when one fails). Returns the start result, 0 once any start failed, on this call
// or an earlier one.
RONDIX_API int initialize_blending();
// 0 when not started; 1 while other starts remain; on the last call the AND of stopping the
// same libraries.
RONDIX_API int terminate_blending();
