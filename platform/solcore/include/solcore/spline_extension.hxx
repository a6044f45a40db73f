// Extension of an exact spline surface beyond its parameter box by a distance on the surface.
#pragma once

#include "solcore/export.hxx"

class surface;

// A new surface (the caller's): the exact, open, non-rational spline s grown past each side of
// its parameter box that is not periodic, by `distance` measured along the surface at the
// middle of that side. Null when s is of another kind, cannot be grown, or distance is not
// above 0.
SOLCORE_API surface* extend_spline(const surface& s, double distance);
