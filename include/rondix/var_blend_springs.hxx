// The steps of the search for where a variable-radius blend's spring crosses a neighbouring
// blend's spring (ATTRIB_VAR_BLEND::int_spring_crvs).
#pragma once

#include "rondix/export.hxx"

#include "rondix/var_blend_attrib.hxx"
#include "solcore/values.hxx"

class FACE;

// Whether the two blends' edges meet end to end (within resabs) with tangents parallel within
// resnor (edges_join_tangent) or within 20 resnor (edges_meet_smoothly); either end given by
// its "at start" flag.
RONDIX_API int edges_join_tangent(ATTRIB_FFBLEND* a, int a_start, ATTRIB_FFBLEND* b, int b_start);
RONDIX_API int edges_meet_smoothly(ATTRIB_FFBLEND* a, int a_start, ATTRIB_FFBLEND* b, int b_start);
// The start pair (v of a, v of b) of the search: the end parameters moved along each defining
// curve by the distance at which the other blend's ball touches (x1 = r2, x2 = r1 at a right
// angle, nothing for parallel curves).
RONDIX_API par_pos guess_spring_crossing(ATTRIB_VAR_BLEND* a, int a_start, ATTRIB_VAR_BLEND* b, int b_start);
// The parameters s, t of the closest points of the lines p1 + s t1 and p2 + t t2 (both 0 for
// lines parallel within resnor).
RONDIX_API void closest_line_params(const position& p1, const vector& t1, const position& p2, const vector& t2,
                                    double& s, double& t);
// The secant step from (va, ha) with (vb, hb): ha (va - vb) / (hb - ha), 0 for a flat secant.
RONDIX_API double secant_step(double va, double ha, double vb, double hb);
// How far the point offset by r from the slice's spring point (on `first`'s side) lies from
// being a ball centre of the round: 0 when it is at r from `second` as well; 10 without a slice.
// The foot-point guess is the caller's (one per search), updated here.
RONDIX_API double round_spring_residual(const v_bl_contacts* slice, int side, FACE* first, FACE* second, double r,
                                        int convex, par_pos& guess, bool& have_guess);
