// Bridging a gap in a blend's segment chain (the blend ran off its faces onto others) by
// making the blend again on the faces beyond the gap, and handing roll-on ends to the advanced
// blending library through its hook (include/rondix/rondext_hooks.hxx).
#pragma once

#include "rondix/export.hxx"

class ATTRIB_FFBLEND;
class ENTITY_LIST;
class ffsegment;
class segend;

// Fills the gap after s; 1 when it and every gap inside the new piece are closed. Gaps inside
// the new piece are filled to a depth bounded by the segment count of the chain (see
// docs/blending.md, "Gap filling"); reaching it leaves the gap unfilled (0).
RONDIX_API int fill_gap_in_chain(ffsegment* s, ATTRIB_FFBLEND* att, ENTITY_LIST& list);
// Passes one end of a blend to do_rondext_processing_function when it is set.
RONDIX_API void do_alternative_processing(ATTRIB_FFBLEND* att, ENTITY_LIST& list, segend* s, int at_start);
