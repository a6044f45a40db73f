// The constant-radius blend between an edge and a face: a torus about a straight edge standing
// on a plane, a cylinder along one parallel to it, a torus along a circle parallel to a plane
// or coaxial with a circular cone, else the rolling-ball spline between the edge and the face.
#include <cmath>
#include <memory>

#include "ent_ent_geometry.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/blend_geometry_support.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"

using namespace ent_ent_geometry;

namespace {

// The edge and face supports with the edge's curve and the face's surface (oriented like them).
struct edge_and_face {
    // The edge support must come first and the face support second: the casts are unchecked, and
    // swapped arguments would be read as the wrong type. c and s are fetched through es and fs,
    // which are declared and initialised before them.
    edge_and_face(support_entity* se, support_entity* sf)
        : es(static_cast<support_edge*>(se)), fs(static_cast<support_face*>(sf)), c(es->crv()), s(fs->sf()) {}
    support_edge* es;
    support_face* fs;
    const curve* c;
    const surface* s;
};

// Takes off the signed height along the unit normal, so the foot is the same whichever way the
// normal points. For a plane through the origin with normal (0,0,1), (1,2,5) goes to (1,2,0).
position foot_on_plane(const plane& pl, const position& p) {
    return p - ((p - pl.root_point()) % pl.normal()) * pl.normal();
}

}  // namespace

