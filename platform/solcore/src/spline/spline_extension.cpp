// Extension of exact spline surfaces by a distance: the parameter step on each side is the
// distance over the surface's speed across that side, and the control net continues its end
// polynomials (the surface's old part is unchanged).
#include "solcore/spline_extension.hxx"

#include <cmath>
#include <cstring>
#include <memory>

#include "curvix/bs3_surface.hxx"
#include "solcore/spline.hxx"

namespace {

// The parameter step that moves `distance` at speed |d|; where the surface does not move the
// distance is taken as it stands.
double step_for(const vector& d, double distance) {
    double speed = d.len();
    return speed > 0.0 ? distance / speed : distance;
}

} // namespace

surface* extend_spline(const surface& s, double distance) {
    if (!(distance > 0.0) || !std::isfinite(distance) || s.type() != spline_type) return nullptr;
    const auto& sp = static_cast<const spline&>(s);
    if (std::strcmp(sp.get_spl_sur().type_name(), "exactsur") != 0) return nullptr;
    par_box range = sp.param_range();
    interval u = range.u_range(), v = range.v_range();
    if (!u.finite() || !v.finite()) return nullptr;
    double um = u.mid_pt(), vm = v.mid_pt();
    auto along_u = [&](double at_u) {
        position p;
        vector d[2];
        sp.eval(par_pos(at_u, vm), p, d);
        return d[0];
    };
    auto along_v = [&](double at_v) {
        position p;
        vector d[2];
        sp.eval(par_pos(um, at_v), p, d);
        return d[1];
    };
    interval grown_u, grown_v;
    if (!sp.periodic_u())
        grown_u = interval(u.start_pt() - step_for(along_u(u.start_pt()), distance),
                           u.end_pt() + step_for(along_u(u.end_pt()), distance));
    if (!sp.periodic_v())
        grown_v = interval(v.start_pt() - step_for(along_v(v.start_pt()), distance),
                           v.end_pt() + step_for(along_v(v.end_pt()), distance));
    if (grown_u.empty() && grown_v.empty()) return nullptr;
    bs3_surface extended = bs3_surface_extend(sp.sur(), grown_u, grown_v);
    if (extended == nullptr) return nullptr;
    auto* result = new spline(extended, sp.fitol());
    if (sp.reversed()) result->negate();
    return result;
}
