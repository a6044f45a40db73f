// Extension of curves and surfaces with a mode and records of where they stopped: kinds that
// know how to grow themselves register a function under their kind identifier, and the rest
// take the plain extension. Conventions: docs/intersections.md, "Extension with modes".
#pragma once

#include "crossor/export.hxx"

#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"
#include "solcore/var_blend_surface.hxx"

// Where an extension stopped: set at an end that cannot grow further (a limit was reached, or
// the object is periodic).
struct CROSSOR_API extension_info {
    int low_limited = 0;
    int high_limited = 0;
    void set_both() { low_limited = high_limited = 1; }
};

using intcur_extend_function = interval (*)(int_cur& kind, const interval& wanted, int mode, extension_info* info);
using splsur_extend_function = par_box (*)(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                                           extension_info* v_info);

// Registry entries: constructing one registers the function for the kind, destroying it
// unregisters.
class CROSSOR_API intcur_extend_calculator : public monadic_function_entry {
public:
    intcur_extend_calculator(int kind, intcur_extend_function f);
    static intcur_extend_function find(int kind);
};

class CROSSOR_API splsur_extend_calculator : public monadic_function_entry {
public:
    splsur_extend_calculator(int kind, splsur_extend_function f);
    static splsur_extend_function find(int kind);
};

// Extends the curve to cover `range`: an intcurve whose kind has a registered function goes to
// it (with the mode), every other curve to the plain extend_curve. The record, when given,
// tells which ends could not grow. Returns the range covered afterwards.
CROSSOR_API interval extend_curve(curve& c, const interval& range, int mode, extension_info* info);
// The same for surfaces: a spline whose kind has a registered function goes to it, every other
// surface to the plain extend_surface; the records are for u and for v.
CROSSOR_API par_box extend_surface(surface& s, const par_box& range, int mode, extension_info* u_info,
                                   extension_info* v_info);
