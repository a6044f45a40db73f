// Small geometric helpers of the interactive construction layer: tests of picked entities,
// the pick among candidate points, the common plane of curves, the closest points of two
// lines and the projection onto a plane.
#pragma once

#include "solcore/export.hxx"

#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class ENTITY;
class bounded_curve;

// An EDGE with a curve equation.
SOLCORE_API bool is_curve_edge(const ENTITY* entity);
// An EDGE on a straight, on an ellipse; a FACE on a plane.
SOLCORE_API bool is_linear_edge(const ENTITY* entity);
SOLCORE_API bool is_elliptical_edge(const ENTITY* entity);
SOLCORE_API bool is_planar_face(const ENTITY* entity);

// The index of the candidate nearest the pick ray's line (the first of equally near ones);
// -1 when there is none.
SOLCORE_API int find_best_pt(int count, const position* candidates, const pick_ray& ray);

// The plane that holds every one of the curves, within resabs: a root point on it and its
// normal, turned to the working z axis' side. Curves on one line take the working z axis made
// perpendicular to that line. False (root and normal unchanged) when no one plane holds them.
SOLCORE_API bool get_plane_from_curves(int count, bounded_curve* const* curves, position& root, unit_vector& normal);

// The closest points of the lines root1 + t1 dir1 and root2 + t2 dir2, with their parameters.
// False for parallel lines, which get the first root and its foot on the second line.
SOLCORE_API bool closest_points(const position& root1, const unit_vector& dir1, const position& root2,
                                const unit_vector& dir2, double& param1, position& point1, double& param2,
                                position& point2);

// The foot of p on the plane through root with the normal (normalised here).
SOLCORE_API position proj_pt_to_plane(const position& p, const position& root, const unit_vector& normal);
