// Umbrella header of the meshor library: includes every public header it exports.
#pragma once

#include "meshor/par_values.hxx"
#include "meshor/containers.hxx"
#include "meshor/debug_print.hxx"
#include "meshor/vu_graph.hxx"
#include "meshor/vu_array.hxx"
#include "meshor/vu_crossings.hxx"
#include "meshor/vu_sections.hxx"
#include "meshor/refinement_modes.hxx"
