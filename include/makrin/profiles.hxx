// Preparing topology: ordering a wire profile's coedges for sweeping, and flattening a body
// into double-sided sheets.
#pragma once

#include "makrin/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/outcome.hxx"

class BODY;
class COEDGE;

// Trace switch "zq_check_wire" (levels 10 and 30).
extern MAKRIN_API module_debug zq_check_wire_module_header;

// Puts the coedges of the coedge's wire in chain order from one start (coedges running the
// wrong way are reversed) and makes that start the wire's first coedge and `coedge`. Returns
// 1; a coedge not in a wire is left alone. Raises kernel_sweep_errmod entries 28 (no owner),
// 38 (a partnered coedge), 30 (branched) and 31 (bad order).
MAKRIN_API int zq_check_wire(COEDGE*& coedge);
// Every face double-sided with containment 0, every shell a lump of its own, no subshells.
MAKRIN_API void zq_body_to_2d(BODY* body);
MAKRIN_API outcome api_body_to_2d(BODY* body);
