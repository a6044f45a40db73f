// Umbrella header of the pixlet library: includes every public header it exports.
#pragma once

#include "pixlet/rasteriser.hxx"
#include "pixlet/rendering_backend.hxx"
