// Umbrella header of the curvix platform layer: includes every public header it exports.
#pragma once
#include "curvix/bs_data.hxx"
#include "curvix/spline_library.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "curvix/spline_solvers.hxx"
#include "curvix/curve_interp.hxx"
#include "curvix/spline_io.hxx"
