// Geometry helpers of the entity-entity blend builders: the tube of points at a distance from
// a curve, the seam curve of such a tube, the comparison of two curves' running directions,
// the neighbourhood of an edge on its curve and the extension of a surface over a box.
#pragma once

#include "rondext/export.hxx"

#include "solcore/values.hxx"

class curve;
class surface;

// Which parameter of an offset surface follows the curve's own: 0 neither, 1 u, 2 v.
enum off_cur_spine_param { off_cur_neither = 0, off_cur_u = 1, off_cur_v = 2 };

// +1 when the curves run the same way at ta and tb (or, failing that, at the middle of a),
// -1 when they run opposite ways, 0 when neither test can tell.
RONDEXT_API int compare_curve_directions(const curve* a, double ta, const curve* b, double tb);

// Extends a parametric surface so that its parameters cover what the box needs around uv.
// A direction in which the surface does not move at uv (a pole) is left as it is. Returns 0
// for a surface that is not parametric (nothing done), else 1.
RONDEXT_API int extend_surface_to_box(surface& s, const par_pos& uv, const box& b);

// A new surface of the points at distance r from c (the caller's): a cylinder about a line, a
// torus about a circle, else a pipe. Null for a general curve without a finite, non-empty range.
RONDEXT_API surface* offset_curve_into_surface(const curve* c, double r, off_cur_spine_param& which);

// A new curve at distance r from c over range, the seam of the tube about c. Null when the
// range is empty, not finite or of zero length, or when c's derivative vanishes somewhere a
// sample falls (no offset direction can be carried there).
RONDEXT_API curve* make_pipe_zero_curve(const curve* c, double r, const interval& range);

// Limits c to the edge's range grown by its own length at each end, unless c's range is
// already bounded and no more than four times the edge's.
RONDEXT_API void limit_curve_near_edge(curve* c, const interval& edge_range);
