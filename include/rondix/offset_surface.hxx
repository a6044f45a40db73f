// Closed-form offsets of support surfaces: the locus at a signed distance from a plane, a
// circular cone or cylinder, a sphere or a torus, collapsing to a line, point or circle where
// the offset reaches an axis, centre or spine circle (docs/blending.md, "Offsets, spring
// points and curvature checks").
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_geometry.hxx"

class box;
class surface;

// The offset of `surf` by `dist` along its own normal. `region` may be NULL_REF; it bounds
// only the line or circle of a degenerate offset. Kinds with no closed-form offset, and
// offsets that pass through a centre or axis, give pcs_unset. Nothing is raised and `surf`
// is unchanged; the result owns everything it holds. Traced under "blend1" at 30 and 20.
RONDIX_API point_cur_surf offset_surface(const surface& surf, double dist, const box& region);
