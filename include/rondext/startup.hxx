// Start-up and shut-down of the advanced blending library, its options and its hooks in the
// blending library.
#pragma once

#include "rondext/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class ENTITY;
class option_header;

// Reference-counted: the first call starts the blending library, the sweeping layer, the
// Booleans, the Euler operators, the constructors, the intersectors, the kernel and the spline
// library, in that order (all eight even when one fails). Returns the start result, which
// stays 0 for good once any start failed.
RONDEXT_API int initialize_advanced_blending();
// 0 when not started; 1 while other starts remain; on the last call 1 ANDed with stopping the
// same eight libraries in the same order.
RONDEXT_API int terminate_advanced_blending();

RONDEXT_API outcome api_initialize_advanced_blending();
RONDEXT_API outcome api_terminate_advanced_blending();

// The cleanup hook (installed in the blending library when this library loads): loses every
// blend attribute on the body itself and every blend instruction on its faces, edges and
// vertices.
RONDEXT_API void rondext_cleanup_blank_body(BODY* body);

// The processing hook (installed with the cleanup hook): at an end of a face-face constant
// round that rolls onto other entities, appends to the driver's list a constant-radius blend
// between the entities beyond the end, seeded from the end's section. Nothing when both sides
// run on smoothly or the round is not constant; ABL_TRANS_COMPLEX when an entity beyond the
// end cannot be told.
RONDEXT_API void do_rondext_processing(class ATTRIB_FFBLEND* att, class ENTITY_LIST& blends, class segend* seg,
                                       int at_start);

// Always 0; kept for callers that ask.
RONDEXT_API int rondext_processing_needed(const ENTITY* e1, const position& p1, int i1, const ENTITY* e2,
                                          const position& p2, int i2);

// The library's options: "abl_rem#ote_ints" (on), "abl_c#aps" (on), "abl_require_on#_support"
// (on), "abl_off_x#curves" (off).
extern RONDEXT_API option_header abl_remote_ints_option;
extern RONDEXT_API option_header abl_caps_option;
extern RONDEXT_API option_header abl_require_on_support_option;
extern RONDEXT_API option_header abl_off_xcurves_option;
