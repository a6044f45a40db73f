// Reference-counted start and stop of the sweeping layer.
#pragma once

// Returns 1; every call counts one more user.
int initialize_sweeping();
// 0 when not started; otherwise one user fewer and 1.
int terminate_sweeping();
