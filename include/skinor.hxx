// Umbrella header of the skinor library: includes every public header it exports.
#pragma once

#include "skinor/cover_surfaces.hxx"
#include "skinor/covering.hxx"
#include "skinor/startup.hxx"
