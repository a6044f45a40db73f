// The advanced blending's variable-radius saved classes for the round trip: the entity blends
// with one radius, two radii and the elliptical section, the tangent-edge form, and the
// advanced variable blend on an edge, on a block of their own.
#include "round_trip_model.hxx"

#include "save_bytes.hxx"
#include "rondext.hxx"
#include "solcore/straight.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

ROUND_TRIP_BUILDER(variable_entity_blends) {
    round_trip_block b = model.block();
    straight line(position(-5, -5, 5), unit_vector(0, 1, 0), 1.0);
    line.limit(interval(0.0, 10.0));
    new ATT_BL_VR(b.face(0), bl_convexity_convex, position(seventeen_digits, 1, 2), line,
                  new var_rad_two_ends(1.0, 2.0 + seventeen_digits));
    new ATT_BL_VR(b.face(1), bl_convexity_concave, NULL_REF, line, new var_rad_two_ends(1.0, 2.0),
                  new var_rad_fixed_width(third), new var_cross_section(VAR_SECTION_ELLIPTICAL));
    new ATT_BL_TAN_ED(b.face(2), bl_convexity_convex, NULL_REF, line,
                      new var_rad_rot_ellipse(2.0, 3.0, 1.0, third, 0.0, 0.5, 1), nullptr,
                      new var_cross_section(VAR_SECTION_THUMBWEIGHTS, 0.5, seventeen_digits));
    EDGE* e = b.edge(0);
    new ATTRIB_ADV_VAR_BLEND(e, e->geometry(), nullptr, new var_rad_two_ends(1.0, third), new var_rad_two_ends(2, 3),
                             nullptr, 0.1, 0.2, nullptr, nullptr, e, e, b.edge(1));
}
