// Counted start and stop of the clearance library over the faceter, the constructors, the
// intersectors and the kernel.
#pragma once

#include "gapsor/export.hxx"

#include "solcore/outcome.hxx"

GAPSOR_API int initialize_clearance();
// 0 when not started; 1 while other users remain; at the last stop 1 and-ed with the stops.
GAPSOR_API int terminate_clearance();
GAPSOR_API outcome api_initialize_clearance();
GAPSOR_API outcome api_terminate_clearance();
