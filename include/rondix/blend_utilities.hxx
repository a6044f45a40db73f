// Free functions shared by the blend builders: the arc of a closed spine inside a box,
// reduction of parameters into a periodic curve's primary range, edges round a vertex and
// sheet boundaries there, tangent continuity, smoothness of an edge at a parameter, and the
// point of a curve at a signed parameter. None keeps state between calls.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "solcore/values.hxx"

class ATTRIB_BLEND;
class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class VERTEX;
class curve;
class ellipse;
class ffblend_geom;
class segend;
class surf_surf_int;
class surface;

// The entity's blend attribute when it is a face-face or a vertex blend standing in the list;
// null otherwise.
RONDIX_API ATTRIB_BLEND* blended_in_list(ENTITY* entity, const ENTITY_LIST& list);
// The entity's first blend attribute, in the list or not; null for none (or a null entity).
RONDIX_API ATTRIB_BLEND* find_blend_attrib(const ENTITY* entity);

// The parameter interval of the part of the ellipse inside the box; of several arcs, the one
// whose middle lies nearest to `near`. The empty interval when no part lies inside.
RONDIX_API interval box_ellipse(const ellipse& ell, const box& region, const position& near);

// t moved by whole range lengths into [range start, range end); a value up to resnor below the
// start is kept. A zero-length range or a non-finite t gives t back.
RONDIX_API double primary_value(double t, interval range);
// For a periodic curve t brought into its primary range; with `at_start` given, a value within
// the parameter tolerance of either end of the range snaps to the start (at_start non-zero) or
// the end. A non-periodic curve gives t back.
RONDIX_API double bring_to_range(double t, const curve* c, const int* at_start = nullptr);

// The number of edges round the vertex (0 without edges), walking both ways at a sheet
// boundary.
RONDIX_API int num_edges_at_vertex(VERTEX* v);
// Whether the walk round the vertex meets a coedge without partner (a free sheet boundary).
RONDIX_API int sheet_v(VERTEX* v);

// Collects the edges round the vertex into `out` (across every face that meets there) and
// returns their number; sheet_edge is set when one has a single coedge, non_manifold when one
// has more than two. A vertex without edges raises BL_NON_MAN_EDVERT.
RONDIX_API int gather_edges_at_vertex(VERTEX* v, ENTITY_LIST& out, int& non_manifold, int& sheet_edge);
// Whether every edge at the vertex with a clear convexity (two coedges, neither undefined,
// smooth nor cusp at its middle) has the same one; false when none has. A non-manifold edge
// raises BL_NON_MAN_EDVERT.
RONDIX_API int vertex_univex(VERTEX* v);

// Whether the end of `first` and the start of `second` run on in one direction.
RONDIX_API int same_dir(COEDGE* first, COEDGE* second);
// Whether a and b point the same way within resnor, or within the angle over which an arc of
// the given curvature departs from its tangent by resabs.
RONDIX_API int same_dir(const unit_vector& a, const unit_vector& b, double curvature);

// Whether the edge is smooth at t (convex_smooth, concave_smooth or smooth); the convexity is
// stored in `out` when given.
RONDIX_API int bl_edge_param_smooth(EDGE* edge, double t, bl_ed_convexity* out = nullptr);
// Smooth, or convex_smooth when flag is 0, or concave_smooth when it is non-zero.
RONDIX_API int bl_edge_param_smooth_opp(EDGE* edge, double t, int flag, bl_ed_convexity& out);

// The intersection curve of s1 and s2 through p0 and p1 inside the region (grown to hold both
// points); of several, the one whose directions at p0 and p1 are most in line with the offsets
// from pnt. The caller owns the record returned (detached from any list). No usable curve
// raises BL_NO_X_CURVE.
RONDIX_API surf_surf_int* find_cross_curve(const surface& s1, const surface& s2, const position& p0, const position& p1,
                                           const position& pnt, const box& region);

// The curve's point at t, at -t when sense is 1.
RONDIX_API position find_lateral_point(int sense, const curve& c, parameter t);

// Gives the segend the geometry as its cross geometry and, on a spline blend surface, a new
// straight parameter curve of its cross edge between the two side points (also set on the
// cross coedge when there is one); `rev` zero runs it from the left side to the right. An end
// where both sides meet in one sheet vertex gets none; otherwise no curve made raises
// BL_NO_X_CURVE.
RONDIX_API void make_cross_pcurve(segend* end, ffblend_geom* geom, int rev);