// Sorts by curve and surface type, then by how the two lie to each other, and hands whatever fits
// no closed form to the spline. Each closed form replaces the springs of both supports and sets
// the edge's sense before it returns the new geometry.
blend_geom* ATT_BL_CR::make_blend_geom_ef(support_entity* se, support_entity* sf) {
    const auto [es, fs, c, s] = edge_and_face(se, sf);
    // rs is the signed distance of the ball's centre from the face along its normal: for r = 2 it
    // is 2, or -2 when convex.
    const double r = radius(), rs = convex() ? -r : r;
    const int cvx = convex();
    position p;
    // A missing start point is not yet an error, as the edge standing on the plane can do without
    // one. The other branches raise for themselves when they need it.
    const bool has_start = start_point(p);
    if (c->type() == straight_type && s->type() == plane_type) {
        const auto* line = static_cast<const straight*>(c);
        const auto* pl = static_cast<const plane*>(s);
        const unit_vector n = pl->normal(), d = line->direction();
        const position l = line->root_point();
        if ((n * d).len() < resnor) {
            // The edge stands on the plane: the ball circles it at height r.
            const position f = l - ((l - pl->root_point()) % n) * n;
            const unit_vector m = cvx ? -n : n;
            // The ball's centre moves in the plane through t parallel to the face, on the side
            // that convexity selects.
            const position t = f + r * m;
            // The ball stays at distance r from the edge line, so major and minor radius are both
            // r. The tube then just reaches its own axis, and it meets the edge at the one point
            // t.
            surface* tor = blend_torus(t, m, r, r, has_start ? &p : nullptr, cvx);
            // The torus axis m points away from the plane, so a quarter turn down is the circle of
            // radius r where the ball touches the face.
            replace_spring(sf, new bl_point_curve(tor->v_param_line(-rounded_quarter_turn), nullptr, nullptr), 0);
            // The spring on the edge has shrunk to t, so it is held as a fixed point over a full
            // turn of parameter.
            replace_spring(se, new bl_point_curve(t, interval(-rounded_half_turn, rounded_half_turn), 1), 1);
            // The blend goes round the edge here, so neither with nor against would describe it.
            es->set_edge_dir(bl_ed_across);
            es->set_edge_stat_cw(n % d < 0.0 ? 1 : 0);
            return new blend_geom_par(this, tor, 1, resabs);
        }
        // The edge is parallel to the plane. A slanting edge fits neither test and goes to the
        // spline.
        if (std::fabs(n % d) <= resnor) {
            if (!has_start) abl_raise(ABL_BAD_EF_START_PT);
            unit_vector a(n * d);
            const unit_vector h(p - l);
            // With p straight above or below the line, the side on which the ball belongs cannot
            // be told.
            if (std::fabs(a % h) < resnor) abl_raise(ABL_BAD_EF_START_PT);
            // a first points to the start point's side and is then turned over for a convex blend.
            // The choice of centre below relies on this.
            if (a % h < 0.0) a = -a;
            if (cvx) a = -a;
            const vector across = a * n;
            if (across.len() < resnor) abl_raise(ABL_NO_GEOM_EF);
            unit_vector k(across);
            const position f = foot_on_plane(*pl, l);
            // An edge lying in the plane itself has no blend of this kind.
            if ((l - f).len() < resabs) abl_raise(ABL_NO_GEOM_EF);
            // Candidate centres are q + x * g: at the ball's height over the plane, x to the side
            // of the edge. Asking for distance r from l gives the quadratic in x. With r = 5 and
            // the edge at height 2, e has length 3, so qa = 1, qb = 0, qc = 9 - 25 = -16, disc =
            // 64 and x is 4 or -4.
            const position q = f + rs * n;
            const vector g = d * n, e = q - l;
            const double qa = g % g, qb = 2.0 * (g % e), qc = e % e - r * r;
            const double disc = qb * qb - 4.0 * qa * qc;
            // An edge too high for the ball ends here: at height 12 with r = 5, e is 7 long, qc =
            // 24 and disc = -96.
            if (disc < resnor) abl_raise(ABL_RADIUS_SMALL);
            const position c1 = q + ((-qb + std::sqrt(disc)) / 2.0 / qa) * g;
            const position c2 = q + ((-qb - std::sqrt(disc)) / 2.0 / qa) * g;
            const double p1 = (c1 - l) % a, p2 = (c2 - l) % a;
            // The two centres must lie on opposite sides of the edge, or the side would not tell
            // them apart.
            if (p1 * p2 > 0.0) abl_raise(ABL_NO_GEOM_EF);
            // For a convex blend both a and the pick are reversed, so in either case the centre on
            // the start point's side is taken.
            const position centre = p1 > 0.0 ? (cvx ? c2 : c1) : (cvx ? c1 : c2);
            const position g_foot = foot_on_plane(*pl, centre);
            surface* cyl = blend_cylinder(centre, k, l - centre, cvx);
            // Turned over after the cylinder is built and before the springs, so both springs and
            // the sense test below use the final direction.
            if (cvx) k = -k;
            replace_spring(se, new bl_point_curve(new straight(l, k, r), nullptr, nullptr), 0);
            es->set_edge_dir(k % d < 0.0 ? bl_ed_against : bl_ed_with);
            replace_spring(sf, new bl_point_curve(new straight(g_foot, k, r), nullptr, nullptr), 1);
            return new blend_geom_par(this, cyl, 0, resabs);
        }
        return make_blend_geom_spline_ef(se, sf);
    }
    if (c->type() == ellipse_type && s->type() == plane_type) {
        const auto* circle = static_cast<const ellipse*>(c);
        const auto* pl = static_cast<const plane*>(s);
        const unit_vector n = pl->normal(), ac = circle->normal();
        // Takes on a round edge in a plane parallel to the face; a true ellipse or a tilted circle
        // goes to the spline.
        if (std::fabs(circle->radius_ratio() - 1.0) > resnor || (ac * n).len() > resnor)
            return make_blend_geom_spline_ef(se, sf);
        if (!has_start) abl_raise(ABL_BAD_EF_START_PT);
        // Distance of the start point from the circle's axis. For a circle about the z axis
        // through the origin and p = (7,0,3) it is 7.
        const double dp = ((p - circle->centre()) * ac).len();
        const double big_r = circle->major_axis().len();
        // At the circle's own radius p is neither inside nor outside, so no side can be chosen.
        if (std::fabs(dp - big_r) < resabs) abl_raise(ABL_BAD_EF_START_PT);
        const int outside = dp > big_r ? 1 : 0;
        const int b = cvx != outside ? 1 : 0;
        const position q0 = circle->centre() + circle->major_axis();
        // The circle is parallel to the plane, so the height of one point of it holds for the
        // whole circle.
        const double height = (q0 - foot_on_plane(*pl, q0)).len();
        // This is r^2 - (r - height)^2, the squared sideways distance between the edge and the
        // ball's centre. For r = 5 and height 2 it is 20 - 4 = 16, so w = 4.
        double w2 = 2.0 * r * height - height * height;
        // At height 2r the exact value is 0, and rounding may leave it just below; such a value is
        // cleared so that the ball is not refused as too small.
        if (w2 < 0.0 && w2 > -resabs) w2 = 0.0;
        if (w2 < 0.0) abl_raise(ABL_RADIUS_SMALL);
        const double w = std::sqrt(w2);
        const position t = foot_on_plane(*pl, circle->centre()) + (cvx ? -r : r) * n;
        // The axis is turned to the side of n. This fixes which quarter turn meets the plane: the
        // negative one when the ball is on the n side, the positive one when it is convex and lies
        // behind.
        const unit_vector ax = ac % n < 0.0 ? -ac : ac;
        const double rt = outside ? big_r - w : big_r + w;
        int sense = n % ac < 0.0 ? 1 : 0;
        surface* tor = blend_torus(t, ax, rt, r, &p, cvx);
        if (cvx) sense = 1 - sense;
        replace_spring(se, new bl_point_curve(tor->v_param_line(tor->param(q0).u), nullptr, nullptr), 1 - b);
        replace_spring(sf, new bl_point_curve(tor->v_param_line(cvx ? rounded_quarter_turn : -rounded_quarter_turn), nullptr, nullptr), b);
        es->set_edge_dir(sense ? bl_ed_against : bl_ed_with);
        return new blend_geom_par(this, tor, 1, resabs);
    }
    if (c->type() == ellipse_type && s->type() == cone_type) {
        const auto* circle = static_cast<const ellipse*>(c);
        const auto* cn = static_cast<const cone*>(s);
        const unit_vector ac = circle->normal();
        const vector off_axis = circle->centre() - cn->root_point();
        // Cone and circle must both be round and share an axis. A circle centred on the cone's
        // root point is accepted by length first, as the null offset has no direction to test.
        const bool coaxial = std::fabs(circle->radius_ratio() - 1.0) < resnor &&
                             std::fabs(cn->radius_ratio() - 1.0) < resnor && (ac * cn->direction()).len() < resnor &&
                             (off_axis.len() < resabs || (unit_vector(off_axis) * ac).len() < resnor);
        if (!coaxial) return make_blend_geom_spline_ef(se, sf);
        if (!has_start) abl_raise(ABL_BAD_EF_START_PT);
        position p0;
        vector deriv;
        circle->eval(0.0, p0, &deriv);
        const unit_vector tangent(deriv);
        position f;
        unit_vector normal;
        cn->point_perp(p0, f, normal);
        // From here on the normal points from the face to the ball's side.
        if (cvx) normal = -normal;
        // delta is the height of the edge point over the face and eps the height of the ball's
        // centre over the edge point. With r = 5 and delta = 2, eps = 3 and q = 25 - 9 = 16, so
        // the centre lies 4 along the face from f.
        const double delta = (p0 - f) % normal;
        const double eps = r - delta;
        const double q = r * r - eps * eps;
        // q falls to zero both when the edge lies on the cone (delta = 0) and when it is 2r away,
        // so either case raises, as does anything beyond.
        if (q < resabs * resabs) abl_raise(ABL_RADIUS_SMALL);
        const position centre_q = f + r * normal;
        // The product is square to the circle's tangent and to the face normal, so o runs along
        // the cone's straight line through f.
        vector o = std::sqrt(q) * vector(unit_vector(tangent * normal));
        if ((p - (centre_q + o)).len() > (p - (centre_q - o)).len()) o = -o;
        const position centre = centre_q + o;
        // The centre moved back by r along the normal: the point where the ball touches the cone.
        const position g2 = f + o;
        // Foot of the ball's centre on the axis, which is the torus centre; the distance between
        // them is the major radius.
        const position t = circle->centre() - ((circle->centre() - centre) % ac) * ac;
        const double rm = (centre - t).len();
        const unit_vector x(normal * o);
        const unit_vector ax((centre - t) * x);
        surface* tor = blend_torus(t, ax, rm, r, &p, cvx);
        curve* edge_spring = tor->v_param_line(tor->param(p0).u);
        // The sign of ax depends on which way o went, so the edge's sense is taken from the
        // finished circle.
        const bool with = ac % static_cast<const ellipse*>(edge_spring)->normal() > 0.0;
        replace_spring(se, new bl_point_curve(edge_spring, nullptr, nullptr), 1);
        replace_spring(sf, new bl_point_curve(tor->v_param_line(tor->param(g2).u), nullptr, nullptr), 0);
        es->set_edge_dir(with ? bl_ed_with : bl_ed_against);
        return new blend_geom_par(this, tor, 1, resabs);
    }
    return make_blend_geom_spline_ef(se, sf);
}

