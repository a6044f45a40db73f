// The face and solid half of the interactive construction layer: rectangles, cones and
// cylinders, spheres, tori, law and spline faces, and the solids block, cylinder or cone,
// sphere and torus placed from picked positions. Face angles are degrees; omitted directions
// come from the active working coordinate system. Public functions run their workers in the
// public-function frame without argument checks.
#pragma once

#include "makrin/export.hxx"

#include "crossor/mass_props.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;
class WCS;
class law;
class splgrid;
class splsurf;

MAKRIN_API outcome api_face_plane(const position& corner, double width, double height, const vector* normal,
                                  FACE*& face);
MAKRIN_API outcome api_face_cylinder_cone(const position& base, const vector& axis, double base_radius,
                                          double top_radius, double start_angle, double end_angle, double radius_ratio,
                                          const position* major_point, FACE*& face);
MAKRIN_API outcome api_face_sphere(const position& centre, double radius, double lat_lo, double lat_hi, double lon_lo,
                                   double lon_hi, const vector* pole, FACE*& face);
MAKRIN_API outcome api_face_torus(const position& centre, double major_radius, double minor_radius, double u_lo,
                                  double u_hi, double v_lo, double v_hi, const vector* axis, FACE*& face);
MAKRIN_API outcome api_face_law(law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi, FACE** face);
MAKRIN_API outcome api_face_spl_ctrlpts(const splsurf* surface, FACE*& face);
MAKRIN_API outcome api_face_spl_apprx(const splgrid* grid, FACE*& face);
MAKRIN_API outcome api_face_spl_intrp(const splgrid* grid, FACE*& face);
MAKRIN_API outcome api_solid_block(const position& corner, const position& opposite, BODY*& body);
MAKRIN_API outcome api_solid_cylinder_cone(const position& base, const position& top, double base_radius1,
                                           double base_radius2, double top_radius, const position* major_point,
                                           BODY*& body);
MAKRIN_API outcome api_solid_sphere(const position& centre, double radius, BODY*& body);
MAKRIN_API outcome api_solid_torus(const position& centre, double major_radius, double minor_radius, BODY*& body);

// The workers, with the arguments of their public functions.
MAKRIN_API outcome create_face_plane(const position& corner, double width, double height, const vector* normal,
                                     FACE*& face);
MAKRIN_API outcome create_face_cyl_cone(const position& base, const vector& axis, double base_radius, double top_radius,
                                        double start_angle, double end_angle, double radius_ratio,
                                        const position* major_point, FACE*& face);
MAKRIN_API outcome create_face_sphere(const position& centre, double radius, double lat_lo, double lat_hi,
                                      double lon_lo, double lon_hi, const vector* pole, FACE*& face);
// The v angles run anticlockwise about the axis from the reference direction; the torus' own
// v runs clockwise, so the maker gets -v_hi and -v_lo (docs/geometry.md, "Torus v").
MAKRIN_API outcome create_face_torus(const position& centre, double major_radius, double minor_radius, double u_lo,
                                     double u_hi, double v_lo, double v_hi, const vector* axis, FACE*& face);
// Fails with kernel_api_errmod entry 0 when the law face cannot be made.
MAKRIN_API outcome create_face_law(law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi, FACE** face);
MAKRIN_API outcome create_face_spl_ctrlpts(const splsurf* surface, FACE*& face);
MAKRIN_API outcome create_face_spl_apprx(const splgrid* grid, FACE*& face);
MAKRIN_API outcome create_face_spl_intrp(const splgrid* grid, FACE*& face);
MAKRIN_API outcome create_solid_block(const position& corner, const position& opposite, BODY*& body);
MAKRIN_API outcome create_solid_cyl_cone(const position& base, const position& top, double base_radius1,
                                         double base_radius2, double top_radius, const position* major_point,
                                         BODY*& body);
MAKRIN_API outcome create_solid_sphere(const position& centre, double radius, BODY*& body);
MAKRIN_API outcome create_solid_torus(const position& centre, double major_radius, double minor_radius, BODY*& body);

// The block between two opposite corners with its sides along the axes of `system` (the
// global axes when null): it spans exactly the two corners.
MAKRIN_API outcome create_block(const position& corner, const position& opposite, WCS* system, BODY*& body);

// The body's mass properties about `root` (with root_given 0, the middle of the body's box,
// written back into root). principal_moments and principal_axes, when given, get 3 values.
MAKRIN_API outcome calculate_solid_mass_properties(BODY* body, int selector, double accuracy, position& root,
                                                   int root_given, unit_vector& normal, double& volume,
                                                   position& centroid, double* principal_moments,
                                                   unit_vector* principal_axes, tensor& inertia,
                                                   double& achieved_accuracy);
