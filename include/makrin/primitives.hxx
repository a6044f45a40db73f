// Primitive solids: polygonal prisms, pyramids and slabs, boxes, elliptic frustums, cones and
// cylinders, spheres and tori, each centred on the origin with its axis along +z. The makers
// check nothing; the public functions check their arguments when checking is on.
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"

class BODY;

// The prism builder: the bottom polygon's n corners (x[i], y[i]) at z = −height/2, counter-
// clockwise seen from +z; the top polygon the bottom one scaled by top_scale at z = height/2
// (an apex at (0, 0, height/2) when top_scale ≤ 0; a flat double-sided polygon when height is
// 0).
MAKRIN_API BODY* make_polygon_prism(double height, const double* x, const double* y, double top_scale, int n);
MAKRIN_API BODY* make_slab(double height, const double* x, const double* y, int n);
MAKRIN_API BODY* make_parallelepiped(double width, double depth, double height);
// n corners on the ellipse of radii rad1 (x) and rad2 (y); the top scaled by top/rad1.
MAKRIN_API BODY* make_pyramid(double height, double rad1, double rad2, double top, int n);
MAKRIN_API BODY* make_prism(double height, double rad1, double rad2, int n);
// Elliptic frustum: bottom radii rad1 (x) and rad2 (y), top x radius `top` (0 makes a cone).
MAKRIN_API BODY* make_frustum(double height, double rad1, double rad2, double top);
MAKRIN_API BODY* make_cylinder(double height, double rad1, double rad2);
MAKRIN_API BODY* make_sphere(double radius);
MAKRIN_API BODY* make_torus(double major_radius, double minor_radius);

MAKRIN_API outcome api_make_cuboid(double width, double depth, double height, BODY*& body);
MAKRIN_API outcome api_make_frustum(double height, double rad1, double rad2, double top, BODY*& body);
MAKRIN_API outcome api_make_prism(double height, double rad1, double rad2, int nsides, BODY*& body);
MAKRIN_API outcome api_make_pyramid(double height, double rad1, double rad2, double top, int nsides, BODY*& body);
MAKRIN_API outcome api_make_sphere(double radius, BODY*& body);
MAKRIN_API outcome api_make_torus(double major_radius, double minor_radius, BODY*& body);
