// Extension of blend geometry: the spring curves and variable-radius blend surfaces grow through
// the intersectors' registries, the supports of a variable-radius surface through this library's
// own. All six registrations are made when the library loads. Conventions: docs/blending.md,
// "Variable-radius blend geometry".
#include "rondix/var_blend_extension.hxx"

#include <cmath>
#include <memory>

#include "crossor/extension.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

// Grows variable-radius blend surfaces, their spring curves and their supports along v. A surface
// request is first cut to a reachable range; then the defining curve grows, then the two supports,
// which are evaluated from that curve, and last the approximation or the bare v range. Supports
// are looked up by type in the registry headed here, while surfaces and springs are reached
// through the extenders registered at the end. The pointer starts as a constant null, so it is
// valid before the load-time registrations run.
polyadic_function_header* blend_support_extend_functions = nullptr;

namespace {

bool dumps_on() {
    option_header* o = find_option("output_qel_vr_blend_geom");
    return o != nullptr && o->on();
}

// An end counts as limited when the present range already sits on the legal bound there, within
// resnor. The result depends on the current v range, so callers set that range first.
void set_v_extension_flags(const var_blend_spl_sur& s, extension_info* v_info) {
    if (!v_info) return;
    if (s.periodic_v()) {
        v_info->set_both();
        return;
    }
    const interval v = s.param_range_v();
    v_info->low_limited = s.legal_bounded(0) && std::fabs(s.legal_range().start_pt() - v.start_pt()) < resnor;
    v_info->high_limited = s.legal_bounded(1) && std::fabs(s.legal_range().end_pt() - v.end_pt()) < resnor;
}

par_box box_of(const var_blend_spl_sur& s) {
    // Without an approximation there is no net to take a u range from, so u is reported as 0 to 1.
    return s.sur() ? bs3_surface_range(s.sur()) : par_box(interval(0.0, 1.0), s.param_range_v());
}

// The v range [lo, hi] an extension is to reach: the wanted range with the present one, cut to
// the legal range. False when there is nothing to gain: a periodic surface, a wanted range that
// is not finite (mended: refused, nothing changes) or one no longer than the present range.
bool range_to_reach(const var_blend_spl_sur& s, const par_box& wanted, double& lo, double& hi) {
    const interval V = s.param_range_v();
    interval W = wanted.v_range();
    // Two finite ends can still lie so far apart that their difference overflows, hence the
    // separate test of the length. On this return lo and hi are left untouched.
    if (s.periodic_v() || !W.finite() || !std::isfinite(W.length())) return false;
    W = W | V;
    lo = W.start_pt();
    hi = W.end_pt();
    if (s.legal_bounded(0)) lo = std::max(lo, s.legal_range().start_pt());
    if (s.legal_bounded(1)) hi = std::min(hi, s.legal_range().end_pt());
    // With a present range of [0, 1], a wanted [0.5, 1.5] and a legal end at 1.2, the union is [0,
    // 1.5], the cut gives [0, 1.2], and the gain of 0.2 makes this true.
    return hi > lo && V.length() <= (hi - lo) - resnor;
}

// The defining curve grows over the union of its range and [lo, hi], then both supports over
// [lo, hi]; the surface is marked as extended.
void grow_definition(var_blend_spl_sur& s, double lo, double hi, int mode) {
    {
        // The work is done on a copy, which the surface receives only if it was extended;
        // otherwise the copy is dropped here.
        std::unique_ptr<curve> grown(s.def_curve()->make_copy());
        extension_info e;
        const interval D = grown->param_range();
        if (!grown->periodic() && (D.empty() || !D.finite() || interval(lo, hi).length() > D.length() + resnor)) {
            // An unbounded range cannot take part in the union, so such a curve is asked for [lo,
            // hi] alone.
            extend_curve(*grown, D.finite() ? (D | interval(lo, hi)) : interval(lo, hi), mode, &e);
            if (dumps_on()) write_approx_geometry(grown.get());
            // Where the curve could not go on, its new end becomes a legal bound of the surface (0
            // for low, 1 for high). Callers may therefore find the legal range tighter than
            // before. The ends are read before release() gives the curve away.
            if (e.low_limited) s.update_legal_range(grown->param_range().start_pt(), 0);
            if (e.high_limited) s.update_legal_range(grown->param_range().end_pt(), 1);
            s.set_def_curve(grown.release());
        }
    }
    // The supports evaluate the new defining curve and measure their growth against the surface's
    // present v range. They must run after set_def_curve and before the v range is widened, or the
    // measured shift would be zero.
    extend_blend_support(*s.left_support(), s, interval(lo, hi), 1);
    extend_blend_support(*s.right_support(), s, interval(lo, hi), 0);
    s.set_extended(true);
}

}  // namespace

