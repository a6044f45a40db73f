// The boundary curves of a vertex blend: the spring sides that join one cross side to the
// next along the face between two blended edges. Planes and cones get analytic curves where
// the corners allow; anything else a curve built in the face's parameter space.
#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/interval_walk.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/par_int_interp.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

void set_spring(vsegend* v, curve* spring, surface* aux, pcurve* other) {
    delete v->spring_cur;
    delete v->spring_aux_surf;
    delete v->spring_other_pcur;
    v->spring_cur = spring;
    v->spring_aux_surf = aux;
    v->spring_other_pcur = other;
}

// The circle or ellipse limited from pos_a to pos_b, the start taken a period back when it
// lies past the end.
void limit_between(curve& c, const position& a, const position& b) {
    double ta = c.param(a);
    double tb = c.param(b);
    if (ta > tb) ta -= rounded_full_turn;
    c.limit(interval(ta, tb));
}

// The part of a corner's direction along the plane; the chord's direction (from the corner
// towards the other one) where the direction stands square to the plane.
// A direction already along the plane is returned as it is (the corners' directions are
// unit vectors, which the conic's middle point relies on); a tilted one is projected and made
// unit again.
vector along_plane(const vector& dir, const unit_vector& n, const vector& chord) {
    const double out = dir % n;
    if (std::fabs(out) <= resnor * dir.len()) return dir;
    const vector in_plane = dir - out * n;
    if (in_plane.len() > resnor * dir.len()) return normalise(in_plane);
    const vector chord_in_plane = chord - (chord % n) * n;
    return chord_in_plane.len() > resabs ? vector(normalise(chord_in_plane)) : dir;
}

// On a plane: a straight line, a circle, a conic or an interpolated curve. The corners'
// directions are taken along the plane first: at a cusp the direction a corner brings is the
// spring's on the neighbouring face, and an interpolated curve along it would leave the plane.
void plane_spring(const plane& pl, const position& pos_a, const vector& given_a, const position& pos_b,
                  const vector& given_b, vsegend* v) {
    const unit_vector n = pl.normal();
    const vector d = pos_a - pos_b;
    const vector dir_a = along_plane(given_a, n, pos_b - pos_a);
    const vector dir_b = along_plane(given_b, n, pos_b - pos_a);
    const unit_vector ua = normalise(dir_a * n);
    const unit_vector ub = normalise(dir_b * n);
    const double c = ua % ub;
    if (std::fabs(d % ua) < resabs && std::fabs(d % ub) < resabs) {
        const position m = pos_b + 0.5 * d;
        set_spring(v, new straight(m, normalise(dir_a), 1.0), new plane(m, ua), nullptr);
        return;
    }
    const bool parallel = std::fabs((dir_b * dir_a) % n) * d.len() < resabs;
    // Anti-parallel tangents across a chord square to them give a half circle about the
    // chord's middle; the general centre below would divide 0 by 0 there.
    const bool half_circle = parallel && (dir_a % dir_b) < 0.0 && std::fabs(d % normalise(dir_a)) < resabs;
    if (half_circle || (!parallel && 1.0 - c * c > 0.0)) {
        const position centre =
            half_circle ? interpolate(0.5, pos_a, pos_b) : pos_b + ((d % ub - (d % ua) * c) / (1.0 - c * c)) * ub;
        const double ra = (centre - pos_a).len();
        if (ra > resabs && std::fabs((centre - pos_b).len() - ra) < resabs) {
            // The major axis points at the chord's middle; for a half circle, where that is the
            // centre, it points along the first tangent's side of the chord.
            const vector mid_dir = half_circle ? vector(normalise(dir_a)) : interpolate(0.5, pos_a, pos_b) - centre;
            const vector major = ra * normalise(mid_dir);
            // The arc turns from dir_a towards dir_b; for a half circle the sense comes from
            // the side the tangent leaves pos_a by.
            const double turn = half_circle ? ((pos_a - centre) * dir_a) % n : (dir_a * dir_b) % n;
            unit_vector normal = turn < 0.0 ? -n : n;
            auto circle = std::make_unique<ellipse>(centre, normal, major, 1.0);
            limit_between(*circle, pos_a, pos_b);
            auto aux = std::make_unique<cone>(centre, normal, major, 1.0, 0.0, 1.0);
            set_spring(v, circle.release(), aux.release(), nullptr);
            return;
        }
    }
    bs3_curve bs = nullptr;
    bool interp = parallel;
    double sa = 0.0, sb = 0.0;
    vector cross = dir_a * dir_b;
    if (!parallel && cross.len() > 0.0) {
        const unit_vector nn = normalise(cross);
        const double k = cross % nn;
        sa = ((dir_b * d) % nn) / k;
        sb = ((dir_a * d) % nn) / k;
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tpar_a %.10g par_b %.10g", sa, sb);
        interp = sa < 10 * resabs || sb > -10 * resabs;
    } else {
        interp = true;
    }
    if (interp) {
        position pts[2] = {pos_a, pos_b};
        unit_vector ta = normalise(dir_a), tb = normalise(dir_b);
        bs = bs3_curve_interp(2, pts, ta, tb, 0.0);
    } else {
        bs = bs3_curve_make_rho_conic(pos_a, pos_a + sa * normalise(dir_a), pos_b, 0.5, 0.0);
    }
    bs3_curve_reparam(0.0, 1.0, bs);
    auto spring = std::make_unique<intcurve>(bs, 0.0, &pl);
    surface* aux = cross_surface(*spring, pl);
    set_spring(v, spring.release(), aux, nullptr);
}

