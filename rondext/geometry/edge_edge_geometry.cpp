// The constant-radius blend between two edges: a cylinder between parallel straight edges, a
// torus between coaxial circles, else the rolling-ball spline about the meeting of the two
// tubes of the radius about the edges.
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
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

using namespace ent_ent_geometry;

namespace {

// The type is tested before the cast, so radius_ratio() is read from an ellipse alone. A ratio
// within resnor of 1 counts as round.
bool is_circle(const curve* c) {
    return c->type() == ellipse_type && std::fabs(static_cast<const ellipse*>(c)->radius_ratio() - 1.0) < resnor;
}

// The two edge supports and their curves (oriented like the edges).
struct two_edges {
    // Both supports must already be edge supports, as the casts are unchecked. c1 and c2 are read
    // through e1 and e2, which works because e1 and e2 are declared, and so initialised, first;
    // the methods below unpack the members in the same order.
    two_edges(support_entity* s1, support_entity* s2)
        : e1(static_cast<support_edge*>(s1)), e2(static_cast<support_edge*>(s2)), c1(e1->crv()), c2(e2->crv()) {}
    support_edge* e1;
    support_edge* e2;
    const curve* c1;
    const curve* c2;
};

// Of the two centres M + o and M - o, the one nearer the start point (on a tie, M + o).
vector nearer_offset(const position& p, const position& m, const vector& o) {
    // The left length is the distance from p to m - o, the right one that to m + o. With m at the
    // origin, o = (0,-2,0) and p = (0,3,0) they are 1 and 5, so -o = (0,2,0) comes back.
    return (p - m + o).len() < (p - m - o).len() ? -o : o;
}

}  // namespace

// Tries the closed forms in turn and falls through to the spline for any other pair, such as skew
// lines, circles off a common axis or a line with a circle. Besides returning a new geometry, it
// replaces the spring curves of both supports and sets the sense of both edges.
blend_geom* ATT_BL_CR::make_blend_geom_ee(support_entity* s1, support_entity* s2) {
    position p;
    // Two ball positions touch both edges, one on either side of the chord between them, and p is
    // what picks one in each branch below.
    if (!start_point(p)) abl_raise(ABL_BAD_EE_START_PT);
    const auto [e1, e2, c1, c2] = two_edges(s1, s2);
    const double r = radius();
    const int cvx = convex();
    if (c1->type() == straight_type && c2->type() == straight_type) {
        const auto* l1 = static_cast<const straight*>(c1);
        const auto* l2 = static_cast<const straight*>(c2);
        const unit_vector d1 = l1->direction(), d2 = l2->direction();
        // The cross product of unit vectors has the sine of their angle as its length, so
        // antiparallel lines pass too. That is why each edge gets its own sense further down.
        if ((d1 * d2).len() < resnor) {
            const position p1 = l1->root_point();
            // Slides the second root along d1 into the plane through p1 square to the lines, so
            // that w is the true distance between them. With p1 at the origin, d1 = (0,0,1) and a
            // root at (4,0,7), p2 is (4,0,0).
            const position p2 = l2->root_point() - ((l2->root_point() - p1) % d1) * d1;
            const vector w = p2 - p1;
            const position m = p1 + w / 2.0;
            // Pythagoras on half the chord: the ball's centre lies this far, squared, from m. For
            // r = 5 and a chord of 6, h2 = 25 - 9 = 16 and the centre is 4 away.
            const double h2 = r * r - (w % w) / 4.0;
            // A ball that cannot span the chord gives a negative h2. An h2 near zero is refused as
            // well, because o would vanish and w * o below would have no direction.
            if (h2 < resabs * resabs) abl_raise(ABL_RADIUS_SMALL);
            const vector o = nearer_offset(p, m, std::sqrt(h2) * vector(unit_vector(d1 * w)));
            const position c = m + o;
            // w * o runs along d1 or against it, depending on which centre was taken. p1 - c is a
            // radius of length r and serves as the zero direction, which lets k1 be taken at 0
            // while p2's line has to be looked up.
            surface* cyl = blend_cylinder(c, unit_vector(w * o), p1 - c, cvx);
            curve* k1 = cyl->u_param_line(0.0);
            curve* k2 = cyl->u_param_line(cyl->param(p2).v);
            const bl_ed_sense dir1 = k1->eval_direction(0.0) % d1 > 0.0 ? bl_ed_with : bl_ed_against;
            const bl_ed_sense dir2 = k2->eval_direction(0.0) % d2 > 0.0 ? bl_ed_with : bl_ed_against;
            replace_spring(s1, new bl_point_curve(k1, nullptr, nullptr), 0);
            replace_spring(s2, new bl_point_curve(k2, nullptr, nullptr), 1);
            e1->set_edge_dir(dir1);
            e2->set_edge_dir(dir2);
            return new blend_geom_par(this, cyl, 0, resabs);
        }
    }
    if (is_circle(c1) && is_circle(c2)) {
        const auto* a = static_cast<const ellipse*>(c1);
        const auto* b = static_cast<const ellipse*>(c2);
        const unit_vector a1 = a->normal(), a2 = b->normal();
        const vector between = a->centre() - b->centre();
        // The normals must be parallel and the centres must lie on one axis. Coinciding centres
        // are accepted by length first, as a null vector has no direction to compare.
        const bool coaxial = (a1 * a2).len() < resnor &&
                             (between.len() < resabs || (unit_vector(between) * a1).len() < resnor);
        if (coaxial) {
            double t1 = 0.0;
            position f1, f2;
            // The cross-section is cut where p falls on the first circle. The foot of f1 on the
            // coaxial second circle lies in the same half plane through the axis, so w, o and the
            // centre c stay in that plane.
            a->point_perp(p, f1, nullptr, &t1);
            const unit_vector tangent1 = a->eval_direction(t1);
            b->point_perp(f1, f2);
            const vector w = f2 - f1;
            const double h2 = r * r - (w % w) / 4.0;
            if (h2 < resabs * resabs) abl_raise(ABL_RADIUS_SMALL);
            const position m = f1 + w / 2.0;
            const vector o = nearer_offset(p, m, std::sqrt(h2) * vector(unit_vector(tangent1 * w)));
            const position c = m + o;
            // Drops the ball's centre onto the common axis to get the torus centre. With the
            // circle at the origin, a1 = (0,0,1) and c = (8,0,3), g is (0,0,3) and the major
            // radius 8.
            const position g = a->centre() - ((a->centre() - c) % a1) * a1;
            const double big_r = (c - g).len();
            // n is square to the section plane and c - g is radial, so their product lies along
            // the common axis. Its sign follows the side chosen for o, hence the senses are read
            // from the finished circles and not from a1.
            const unit_vector n(o * w);
            const unit_vector axis((c - g) * n);
            surface* tor = blend_torus(g, axis, big_r, r, &p, cvx);
            curve* k1 = tor->v_param_line(tor->param(f1).u);
            curve* k2 = tor->v_param_line(tor->param(f2).u);
            auto normal_of = [](const curve* k) { return static_cast<const ellipse*>(k)->normal(); };
            // Both circles are parallel to the edge's circle, so comparing normals compares the
            // way they run round the axis.
            const bl_ed_sense dir1 = normal_of(k1) % a1 > 0.0 ? bl_ed_with : bl_ed_against;
            const bl_ed_sense dir2 = normal_of(k2) % a2 > 0.0 ? bl_ed_with : bl_ed_against;
            // The numbers are the other way round from the cylinder branch, where s1 goes with 0
            // and s2 with 1.
            replace_spring(s1, new bl_point_curve(k1, nullptr, nullptr), 1);
            replace_spring(s2, new bl_point_curve(k2, nullptr, nullptr), 0);
            e1->set_edge_dir(dir1);
            e2->set_edge_dir(dir2);
            return new blend_geom_par(this, tor, 1, resabs);
        }
    }
    return make_blend_geom_spline_ee(s1, s2);
}

