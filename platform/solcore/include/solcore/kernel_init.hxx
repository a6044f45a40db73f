// Start and stop of the kernel, reference-counted: the first start prepares the kernel, later
// starts only count; the stop matching the first start runs the stop callbacks.
#pragma once

#include "solcore/export.hxx"

// Returns nonzero on success.
SOLCORE_API int initialize_kernel();
// Returns 0 when the kernel was not started, else 1.
SOLCORE_API int terminate_kernel();
// Number of starts not yet matched by a stop.
SOLCORE_API int kernel_use_count();

// Functions run when the kernel stops (the count returns to 0), latest registered first; used
// by libraries to free lists that live across operations. Registering the same function twice
// keeps one entry.
typedef void (*kernel_stop_callback)();
SOLCORE_API void add_kernel_stop_callback(kernel_stop_callback callback);
SOLCORE_API void remove_kernel_stop_callback(kernel_stop_callback callback);
