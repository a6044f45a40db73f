// The kernel's error modules, raised by its argument checks and by the libraries above it.
// Their entries and what each means are listed in docs/kernel-frame.md.
#pragma once

#include "solcore/errors.hxx"

extern message_module kernel_api_errmod;       // public-function checks; entry 0 generic failure
extern message_module kernel_geomhusk_errmod;  // geometry makers and picks
extern message_module kernel_zqapi_errmod;     // spline faces and edge checks of new edges
extern message_module kernel_sweep_errmod;     // profiles to be swept
extern message_module kernel_law_errmod;       // laws
extern message_module kernel_vrbln_errmod;     // variable-radius blends
