// A curve on a surface made from a parameter-space curve: the surface's image of the pcurve,
// approximated by a B-spline interpolated through its points and refined until it lies within
// the fit tolerance of the true image.
#pragma once

#include "solcore/export.hxx"

#include "solcore/values.hxx"

class intcurve;
class pcurve;

// The intcurve (kind "parcur", the pcurve as its first parameter curve on a copy of the
// pcurve's surface) over `range` of the pcurve, from n initial points (at least 2) doubled
// until every midpoint lies within fitol (resfit when 0 or less). `flag` is kept for callers
// and has no effect. Null for an empty pcurve, an empty range, or when 2^12 points do not
// reach the tolerance.
SOLCORE_API intcurve* par_int_interp(const pcurve& pc, int n, const interval& range, double fitol, int flag = 0);