blend_support_extend_calculator::blend_support_extend_calculator(int kind, blend_support_extend_function f)
    : monadic_function_entry(blend_support_extend_functions, kind, reinterpret_cast<void*>(f)) {}

blend_support_extend_function find_blend_support_extend_function(const blend_support* support) {
    if (!support || !blend_support_extend_functions) return nullptr;
    // The cast must name the same function type that the constructor stored as void*. A type with
    // no entry gives null.
    return reinterpret_cast<blend_support_extend_function>(blend_support_extend_functions->find(support->type()));
}

void extend_blend_support(blend_support& support, var_blend_spl_sur& surf, interval v_range, int side) {
    blend_support_extend_function f = find_blend_support_extend_function(&support);
    if (!f) {
        vorn_printf(" Base class virtual fn called: blend_support::extend() \n");
        // sys_error does not return, so the call below is reached only with a function found.
        sys_error(kernel_vrbln_errmod.message_code(vrbln_no_support_extension));
    }
    f(support, surf, v_range, side);
}

// ---- the surface -------------------------------------------------------------------------

par_box extend_var_blend_surface(var_blend_spl_sur& s, const par_box& wanted, int mode, extension_info* u_info,
                                 extension_info* v_info) {
    if (u_info) u_info->set_both();
    s.clear_cache();
    const interval V = s.param_range_v();
    double lo = 0.0, hi = 0.0;
    if (!range_to_reach(s, wanted, lo, hi)) {
        set_v_extension_flags(s, v_info);
        return box_of(s);
    }
    grow_definition(s, lo, hi, mode);
    // A stationary point just past the wanted end (within a twentieth of the range) is where the
    // blend can go no further: the extension reaches it.
    double found = 0.0;
    // With a reach of [0, 10] the margin is 0.5: a stationary point at 10.3 moves hi there, while
    // one at 10.6 or 9.5 is ignored. The margin is fixed before hi moves, so both ends use the
    // same one.
    const double twentieth = (hi - lo) / 20.0;
    if (!s.legal_bounded(1) && s.find_stationary_pt(V.end_pt(), 1, found) && found > hi - resnor &&
        found < hi + twentieth)
        hi = found;
    if (!s.legal_bounded(0) && s.find_stationary_pt(V.start_pt(), 0, found) && found < lo + resnor &&
        found > lo - twentieth)
        lo = found;
    // Cut again, because growing the defining curve may have set new legal bounds. If hi was 10
    // but the curve stopped at 9, hi becomes 9 here.
    if (s.legal_bounded(0)) lo = std::max(lo, s.legal_range().start_pt());
    if (s.legal_bounded(1)) hi = std::min(hi, s.legal_range().end_pt());
    if (s.sur()) {
        // V still holds the range from before the growth, so each call runs from an old end to its
        // new one.
        s.extend_approx_sf(V.end_pt(), hi, -1.0, 1);
        s.extend_approx_sf(V.start_pt(), lo, -1.0, 1);
        if (dumps_on()) write_bs3surf_geometry(s.sur());
    } else {
        s.set_v_range(interval(lo, hi));
    }
    set_v_extension_flags(s, v_info);
    return box_of(s);
}

