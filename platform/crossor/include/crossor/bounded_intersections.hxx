// Intersections of the kernel's bounded curves, as the construction layer's trims, splits and
// fillets ask for them. Parameters in the records are the bounded curves' own (0 at the start,
// 1 at the end; beyond the ends on extensions).
#pragma once

#include "crossor/export.hxx"

#include "crossor/intersections.hxx"
#include "solcore/bounded_curves.hxx"

// Where two bounded curves meet. With `flag` 0 the curves are met on their whole equations
// (a line extended both ways, an arc's whole circle), so that a trim can extend a curve to a
// crossing beyond its end; with `flag` nonzero only within both stretches, and points at which
// both curves end are dropped. Records follow the first curve's parameter; the caller frees
// them (delete_curve_curve_ints).
CROSSOR_API curve_curve_int* intersect_bcrv_bcrv(const bounded_curve& first, const bounded_curve& second, int flag);
