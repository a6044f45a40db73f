// The fixture's middle library: links lower.
#include "middle/api.hxx"
#include "lower/api.hxx"
int middle_sum() { return middle_value() + lower_value(); }
