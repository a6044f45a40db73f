// Analytic and spline blend geometries: cross-sections, contacts and spine direction, the
// spine range, period and reference parameter, and the extension of spline blends.
#include "rondext/blend_geometries.hxx"

#include <cmath>

#include "crossor/extension.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/errors.hxx"
#include <string>
#include "rondext/abl_errors.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_real.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"

namespace {
// The cross-section curve of a surface at t with its parameter-space curve when it is an
// intcurve; reversed when the surface's handedness differs from along_v.
bl_point_curve* section_curve(surface* sf, double t, int along_v) {
    // With along_v the section runs in u at the constant v value t. The flag must be exactly 0 or
    // 1, because it is compared with the handedness: at 1, a right-handed surface gives a negated
    // curve.
    curve* c = along_v ? sf->u_param_line(t) : sf->v_param_line(t);
    if (c == nullptr) return nullptr;
    if ((sf->left_handed_uv() ? 1 : 0) != along_v) c->negate();
    bs2_curve pc = nullptr;
    if (c->type() == intcurve_type) {
        auto* ic = static_cast<intcurve*>(c);
        if (ic->pcur1()) {
            // The intcurve keeps its own curve, so a copy is taken. reversed() is read after the
            // possible negate, so the copy runs the same way as the curve.
            pc = bs2_curve_copy(ic->pcur1());
            if (ic->reversed()) bs2_curve_reverse(pc);
        }
    }
    return new bl_point_curve(c, pc, sf);
}
}  // namespace

blend_geom_par::blend_geom_par(ATT_BL_ENT* att, surface* sf, int along_v, double tolerance)
    : blend_geom(att, sf, tolerance), along_v_(along_v) {}

bl_point_curve* blend_geom_par::cross_curve(blend_int* i) { return section_curve(surface_, i->param(), along_v_); }

void blend_geom_par::eval_xcrv_info(blend_int* i, position& first, position& second, unit_vector& normal) const {
    eval_ent_ent(i->param(), first, second, normal);
}

// Finds the centre of the circle through three points of the section at t, so the section must be
// circular and the points not in line. An output passed as a null reference is skipped.
void blend_geom_par::eval_ent_ent(double t, position& first, position& second, unit_vector& normal) const {
    interval x = along_v_ ? surface_->param_range_u() : surface_->param_range_v();
    auto at = [&](double s) { return along_v_ ? par_pos(s, t) : par_pos(t, s); };
    bool want_normal = !is_null_ref(normal);
    position p0 = surface_->eval_position(at(x.start_pt()));
    position p1;
    vector d1[2];
    surface_->eval(at(x.start_pt() + 0.33 * x.length()), p1, want_normal ? d1 : nullptr);
    // Stopping at 0.67 keeps p2 apart from p0 on a closed section, where the far end meets the
    // start.
    position p2 = surface_->eval_position(at(x.start_pt() + 0.67 * x.length()));
    vector a = p1 - p0;
    vector b = p2 - p0;
    vector c = p1 - p2;
    vector n = a * b;
    if (!is_null_ref(first) || !is_null_ref(second)) {
        // m lies in the section plane at right angles to the chord b, and g makes p0 and p1
        // equally far from the centre. For p0 (0,0), p1 (2,2), p2 (2,0): m is (0,8), g is 0.5 * 4
        // / 16 = 0.125 and the centre is (1,1).
        vector m = b * n;
        double g = 0.5 * (c % a) / (m % a);
        position centre = p0 + 0.5 * b + g * m;
        if (!is_null_ref(first)) first = centre;
        if (!is_null_ref(second)) second = centre;
    }
    if (want_normal) {
        // The sign of a * b depends on how the section runs, so the normal is turned to agree with
        // the derivative along the spine.
        vector along = along_v_ ? d1[1] : d1[0];
        unit_vector un = normalise(n);
        normal = n % along < 0.0 ? unit_vector(-un) : un;
    }
}

interval blend_geom_par::range() const {
    return along_v_ ? surface_->param_range_v() : surface_->param_range_u();
}

double blend_geom_par::period() const {
    return along_v_ ? surface_->param_period_v() : surface_->param_period_u();
}

// Drops p onto the surface and keeps the spine component of the foot. A guess covers only that
// component, so the other one starts at the middle of its range.
double blend_geom_par::ref_param(const position& p, const double& guess) const {
    par_pos start;
    const par_pos* guess_uv = nullptr;
    if (!is_null_ref(guess)) {
        start = along_v_ ? par_pos(surface_->param_range_u().mid_pt(), guess)
                         : par_pos(guess, surface_->param_range_v().mid_pt());
        guess_uv = &start;
    }
    position foot;
    par_pos uv;
    surface_->point_perp(p, foot, guess_uv, &uv);
    return along_v_ ? uv.v : uv.u;
}

// ---- spline blends ---------------------------------------------------------------------------

