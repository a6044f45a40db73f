// The pieces the constant-radius geometry builders share: analytic blend surfaces with their
// convexity applied, the results stored on supports, and the rolling-ball spline pipeline.
#include "ent_ent_geometry.hxx"

#include <cmath>
#include <memory>

#include "crossor/bounded_surfaces.hxx"
#include "crossor/ssi_function_values.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_real.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace ent_ent_geometry {

void blend1_trace(const char* line) {
    if (blend1_module_header.on(20)) vorn_fprintf(debug_file_ptr, "\n%s", line);
}

void output_approx_geometry(const surface* sf) {
    option_header* dump = find_option("output_qel_vr_blend_geom");
    if (dump && dump->on()) write_approx_geometry(sf);
}

// The ratio 1 and the sine and cosine 0 and 1 make the cone a straight circular cylinder. Its
// radius is the length of major, so callers pass the vector from the axis to a contact point
// rather than a unit direction.
surface* blend_cylinder(const position& root, const unit_vector& axis, const vector& major, int convex) {
    auto* cyl = new cone(root, axis, major, 1.0, 0.0, 1.0);
    orient_by_convexity(cyl, convex);
    return cyl;
}

// Drops the part of p - centre along the axis and turns the rest round. With centre at the origin,
// axis z and p = (3,0,5), the rest is (3,0,0) and origin becomes (-1,0,0). When p is within resabs
// of the axis, origin is left untouched and must not be used.
bool seam_opposite(const position& p, const position& centre, const unit_vector& axis, unit_vector& origin) {
    const vector q = p - centre;
    const vector across = q - (q % axis) * axis;
    if (across.len() < resabs) return false;
    origin = unit_vector(-across);
    return true;
}

surface* blend_torus(const position& centre, const unit_vector& axis, double major, double minor,
                     const position* start, int convex) {
    auto* made = new torus(centre, axis, major, minor);
    unit_vector origin;
    // Without a seam direction (no start point, or one on the axis) the kernel's own origin
    // direction is kept.
    if (start && seam_opposite(*start, centre, axis, origin)) made->set_origin_dir(origin);
    // What orient_by_convexity does for a torus, called on the torus itself: through the
    // surface, an optimised build sees the cone branch's store into an object too small for it.
    if (convex) made->set_reverse_v(true);
    else made->negate();
    return made;
}

void orient_by_convexity(surface* sf, int convex) {
    // A convex surface that is neither a cone nor a torus passes through unchanged; the type test
    // must come before the casts, which check nothing themselves.
    if (convex) {
        if (sf->type() == cone_type) static_cast<cone*>(sf)->set_reverse_u(true);
        else if (sf->type() == torus_type) static_cast<torus*>(sf)->set_reverse_v(true);
    } else {
        sf->negate();
    }
}

box grown_box(support_entity* a, support_entity* b, double r) {
    const box both = a->get_box() | b->get_box();
    return box(both.low() - vector(r, r, r), both.high() + vector(r, r, r));
}

void replace_spring(support_entity* s, bl_point_curve* spring, int sense) {
    // The old spring goes first, so the new one must never be the object the support already
    // holds.
    delete s->spring_point_curve();
    s->set_spring(spring, sense);
}

void replace_other_pcur(support_entity* s, bs2_curve pcur, const surface* on) {
    delete s->other_pp_pcur();
    s->set_other_pp_pcur(pcur ? new bl_pp_pcur(pcur, on) : nullptr);
}

bs2_curve constant_u_line(double u, const interval& v, int closure) {
    bs2_curve line = bs2_curve_make_line(par_pos(u, v.start_pt()), par_pos(u, v.end_pt()), 0.0);
    if (line == nullptr) return nullptr;
    // Reparametrised so that the line's parameter is v itself: for u = 1 over [2,5] it runs from
    // (1,2) to (1,5), and parameter 3 gives (1,3). That keeps it in step with a curve in space
    // running along the same v.
    bs2_curve_reparam(line, v.start_pt(), v.end_pt());
    if (closure == 2) bs2_curve_set_periodic(line);
    else if (closure == 1) bs2_curve_set_closed(line);
    else bs2_curve_set_open(line);
    return line;
}

