// The rolling-ball spline blend between two faces: the spine traced as the intersection of the
// two surfaces offset by the radius (or reused from a sibling blend between the same faces),
// the kernel's rolling-ball surface approximated from the start point, and the springs on its
// u = 1 (left) and u = 0 (right) lines.
#include <memory>
#include <utility>

#include "ent_ent_geometry.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

using namespace ent_ent_geometry;

namespace {

// A reused spine found with its supports the other way round runs the other way: its contact
// curves change places and direction.
void turn_round(spline_blend_work& work) {
    work.spine->negate();
    std::swap(work.pcur_a, work.pcur_b);
    if (work.pcur_a) bs2_curve_reverse(work.pcur_a);
    if (work.pcur_b) bs2_curve_reverse(work.pcur_b);
}

}  // namespace

blend_geom* ATT_BL_CR::make_blend_geom_spline_ff(support_entity* left, support_entity* right) {
    position p;
    if (!start_point(p)) {
        blend1_trace("Insufficient face-face starting point information");
        abl_raise(ABL_BAD_FF_START_PT);
    }
    const surface* s1 = static_cast<support_face*>(left)->sf();
    const surface* s2 = static_cast<support_face*>(right)->sf();
    if (s1 == nullptr || s2 == nullptr) abl_raise(ABL_NO_GEOM_FF);
    const double r = radius(), rs = convex() ? -r : r;
    const int cvx = convex();
    const box region = grown_box(left, right, r);
    spline_blend_work work;  // pcur_a on s1, pcur_b on s2
    int swapped = 0;
    if (cached_spine(work.spine, work.pcur_a, work.pcur_b, swapped)) {
        if (swapped) turn_round(work);
        if (work.spine->periodic()) {
            reseat_periodic_spine(work.spine, p);
            if (work.spine->type() == intcurve_type) static_cast<intcurve*>(work.spine)->set_periodic();
        }
    } else {
        par_pos uv1, relaxed1, relaxed2;
        const par_pos* uv2 = nullptr;
        par_pos seed2;
        if (earmark()) {
            uv1 = earmark()->par1.uv();
            seed2 = earmark()->par2.uv();
            uv2 = &seed2;
        } else {
            position foot;
            s1->point_perp(p, foot, nullptr, &uv1);
        }
        trace_spine(*s1, *s2, rs, rs, region, uv1, uv2, earmark() != nullptr, p, relaxed1, relaxed2, ABL_NO_GEOM_FF,
                    ABL_BAD_FF_START_PT, work);
        cache_spine(*work.spine);
    }
    // The kernel surface runs from the right support (u = 0) to the left one (u = 1).
    auto* def = new rb_blend_spl_sur(*s2, *s1, work.pcur_b, work.pcur_a, *work.spine, interval(), rs, rs, 0, 3);
    std::unique_ptr<spline> sp(new spline(def));
    const double t0 = work.spine->param(p);
    limit_and_approximate(*def, *work.spine, t0, seed_direction(*this, *work.spine, t0), region, ABL_NO_GEOM_FF,
                          ABL_BAD_FF_START_PT);
    const interval v = def->param_range_v();
    const int closure = v_closure(*def);
    if (cvx) sp->negate();
    replace_other_pcur(left, work.pcur_a, s1);
    work.pcur_a = nullptr;
    replace_other_pcur(right, work.pcur_b, s2);
    work.pcur_b = nullptr;
    replace_spring(left, u_line_spring(*sp, 1.0, v, closure), cvx ? 1 : 0);
    replace_spring(right, u_line_spring(*sp, 0.0, v, closure), cvx ? 0 : 1);
    output_approx_geometry(sp.get());
    auto* geom = new blend_geom_spl(this, sp.release(), def, resabs);
    geom->set_first_at_u0(right == support() ? 1 : 0);
    return geom;
}
