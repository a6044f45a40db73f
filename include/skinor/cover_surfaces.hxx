// The surface of a new cover face: the caller's surface, a plane through its loops, a spline
// patch over its single loop, or one plane per group of coplanar loops.
#pragma once

#include "skinor/export.hxx"

class ENTITY_LIST;
class FACE;
class curve;
class spline;
class surface;

// Gives the face a surface and lists the faces that result (the face split by loop containment
// when planar). 1 when a surface was found; 0 leaves the face listed without one.
SKINOR_API int apply_surface(FACE* face, const surface* given, ENTITY_LIST& faces);

// A spline patch through the n curves of a closed ring (curve i runs from starts[i] to ends[i],
// from corner i to corner i + 1), fitted within tolerance (0: the spline layer's default). Null
// for fewer than three curves, a smooth corner, or a ring the patch cannot be fitted to. The
// caller owns the result.
SKINOR_API spline* qz_n_sided_sf(int n, const curve* const curves[], const double starts[],
                                 const double ends[], double tolerance);
