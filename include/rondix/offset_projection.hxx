// Projection of a blend element (point or curve) onto a support surface that is the offset of
// the surface it lies on: points in closed form where the feet form a circle or a whole surface,
// lines and ellipses in closed form, spline curves by sampling and refitting
// (docs/blending.md, "Projections onto offset surfaces").
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_geometry.hxx"

class curve;
class intcurve;
class plane;
class surface;

// The element projected onto `target`, which is `this_surf` (NULL_REF when none) offset by
// `offset`. `def_plane` orients the circles of feet; `region` bounds them (may be NULL_REF).
// Nothing is raised: a projection that cannot be made is pcs_unset.
RONDIX_API point_cur_surf project_pc(const point_cur& element, const surface& target, const surface& this_surf,
                                     double offset, const plane& def_plane, const box& region, double fit_tolerance);

// The common part of two intervals on a curve, wrapping by its period; the kernel's default
// interval when either is empty, `a` when the common part is not finite.
RONDIX_API interval interval_overlap(interval a, interval b, const curve& c);

// The parts project_pc is made of.
RONDIX_API point_cur_surf project_point_to_surface(const position& p, const surface& target, const plane& def_plane,
                                                   const box& region, const par_pos& guess);
RONDIX_API point_cur_surf project_curve_to_surface(const curve& c, const surface& target, const surface* this_surf,
                                                   double offset, const interval* range, double fit_tolerance);
RONDIX_API point_cur_surf project_intcurve_to_surface(const intcurve& c, const surface& target,
                                                      const surface* this_surf, double offset, const interval* range,
                                                      double fit_tolerance);
// The tangent of the projected curve at `foot` for a curve point p with derivative dp.
RONDIX_API vector projected_tangent(const position& p, const vector& dp, const surface& target, const position& foot,
                                    const unit_vector& normal, const par_pos* guess);
