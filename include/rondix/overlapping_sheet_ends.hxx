// Two open sheet ends that reach over the same short unblended edge from either side (the
// rounds of all but one edge of a polygon's top) overlap there: each is cut by the other along
// the curve where their surfaces meet, and the two faces share that curve as one edge
// (docs/blending.md, "Overlapping sheet ends").
#pragma once

#include "rondix/export.hxx"

class BODY;

// Cuts every pair of overlapping open ends of the sheet's blend faces; returns the number of
// pairs cut. A pair whose cut cannot be made consistently is left as it is.
RONDIX_API int cut_overlapping_sheet_ends(BODY* sheet);
