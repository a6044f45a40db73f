// The flat end of a round that stops at a vertex inside a straight run of its edge: the edge
// goes on, unblended, between the same two faces, so no face of the body ends the round there.
// The sheet's cross coedge takes the round's section in the plane across the edge at the
// vertex, and a flat face in that plane closes the section down to the vertex
// (docs/blending.md, "Flat sheet ends").
#pragma once

#include "rondix/export.hxx"

class COEDGE;
class segend;

// 1 when the end is such an end and was made flat; 0, with nothing changed, otherwise.
RONDIX_API int make_flat_sheet_end(COEDGE* cross_coedge, segend* end);
