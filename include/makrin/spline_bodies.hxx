// Bodies on B-spline surfaces: a one-face body around a spline surface's parameter rectangle,
// and the wiggle test solid (a box whose top is a wavy spline surface).
#pragma once

#include "makrin/export.hxx"

#include "curvix/bs3_surface.hxx"
#include "solcore/outcome.hxx"

class BODY;
class spline;

// One face on a copy of the surface, bounded by the sides of its parameter rectangle; sides
// that collapse to a point are left out and a closed direction shares one seam edge.
MAKRIN_API BODY* make_spline(const spline& surface);
// A width x depth x height box whose top face lies on the wiggle surface (taken over), its four
// top edges the exact intersections of that surface with the side planes.
MAKRIN_API BODY* make_wiggle(bs3_surface wiggle, double width, double depth, double height);

MAKRIN_API outcome api_make_spline(const spline& surface, BODY*& body);
// Wiggle types t1..t4 from −2 to 2 shape the four sides of the top; with `solid` 0 the result is
// the one-face sheet on the wiggle surface.
MAKRIN_API outcome api_wiggle(double width, double depth, double height, int t1, int t2, int t3, int t4, int solid,
                              BODY*& body);
