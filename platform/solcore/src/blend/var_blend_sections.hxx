// The elliptical cross-sections of variable-radius blend surfaces (inside the kernel).
#pragma once

#include "solcore/var_blend_surface.hxx"

class var_rad_rot_ellipse;

// The elliptical section of a slice in the three rational quadratic spans of ratBez_section
// (the arc between the contacts and a sixth of it beyond each). Without an ellipse radius the
// conic touches the supports' tangent lines at the slice's contacts: the affine image of the
// ball's arc that takes its ends to the contacts and its corner to the lines' meeting (for equal
// radii the arc itself). With one, the ellipse of its semi-axes at v, its major axis turned by its
// angle from the normal of the support its side names, touching both tangent lines; the contacts
// become the ellipse's points of contact. False where the tangent lines do not meet at a corner.
bool elliptical_section(const v_bl_contacts& slice, const var_rad_rot_ellipse* ellipse, ratBez_section& out);
