// The general offset of a surface, standing in for the offsetting library: a spline through
// the points at a signed distance along the surface's normal, over the surface's parameter
// range within a region. Start-up and close-down of the service are counted.
#pragma once

#include "crossor/export.hxx"

#include "solcore/surface.hxx"
#include "solcore/values.hxx"

// 1: ready (a second start only counts). Every start is matched by a stop.
CROSSOR_API int initialize_offsetting();
// 1 when the count was above 0.
CROSSOR_API int terminate_offsetting();

// A new surface (the caller's) offset from s by dist along its normal within the region, or
// null when the surface has no bounded parameter range there, the offset folds over itself
// (dist at or past a radius of curvature) or the fit misses the kernel's fit tolerance.
CROSSOR_API surface* zq_offset_surface(const surface& s, const box& region, double dist);
