// The kernel's error modules, raised by its argument checks and by the libraries above it.
// Their entries and what each means are listed in docs/kernel-frame.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/errors.hxx"

extern SOLCORE_API message_module kernel_api_errmod;       // public-function checks; entry 0 generic failure
extern SOLCORE_API message_module kernel_geomhusk_errmod;  // geometry makers and picks
extern SOLCORE_API message_module kernel_zqapi_errmod;     // spline faces and edge checks of new edges
extern SOLCORE_API message_module kernel_sweep_errmod;     // profiles to be swept
extern SOLCORE_API message_module kernel_law_errmod;       // laws
extern SOLCORE_API message_module kernel_vrbln_errmod;     // variable-radius blends
