// The rolling-ball round: its spine from the intersection of the offset supports, the kernel's
// rolling-ball surface over the supports' boxes, and springs on its u boundaries.
#include "rondix/rolling_ball_round.hxx"

#include <algorithm>
#include <cmath>
#include <memory>

#include "crossor/bounded_surfaces.hxx"
#include "crossor/extension.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// x folded back inside [s, e] by k times its overshoot, never past the middle.
bool fold_value(double& x, const interval& range, double k) {
    // Taking the middle as the limit keeps a far overshoot from being thrown out through the
    // opposite end. A value on either end counts as inside and is left as it is.
    const double s = range.start_pt(), e = range.end_pt(), mid = 0.5 * (s + e);
    if (x < s) {
        // On [0, 1] with k = 2, -0.1 becomes 0.2, while -0.4 would become 0.8 and is held at 0.5.
        x = std::min(s + k * (s - x), mid);
        return true;
    }
    if (x > e) {
        x = std::max(e - k * (x - e), mid);
        return true;
    }
    return false;
}

}  // namespace

// Both coordinates are folded before the results are combined; putting the calls straight into the
// || would skip v whenever u had moved.
bool fold_par_into_range(par_pos& uv, const par_box& range, double k) {
    const bool moved_u = fold_value(uv.u, range.u_range(), k);
    const bool moved_v = fold_value(uv.v, range.v_range(), k);
    return moved_u || moved_v;
}

