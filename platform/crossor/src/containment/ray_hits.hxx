// Where a straight ray meets a surface, for the containment tests: the points, their ray
// parameters and surface parameters, found in closed form for planes, cones and cylinders,
// spheres and tori, and by the curve-surface intersector for spline surfaces.
#pragma once

#include <vector>

#include "solcore/surface.hxx"

class spline;
#include "solcore/values.hxx"

namespace containment_detail {

struct ray_hit {
    double t = 0.0;  // distance along the ray (its direction is a unit vector)
    position point;
    par_pos uv;
};

// The points where the ray from `from` along `dir` meets the surface for t in [0, length], in
// ascending t. Each point lies on the surface within 10 resabs (a root of the surface's
// algebraic equation on a part that is not the surface, the other nappe of a cone or the
// inner spindle of an apple torus, is dropped). Touching points appear as hits.
std::vector<ray_hit> ray_surface_hits(const position& from, const unit_vector& dir, double length,
                                      const surface& s);

// The points where the ray meets a spline surface for t in [low, high], appended to hits in
// ascending t, by halving the surface's Bezier patches while their control hulls reach the
// ray (so no crossing is skipped) and Newton's method on the true surface in the small
// patches left. False, with hits unchanged, when the surface has no B-spline with positive
// weights or the bound on the halvings is reached: the caller then takes the general
// curve-surface intersector.
bool ray_spline_hits(const position& from, const unit_vector& dir, double low, double high, const spline& s,
                     std::vector<ray_hit>& hits);

// The real roots in [low, high] of the polynomial c[0] + c[1] t + ... + c[n] t^n (n <= 4),
// ascending: the intersectors' root isolation (polynomial_roots.hxx), with leading terms that are
// negligible against the largest term over the range dropped first, and extrema that touch zero.
std::vector<double> polynomial_roots(const double* c, int n, double low, double high);

// Whether the segment from `from` along `dir` over [0, length] meets the box.
bool segment_meets_box(const position& from, const unit_vector& dir, double length, const box& b);
// The same for the segment over [low, high], narrowed to the part inside the box.
bool segment_span_in_box(const position& from, const unit_vector& dir, const box& b, double& low, double& high);

}  // namespace containment_detail
