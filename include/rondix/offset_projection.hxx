// Projection of a blend's spine element (a point or a curve) onto a support surface, giving
// the spring element there: a point, a curve, or a whole circle or surface of feet where the
// element lies on an axis or centre of the support (docs/blending.md, "Spine and spring
// curves of constant rounds and chamfers").
#pragma once

#include "rondix/blend_geometry.hxx"

class curve;
class plane;
class surface;

// Projects `element` onto `target`. `this_surf` (may be NULL_REF) is the surface the element
// lies on, of which `target` is the offset by `offset`; it only serves fitted curves. Points
// are oriented by `def_plane` where they give a circle; `region` (may be NULL_REF) bounds the
// curves made. Nothing is raised: what cannot be projected in closed form is pcs_unset.
point_cur_surf project_pc(const point_cur& element, const surface& target, const surface& this_surf, double offset,
                          const plane& def_plane, const box& region, double fit_tolerance);

// The common part of two parameter intervals on `c`, aware of its period: the empty interval
// when either is empty, `a` when the common part is not finite.
interval interval_overlap(interval a, interval b, const curve& c);
