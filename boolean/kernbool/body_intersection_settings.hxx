// Switches of the intersection graph: the trace switch "bool1" (levels 30 and 35 print the walk
// of the graph edges and the graph lookups) and the option "all_free_edges" (integer, default
// 0: when on, every coedge of a coincident face pair is intersected as a free coedge).
#pragma once

#include "setrix/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/options.hxx"

extern module_debug bool1_module_header;
extern option_header all_free_edges;
