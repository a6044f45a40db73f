// The variable-radius blend surfaces that touch a curve on one side (curve-surface) or on both
// (curve-curve): the ball of radius r(v) touches the curve at distance r instead of rolling on
// a surface there. Everything else (slices, sections, fit, save) is the shared surface's.
#include <memory>
#include <string>

#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/spline.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// The support of one side: a curve on its surface when the curve is given, else the surface.
// Neither raises VBL_NO_SURFACE after freeing the radius objects the constructor was to take.
std::unique_ptr<blend_support> side_support(const surface* s, const curve* c, const char* side, var_radius* rad,
                                            var_radius* second) {
    if (c != nullptr) return std::make_unique<blend_support_curve_on_surface>(*c, s);
    if (s != nullptr) return std::make_unique<blend_support_surface>(*s);
    if (second != rad) delete second;
    delete rad;
    sys_error(kernel_vrbln_errmod.message_code(0), std::string("the ") + side + " side has neither a curve nor a surface");
}

}  // namespace

crv_srf_v_bl_spl_sur::crv_srf_v_bl_spl_sur(const surface* left, const curve* left_curve, const surface* right,
                                           const curve* right_curve, int convex, const curve& def,
                                           const interval& v_range, var_radius* rad, var_radius* second, void*,
                                           const curve* loft)
    : var_blend_spl_sur(*side_support(left, left_curve, "left", rad, second),
                        *side_support(right, left_curve ? nullptr : right_curve, "right", rad, second), convex, def,
                        v_range, rad) {
    if (second) set_radius(left_radius(), second);
    if (loft) set_loft_curve(loft);
}

crv_crv_v_bl_spl_sur::crv_crv_v_bl_spl_sur(const surface* left, const curve* left_curve, const surface* right,
                                           const curve* right_curve, int convex, const curve& def,
                                           const interval& v_range, var_radius* rad, var_radius* second, void*,
                                           const curve* loft)
    : var_blend_spl_sur(*side_support(left, left_curve, "left", rad, second),
                        *side_support(right, right_curve, "right", rad, second), convex, def, v_range, rad) {
    if (second) set_radius(left_radius(), second);
    if (loft) set_loft_curve(loft);
}

int crv_srf_v_bl_spl_sur::id() {
    static const int value = new_kind_id();
    return value;
}
int crv_crv_v_bl_spl_sur::id() {
    static const int value = new_kind_id();
    return value;
}

namespace {

const bool registered = [] {
    register_spl_sur_kind("crvsrfvblsur", []() -> spl_sur* { return new crv_srf_v_bl_spl_sur(); });
    register_spl_sur_kind("crvcrvvblsur", []() -> spl_sur* { return new crv_crv_v_bl_spl_sur(); });
    return true;
}();

}  // namespace
