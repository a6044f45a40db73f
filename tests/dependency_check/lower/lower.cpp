// The fixture's lowest library.
#include "lower/api.hxx"
#include "lower_private.hxx"
#include <vector>
int lower_sum() { return lower_value() + lower_secret(); }