// The spine comes from the cache or is traced as the meeting of the two tubes; the kernel surface
// is then built on it, limited, and turned over for a convex blend before its boundary lines
// become the springs. t1 and t2 follow the edge parameters belonging to p, which the direction
// tests at the end need.
blend_geom* ATT_BL_CR::make_blend_geom_spline_ee(support_entity* s1, support_entity* s2) {
    position p;
    if (!start_point(p)) abl_raise(ABL_BAD_EE_START_PT);
    const auto [e1, e2, c1, c2] = two_edges(s1, s2);
    const double r = radius();
    const int cvx = convex();
    const box region = grown_box(s1, s2, r);
    double t1 = 0.0, t2 = 0.0;
    if (earmark() == nullptr) {
        t1 = c1->param(p);
        t2 = c2->param(p);
    } else {
        // par1 belongs to the support that support() returns, so the two earmark parameters change
        // places when that is s2.
        const bool s2_first = s2 == support();
        t1 = into_periodic_range(*c1, (s2_first ? earmark()->par2 : earmark()->par1).t());
        t2 = into_periodic_range(*c2, (s2_first ? earmark()->par1 : earmark()->par2).t());
    }
    spline_blend_work work;
    int swapped = 0;
    if (cached_spine(work.spine, work.pcur_a, work.pcur_b, swapped)) {
        // A record made with the supports in the other order is turned to fit s1 and s2: the spine
        // runs the other way and the parameter curves change places.
        if (swapped) {
            work.spine->negate();
            std::swap(work.pcur_a, work.pcur_b);
        }
        reseat_periodic_spine(work.spine, p);
    } else {
        off_cur_spine_param which1 = off_cur_neither, which2 = off_cur_neither;
        // Limits a copy, because the curve itself belongs to the support. The result may be null,
        // which is tested once both tubes have been tried.
        auto tube_of = [](support_edge* e, const curve* c, double radius, off_cur_spine_param& which) {
            std::unique_ptr<curve> limited(c->make_copy());
            limit_curve_near_edge(limited.get(), e->edge()->param_range());
            return std::unique_ptr<surface>(offset_curve_into_surface(limited.get(), radius, which));
        };
        // The centre of a ball touching both edges is at distance r from each, so it lies on both
        // tubes. That is also why the trace below gets offsets of 0.0.
        std::unique_ptr<surface> tube1 = tube_of(e1, c1, r, which1);
        std::unique_ptr<surface> tube2 = tube_of(e2, c2, r, which2);
        if (!tube1 || !tube2) abl_raise(earmark() ? ABL_NO_GEOM_EE : ABL_BAD_EE_START_PT);
        // The guess is written into the caller's g, so the returned pointer stays good while
        // point_perp runs. Other surface types go without a guess.
        auto guess_on = [](const surface& s, double t, par_pos& g) -> const par_pos* {
            if (s.type() != spline_type) return nullptr;
            g = par_pos(0.5, t);
            return &g;
        };
        par_pos g1, g2, uv1, uv2;
        position foot1, foot2;
        unit_vector n;
        tube1->point_perp(p, foot1, n, guess_on(*tube1, t1, g1), &uv1);
        tube2->point_perp(foot1, foot2, n, guess_on(*tube2, t2, g2), &uv2);
        par_pos relaxed1, relaxed2;
        trace_spine(*tube1, *tube2, 0.0, 0.0, region, uv1, &uv2, earmark() != nullptr, p, relaxed1, relaxed2,
                    ABL_NO_GEOM_EE, ABL_BAD_EE_START_PT, work);
        // which tells what parameter of the tube is the edge curve's own, so the relaxed point
        // gives it directly. Failing that, the earmark's value is kept, or p is dropped on the
        // curve.
        auto edge_param = [&](off_cur_spine_param which, const par_pos& uv, const curve* c, double t) {
            if (which == off_cur_v) return uv.v;
            if (which == off_cur_u) return uv.u;
            return earmark() ? t : c->param(p);
        };
        t1 = edge_param(which1, relaxed1, c1, t1);
        t2 = edge_param(which2, relaxed2, c2, t2);
        // Copies are taken because the spine keeps its own parameter curves while these are handed
        // to the supports.
        if (!work.pcur_a && work.spine->type() == intcurve_type)
            work.pcur_a = bs2_curve_copy(static_cast<intcurve*>(work.spine)->pcur1());
        if (!work.pcur_b && work.spine->type() == intcurve_type)
            work.pcur_b = bs2_curve_copy(static_cast<intcurve*>(work.spine)->pcur2());
        cache_spine(*work.spine);
    }
    // The second edge is the kernel surface's first support: u = 0 at s2, u = 1 at s1.
    auto* def = new rb_blend_spl_sur(*c2, *c1, work.pcur_b, work.pcur_a, *work.spine, interval(), r, r, 0, 3);
    std::unique_ptr<spline> sp(new spline(def));
    const double t0 = work.spine->param(p);
    limit_and_approximate(*def, *work.spine, t0, seed_direction(*this, *work.spine, t0), region, ABL_NO_GEOM_EE,
                          ABL_BAD_EE_START_PT);
    // Read after limiting, since def was built with an empty interval().
    const interval v = def->param_range_v();
    const int closure = v_closure(*def);
    if (cvx) sp->negate();
    std::unique_ptr<curve> k1(sp->v_param_line(1.0));
    std::unique_ptr<curve> k0(sp->v_param_line(0.0));
    // 1 means the edge runs with the spring and 0 that no sense could be told. Both edges are
    // settled before either support is changed, so a raise here leaves their springs and helps as
    // they were.
    const int d1 = compare_curve_directions(k1.get(), t0, c1, t1);
    if (d1 == 0) abl_raise(ABL_GEOM_EDGE_STAT);
    const int d2 = compare_curve_directions(k0.get(), t0, c2, t2);
    if (d2 == 0) abl_raise(ABL_GEOM_EDGE_STAT);
    replace_other_pcur(s1, work.pcur_a, nullptr);
    // The support has the curve now, so work lets go of it at once.
    work.pcur_a = nullptr;
    replace_other_pcur(s2, work.pcur_b, nullptr);
    work.pcur_b = nullptr;
    e1->set_edge_dir(d1 == 1 ? bl_ed_with : bl_ed_against);
    delete e1->ed_help();
    // The 1 is the u of the boundary at s1; s2 gets 0 below, matching the order in which def was
    // built.
    e1->set_ed_help(new ed_help_pt(def, 1, cvx));
    e2->set_edge_dir(d2 == 1 ? bl_ed_with : bl_ed_against);
    delete e2->ed_help();
    e2->set_ed_help(new ed_help_pt(def, 0, cvx));
    // Convexity swaps the numbers: s1 and s2 get 1 and 0 when convex, 0 and 1 otherwise.
    replace_spring(s1, u_line_spring(*sp, 1.0, v, closure), cvx ? 1 : 0);
    replace_spring(s2, u_line_spring(*sp, 0.0, v, closure), cvx ? 0 : 1);
    auto* geom = new blend_geom_spl(this, sp.release(), def, resabs);
    geom->set_first_at_u0(s2 == support() ? 1 : 0);
    return geom;
}
