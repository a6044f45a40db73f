// Start and stop of the intersector layer: reference-counted; the intersectors keep no state
// between operations, so starting only counts.
#pragma once

#include "crossor/export.hxx"

// Nonzero on success. Each call counts one user.
CROSSOR_API int initialize_intersectors();
// 0 when the layer was not started; otherwise counts one user off and returns 1.
CROSSOR_API int terminate_intersectors();
