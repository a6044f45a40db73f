// Curve and surface extension: subset ranges are dropped, spline curves continue their end
// polynomials, analytic surfaces already span their natural ranges.
#include "crossor/extension.hxx"

#include <string>

#include "crossor/surf_surf.hxx"
#include "solcore/intcurve.hxx"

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
    auto grows = [](const interval& have, const interval& want, bool periodic) {
        return !periodic && !want.empty() && !(have >> want);
    };
    if (grows(now.u_range(), range.u_range(), s.periodic_u()) ||
        grows(now.v_range(), range.v_range(), s.periodic_v()))
        sys_error(surf_surf_errmod.message_code(2), std::string("spline surface beyond its parameter box"));
    return now;
}