// On a cone: a section at one height, a generator line, or nothing (false).
bool cone_spring(const cone& cn, const position& pos_a, const vector& dir_a, const position& pos_b,
                 const vector& dir_b, vsegend* v) {
    const position o = cn.root_point();
    const unit_vector axis = cn.direction();
    const double rho = cn.radius_ratio();
    const par_pos pa = cn.param(pos_a), pb = cn.param(pos_b);
    position pos_m;
    cn.eval(par_pos(pa.u + 0.5 * (pb.u - pa.u), pa.v + 0.5 * (pb.v - pa.v)), pos_m);
    const unit_vector chord = normalise(pos_b - pos_a);
    const double rm = ((pos_m - o) * axis).len();
    const double s0 = std::fabs(pa.u - pb.u) * rm;
    const double s1 = std::fabs(normalise(dir_a) % axis), s2 = std::fabs(normalise(dir_b) % axis);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ntesting for elliptical spring curve");
        vorn_fprintf(debug_file_ptr, "\n\ts0 %g s1 %g s2 %g", s0, s1, s2);
    }
    if (s0 < resabs && s1 < resnor && s2 < resnor) {
        const double h = (pos_m - o) % axis;
        const position centre = o + h * axis;
        const vector w = pos_a - centre;
        const double ta = (w * dir_a) % axis, tb = (w * dir_b) % axis;
        const double t = std::fabs(tb) < std::fabs(ta) ? ta : tb;
        const unit_vector normal = t > 0.0 ? axis : -axis;
        vector major;
        if (rho == 1.0)
            major = pos_m - centre;
        else if (cn.sine_angle() == 0.0)
            major = cn.major_axis();
        else
            // The section at height h scales the base by the ratio of the radii there: the
            // radius grows by h tan(half angle) for each unit of base radius along M.
            major = cn.major_axis() * (1.0 + h * cn.sine_angle() / (cn.cosine_angle() * cn.major_axis().len()));
        auto sec = std::make_unique<ellipse>(centre, normal, major, rho);
        limit_between(*sec, pos_a, pos_b);
        unit_vector na = cn.eval_normal(pa);
        unit_vector pn = ((normalise(dir_a) * na) % axis < 0.0) ? -axis : axis;
        auto aux = std::make_unique<plane>(pos_m, pn);
        auto pc = std::make_unique<pcurve>(*sec, sec->param_range(), cn, resfit);
        set_spring(v, sec.release(), aux.release(), pc.release());
        return true;
    }
    if (std::fabs(pa.v - pb.v) * rm < resabs && (chord * normalise(dir_a)).len() < resnor &&
        (chord * normalise(dir_b)).len() < resnor) {
        auto line = std::make_unique<straight>(pos_m, chord, 1.0);
        line->limit(interval(line->param(pos_a), line->param(pos_b)));
        auto aux = std::make_unique<plane>(pos_m, -axis);
        auto pc = std::make_unique<pcurve>(*line, line->param_range(), cn, resfit);
        set_spring(v, line.release(), aux.release(), pc.release());
        return true;
    }
    return false;
}

