// The poles of a surface, found from its bounded parameter ends that collapse to a point.
#include "solcore/surface_poles.hxx"

#include <cmath>

#include "solcore/tolerance.hxx"

namespace {

// Adds the point unless it is already listed; returns the new count (at most two).
int add_pole(const position& point, position poles[2], int count) {
    for (int i = 0; i < count; ++i)
        if ((poles[i] - point).len() < resabs) return count;
    if (count < 2) poles[count++] = point;
    return count;
}

}  // namespace

int zq_surface_get_poles(const surface& surf, position poles[2]) {
    int count = 0;
    const interval u = surf.param_range_u();
    const interval v = surf.param_range_v();
    // The free parameter of a collapsed line: the middle of the other range when bounded.
    const double v_mid = v.finite() ? v.mid_pt() : 0.0;
    const double u_mid = u.finite() ? u.mid_pt() : 0.0;
    for (double end : {u.start_pt(), u.end_pt()})
        if (std::isfinite(end) && surf.singular_u(end)) count = add_pole(surf.eval_position(par_pos(end, v_mid)), poles, count);
    for (double end : {v.start_pt(), v.end_pt()})
        if (std::isfinite(end) && surf.singular_v(end)) count = add_pole(surf.eval_position(par_pos(u_mid, end)), poles, count);
    return count;
}
