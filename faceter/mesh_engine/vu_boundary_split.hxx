// Geometry of boundary edge splits: where a straight line of a surface's parameter plane meets a
// curve, found by stepping to the closest approach of the two tangent lines.
// See docs/faceting.md, "Model links and boundary geometry".
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "solcore/values.hxx"

class curve;
class surface;

// The parameters a, b of the closest points P1 + a d1 and P2 + b d2 of two lines; 0 (a and b
// untouched) when the lines are parallel.
int closest_approach(const position& p1, const vector& d1, const position& p2, const vector& d2, double& a,
                                double& b);

// Intersects the parameter line start + s direction of the surface with the curve, starting
// from the curve parameter guess and keeping t between the two limits. At most max_iterations
// steps; 1 when converged. Unconverged (steps used up, or tangents parallel) it gives the last
// iterate and 0.
int cur_pline_int(int max_iterations, const surface& surf, PAR_POS start, PAR_VEC direction,
                             double line_step_scale, const curve& cur, double guess, double low_limit,
                             double high_limit, double curve_step_scale, PAR_POS& found, double& t_found,
                             double& distance, position& surface_point, position& curve_point);
