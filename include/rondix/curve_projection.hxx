// Closed-form projections of lines and ellipses onto planes, cones, spheres and tori, for the
// cases where the result is again a point, a line, an ellipse or (a cone's axis) the whole
// cone (docs/blending.md, "Projections of lines and ellipses").
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_geometry.hxx"

class ellipse;
class plane;
class straight;
class surface;

// Nothing is raised: an unhandled combination gives pcs_unset. A curve result carries
// `range` and, as its auxiliary surface, the intersectors' cross surface along it.
RONDIX_API point_cur_surf project_straight_to_surface(const straight& line, const surface& target, interval range);
RONDIX_API point_cur_surf project_ellipse_to_surface(const ellipse& ell, const surface& target, interval range);
// The parallel projection of an ellipse onto a plane, normal the plane's.
RONDIX_API ellipse project_ellipse_to_plane(const ellipse& ell, const plane& target);
