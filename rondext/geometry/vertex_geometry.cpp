// The constant-radius blends from a vertex: to an edge (the ball rolls along the edge touching
// the vertex, its centres on the meeting of the sphere about the vertex and the tube about the
// edge) and to a face (a torus about the plane's normal through the vertex, else the
// rolling-ball spline on the meeting of the sphere and the face offset by the radius).
#include <cmath>
#include <memory>

#include "ent_ent_geometry.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/blend_geometry_support.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

using namespace ent_ent_geometry;

namespace {

// The spine of a spline form is run the other way for a convex blend, with its contacts'
// parameter curves.
void negate_spine(spline_blend_work& work) {
    work.spine->negate();
    if (work.pcur_a) bs2_curve_reverse(work.pcur_a);
    if (work.pcur_b) bs2_curve_reverse(work.pcur_b);
}

}  // namespace

blend_geom* ATT_BL_CR::make_blend_geom_ve(support_entity* es, support_entity* vs) {
    if (!help_pos_set() && earmark() == nullptr) {
        blend1_trace("Insufficient vertex-edge starting point information");
        abl_raise(ABL_BAD_VE_START_PT);
    }
    auto* edge_support = static_cast<support_edge*>(es);
    const curve* crv = edge_support->crv();
    const position vertex = static_cast<support_vertex*>(vs)->pos();
    const double r = radius();
    const int cvx = convex();
    const int edge_first = es == support() ? 1 : 0;
    const box region = grown_box(es, vs, r);
    position p;
    start_point(p);
    double t = earmark() ? into_periodic_range(*crv, (edge_first ? earmark()->par1 : earmark()->par2).t())
                         : crv->param(p);
    spline_blend_work work;  // pcur_a: on the sphere (vertex side), pcur_b: on the tube (edge side)
    int swapped = 0;
    if (cached_spine(work.spine, work.pcur_b, work.pcur_a, swapped)) {
        if (swapped) std::swap(work.pcur_a, work.pcur_b);
        if (!edge_first) std::swap(work.pcur_a, work.pcur_b);
        reseat_periodic_spine(work.spine, p);
    } else {
        off_cur_spine_param which = off_cur_neither;
        std::unique_ptr<curve> limited(crv->make_copy());
        limit_curve_near_edge(limited.get(), edge_support->edge()->param_range());
        std::unique_ptr<surface> tube(offset_curve_into_surface(limited.get(), r, which));
        limited.reset();
        if (!tube) abl_raise(earmark() ? ABL_NO_GEOM_VE : ABL_BAD_VE_START_PT);
        sphere ball(vertex, r);
        par_pos guess(0.5, t);
        par_pos uv_s, uv_t;
        position foot;
        unit_vector normal;
        ball.point_perp(p, foot, normal, nullptr, &uv_s);
        tube->point_perp(p, foot, normal, tube->type() == spline_type ? &guess : nullptr, &uv_t);
        par_pos relaxed_s, relaxed_t;
        trace_spine(ball, *tube, 0.0, 0.0, region, uv_s, &uv_t, earmark() != nullptr, p, relaxed_s, relaxed_t,
                    ABL_NO_GEOM_VE, ABL_BAD_VE_START_PT, work);
        if (which == off_cur_v) t = relaxed_t.v;
        else if (which == off_cur_u) t = relaxed_t.u;
        else if (!earmark()) t = crv->param(p, &t);
        cache_spine(*work.spine);
    }
    if (cvx) negate_spine(work);
    auto* def = new rb_blend_spl_sur(*crv, vertex, *work.spine, interval(), r, r, 0, 3);
    std::unique_ptr<spline> sp(new spline(def));
    const double t0 = work.spine->param(p);
    limit_and_approximate(*def, *work.spine, t0, seed_direction(*this, *work.spine, t0), region, ABL_NO_GEOM_VE,
                          ABL_BAD_VE_START_PT);
    const interval v = def->param_range_v();
    const int closure = v_closure(*def);
    if (cvx) sp->negate();
    replace_other_pcur(es, work.pcur_b, nullptr);
    work.pcur_b = nullptr;
    std::unique_ptr<curve> c(sp->v_param_line(0.0));
    const int s = compare_curve_directions(c.get(), t0, crv, t);
    if (s == 0) abl_raise(ABL_GEOM_EDGE_STAT);
    edge_support->set_edge_dir(s == 1 ? bl_ed_with : bl_ed_against);
    delete edge_support->ed_help();
    edge_support->set_ed_help(new ed_help_pt(def, 0, cvx));
    replace_spring(es, u_line_spring(*sp, 0.0, v, closure), cvx ? 0 : 1);
    replace_spring(vs, new bl_point_curve(vertex, v, def->periodic_v() ? 1 : 0), cvx ? 1 : 0);
    auto* geom = new blend_geom_spl(this, sp.release(), def, resabs);
    geom->set_first_at_u0(edge_first);
    output_approx_geometry(geom->blend_surface());
    return geom;
}

