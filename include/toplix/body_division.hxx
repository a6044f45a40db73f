// Combining two bodies into one and dividing a body into one body per lump and per wire.
#pragma once

#include "toplix/export.hxx"

class BODY;

// Moves all lumps and wires of `from` into `to` (re-expressed in `to`'s coordinates) and loses
// `from`. No topology is joined.
TOPLIX_API void amalgamate_bodies(BODY* from, BODY* to);
// Makes one body per lump and per body-level wire. Returns their number and sets `bodies` to
// a new array (owned by the caller, freed with delete[]) whose first element is `body`.
TOPLIX_API int divide_body(BODY* body, BODY**& bodies);
