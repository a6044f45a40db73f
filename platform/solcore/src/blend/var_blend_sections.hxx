// The elliptical cross-sections of variable-radius blend surfaces (inside the kernel).
#pragma once

#include "solcore/var_blend_surface.hxx"

class curve;
class var_rad_rot_ellipse;

// The elliptical section of a slice in the three rational quadratic spans of ratBez_section
// (the arc between the contacts and a sixth of it beyond each). Without an ellipse radius the
// conic touches the supports' tangent lines at the slice's contacts: the affine image of the
// ball's arc that takes its ends to the contacts and its corner to the lines' meeting (for equal
// radii the arc itself). With one, the ellipse of its semi-axes at v, its major axis turned by its
// angle from the normal of the support its side names, touching both tangent lines; the contacts
// become the ellipse's points of contact. False where the tangent lines do not meet at a corner.
bool elliptical_section(const v_bl_contacts& slice, const var_rad_rot_ellipse* ellipse, ratBez_section& out);

// Where the curve crosses the plane through `on` with normal n: Newton steps on its parameter
// from the guess (else from the foot of `on`), bounded; false where the curve runs along the
// plane or the bound is reached. The parameter is written when asked for.
bool curve_plane_crossing(const curve& c, const position& on, const unit_vector& n, position& crossing,
                          const double* guess = nullptr, double* param = nullptr);

// Makes the arc's span of a quadratic section the conic through the point where the loft curve
// crosses the section's plane (the plane of the centre and the contacts), keeping its contacts
// and its corner (so its tangents there): the corner's weight is set from the point's
// barycentric coordinates in the triangle of the contacts and the corner. False when the curve
// does not cross the plane near the section or crosses it outside that triangle.
bool pass_section_through(const curve& loft, const v_bl_contacts& slice, ratBez_section& out);

// Raises a quadratic section to three rational cubic spans (exactly) and draws the two inner
// points of the arc's span towards their contacts: the left one by the first weight, the right
// one by the second (1 keeps the arc; 0 puts the point on its contact).
void weight_section_shoulders(double first, double second, ratBez_section& out);
