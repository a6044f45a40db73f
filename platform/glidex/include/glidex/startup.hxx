// Reference-counted start and stop of the sweeping layer.
#pragma once

#include "glidex/export.hxx"

// Returns 1; every call counts one more user.
GLIDEX_API int initialize_sweeping();
// 0 when not started; otherwise one user fewer and 1.
GLIDEX_API int terminate_sweeping();
