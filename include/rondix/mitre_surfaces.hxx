// The geometry of a mitre: the surface through a body vertex along which two equal blends
// meeting there at an angle are cut off and joined, the medial curve it is swept from, and the
// intersection helpers the mitre uses (see docs/blending.md, "Mitres").
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class COEDGE;
class curve;
class surface;
class surf_surf_int;

// A new mitre surface (owned by the caller) for the blends of the two coedges (this one ends
// at the vertex, the other starts there); null when they cannot be mitred by a surface.
RONDIX_API surface* find_bl_mitre_surface(COEDGE* this_coedge, COEDGE* other_coedge);
// A plane or a swept spline through pos from the medial curve of the two curves; null when none.
RONDIX_API surface* find_mitre_surface(const curve* this_cur, const curve* other_cur, const position& pos,
                                       const unit_vector& common_norm, parameter this_param, parameter other_param,
                                       double section_size);
// The locus at equal distance from both curves near pos (a straight or an intcurve); null
// when the pair is not two straights, a straight and a circle, or two coplanar circles.
RONDIX_API curve* find_medial_curve(const curve* this_cur, const curve* other_cur, const position& pos,
                                    const unit_vector& common_norm, parameter this_param, parameter other_param,
                                    interval range);
// The medial point at signed distance offset from a straight and a circle, and the medial
// curve's direction there; pos comes in as the vertex. 0 (pos unchanged) when none.
RONDIX_API int get_pos_and_dir_for_strcir(const curve* str, const curve* cir, int this_str, double offset,
                                          position& pos, unit_vector& dir);
RONDIX_API int get_pos_and_dir_for_circir(const curve* this_cir, const curve* other_cir, double offset, position& pos,
                                          unit_vector& dir);
// The rho of the conic from pos1 to pos2 with apex tan_pos at equal distance from both
// circles; 0 when there is none.
RONDIX_API int find_rho(const curve* this_cir, const curve* other_cir, const position& pos1, const position& pos2,
                        const position& tan_pos, double& rho);
// One intersection record of the two surfaces through both points (or, failing that, two
// records, one through each), oriented from thru_pos1 to thru_pos2; any record when a point is
// null. Owned by the caller; null when none qualifies.
RONDIX_API surf_surf_int* curs_from_sur_sur_thru_pnt(const surface* surf_a, const surface* surf_b,
                                                     const position* thru_pos1, const position* thru_pos2,
                                                     const position* near_pos, box region, parameter& par1,
                                                     parameter& par2);
// Orients the record's curve from pos1 to pos2; 1 when it was reversed.
RONDIX_API int correct_curve_sense(surf_surf_int* piece, const position* pos1, const position* pos2,
                                   const position* near_pos, parameter& par1, parameter& par2);
// Where the coedge's curve (unbounded) meets the surface: with on_coedge NULL_REF any hit (and
// is_on_coedge says whether it lies on the coedge); with on_coedge set only a hit on it; with
// on_coedge clear only a hit beyond the coedge (before it when before_coedge).
RONDIX_API int pos_from_coedge_sur(COEDGE* coedge, const surface* surf, const int& on_coedge, int before_coedge,
                                   box region, const position& near_pos, parameter& par, position& pos,
                                   int& is_on_coedge);
