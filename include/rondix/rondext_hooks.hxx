// The hooks through which the advanced blending library takes part in blending: it stores
// its functions here when it loads; all are null until then.
#pragma once

#include "rondix/export.hxx"

class ATTRIB_FFBLEND;
class BODY;
class ENTITY_LIST;
class segend;

// Called for an end of a face-face blend chain that rolls onto other entities, with the
// blend, the driver's list of blends, the segend at that end and 1 at the chain's start.
using rondext_processing_fn = void (*)(ATTRIB_FFBLEND*, ENTITY_LIST&, segend*, int);
extern RONDIX_API rondext_processing_fn do_rondext_processing_function;

// Called with the blank body when blends are completed, before Boolean stage two.
using rondext_cleanup_fn = void (*)(BODY*);
extern RONDIX_API rondext_cleanup_fn rondext_cleanup_function;

// Called with the blank body when a fix of its blends has completed: nonzero where a blend of
// that fix is built in stages and has left its next stage as a request on the blank, which the
// fix then makes in turn (docs/blending.md, "Blends resting on edges or vertices").
using rondext_next_stage_fn = int (*)(BODY*);
extern RONDIX_API rondext_next_stage_fn rondext_next_stage_function;
