// B-spline approximations of the kernel's curves and surfaces, to a tolerance (0: as close as
// the spline layer fits, its own fit tolerance). Intcurves and spline surfaces give their own
// splines; straights are exact lines. The caller owns the result; null when the geometry has
// no finite part to approximate.
#pragma once

#include "solcore/export.hxx"

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"

SOLCORE_API bs3_curve bs3_curve_make_cur(const curve& c, double start, double end, double tol = 0.0,
                                         double* actual = nullptr);
SOLCORE_API bs3_curve bs3_curve_make_str(const straight& s, double start, double end, double tol = 0.0,
                                         double* actual = nullptr);
// Over the part of the surface's parameter range that covers the model-space box.
SOLCORE_API bs3_surface bs3_surface_make_sur(const surface& s, const box& region, double tol = 0.0,
                                             double* actual = nullptr);
// Over a parameter box (fitted, keeping the surface's parameter values).
SOLCORE_API bs3_surface bs3_surface_make_sur(const surface& s, const par_box& range, double tol = 0.0,
                                             double* actual = nullptr);
// The exact B-spline form of a plane, cone, sphere or torus over a finite parameter box, with
// the same parameter box and directions (rational quadratic arcs round the angular
// parameters, so the parameter values inside differ from the surface's); null for other kinds.
SOLCORE_API bs3_surface bs3_surface_make_exact(const surface& s, const par_box& range);
