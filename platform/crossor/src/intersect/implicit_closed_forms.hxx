// Closed forms of a straight or an ellipse against a surface with a polynomial equation: the
// surface's implicit function along the curve is a polynomial in the straight's parameter (a
// trigonometric polynomial in the ellipse's), whose real roots are isolated exactly and whose
// critical points near zero are the touching points. See docs/intersections.md.
#pragma once

#include <functional>
#include <vector>

#include "parameter_scan.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"

// The events (crossings and touches) of a straight against a cone (circular or elliptic,
// cylinders included) or a torus, and of an ellipse against a sphere, a cone or a torus, over
// [t0, t1]. `distance` is the signed distance of the curve's point at t from the surface; it
// decides which near-double roots are touches. Returns false for the other pairs.
// `side_along`, when given, receives (for a surface that is the whole zero set of its equation,
// and a curve not lying on it) a function of t with the sign of the signed distance: cheaper
// than the distance for the relations, and every event then lies on the surface.
bool implicit_closed_form(const curve& cur, const surface& surf, double t0, double t1,
                          const std::function<double(double)>& distance, std::vector<scan_event>& events,
                          std::function<double(double)>* side_along = nullptr);

// The same side function for a curve against any surface that is the whole zero set of its
// equation (a plane, a sphere, a ring torus, a cone, none of them limited); null otherwise.
std::function<double(double)> implicit_side_along(const curve& cur, const surface& surf);
