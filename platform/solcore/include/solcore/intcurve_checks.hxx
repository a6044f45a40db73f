// The check of an intersection curve's exact points against its spline: an intcurve whose true
// points leave its spline by more than its recorded fit tolerance, jump, turn otherwise than the
// spline or run back between neighbouring samples, or leave the surfaces the curve is made to lie
// on, is broken, even when each point lies on those surfaces (a march whose last span bent onto
// another branch of the intersection). Rules and costs:
// docs/intersections.md, "Intersection curves that leave their fit".
#pragma once

#include "solcore/export.hxx"

#include <string>

#include "solcore/values.hxx"

class EDGE;
class intcurve;

enum class intcurve_fault {
    none = 0,
    strays_from_fit = 1,  // an exact point lies farther from the spline than the fit tolerance
    jumps = 2,            // the exact points jump between neighbouring parameters
    turns = 3,            // the exact direction turns between neighbouring samples otherwise than the spline's
    turns_back = 4,       // the exact points run against the spline's direction
    leaves_surfaces = 5,  // an exact point lies off the surfaces the curve is made to lie on
};

struct SOLCORE_API intcurve_check {
    intcurve_fault fault = intcurve_fault::none;
    double param = 0.0;  // where the fault was found (the curve's parameter)
    double size = 0.0;   // how far the point strayed or lay off, the jump's length, or the change of the unit direction
};

// Checks the curve over `range` (its own parameter; an empty or unbounded range is not
// checked). The exact points are taken at a bounded number of samples (32 equal pieces, each
// with its middle) and, where the offset from the spline changes between neighbours by more
// than the fit tolerance, at the middles of ever shorter parts (at most 24 parts between two
// samples, halved at most 40 times; spending them is reported as a jump).
SOLCORE_API intcurve_check check_intcurve(const intcurve& c, const interval& range);

// Why the edge's curve is broken in the sense above ("" when it is sound, not an intcurve, or
// without a curve), over the edge's range.
SOLCORE_API std::string intcurve_edge_fault(EDGE* edge);
