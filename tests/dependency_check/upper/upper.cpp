// Links lower only: the middle header and the private lower header are the two faults.
#include "lower/api.hxx"
#include "middle/api.hxx"
#include "../lower/lower_private.hxx"
int upper_sum() { return lower_value() + middle_value() + lower_secret(); }