std::unique_ptr<surface> oriented_face_surface(FACE* f) {
    if (f == nullptr || f->geometry() == nullptr) return nullptr;
    return std::unique_ptr<surface>(f->geometry()->trans_surface(nullptr, f->sense() == REVERSED));
}

curve* edge_running_curve(EDGE* e) {
    if (e == nullptr || e->geometry() == nullptr) return nullptr;
    // The curve is turned round before it is limited, because the edge's range is expressed in the
    // edge's own direction.
    curve* c = e->geometry()->trans_curve(nullptr, e->sense() == REVERSED ? 1 : 0);
    c->limit(e->param_range());
    return c;
}

double into_periodic_range(const curve& c, double t) {
    if (!c.periodic()) return t;
    const double p = c.param_period();
    const interval r = c.param_range();
    // Without a positive period and a finite range there is nothing to shift by, and the divisions
    // below would be meaningless.
    if (!(p > 0.0) || !r.finite()) return t;
    // Whole periods at once: a value many periods away needs no long loop.
    if (t > r.end_pt() + resnor) t -= std::ceil((t - r.end_pt() - resnor) / p) * p;
    // With range [0,6] and period 6, t = 20 above gives ceil(14/6) = 3 periods and becomes 2,
    // while t = -7 here gives ceil(7/6) = 2 and becomes 5. The resnor margins keep a value lying
    // at an end from jumping a whole period.
    if (t < r.start_pt() - resnor) t += std::ceil((r.start_pt() - resnor - t) / p) * p;
    return t;
}

// Frees whatever is still held, including when a failure leaves a builder early. Code that hands a
// member on must null it here, or it would be freed twice.
spline_blend_work::~spline_blend_work() {
    delete spine;
    bs2_curve_delete(pcur_a);
    bs2_curve_delete(pcur_b);
}

namespace {
// A copy is needed because the intersection record that owns the original is deleted soon after; a
// missing or empty parameter curve gives null.
bs2_curve copy_record_pcur(const pcurve* pc) { return pc && !pc->empty() ? bs2_curve_copy(pc->cur()) : nullptr; }
}  // namespace

// Works in three stages: seed a pair of surface points, relax them onto the intersection of the
// two offset surfaces, then trace the curve through the relaxed point. p is input and output: it
// is compared with the relaxed point first and overwritten only after the checks have passed.
void trace_spine(const surface& s1, const surface& s2, double offset1, double offset2, const box& region,
                 par_pos uv1, const par_pos* uv2, bool earmark, position& p, par_pos& relaxed1, par_pos& relaxed2,
                 abl_error no_geom, abl_error bad_start, spline_blend_work& work) {
    std::unique_ptr<BOUNDED_SURFACE> b1(BSF_make_bounded_surface(&s1, s1.param_range(&region)));
    std::unique_ptr<BOUNDED_SURFACE> b2(BSF_make_bounded_surface(&s2, s2.param_range(&region)));
    SSI ssi(b1.get(), b2.get(), region, -1.0, resabs, 1, 0, 0, offset1, offset2);
    SSI_FVAL& f = *ssi.ssi_fval();
    // The intersector keeps the surfaces in the order given (reversed() is never set), so the
    // base vector lies on s1.
    SVEC* on1 = ssi.reversed() ? f.other() : f.base();
    SVEC* on2 = ssi.reversed() ? f.base() : f.other();
    on1->overwrite(uv1, 99, 99);
    if (uv2) {
        on2->overwrite(*uv2, 99, 99);
        f.overwrite_svecs(f.base()->base_uv(), f.other()->base_uv(), NULL_REF);
    } else {
        f.complete_other();
    }
    const abl_error failure = earmark ? no_geom : bad_start;
    if (f.incomplete() || ssi.nearpoint(f, nullptr) == nullptr) abl_raise(failure);
    if (earmark && (f.P() - p).len() > resabs) abl_raise(no_geom);
    // Relaxation can slide off the part of a surface that lies in the region; such a point cannot
    // seed the spine.
    if (on1->out_of_bounds(resabs) || on2->out_of_bounds(resabs)) abl_raise(failure);
    p = f.P();
    relaxed1 = on1->uv();
    relaxed2 = on2->uv();
    // The relaxed point is handed over before the subdivision so that the intersector knows of the
    // branch through it.
    ssi.add_help_point(f, null_real);
    ssi.subdivide();
    ssi.intersect();
    surf_surf_int* results = ssi.remove_results();
    const bool one_curve = results && results->cur && results->next == nullptr;
    if (!one_curve) {
        // The list is held by a bare pointer, so it must be freed before raising. More than one
        // record is refused as well as none, since nothing here chooses between branches.
        zq_delete_ss_list(results);
        abl_raise(no_geom);
    }
    work.spine = results->cur;
    // Clears the record's pointer so that deleting the list below does not take the spine with it.
    results->cur = nullptr;
    work.pcur_a = copy_record_pcur(results->pcurve1);
    work.pcur_b = copy_record_pcur(results->pcurve2);
    zq_delete_ss_list(results);
}