// Extends the surface by fitting its approximation again over the wider range, so that a
// rational net is never continued polynomially. A failed fit puts back the old approximation, v
// range and parameter curves. Mended: a wanted range that is not finite changes nothing.
par_box reapproximate_var_blend_surface(var_blend_spl_sur& s, const par_box& wanted, int mode,
                                        extension_info* u_info, extension_info* v_info) {
    if (u_info) u_info->set_both();
    const interval V = s.param_range_v();
    double lo = 0.0, hi = 0.0;
    if (!range_to_reach(s, wanted, lo, hi)) {
        set_v_extension_flags(s, v_info);
        return box_of(s);
    }
    // The old net leaves the surface but stays owned here until the fit is decided: it is then
    // either deleted or handed back. The parameter curves are copied because the surface's own are
    // cleared next.
    bs3_surface old_sur = s.take_sur();
    bs2_curve old_left = s.left_bs2_curve() ? bs2_curve_copy(s.left_bs2_curve()) : nullptr;
    bs2_curve old_right = s.right_bs2_curve() ? bs2_curve_copy(s.right_bs2_curve()) : nullptr;
    s.set_left_bs2_curve(nullptr);
    s.set_right_bs2_curve(nullptr);
    grow_definition(s, lo, hi, mode);
    s.set_v_range(interval(lo, hi));
    if (s.old_make_approximating_surface(resfit)) {
        bs3_surface_delete(old_sur);
        bs2_curve_delete(old_left);
        bs2_curve_delete(old_right);
        // The range is taken from the fitted net, so that the two agree.
        s.set_v_range(bs3_surface_range(s.sur()).v_range());
    } else {
        // Only the approximation data go back; the defining curve and the supports keep their
        // growth.
        if (old_sur) s.set_sur(old_sur);
        s.set_v_range(V);
        s.set_left_bs2_curve(old_left);
        s.set_right_bs2_curve(old_right);
    }
    if (dumps_on() && s.sur()) write_bs3surf_geometry(s.sur());
    return box_of(s);
}

namespace {

bool rational_in_u(bs3_surface b) {
    if (!b) return false;
    return bs3_surface_arrays(b).rational_u != 0;
}

}  // namespace

par_box extend_srf_srf_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                               extension_info* v_info) {
    auto& s = static_cast<var_blend_spl_sur&>(kind);
    // A surface with no approximation counts as not rational and takes the ordinary path.
    if (rational_in_u(s.sur())) return reapproximate_var_blend_surface(s, wanted, mode, u_info, v_info);
    return extend_var_blend_surface(s, wanted, mode, u_info, v_info);
}
par_box extend_crv_srf_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                               extension_info* v_info) {
    return extend_var_blend_surface(static_cast<var_blend_spl_sur&>(kind), wanted, mode, u_info, v_info);
}
par_box extend_crv_crv_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                               extension_info* v_info) {
    return extend_var_blend_surface(static_cast<var_blend_spl_sur&>(kind), wanted, mode, u_info, v_info);
}

// ---- springs -------------------------------------------------------------------------------

interval extend_spring_int_cur(int_cur& kind, const interval& wanted, int mode, extension_info* info) {
    // The spring is treated as a line of constant u on its first surface, so it is extended by
    // growing that surface in v and taking the line again.
    auto& spring = static_cast<spring_int_cur&>(kind);
    const interval now = spring.range();
    if (spring.periodic()) {
        if (info) info->set_both();
        return now;
    }
    const surface* under = spring.surf1();
    if (!under || under->type() != spline_type) {
        if (info) info->set_both();
        return now;
    }
    // A copy is grown, so the spring's own surface stays as it is; only the new curves outlive
    // this call.
    std::unique_ptr<surface> grown(under->make_copy());
    auto& sp = static_cast<spline&>(*grown);
    extension_info r;
    const par_box box = extend_surface(sp, par_box(sp.param_range_u(), sp.param_range_v() | wanted), mode, nullptr, &r);
    const interval sv = box.v_range();
    if (now.length() > sv.length() - resnor) {
        if (info) *info = r;
        return now;
    }
    const double u = spring.pcur1() ? bs2_curve_position(now.start_pt(), spring.pcur1()).u : 0.0;
    bs2_curve line = bs2_curve_make_line(par_pos(u, sv.start_pt()), par_pos(u, sv.end_pt()), 0.0);
    // The line's parameter is made equal to v, to match the space curve taken along v at the same
    // u.
    bs2_curve_reparam(line, sv.start_pt(), sv.end_pt());
    bs3_curve c = bs3_curve_v_param_line(sp.sur(), u);
    // If either curve is missing, the other is released and the spring stays unchanged.
    if (!c || !line) {
        bs2_curve_delete(line);
        bs3_curve_delete(c);
        if (info) *info = r;
        return now;
    }
    // The spring takes over the new curves; its second parameter curve is passed as a copy because
    // the original belongs to the state being replaced.
    spring.replace(c, line, spring.pcur2() ? bs2_curve_copy(spring.pcur2()) : nullptr);
    spring.set_fitol(sp.fitol());
    if (info) *info = r;
    return sv;
}

// ---- supports ------------------------------------------------------------------------------

