// Helpers the blend geometry builders share: a perpendicular direction, the crossing of a
// curve with a surface in a chosen direction, the points of a blend's springs and spine on a
// cutting plane, and the test that a blend around a curved spine does not fold over itself.
// Traced under "blending" at level 40.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class curve;
class ffblend_geom;
class plane;
class surface;

// A unit vector perpendicular to v: (z, 0, -x) normalised when |z| exceeds both |x| and |y|,
// else (y, -x, 0) normalised.
RONDIX_API unit_vector perp(const unit_vector& v);

// Where `c` (over its whole range, within `region`) crosses `s`. `out_in` (NULL_REF: any
// direction) keeps crossings entering (1) or leaving (0) the surface; `near_pos` (NULL_REF:
// none) picks the nearest of the kept ones, the first on a tie. Writes the parameter and the
// position (either may be NULL_REF) and returns 1, or returns 0 when there is no crossing.
RONDIX_API int pos_from_cur_sur(const curve* c, const surface* s, const box& region, const position& near_pos,
                                const int& out_in, parameter& param, position& pos);

// The points of the left spring, the right spring and the spine of `g` on plane `p` (the
// root point is preferred among several). An output passed as NULL_REF is not asked for.
// Returns 1 when every asked-for point was found.
RONDIX_API int find_spring_points(ffblend_geom* g, const plane& p, const box& region, position& left, position& right,
                                  position& centre);

// 1 when a blend of `radius` (positive) between springs `left` and `right` around `spine`,
// all parameterised alike, keeps clear of folding at `points` samples t0 + i (t1 - t0) /
// points, i = 0 ... points - 1; 0 when the spine curves too tightly somewhere.
RONDIX_API int check_blgeom_cvtr_ok(const curve* left, const curve* right, const curve* spine, double radius,
                                    int points, double t0, double t1);
