// Extension of curves and surfaces beyond their present parameter ranges, so that an
// intersection can be found past a face's or an edge's end.
#pragma once

#include "crossor/export.hxx"

#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

// Extends the curve in place to cover `range` (unbounded curves and whole periodic curves are
// already as long as they can be: they lose any subset range instead). Returns the parameter
// range the curve covers afterwards.
CROSSOR_API interval extend_curve(curve& c, const interval& range);

// Extends the surface in place to cover `range` (united with its own box). The analytic kinds
// cover their whole natural ranges already. An exact, non-rational, open spline surface
// continues the end polynomials of its control net's rows and columns (its old part is
// unchanged); other spline surfaces, or an unbounded range, raise SSI_CANNOT_EXTEND of
// "crossor/surf_surf". `flag` and `info` are kept for callers that pass them; neither changes
// the result. Returns the parameter box the surface covers afterwards.
CROSSOR_API par_box extend_surface(surface& s, const par_box& range, int flag = 1, void* info = nullptr);

class spline;
// extend_surface for a spline surface definition.
CROSSOR_API par_box extend_spl_sur(spline& s, const par_box& range, int flag = 1, void* info = nullptr);
