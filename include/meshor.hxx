// Umbrella header of the meshor library: includes every public header it exports.
#pragma once

#include "meshor/par_values.hxx"