int seed_direction(const ATT_BL_CR& att, const curve& spine, double t0) {
    if (att.earmark() == nullptr) return 0;
    // The comparison is strict, so a spine exactly perpendicular to the seed's direction counts as
    // -1; 0 is returned only without a seed.
    return spine.eval_direction(t0) % att.earmark()->dir > 0.0 ? 1 : -1;
}

// The stationary point searches must precede the approximation, since they set the limits on def
// that it has to respect; the parameter returned in found is not used.
void limit_and_approximate(rb_blend_spl_sur& def, const curve& spine, double t0, int direction, const box& region,
                           abl_error no_geom, abl_error bad_start) {
    double found = 0.0;
    const bool periodic = spine.periodic();
    const double period = periodic ? spine.param_period() : 0.0;
    const interval range = spine.param_range();
    bool made = false;
    if (direction == 1) {
        def.find_stationary_pt(t0, 1, 1, found);
        // On a periodic spine the approximation may go once round: with t0 = 1 and period 6 it
        // reaches to 7 here, and to -5 in the backward case.
        made = def.extend_approx_sf(t0, periodic ? t0 + period : range.end_pt(), -1.0, 1, region);
    } else if (direction == -1) {
        def.find_stationary_pt(t0, 0, 1, found);
        made = def.extend_approx_sf(t0, periodic ? t0 - period : range.start_pt(), -1.0, 1, region);
    } else {
        const int forward = def.find_stationary_pt(t0, 1, 0, found);
        // On a periodic spine both searches travel the same loop, so the backward one is skipped
        // when the forward one returned 0.
        if (!(forward == 0 && periodic)) def.find_stationary_pt(t0, 0, 0, found);
        const interval legal = def.legal_range();
        if (legal.finite() && legal.length() < resnor) abl_raise(bad_start);
        made = def.make_approximating_surface(-1.0, nullptr, t0, region);
    }
    if (!made || def.param_range_v().empty()) abl_raise(no_geom);
}

// Folds every value other than 1 and 2 into 0, giving exactly the codes constant_u_line
// distinguishes.
int v_closure(const rb_blend_spl_sur& def) {
    const int c = def.closure();
    return c == 2 || c == 1 ? c : 0;
}

void reseat_periodic_spine(curve*& spine, const position& p) {
    if (!spine->periodic()) return;
    curve* pieces[2] = {nullptr, nullptr};
    // The split parameter is found from p by inversion, so p should lie on the spine, as the
    // relaxed point from trace_spine does.
    spine->split(spine->param(p), &p, pieces);
    // The kernel limits a periodic curve split at t to one whole period from t, which stays
    // periodic; nothing is cut off then.
    if (pieces[0] && pieces[0] != spine) delete pieces[0];
}

// The curve in space and the parameter line both run along v at u = side, so they describe the
// same spring at equal parameters.
bl_point_curve* u_line_spring(const spline& sp, double side, const interval& v, int closure) {
    curve* k = sp.v_param_line(side);
    return new bl_point_curve(k, constant_u_line(side, v, closure), &sp);
}

}  // namespace ent_ent_geometry
