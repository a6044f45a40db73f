// Polygons in a plane, given by their corners in order in the plane's own coordinates (u, v),
// the last corner joined back to the first.
#pragma once

#include <vector>

#include "solcore/export.hxx"
#include "solcore/values.hxx"

// Whether p lies inside the polygon by the even-odd rule: the ray from p towards +u crosses its
// sides an odd number of times. A side is crossed when its ends lie on either side of the ray's
// line (one strictly above, the other on it or below), so that a corner on the line counts once
// and a side along it not at all; a point on a side may be read either way. A polygon of fewer
// than three corners holds no point.
SOLCORE_API bool point_in_polygon(const par_pos& p, const std::vector<par_pos>& corners);