void extend_support_surface(blend_support& support, var_blend_spl_sur& surf, interval Wv, int) {
    auto& ss = static_cast<blend_support_surface&>(support);
    surface* s = ss.surface_for_update();
    if (!s || s->type() != spline_type) return;  // analytic surfaces are unbounded already
    const interval V = surf.param_range_v();
    if (!Wv.finite() || V.length() > Wv.length()) return;
    const double shift[2] = {Wv.start_pt() - V.start_pt(), Wv.end_pt() - V.end_pt()};
    const double at[2] = {V.start_pt(), V.end_pt()};
    par_box want = s->param_range();
    for (int k = 0; k < 2; ++k) {
        position p;
        vector t;
        surf.def_curve()->eval(at[k], p, &t);
        const par_pos uv = s->param(p);
        // A vanishing tangent gives no direction to step in, so that end adds nothing to the
        // wanted box.
        if (t.len() < resnor) continue;
        const par_vec d = s->param_unitvec(unit_vector(t), uv);
        // The tangent length turns a shift in v into a distance, and the factor 2 leaves a margin.
        // For V = [0, 10], Wv = [-1, 12] and tangent length 3, the steps are -6 at the start and
        // 12 at the end.
        const double step = 2.0 * shift[k] * t.len();
        const par_pos moved(uv.u + step * d.du, uv.v + step * d.dv);
        want = want | par_box(interval(moved.u, moved.u), interval(moved.v, moved.v));
    }
    extend_surface(*s, want, 1, nullptr, nullptr);
    if (dumps_on()) write_approx_geometry(s);
}

void extend_support_curve(blend_support& support, var_blend_spl_sur& surf, interval Wv, int) {
    auto& cs = static_cast<blend_support_curve_on_surface&>(support);
    curve* c = cs.curve_for_update();
    if (!c || c->type() != intcurve_type) {
        support.unlimit();
        return;
    }
    const interval V = surf.param_range_v();
    if (!Wv.finite() || V.length() > Wv.length()) return;
    const double ds = Wv.start_pt() - V.start_pt(), de = Wv.end_pt() - V.end_pt();
    position p0, p1;
    vector t0v, t1v;
    surf.def_curve()->eval(V.start_pt(), p0, &t0v);
    surf.def_curve()->eval(V.end_pt(), p1, &t1v);
    const double t0 = c->param(p0), t1 = c->param(p1);
    double s0 = 2.0 * ds * t0v.len(), s1 = 2.0 * de * t1v.len();
    // The support curve runs against the defining curve, so outward at the start means a rising
    // parameter. With t0 = 5, t1 = 1 and s0 = -4, the flipped step at unit speed reaches 9 rather
    // than 1.
    if (t1 < t0) {
        s0 = -s0;
        s1 = -s1;
    }
    // Dividing by the curve's speed turns a distance into a parameter step; the floor of resnor
    // prevents division by zero.
    const double k0 = std::max(c->eval_deriv_len(t0), resnor), k1 = std::max(c->eval_deriv_len(t1), resnor);
    const interval R = c->param_range();
    interval grown = R | interval(t0 + s0 / k0, t0 + s0 / k0) | interval(t1 + s1 / k1, t1 + s1 / k1);
    // Both target points may already lie on the curve. It then grows by a quarter of its length at
    // each end, for example from [0, 4] to [-1, 5].
    if (R.finite() && grown.length() < R.length() + resnor)
        grown = interval(R.start_pt() - 0.25 * R.length(), R.end_pt() + 0.25 * R.length());
    extension_info e;
    extend_curve(*c, grown, 1, &e);
    if (dumps_on()) write_approx_geometry(c);
}

// ---- registrations -----------------------------------------------------------------------

namespace {

struct registrations {
    intcur_extend_calculator spring{spring_int_cur::id(), extend_spring_int_cur};
    splsur_extend_calculator srf_srf{srf_srf_v_bl_spl_sur::id(), extend_srf_srf_surface};
    splsur_extend_calculator crv_srf{crv_srf_v_bl_spl_sur::id(), extend_crv_srf_surface};
    splsur_extend_calculator crv_crv{crv_crv_v_bl_spl_sur::id(), extend_crv_crv_surface};
    blend_support_extend_calculator on_surface{blend_support_surface::id(), extend_support_surface};
    blend_support_extend_calculator on_curve{blend_support_curve_on_surface::id(), extend_support_curve};
};

// Nothing refers to this object by name: constructing it is what enters the six functions, so
// removing it would leave these types without extenders.
const registrations made_at_load;

}  // namespace