par_vec unit_par(const par_vec& d) {
    double l = std::sqrt(d.du * d.du + d.dv * d.dv);
    return l > 0.0 ? par_vec(d.du / l, d.dv / l) : d;
}

}  // namespace

double shift_into_period(double value, double target, double period) {
    // The period centred on the target holds the value nearest it.
    if (std::isfinite(target)) shift_into_period(interval(target, target), period, value);
    return value;
}

double approx_total_turn(const par_pos& pp_a, const par_vec& da, const par_pos& pp_b, const par_vec& db,
                         const surface* s) {
    par_pos pts[2] = {pp_a, pp_b};
    bs2_curve bs = bs2_curve_interp(2, pts, &da, &db, 0.0);
    interval r = bs2_curve_range(bs);
    double total = 0.0;
    position prev_p;
    unit_vector prev_t;
    for (int i = 0; i <= 4; ++i) {
        par_pos uv;
        par_vec d;
        bs2_curve_eval(r.start_pt() + 0.25 * i * r.length(), bs, uv, &d);
        position p;
        vector su[2];
        s->eval(uv, p, su);
        const unit_vector t = normalise(d.du * su[0] + d.dv * su[1]);
        if (i > 0) {
            const unit_vector e = normalise(p - prev_p);
            total += std::fabs(std::atan2((e * prev_t).len(), e % prev_t)) + std::fabs(std::atan2((e * t).len(), e % t));
        }
        prev_p = p;
        prev_t = t;
    }
    bs2_curve_delete(bs);
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tTotal turn approximately: %g", total);
    return total;
}

void make_vertex_spring_bs2_curve(const position& pos_a, const vector& dir_a, const position& pos_b,
                                  const vector& dir_b, const surface* s, vsegend** this_vsegend,
                                  const par_pos& pp_a_guess, const par_pos& pp_b_guess) {
    par_pos pp_a = s->param(pos_a, is_null_ref(pp_a_guess) ? nullptr : &pp_a_guess);
    par_pos pp_b = s->param(pos_b, is_null_ref(pp_b_guess) ? nullptr : &pp_b_guess);
    const par_vec pd_a = s->param_unitvec(normalise(dir_a), pp_a);
    const par_vec pd_b = s->param_unitvec(normalise(dir_b), pp_b);
    const double len_a = std::sqrt(pd_a.du * pd_a.du + pd_a.dv * pd_a.dv);
    const double len_b = std::sqrt(pd_b.du * pd_b.du + pd_b.dv * pd_b.dv);
    const double respar = (len_a + len_b) * (resabs * 0.5);
    const par_vec da = unit_par(pd_a), db = unit_par(pd_b);
    const par_vec raw(pp_b.u - pp_a.u, pp_b.v - pp_a.v);
    const double pu = s->periodic_u() ? s->param_period_u() : 0.0;
    const double pv = s->periodic_v() ? s->param_period_v() : 0.0;
    if (pu > 0.0) pp_b.u = shift_into_period(pp_b.u, pp_a.u, pu);
    if (pv > 0.0) pp_b.v = shift_into_period(pp_b.v, pp_a.v, pv);
    const double su = raw.du < 0.0 ? -pu : pu, sv = raw.dv < 0.0 ? -pv : pv;
    auto turn = [&](double du, double dv) { return approx_total_turn(pp_a, da, par_pos(pp_b.u + du, pp_b.v + dv), db, s); };
    if (pu > 0.0 && pv <= 0.0) {
        if (turn(su, 0.0) < turn(0.0, 0.0)) pp_b.u += su;
    } else if (pv > 0.0 && pu <= 0.0) {
        if (turn(0.0, sv) < turn(0.0, 0.0)) pp_b.v += sv;
    } else if (pu > 0.0 && pv > 0.0) {
        const double t0 = turn(0, 0), tu = turn(su, 0), tv = turn(0, sv), tuv = turn(su, sv);
        if (tu < t0 && tu < tv && tu < tuv)
            pp_b.u += su;
        else if (tv < t0 && tv < tu && tv < tuv)
            pp_b.v += sv;
        else if (tuv < t0 && tuv < tu && tuv < tv) {
            pp_b.u += su;
            pp_b.v += sv;
        }
    }
    const par_vec D(pp_b.u - pp_a.u, pp_b.v - pp_a.v);
    const double dot = da.du * db.du + da.dv * db.dv;
    auto off_line = [&](const par_vec& dir) {
        const double along = D.du * dir.du + D.dv * dir.dv;
        return std::hypot(D.du - along * dir.du, D.dv - along * dir.dv);
    };
    const double ea = off_line(da), eb = off_line(db);
    bs2_curve bs = nullptr;
    if (ea < respar && eb < respar && dot > 0.0) {
        bs = bs2_curve_make_line(pp_a, pp_b, 0.0);
    } else {
        const bool parallel = std::fabs(ea - eb) < respar || std::fabs(1.0 - dot * dot) <= 0.0;
        double sa = 0.0, sb = 0.0;
        if (!parallel) {
            const double Da = D.du * da.du + D.dv * da.dv, Db = D.du * db.du + D.dv * db.dv;
            sa = (Da - Db * dot) / (1.0 - dot * dot);
            sb = -(Db - Da * dot) / (1.0 - dot * dot);
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tpar_a %g par_b %g", sa, sb);
        }
        if (parallel || sa < 10 * resabs || sb > -10 * resabs) {
            par_pos pts[2] = {pp_a, pp_b};
            bs = bs2_curve_interp(2, pts, &da, &db, 0.0);
        } else {
            bs = bs2_curve_make_rho_conic(pp_a, par_pos(pp_a.u + sa * da.du, pp_a.v + sa * da.dv), pp_b, 0.5, 0.0);
        }
    }
    bs2_curve_reparam(0.0, 1.0, bs);
    auto pc = std::make_unique<pcurve>(bs, 0.0, *s);
    intcurve* spring = par_int_interp(*pc, 5, interval(0.0, 1.0), resfit, 0);
    surface* aux = spring != nullptr ? cross_surface(*spring, *s) : nullptr;
    set_spring(*this_vsegend, spring, aux, pc.release());
}