namespace {

// Bounds the loop in extend_to_support_boxes, whose steps need not reach the boxes.
constexpr int extension_round_limit = 10;

// The face's box without its cached bound, tight for spheres and tori under their options.
box tight_face_box(FACE* face) {
    const char* name = nullptr;
    if (face->geometry() && face->geometry()->has_equation()) {
        const int kind = face->geometry()->equation().type();
        if (kind == sphere_type) name = "tight_sphere_box";
        else if (kind == torus_type) name = "tight_torus_box";
    }
    // The cached bound has to go first, so that the box asked for below is worked out afresh while
    // the option is pushed.
    face->set_bound(nullptr);
    // The option may not be found, in which case the box is computed under the current settings.
    // Each push is matched by a pop before returning.
    option_header* tight = name ? find_option(name) : nullptr;
    if (tight) tight->push(1);
    const box b = get_face_box(face);
    if (tight) tight->pop();
    return b;
}

// The spine parameter of an end record: the mean of its two side points' parameters.
double segend_spine_param(segend* s, int at_start, rb_blend_spl_sur& def) {
    // The tracker is shared with the definition, so its state is cleared before use. The first
    // parameter has to be saved before the second relaxation replaces it.
    rb_spine_tracker& tracker = def.def_cvec();
    tracker.overwrite(nullptr, 0);
    tracker.estimate_and_relax(s->left_pos(at_start));
    const double tl = tracker.t();
    tracker.estimate_and_relax(s->right_pos(at_start));
    return 0.5 * (tl + tracker.t());
}

// The intersection curve of the two supports offset by the radius, seeded from an end record
// or the blended edge; null when there is no single bounded curve.
surf_surf_int* rb_spine_intersection(ATTRIB_CONST_ROUND* blend, const surface& sl, const surface& sr, segend* start_end,
                                     segend* end_end, const box& region) {
    // Both supports are offset by the same signed distance, against their normals for a convex
    // round and along them for a concave one.
    const bool convex = blend->convex();
    const double d = convex ? -blend->radius() : blend->radius();
    std::unique_ptr<BOUNDED_SURFACE> gl(BSF_make_bounded_surface(&sl, sl.param_range(&region)));
    std::unique_ptr<BOUNDED_SURFACE> gr(BSF_make_bounded_surface(&sr, sr.param_range(&region)));
    // This order decides which parameter curve belongs to which support. rb_ffround_geometry
    // unpacks the results by the same convexity rule, so the two must change together.
    const surface& first = convex ? sl : sr;
    const surface& second = convex ? sr : sl;
    SSI ssi(first, second, region, -1.0, resabs, 1, 0, 0, d, d);
    // Makes base follow the surface the intersector treats as its first. Convex and not reversed
    // gives left; concave and not reversed gives right, as right was passed first; a reversed
    // intersector swaps either case.
    const bool flip = convex == ssi.reversed();
    SVEC left(gl.get()), right(gr.get());
    SVEC& base = flip ? right : left;
    SVEC& other = flip ? left : right;
    ssi_fval f;
    f.base = &base;
    f.other = &other;
    f.offset[0] = f.offset[1] = d;
    FACE* lf = blend->left_face();
    FACE* rf = blend->right_face();
    // Accepts an end record when both of its intercepts with the faces can be set. The two vectors
    // are written after both have succeeded, so a refused record leaves them untouched for the
    // next attempt.
    auto seed_from = [&](segend* s, int at_start) {
        if (!s || segend_intercepts_at_one_vertex(s) || !s->set_left_incpt(at_start, lf) ||
            !s->set_right_incpt(at_start, rf))
            return false;
        left.overwrite(s->left_intercept.face_pars);
        right.overwrite(s->right_intercept.face_pars);
        return true;
    };
    // The start record is tried first, then the end record, and the edge is the last resort. If
    // none applies the vectors stay unset and the incomplete test below ends the attempt.
    if (!seed_from(start_end, 1) && !seed_from(end_end, 0) && is_EDGE(blend->entity())) {
        EDGE* edge = static_cast<EDGE*>(blend->entity());
        const bool closed_periodic = edge->start() == edge->end() && edge->geometry() &&
                                     edge->geometry()->equation().periodic();
        position p = closed_periodic ? edge->start_pos() : edge_mid_pos(edge);
        // Drops p onto a support and records the parameters, then if asked lifts p by d along the
        // normal to the offset surface. Going base, other, base brings the seed close to both
        // offsets, and the last pass refreshes base from the point reached through other.
        auto onto = [&](SVEC& v, bool move) {
            position foot;
            unit_vector n;
            par_pos uv;
            v.bounded_surface()->surf()->point_perp(p, foot, n, nullptr, &uv);
            v.overwrite(uv);
            if (move) p = foot + d * n;
        };
        onto(base, true);
        onto(other, true);
        onto(base, false);
    }
    // The function values depend on both vectors, so they are refreshed after each overwrite and
    // before the search for a nearby intersection point.
    overwrite_svecs(f);
    if (incomplete(f) || !nearpoint(ssi, f)) return nullptr;
    if (left.out_of_bounds(resabs) || right.out_of_bounds(resabs)) {
        // Fold the seed back into the bounded supports and search again.
        par_pos ul = left.uv(), ur = right.uv();
        // With a factor of 2 the seed lands twice as far inside the limit as it had been outside,
        // or at the middle if that is nearer.
        const bool moved_l = fold_par_into_range(ul, gl->range(), 2.0);
        const bool moved_r = fold_par_into_range(ur, gr->range(), 2.0);
        if (moved_l || moved_r) {
            left.overwrite(ul);
            right.overwrite(ur);
            overwrite_svecs(f);
            const par_box unit(interval(0.0, 1.0), interval(0.0, 1.0));
            // The search is tried first within the unit parameter box and, if that fails, again
            // without it.
            if (!nearpoint(ssi, f, &unit) && !nearpoint(ssi, f)) return nullptr;
        }
        if (left.out_of_bounds(resabs) || right.out_of_bounds(resabs)) return nullptr;
    }
    // The relaxed seed is handed over before intersecting so that the branch through it is known
    // to the intersector.
    ssi.add_help_point(f.point);
    ssi.intersect();
    // Ownership of the list passes to the caller, which frees it with zq_delete_ss_list.
    return ssi.remove_results();
}

// The line from P along u (one parameter unit being s) over the box: [lo / s, hi / s].
interval line_range_over_box(const position& p, const unit_vector& u, double s, const box& b) {
    // Adds up, axis by axis, the least and greatest reach of the box along u. From the origin
    // along x, a box with x from 2 to 5 gives 2 and 5, and s = 2 turns that into [1, 2.5]. The min
    // and max handle negative components of u; s must be positive.
    double lo = 0.0, hi = 0.0;
    const interval axes[3] = {b.x_range(), b.y_range(), b.z_range()};
    const double root[3] = {p.x(), p.y(), p.z()};
    const double dir[3] = {u.x(), u.y(), u.z()};
    for (int i = 0; i < 3; ++i) {
        const double a = (axes[i].start_pt() - root[i]) * dir[i], c = (axes[i].end_pt() - root[i]) * dir[i];
        lo += std::min(a, c);
        hi += std::max(a, c);
    }
    return interval(lo / s, hi / s);
}

// Whether the end of the definition's v range still needs to reach the support boxes, and by
// how much it falls short (negative: short).
bool end_overshoot(const rb_blend_spl_sur& def, int at_start, const box& box0, const box& box1, double& overshoot) {
    const interval v = def.param_range_v();
    rb_section section;
    def.compute_section(at_start ? v.start_pt() : v.end_pt(), -1, 1, 0, section, at_start ? 1 : -1);
    bool any = false;
    overshoot = 0.0;
    for (int k = 0; k < 2; ++k) {
        const vector dv = section.contact_deriv[k];
        if (dv.len() < resabs) continue;
        // The direction points into the surface from the end being tested, so a negative start of
        // the range means the box reaches out beyond that end. With a contact at x = 0, a
        // derivative of (2,0,0) and a box starting at x = -3, the start of the surface is short by
        // 1.5 in v.
        const unit_vector along(at_start ? dv : -dv);
        const double start = line_range_over_box(section.contact[k], along, dv.len(), k == 0 ? box0 : box1).start_pt();
        if (!any || start < overshoot) overshoot = start;
        any = true;
    }
    // When neither contact moves there is no direction to measure, so the end is reported as
    // needing extension with an overshoot of zero, and the caller falls back on its minimum step.
    return !any || overshoot <= -resnor;
}

// Extends the v range in steps until both open ends cover their support boxes, remeasuring each
// round because the shortfall is a straight-line estimate. The definition must be the one held by
// s, since its range is read back after s has been extended.
void extend_to_support_boxes(spline& s, rb_blend_spl_sur& def, const box& box0, const box& box1, bool start_open,
                             bool end_open) {
    bool try_start = start_open, try_end = end_open;
    for (int round = 0; round < extension_round_limit && (try_start || try_end) && def.closure() != 2; ++round) {
        double over_start = 0.0, over_end = 0.0;
        const bool need_start = try_start && end_overshoot(def, 1, box0, box1, over_start);
        const bool need_end = try_end && end_overshoot(def, 0, box0, box1, over_end);
        if (!need_start && !need_end) return;
        const interval v = def.param_range_v();
        const double tenth = v.length() / 10.0;
        double lo = v.start_pt(), hi = v.end_pt();
        // Goes ten per cent past the estimate, and by at least a tenth of the present length. On
        // [0, 10] a shortfall of 3 moves the start to -3.3, and one of 0.5 moves it to -1.
        if (need_start) lo -= std::max(std::fabs(1.1 * over_start), tenth);
        if (need_end) hi += std::max(std::fabs(1.1 * over_end), tenth);
        extend_spl_sur(s, par_box(s.param_range_u(), interval(lo, hi)), 1, nullptr);
        const interval now = def.param_range_v();
        // An end that did not move cannot be extended further, so it is dropped rather than tried
        // until the round limit.
        if (need_start && std::fabs(now.start_pt() - v.start_pt()) < resnor) try_start = false;
        if (need_end && std::fabs(now.end_pt() - v.end_pt()) < resnor) try_end = false;
    }
}

// A surface periodic in v along an edge that is not both closed and periodic gets its seam half
// a period away from the edge's middle, where the sheet will not need it.
void move_seam_from_edge(spline& s, const rb_blend_spl_sur& def, ENTITY* owner) {
    if (!is_EDGE(owner) || !bs3_surface_periodic_v(s.sur()) || !def.spine()) return;
    auto* edge = static_cast<EDGE*>(owner);
    const bool closed_periodic =
        edge->start() == edge->end() && edge->geometry() && edge->geometry()->equation().periodic();
    if (closed_periodic) return;
    const interval v = s.param_range_v();
    const double period = v.length();
    // On a range of [0, 8] with the edge's middle at 6 this gives 10, which the loops bring back
    // to 2.
    double t = def.spine()->param(edge_mid_pos(edge)) + 0.5 * period;
    while (t < v.start_pt()) t += period;
    while (t > v.end_pt()) t -= period;
    s.split_v(t);
}

// One spring: the u boundary of the surface, its parameter line on it, and its support.
point_cur spring_on(const spline& s, double u, const interval& v, int closure, const surface& support,
                    bs2_curve support_pcur, double support_tol) {
    std::unique_ptr<curve> c(s.v_param_line(u));
    bs2_curve line = bs2_curve_make_line(par_pos(u, v.start_pt()), par_pos(u, v.end_pt()), 0.0);
    // The line takes the surface's v as its parameter, so it agrees with the boundary curve at
    // equal parameter values.
    bs2_curve_reparam(line, v.start_pt(), v.end_pt());
    if (closure == 2) bs2_curve_set_periodic(line);
    else if (closure == 1) bs2_curve_set_closed(line);
    pcurve on_blend(line, s.fitol(), s);
    std::unique_ptr<pcurve> on_support;
    // The support curve is copied because the caller keeps its own and deletes it once both
    // springs are made.
    if (support_pcur) on_support = std::make_unique<pcurve>(bs2_curve_copy(support_pcur), support_tol, support);
    std::unique_ptr<spline> strip(stripc(*c, support, on_support.get()));
    return point_cur(*c, v, *strip, support, on_blend,
                     on_support ? *on_support : static_cast<const pcurve&>(NULL_REF));
}

}  // namespace

