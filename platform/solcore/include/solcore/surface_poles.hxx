// The poles of a surface: the points where a whole parameter line at an end of a bounded
// parameter range collapses to one point (a sphere's poles, a cone's apex, the axis points of
// an apple or lemon torus, the collapsed sides of a spline net).
#pragma once

#include "solcore/export.hxx"

#include "solcore/surface.hxx"

// The number of poles found (0, 1 or 2) and their positions in `poles` (room for two). Poles
// are listed u range first (low end, then high), then v; one point met at two ends is listed
// once.
SOLCORE_API int zq_surface_get_poles(const surface& surf, position poles[2]);