void make_vertex_spring_curve(const position& pos_a, const vector& dir_a, const position& pos_b, const vector& dir_b,
                              const surface* common, int cuspate, vsegend** this_vsegend, const par_pos& pp_a_guess,
                              const par_pos& pp_b_guess) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nmake_vertex_spring_curve called:");
        vorn_fprintf(debug_file_ptr, "\n\tpos_a (%g %g %g)", pos_a.x(), pos_a.y(), pos_a.z());
        vorn_fprintf(debug_file_ptr, "\n\tpos_b (%g %g %g)", pos_b.x(), pos_b.y(), pos_b.z());
        if (cuspate) vorn_fprintf(debug_file_ptr, "\n\tcuspate v blend");
    }
    if (common == nullptr || this_vsegend == nullptr || *this_vsegend == nullptr) return;
    vsegend* v = *this_vsegend;
    if (common->type() == plane_type)
        plane_spring(*static_cast<const plane*>(common), pos_a, dir_a, pos_b, dir_b, v);
    else if (common->type() != cone_type ||
             !cone_spring(*static_cast<const cone*>(common), pos_a, dir_a, pos_b, dir_b, v))
        make_vertex_spring_bs2_curve(pos_a, dir_a, pos_b, dir_b, common, this_vsegend, pp_a_guess, pp_b_guess);
    if (tracing(30) && v->spring_cur != nullptr) {
        vorn_fprintf(debug_file_ptr, "\nspring_pc made is ");
        v->spring_cur->debug("\t", debug_file_ptr);
    }
}

vblend_geom* make_vbl_curves(ATTRIB_VBLEND* vbl_att, vblend_geom* geom) {
    if (geom == nullptr) return nullptr;
    VERTEX* v = vbl_att != nullptr && is_VERTEX(vbl_att->entity()) ? static_cast<VERTEX*>(vbl_att->entity()) : nullptr;
    const int cusp = v != nullptr ? cuspate(v) : 0;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nmake_vbl_curves called%s", cusp ? " (for cuspate v blend)" : "");
    vsegend* first = geom->vseg_chain;
    const int n = distinct_chain_length(first, [](vsegend* s) { return s->next; });
    vsegend* q = first;
    for (int i = 0; i < n && q != nullptr; ++i, q = q->next) {
        if (q->spring_cur != nullptr) continue;
        vsegend* nx = q->next != nullptr ? q->next : first;
        if ((nx->start_pos - q->end_pos).len() <= resabs) continue;
        make_vertex_spring_curve(q->end_pos, q->end_dir, nx->start_pos, nx->start_dir, q->spring_other_surf, cusp, &q,
                                 NULL_REF, NULL_REF);
    }
    return geom;
}
