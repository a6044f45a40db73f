// Start and stop of the intersector layer: reference-counted; the intersectors keep no state
// between operations, so starting only counts.
#pragma once

// Nonzero on success. Each call counts one user.
int initialize_intersectors();
// 0 when the layer was not started; otherwise counts one user off and returns 1.
int terminate_intersectors();