blend_geom_spl::blend_geom_spl(ATT_BL_ENT* att, surface* sf, blend_spl_sur* bl_sur, double tolerance)
    : blend_geom(att, sf, tolerance), bl_sur_(bl_sur) {}

bl_point_curve* blend_geom_spl::cross_curve(blend_int* i) {
    return section_curve(surface_, i->param(), /*along_v=*/1);
}

void blend_geom_spl::eval_xcrv_info(blend_int* i, position& first, position& second, unit_vector& normal) const {
    eval_ent_ent(i->param(), first, second, normal);
}

void blend_geom_spl::eval_ent_ent(double t, position& first, position& second, unit_vector& normal) const {
    blend_section section;
    bool want_normal = !is_null_ref(normal);
    bl_sur_->compute_section(t, 0, /*nderiv=*/0, want_normal ? 1 : 0, section, 0);
    if (!is_null_ref(first)) first = section.centre;
    if (!is_null_ref(second)) second = section.centre;
    if (want_normal) normal = normalise(section.tangent);
}

interval blend_geom_spl::range() const { return bl_sur_->param_range_v(); }

double blend_geom_spl::period() const { return bl_sur_->param_period_v(); }

double blend_geom_spl::ref_param(const position& p, const double& guess) const {
    // The tracker is held by reference, so this const method still changes the surface's state.
    // The start must be written before the relaxation and base_t read after it.
    rb_spine_tracker& tracker = bl_sur_->def_cvec();
    tracker.overwrite(is_null_ref(guess) ? null_real : guess, 0);
    tracker.estimate_and_relax(p);
    double t = tracker.base_t();
    const curve* def = bl_sur_->def_curve();
    if (def && def->periodic()) {
        double period = def->param_period();
        double m = bl_sur_->param_range_v().mid_pt();
        // Moves t by whole periods towards the middle of the v range, at most 64 each way. With
        // period 10 and middle 5, t = 17 becomes 7. A tie stops the loop, so 0 stays 0.
        for (int guard = 0; guard < 64 && std::fabs(t + period - m) < std::fabs(t - m); ++guard) t += period;
        for (int guard = 0; guard < 64 && std::fabs(t - period - m) < std::fabs(t - m); ++guard) t -= period;
    }
    return t;
}

namespace {
// Extends a support's spring over v and takes its parameter-space curve on the blend surface
// from the extended curve; the curve on the support's own surface from the blend surface
// definition's curve of that side.
void extend_spring(support_entity* s, const interval& v, bs2_curve side_pcur) {
    bl_point_curve* spring = s ? s->spring_point_curve() : nullptr;
    if (spring == nullptr || spring->crv() == nullptr) return;
    // Extended before its parameter curve is copied, or the copy would cover only the old range.
    extend_curve(*spring->crv(), v);
    spring->crv()->unlimit();
    if (spring->crv()->type() == intcurve_type) {
        auto* ic = static_cast<intcurve*>(spring->crv());
        if (ic->pcur1()) spring->pp_pcur().set_bs2(bs2_curve_copy(ic->pcur1()));
    }
    if (s->other_pp_pcur() && side_pcur) s->other_pp_pcur()->set_bs2(bs2_curve_copy(side_pcur));
}
}  // namespace

int blend_geom_spl::extend(const interval& v) {
    // At -1 the side of the first support is not settled, so the springs could not be matched to
    // the surface's two u sides.
    if (first_at_u0_ == -1) abl_raise(ABL_INTERNAL_ERROR);
    auto& sp = static_cast<spline&>(*surface_);
    interval grown = surface_->param_range_v() | v;
    // A rolling ball that cannot be carried past the end of a spline support leaves the surface
    // as it is: no extension, as for any surface that cannot grow (the caller stops there).
    std::string why;
    const err_mess_type failed =
        catch_error([&] { extend_spl_sur(sp, par_box(surface_->param_range_u(), grown), 1, nullptr); }, &why);
    if (failed == surf_surf_errmod.message_code(2)) return 0;
    // Any other error is raised again with its own text, before limits or springs are touched.
    if (failed != 0) sys_error(failed, why);
    surface_->unlimit();
    // Read back after unlimit, so the springs follow the range the surface now has, not the one
    // asked for.
    interval reach = surface_->param_range_v();
    support_entity* first = owner_ ? owner_->support() : nullptr;
    // At 1 the first support goes with support_pcur(0), otherwise the second does. Without an
    // owner both sides are null, the springs are skipped and the result is still 1.
    support_entity* u0_side = first_at_u0_ == 1 ? first : (first ? first->next() : nullptr);
    support_entity* u1_side = u0_side ? u0_side->next_support() : nullptr;
    extend_spring(u0_side, reach, bl_sur_->support_pcur(0));
    extend_spring(u1_side, reach, bl_sur_->support_pcur(1));
    return 1;
}
