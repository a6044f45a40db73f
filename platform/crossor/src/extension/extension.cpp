// Curve and surface extension: subset ranges are dropped, spline curves continue their end
// polynomials, analytic surfaces already span their natural ranges, and exact spline surfaces
// continue the end polynomials of every row and column of their control nets.
#include "crossor/extension.hxx"

#include "solcore/blend_splines.hxx"

#include <cstring>
#include <string>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"

namespace {

[[noreturn]] void cannot_extend(const char* why) { sys_error(surf_surf_errmod.message_code(2), why); }

}  // namespace

interval extend_curve(curve& c, const interval& range) {
    if (c.type() == intcurve_type) {
        auto& ic = static_cast<intcurve&>(c);
        c.unlimit();
        if (!ic.periodic() && range.finite()) ic.extend(range);
        return c.param_range();
    }
    c.unlimit();
    return c.param_range();
}

par_box extend_surface(surface& s, const par_box& range, int, void*) {
    par_box now = s.param_range();
    if (s.type() != spline_type) return now;
    auto target = [](const interval& have, const interval& want, bool periodic) {
        if (periodic || want.empty() || have >> want) return interval();
        if (!want.finite()) cannot_extend("unbounded range asked of a spline surface");
        return have | want;
    };
    interval u = target(now.u_range(), range.u_range(), s.periodic_u());
    interval v = target(now.v_range(), range.v_range(), s.periodic_v());
    if (u.empty() && v.empty()) return now;
    auto& sp = static_cast<spline&>(s);
    if (std::strcmp(sp.get_spl_sur().type_name(), "rbblnsur") == 0) {
        // A rolling-ball surface grows along its spine (v); its cross-section (u) is whole.
        auto& ball = static_cast<rb_blend_spl_sur&>(sp.get_spl_sur_for_update());
        if (!v.empty() && !ball.extend_v(v)) cannot_extend("rolling-ball surface past its supports");
        return sp.param_range();
    }
    if (std::strcmp(sp.get_spl_sur().type_name(), "exactsur") != 0) cannot_extend("spline surface of a derived kind");
    bool reversed = sp.reversed();
    bs3_surface extended = bs3_surface_extend(sp.sur(), u, v);
    if (extended == nullptr) cannot_extend("rational, closed or singular spline surface");
    spline grown(extended, sp.fitol());
    if (reversed) grown.negate();
    sp = grown;
    return sp.param_range();
}

par_box extend_spl_sur(spline& s, const par_box& range, int flag, void* info) {
    return extend_surface(s, range, flag, info);
}
