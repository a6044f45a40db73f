// Start and stop of the constructors library, and the library's registered switches.
#pragma once

#include "makrin/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/options.hxx"
#include "solcore/outcome.hxx"

// Reference-counted: the first call starts the intersectors, the kernel and the spline
// library, in this order, and ANDs their results into the start-up result, which it returns
// (also on every later call). The start-up result is never set back: after one failed start
// every call returns 0.
MAKRIN_API int initialize_constructors();
// 0 when the library is not started; 1 while other users remain; on the last call the AND of
// 1 and the results of stopping the intersectors, the kernel and the spline library.
MAKRIN_API int terminate_constructors();

MAKRIN_API outcome api_initialize_constructors();
MAKRIN_API outcome api_terminate_constructors();

// The option "props" (default 0): when on, closed faces of primitives are cut by seam and
// equator edges so that every face has real boundary edges.
extern MAKRIN_API option_header makrin_props_option;
// Trace switch of the constructors library.
extern MAKRIN_API module_debug makrin_module_header;
