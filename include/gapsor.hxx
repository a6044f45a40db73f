// Umbrella header of the gapsor library: includes every public header it exports.
#pragma once

#include "gapsor/clearance.hxx"
#include "gapsor/startup.hxx"
#include "gapsor/triangle_distance.hxx"
