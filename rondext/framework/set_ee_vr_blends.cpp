// Marking a body for a variable-radius blend between two of its entities, and the reduction of
// a constant circular request to a constant-radius blend when "blend_make_simple" is on.
#include <cmath>
#include <memory>

#include "rondext/adv_var_blend.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/var_radius_blend.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"

int constant_circular_radius(var_radius* left, var_radius* right, var_cross_section* section, double& r) {
    r = -1.0;
    if (section && section->form() != VAR_SECTION_CIRCULAR) return 0;
    return constant_radius_pair(left, right, r);
}

int blend_make_simple_on() {
    option_header* o = find_option("blend_make_simple");
    return o == nullptr || o->on();
}

void set_ee_vr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity, const position& help,
                     const curve& def, var_radius* left, var_radius* right, var_cross_section* section) {
    position in_body;
    const position& where = prepare_body_for_ee_blend(body, help, in_body);
    ATT_BL_VR* att = is_COEDGE(first) || is_COEDGE(second)
                         ? new ATT_BL_TAN_ED(body, convexity, where, def, left, right, section)
                         : new ATT_BL_VR(body, convexity, where, def, left, right, section);
    if (first && second) att->set_entities(first, second);
}

outcome api_set_ee_vr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                            const position& help, const curve& def, var_radius* left, var_radius* right,
                            var_cross_section* section) {
    // The call owns the objects until an attribute takes them: whatever happens they are
    // either the attribute's or deleted here, never left to nobody.
    std::unique_ptr<var_radius> held_left(left);
    std::unique_ptr<var_radius> held_right(right != left ? right : nullptr);
    std::unique_ptr<var_cross_section> held_section(section);
    return api_frame("api_set_ee_vr_blend", [&] {
        double r = -1.0;
        if (blend_make_simple_on() && constant_circular_radius(left, right, section, r)) {
            set_ee_cr_blend(body, first, second, convexity, help, r);
            return;
        }
        held_left.release();
        held_right.release();
        held_section.release();
        set_ee_vr_blend(body, first, second, convexity, help, def, left, right, section);
    });
}
