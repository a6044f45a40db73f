// Sameness of face and edge geometry for merging: two faces merge across an edge only on one
// oriented surface, two edges merge across a vertex only on one line or ellipse.
#pragma once

#include "setrix/export.hxx"

class CURVE;
class SURFACE;

// 1 when the first surface (reversed when first_reversed is not 0) and the second (reversed
// when second_reversed is not 0) are the same oriented surface within resabs and resnor:
// planes, cones, spheres and tori field by field, splines by the spline layer's equality.
SETRIX_API int same_surfaces(SURFACE* first, int first_reversed, SURFACE* second, int second_reversed);

// 1 when the two curves lie on the same line or the same ellipse, whatever their directions;
// other kinds of curve are never the same.
SETRIX_API int same_curves(CURVE* first, CURVE* second);
