// Counted start and stop of the clearance library over the faceter, the constructors, the
// intersectors and the kernel.
#pragma once

#include "solcore/outcome.hxx"

int initialize_clearance();
// 0 when not started; 1 while other users remain; at the last stop 1 and-ed with the stops.
int terminate_clearance();
outcome api_initialize_clearance();
outcome api_terminate_clearance();