blend_geom* ATT_BL_CR::make_blend_geom_vf(support_entity* vs, support_entity* fs) {
    const surface* s = static_cast<support_face*>(fs)->sf();
    if (s->type() != plane_type) return make_blend_geom_spline_vf(vs, fs);
    const auto* pl = static_cast<const plane*>(s);
    const position vertex = static_cast<support_vertex*>(vs)->pos();
    const double r = radius();
    const unit_vector n = pl->normal();
    const position f = vertex - ((vertex - pl->root_point()) % n) * n;
    const vector up = vertex - f;
    if (up.len() < resabs) abl_raise(ABL_NO_GEOM_VF);
    const unit_vector w(up);
    const double h = up % w;
    if (h > 2.0 * r + resnor) abl_raise(ABL_RADIUS_SMALL);
    const position t = f + r * w;
    // Within resnor beyond the ball's diameter 2rh - h^2 falls below 0: the torus closes on
    // its axis there.
    const double major = std::sqrt(std::max(0.0, 2.0 * r * h - h * h));
    position p;
    const bool has_start = start_point(p);
    surface* tor = blend_torus(t, w, major, r, has_start ? &p : nullptr, convex());
    // The face's spring runs against the circle's direction and the vertex's with it, so that the
    // sheet's loop (the spring, the section up to the vertex and back) keeps the band of the torus
    // between the two on its left, seen along the surface's normal.
    replace_spring(fs, new bl_point_curve(tor->v_param_line(-rounded_quarter_turn), nullptr, nullptr), 1);
    replace_spring(vs, new bl_point_curve(vertex, interval(-rounded_half_turn, rounded_half_turn), 1), 0);
    return new blend_geom_par(this, tor, 1, resabs);
}

blend_geom* ATT_BL_CR::make_blend_geom_spline_vf(support_entity* vs, support_entity* fs) {
    if (!help_pos_set() && earmark() == nullptr) {
        blend1_trace("Insufficient vertex-face starting point information");
        abl_raise(ABL_BAD_VF_START_PT);
    }
    auto* face_support = static_cast<support_face*>(fs);
    const surface* s = face_support->sf();
    const position vertex = static_cast<support_vertex*>(vs)->pos();
    const double r = radius();
    const int cvx = convex();
    const double rs = cvx ? -r : r;
    const int vertex_first = vs == support() ? 1 : 0;
    const box region = grown_box(vs, fs, r);
    position p;
    start_point(p);
    spline_blend_work work;  // pcur_a: on the face, pcur_b: on the sphere (vertex side)
    int swapped = 0;
    if (cached_spine(work.spine, work.pcur_b, work.pcur_a, swapped)) {
        if (swapped) std::swap(work.pcur_a, work.pcur_b);
        if (!vertex_first) std::swap(work.pcur_a, work.pcur_b);
        reseat_periodic_spine(work.spine, p);
    } else {
        sphere ball(vertex, r);
        par_pos uv_f, uv_s;
        position foot;
        unit_vector normal;
        if (earmark()) {
            uv_f = (vertex_first ? earmark()->par2 : earmark()->par1).uv();
            ball.point_perp(p, foot, normal, nullptr, &uv_s);
        } else {
            s->point_perp(p, foot, normal, nullptr, &uv_f);
            position on_ball;
            unit_vector ball_normal;
            ball.point_perp(foot + rs * normal, on_ball, ball_normal, nullptr, &uv_s);
        }
        par_pos relaxed_f, relaxed_s;
        trace_spine(*s, ball, rs, 0.0, region, uv_f, &uv_s, earmark() != nullptr, p, relaxed_f, relaxed_s,
                    ABL_NO_GEOM_VF, ABL_BAD_VF_START_PT, work);
        cache_spine(*work.spine);
    }
    if (cvx) negate_spine(work);
    auto* def = new rb_blend_spl_sur(vertex, *s, work.pcur_a, *work.spine, interval(), r, rs, 0, 3);
    std::unique_ptr<spline> sp(new spline(def));
    const double t0 = work.spine->param(p);
    limit_and_approximate(*def, *work.spine, t0, seed_direction(*this, *work.spine, t0), region, ABL_NO_GEOM_VF,
                          ABL_BAD_VF_START_PT);
    const interval v = def->param_range_v();
    const int closure = v_closure(*def);
    if (cvx) sp->negate();
    replace_other_pcur(fs, work.pcur_a, s);
    work.pcur_a = nullptr;
    replace_spring(vs, new bl_point_curve(vertex, v, def->periodic_v() ? 1 : 0), cvx ? 0 : 1);
    replace_spring(fs, u_line_spring(*sp, 1.0, v, closure), cvx ? 1 : 0);
    auto* geom = new blend_geom_spl(this, sp.release(), def, resabs);
    geom->set_first_at_u0(vertex_first);
    output_approx_geometry(geom->blend_surface());
    return geom;
}