// Like the edge-edge spline, but the spine is traced between the face, offset by rs, and the tube
// round the edge. It needs a start point, and t follows the edge parameter belonging to p up to
// the direction test near the end.
blend_geom* ATT_BL_CR::make_blend_geom_spline_ef(support_entity* se, support_entity* sf) {
    position p;
    if (!start_point(p)) {
        blend1_trace("Insufficient edge-face starting point information");
        abl_raise(ABL_BAD_EF_START_PT);
    }
    const auto [es, fs, c, s] = edge_and_face(se, sf);
    const double r = radius(), rs = convex() ? -r : r;
    const int cvx = convex();
    // Tells whether the edge is the support that support() returns. This decides which earmark
    // parameter is the edge's and, at the end, which side of the surface counts as first.
    const int edge_first = se == support() ? 1 : 0;
    const box region = grown_box(se, sf, r);
    double t = earmark() ? into_periodic_range(*c, (edge_first ? earmark()->par1 : earmark()->par2).t()) : c->param(p);
    spline_blend_work work;  // pcur_a: the edge's, pcur_b: the face's
    int swapped = 0;
    if (cached_spine(work.spine, work.pcur_a, work.pcur_b, swapped)) {
        if (swapped) std::swap(work.pcur_a, work.pcur_b);
        if (!edge_first) std::swap(work.pcur_a, work.pcur_b);
        reseat_periodic_spine(work.spine, p);
    } else {
        off_cur_spine_param which = off_cur_neither;
        std::unique_ptr<curve> limited(c->make_copy());
        // Works on a copy, since the curve belongs to the edge support.
        limit_curve_near_edge(limited.get(), es->edge()->param_range());
        std::unique_ptr<surface> tube(offset_curve_into_surface(limited.get(), r, which));
        limited.reset();
        if (!tube) abl_raise(earmark() ? ABL_NO_GEOM_EF : ABL_BAD_EF_START_PT);
        // When convex, the ball lies behind the face, and the tube is turned over to match before
        // a point is dropped on it.
        if (cvx) tube->negate();
        par_pos guess(0.5, t);
        const par_pos* tube_guess = tube->type() == spline_type ? &guess : nullptr;
        par_pos uv_f, uv_t;
        position foot;
        unit_vector normal;
        if (earmark()) {
            // The earmark already holds the face parameters, so p needs dropping on the tube
            // alone.
            uv_f = (edge_first ? earmark()->par2 : earmark()->par1).uv();
            tube->point_perp(p, foot, normal, tube_guess, &uv_t);
        } else {
            // Without an earmark p is dropped on the face, lifted by rs to the height of the
            // ball's centre, and that point is dropped on the tube. The two parameter pairs then
            // belong to nearly the same spine point.
            s->point_perp(p, foot, normal, nullptr, &uv_f);
            position tube_foot;
            tube->point_perp(foot + rs * normal, tube_foot, normal, tube_guess, &uv_t);
        }
        par_pos relaxed_f, relaxed_t;
        // The face offset by rs, the tube as it is: the records' first curves lie on the face.
        trace_spine(*s, *tube, rs, 0.0, region, uv_f, &uv_t, earmark() != nullptr, p, relaxed_f, relaxed_t,
                    ABL_NO_GEOM_EF, ABL_BAD_EF_START_PT, work);
        // The face went into the trace first, so the curves come back face first and are swapped
        // to the order that the rest of the method uses.
        std::swap(work.pcur_a, work.pcur_b);
        // The tube may carry the edge's parameter as v or u; if it carries neither, an earmark's
        // value is kept, or p is dropped on the curve with the old t as the guess.
        if (which == off_cur_v) t = relaxed_t.v;
        else if (which == off_cur_u) t = relaxed_t.u;
        else if (!earmark()) t = c->param(p, &t);
        cache_spine(*work.spine);
    }
    // The edge is the kernel surface's first support: u = 0 at the edge, u = 1 at the face.
    auto* def = new rb_blend_spl_sur(*c, *s, work.pcur_a, work.pcur_b, *work.spine, interval(), r, rs, 0, 3);
    std::unique_ptr<spline> sp(new spline(def));
    // The spine's parameter at p, used again below as the parameter on the boundary line k0.
    const double t0 = work.spine->param(p);
    limit_and_approximate(*def, *work.spine, t0, seed_direction(*this, *work.spine, t0), region, ABL_NO_GEOM_EF,
                          ABL_BAD_EF_START_PT);
    const interval v = def->param_range_v();
    const int closure = v_closure(*def);
    // Done before the boundary lines are taken, so the springs come from the surface as finally
    // oriented.
    if (cvx) sp->negate();
    replace_other_pcur(sf, work.pcur_b, s);
    // The support has the curve now, so work must not keep it.
    work.pcur_b = nullptr;
    replace_other_pcur(se, work.pcur_a, nullptr);
    work.pcur_a = nullptr;
    std::unique_ptr<curve> k0(sp->v_param_line(0.0));
    const int e = compare_curve_directions(k0.get(), t0, c, t);
    if (e == 0) abl_raise(ABL_GEOM_EDGE_STAT);
    es->set_edge_dir(e == 1 ? bl_ed_with : bl_ed_against);
    delete es->ed_help();
    es->set_ed_help(new ed_help_pt(def, 0, cvx));
    replace_spring(se, u_line_spring(*sp, 0.0, v, closure), cvx ? 0 : 1);
    replace_spring(sf, u_line_spring(*sp, 1.0, v, closure), cvx ? 1 : 0);
    auto* geom = new blend_geom_spl(this, sp.release(), def, resabs);
    geom->set_first_at_u0(edge_first);
    return geom;
}
