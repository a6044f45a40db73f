// Checks of the blend marks' values and owners; see rondix/blend_mark_checks.hxx.
#include "rondix/blend_mark_checks.hxx"

#include <cmath>
#include <cstdio>
#include <string>

#include "rondix/blending_errors.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Guards the numbers, the enum value and the entities handed to a blend mark, raising an error
// through sys_error for whatever it rejects and returning silently otherwise. Sizes, setbacks and
// setback differences share one upper limit and one failure routine. The list check tests the
// edges first and the four setback values after them, so the first bad item decides which error
// the caller sees.
[[noreturn]] void too_big(double value, const char* name) {
    char detail[160];
    std::snprintf(detail, sizeof detail, "%s = %.17g (must be at most %.17g)", name, value, blend_size_limit());
    sys_error(blending_error_code(BL_BLEND_TOO_BIG), detail);
}

}  // namespace

// Worked out from the tolerances at each call; with resabs = 1e-6 and resmch = 1e-11, for example,
// it gives 1e5.
double blend_size_limit() { return resabs / resmch; }

void check_blend_size(double value, const char* name) {
    check_finite(value, name);
    check_non_neg_length(value, name);
    if (value > blend_size_limit()) too_big(value, name);
}

void check_blend_setback(double value, const char* name) {
    check_finite(value, name);
    check_non_neg_length(value, name);
    if (value > blend_size_limit()) too_big(value, name);
}

void check_blend_setback_difference(double value, const char* name) {
    check_finite(value, name);
    // A difference may be negative, so its magnitude is tested, while the message shows the signed
    // value.
    if (std::fabs(value) > blend_size_limit()) too_big(value, name);
}

void check_blend_how(blend_how how) {
    const int value = static_cast<int>(how);
    // Compared as an int, because a cast can put a number outside the enumerators into a
    // blend_how.
    if (value < bl_how_default || value > bl_how_error)
        sys_error(blending_error_code(BL_UNKNOWN_BLEND), "blend_how = " + std::to_string(value) + " (must be 0 to 3)");
}

void check_blend_edge(const ENTITY* entity) {
    check_entity(entity);
    if (!is_EDGE(entity))
        sys_error(blending_error_code(BL_UNKNOWN_BLEND),
                  std::string("entity is a ") + entity->type_name() + ", not an edge");
}

void check_blend_marks(const ENTITY_LIST& edges, double setback_at_start, double setback_at_end,
                       double setback_diff_at_start, double setback_diff_at_end) {
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) check_blend_edge(e);
    check_blend_setback(setback_at_start, "setback_at_start");
    check_blend_setback(setback_at_end, "setback_at_end");
    check_blend_setback_difference(setback_diff_at_start, "setback_diff_at_start");
    check_blend_setback_difference(setback_diff_at_end, "setback_diff_at_end");
}
