// One curve laid across a face's surface from one position to another, leaving and arriving
// in given directions when they are given: an exact line, arc or conic where the surface and
// the ends allow, else a curve in the surface's parameter space mapped onto it.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class curve;
class pcurve;
class surface;

// Every reference after surf may be NULL_REF; the pcurve output must be given whenever the
// general case can be reached. Null for ends closer than resabs (nothing written) and for a
// sphere whose end directions and chord are not coplanar.
RONDIX_API curve* make_curve_on_surface(const position& a, const position& b, const surface* surf, const vector& dir_a,
                                        const vector& dir_b, const par_pos& guess_a, const par_pos& guess_b,
                                        surface*& aux, pcurve*& pcur);
// The general case: a parameter-space line, cubic or conic between the ends, handed out as the
// pcurve, and the intcurve interpolated from it.
RONDIX_API curve* make_par_int_curve(const position& a, const position& b, const surface* surf, const vector& dir_a,
                                     const vector& dir_b, const par_pos& guess_a, const par_pos& guess_b, surface*& aux,
                                     pcurve*& pcur);
// How well the parameter-space chord d agrees with the end directions ta and tb.
RONDIX_API double sim_fn(const par_vec& ta, const par_vec& tb, const par_vec& d);