// Builds the spine first, then the surface on it, then extends that surface, places its seam, and
// finally takes the springs from its boundaries. A missing face or geometry, an unsuitable spine
// or a failed surface gives null. The last box argument is not used.
ffblend_geom* rb_ffround_geometry(ATTRIB_FFBLEND* blend_att, int open_at_start, int open_at_end, segend* start_end,
                                  segend* end_end, const box*) {
    auto* blend = static_cast<ATTRIB_CONST_ROUND*>(blend_att);
    FACE* lf = blend->left_face();
    FACE* rf = blend->right_face();
    if (!lf || !rf || !lf->geometry() || !rf->geometry()) return nullptr;
    const double r = blend->radius();
    const bool convex = blend->convex();
    // A reversed face has its surface reversed too, so that the normals used for offsetting are
    // those of the faces.
    std::unique_ptr<surface> sl(lf->geometry()->trans_surface(nullptr, lf->sense() == REVERSED));
    std::unique_ptr<surface> sr(rf->geometry()->trans_surface(nullptr, rf->sense() == REVERSED));
    box bl = tight_face_box(lf), br = tight_face_box(rf);
    const box both = bl | br;
    // The spine lies a radius away from the supports, so the joint box grows by r on each side:
    // with r = 2, x from 0 to 10 becomes -2 to 12.
    const box b(interval(both.x_range().start_pt() - r, both.x_range().end_pt() + r),
                interval(both.y_range().start_pt() - r, both.y_range().end_pt() + r),
                interval(both.z_range().start_pt() - r, both.z_range().end_pt() + r));

    surf_surf_int* found = rb_spine_intersection(blend, *sl, *sr, start_end, end_end, b);
    std::unique_ptr<surf_surf_int, void (*)(surf_surf_int*)> records(found, [](surf_surf_int* l) { zq_delete_ss_list(l); });
    // Exactly one intersection curve with a finite range is accepted; several branches would leave
    // the choice of spine open.
    if (!found || !found->cur || found->next || !found->cur->param_range().finite()) return nullptr;
    std::unique_ptr<curve> spine(found->cur);
    // The curve and its parameter curves are detached from the record before the list is deleted,
    // otherwise they would be freed twice.
    found->cur = nullptr;
    std::unique_ptr<pcurve> p1(found->pcurve1), p2(found->pcurve2);
    found->pcurve1 = found->pcurve2 = nullptr;
    records.reset();
    std::unique_ptr<pcurve>& pl = convex ? p1 : p2;
    std::unique_ptr<pcurve>& pr = convex ? p2 : p1;
    if (is_EDGE(blend->entity())) {
        EDGE* edge = static_cast<EDGE*>(blend->entity());
        if (edge->start() == edge->end() && edge->geometry() && edge->geometry()->equation().periodic() &&
            spine->type() == intcurve_type) {
            // The spine of a closed periodic edge takes over the edge's parameter range. Both
            // parameter curves are changed with it, or they would no longer match the spine.
            static_cast<intcurve*>(spine.get())->reparam(edge->start_param(), edge->end_param());
            if (pl) pl->reparam(edge->start_param(), edge->end_param());
            if (pr) pr->reparam(edge->start_param(), edge->end_param());
        }
    }
    bs2_curve bl_pcur = pl ? bs2_curve_copy(pl->cur()) : nullptr;
    bs2_curve br_pcur = pr ? bs2_curve_copy(pr->cur()) : nullptr;
    const double tol_l = pl ? pl->fitol() : resfit, tol_r = pr ? pr->fitol() : resfit;
    auto free_pcurs = [&] {
        bs2_curve_delete(bl_pcur);
        bs2_curve_delete(br_pcur);
    };

    const int closure = spine->periodic() ? 2 : (spine->closed() ? 1 : 0);
    const interval spine_range = spine->param_range();
    // The first support is the right one for a convex round, with both radii negative, and the
    // left one for a concave round, with both positive. The parameter curves are passed in the
    // same order as the surfaces.
    std::unique_ptr<rb_blend_spl_sur> def(
        convex ? new rb_blend_spl_sur(*sr, *sl, br_pcur, bl_pcur, *spine, spine_range, -r, -r, 0, closure)
               : new rb_blend_spl_sur(*sl, *sr, bl_pcur, br_pcur, *spine, spine_range, r, r, 0, closure));
    def->check_safe_range(0);
    // A periodic spine has no ends to trim at, so the end records are ignored from here on.
    if (closure == 2) start_end = end_end = nullptr;
    bool made;
    // With a record at one end, that end comes from its side points and the other from the spine's
    // range. With none, the surface is grown from a single starting parameter, the middle of an
    // open spine or the start of a periodic one.
    if (start_end) {
        const double t0 = segend_spine_param(start_end, 1, *def);
        const double t1 = end_end ? segend_spine_param(end_end, 0, *def) : spine_range.end_pt();
        made = def->extend_approx_sf(t0, t1, -1.0, 1, b);
    } else if (end_end) {
        made = def->extend_approx_sf(spine_range.start_pt(), segend_spine_param(end_end, 0, *def), -1.0, 1, b);
    } else {
        made = def->make_approximating_surface(-1.0, nullptr,
                                               closure == 2 ? spine_range.start_pt() : spine_range.mid_pt(), b);
    }
    if (!made || def->param_range_v().empty()) {
        free_pcurs();
        return nullptr;
    }
    // The spline now holds the definition, and kept remains a plain pointer into it for the later
    // steps.
    rb_blend_spl_sur* kept = def.release();
    auto s = std::make_unique<spline>(kept);
    const box& box0 = convex ? br : bl;
    const box& box1 = convex ? bl : br;
    // An end trimmed by a record already stops where it should, so extension is limited to open
    // ends without one. A periodic surface is left alone by the loop's own closure test.
    extend_to_support_boxes(*s, *kept, box0, box1, open_at_start && !start_end, open_at_end && !end_end);
    move_seam_from_edge(*s, *kept, blend->entity());
    // Read after the extension and the seam move, as both can change the v range that the springs
    // and the spine are given.
    const interval v = kept->param_range_v();
    // Closure is taken again from the finished surface, because extending it may have altered what
    // the spine alone suggested.
    const int final_closure = bs3_surface_periodic_v(s->sur()) ? 2 : (bs3_surface_closed_v(s->sur()) ? 1 : 0);
    kept->set_closure(final_closure);
    if (convex) s->negate();
    // The definition's first support is the right one for a convex round, the left for a
    // concave one; u = 0 lies on the first.
    const double u_left = convex ? 1.0 : 0.0;
    point_cur left = spring_on(*s, u_left, v, final_closure, *sl, bl_pcur, tol_l);
    point_cur right = spring_on(*s, 1.0 - u_left, v, final_closure, *sr, br_pcur, tol_r);
    // The spine is limited to the same v range as the springs, so the three run side by side.
    point_cur spine_pc(*kept->spine(), v, NULL_REF, NULL_REF, NULL_REF, NULL_REF);
    free_pcurs();
    return new ffblend_geom(left, right, spine_pc, s.get());
}
