// Helpers for points, lines and planes; conic edges from two points, their tangents and a shape
// factor; edge intersection records as entities; and transformed copies of edges.
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class EDGE;
class ENTITY_LIST;
class curve_curve_int;

// Feet of perpendiculars and distances. Directions and normals are taken as unit vectors.
MAKRIN_API position zq_proj_pt_to_pl(const position& point, const position& root, const unit_vector& normal);
MAKRIN_API position zq_proj_pt_to_line(const position& point, const position& root, const unit_vector& direction);
MAKRIN_API double zq_dis_pt_to_pl(const position& point, const position& root, const unit_vector& normal);
MAKRIN_API double zq_dis_pt_to_line(const position& point, const position& root, const unit_vector& direction);

// Intersection of two infinite lines: 1 one point (in `where`), 3 the lines coincide (`where`
// is root1), 0 parallel apart or skew (`where` untouched when parallel).
MAKRIN_API int zq_inter_abs_ll(const position& root1, const unit_vector& dir1, const position& root2,
                               const unit_vector& dir2, position& where);

// A free conic edge from start to end with the given end tangents; rho in (0, 1) (0.5 a
// parabola). Null for rho outside, tangent lines that do not meet in one point, or an apex at
// an end point.
MAKRIN_API EDGE* zq_mk_ed_conic(const position& start, const unit_vector& start_tangent, const position& end,
                                const unit_vector& end_tangent, double rho);
MAKRIN_API outcome api_mk_ed_conic(const position& start, const unit_vector& start_tangent, const position& end,
                                   const unit_vector& end_tangent, double rho, EDGE*& edge);

// The entities at the intersection records on the edge's curve, appended to `entities`.
MAKRIN_API outcome api_ed_inters_to_ents(EDGE* edge, curve_curve_int* intersections, ENTITY_LIST& entities);

// A free copy of the edge with new vertices and curve, moved by the transform (the null
// reference copies without moving).
MAKRIN_API EDGE* zq_trans_edge(EDGE* edge, const transf& transform);
MAKRIN_API outcome api_trans_edge(EDGE* edge, const transf& transform, EDGE*& copy);
