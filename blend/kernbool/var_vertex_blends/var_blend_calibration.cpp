// Calibration of a variable-radius blend's radius: the radius parameter interval from the
// sequence's ends, the cubic radius that continues a tangent neighbour's slope, and the
// extension of the defining curve and radius over tangent neighbours. Mended behaviours:
// docs/blending.md, "Variable-radius blend geometry".
#include <algorithm>
#include <cmath>
#include <memory>

#include "curvix/bs2_curve.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

ATTRIB_VAR_BLEND* var_blend_of(ENTITY* e) {
    ATTRIB_FFBLEND* a = e ? find_ffblend(e) : nullptr;
    return is_ATTRIB_VAR_BLEND(a) ? static_cast<ATTRIB_VAR_BLEND*>(a) : nullptr;
}

}  // namespace

double set_mid_slope(double d1, double d2, double l1, double l2) {
    if (d1 * d2 < resfit || std::fabs(l1 + l2) < resnor) return 0.0;
    return (d1 + d2) / (l1 + l2);
}

bs2_curve_def* make_cubic_radius_function(double r0, double r1, const double* s0, const double* s1, double p0,
                                          double p1) {
    const double L = p1 - p0;
    if (!(std::fabs(L) >= resnor)) return nullptr;
    double c1 = 0.0, c2 = 0.0;
    if (s0) c1 = r0 + *s0 * L / 3.0;
    if (s1) c2 = r1 - *s1 * L / 3.0;
    if (s1 && !s0) c1 = (r0 + c2) / 2.0;
    else if (s0 && !s1) c2 = (c1 + r1) / 2.0;
    else if (!s0 && !s1) {
        c1 = (2 * r0 + r1) / 3.0;
        c2 = (2 * r1 + r0) / 3.0;
    }
    const position pts[4] = {position(r0, 0, 0), position(c1, 1, 0), position(c2, 2, 0), position(r1, 3, 0)};
    const double knots[8] = {p0, p0, p0, p0, p1, p1, p1, p1};
    return bs2_curve_from_ctrlpts(3, 0, 0, 0, 4, pts, nullptr, resabs, 8, knots, resnor);
}

int ATTRIB_VAR_BLEND::find_end_rad_param(int at_start, segend* s, double* param, ATTRIB_VAR_BLEND** nb) {
    *nb = nullptr;
    EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    EDGE* start_side = edge_sense_ == 0 ? edge_seq_start() : edge_seq_end();
    EDGE* end_side = edge_sense_ == 0 ? edge_seq_end() : edge_seq_start();
    EDGE* q = at_start ? start_side : end_side;
    if (q && q != e) {
        ATTRIB_VAR_BLEND* other = var_blend_of(q);
        *nb = other;
        if (!other || !other->two_ends_calibrated()) return 0;
        const bool same = other->edge_sense() == edge_sense_;
        const double p = (same == (at_start != 0)) ? other->rad_start_param() : other->rad_end_param();
        *param = same ? p : -p;
        return 1;
    }
    *nb = this;
    const interval base = base_v_range();
    const double end_v = at_start ? base.start_pt() : base.end_pt();
    int n_at_start = 0;
    ATTRIB_FFBLEND* n = find_next_smooth_blend(at_start, &n_at_start);
    if (is_ATTRIB_VAR_BLEND(n)) {
        *param = end_v;
        return 1;
    }
    list_of_contacts& list = contacts();
    double guess = end_v;
    if (v_bl_contacts* slice = slice_at_segend(s, 1, at_start, blend_surf_, &guess, nullptr, edge_sense_)) {
        add_end_slice(slice, at_start);
        *param = slice->v;
        return 1;
    }
    if (v_bl_contacts* marked = at_start ? list.first_slice() : list.last_slice()) {
        *param = marked->v;
        return 1;
    }
    // A constant round whose sheet face is made: where its mate at this end meets the blend.
    if (is_ATTRIB_CONST_ROUND(n)) {
        if (double at_mate = end_v; round_mate_param(at_start, n, &at_mate)) {
            *param = at_mate;
            return 1;
        }
        // Without the round's sheet face or a mate the blend ends where its own range does:
        // the round continues it tangentially at the shared vertex (see docs/blending.md).
        *param = end_v;
        return 1;
    }
    // A vertex blend that is not a bi-blend: its slice. An unblended vertex, a bi-blend end or
    // a vertex blend without a slice: the end of the v range.
    if (vtx_is_blended(at_start) && !is_bi_blend(at_start)) {
        if (v_bl_contacts* slice = get_vert_blend_slice(at_start)) {
            add_end_slice(slice, at_start);
            *param = slice->v;
            return 1;
        }
    }
    *param = end_v;
    return 1;
}

// The v where the mate of a neighbouring constant round's sheet meets this blend at one end:
// the mate found from the owner edge's coedge that starts at that end. False without the round's
// sheet face, a coedge or a mate; *param is written only on success.
int ATTRIB_VAR_BLEND::round_mate_param(int at_start, ATTRIB_FFBLEND* round, double* param) {
    EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    if (!e || !round || !round->sheet_face(0) || !blend_surf_) return 0;
    COEDGE* c = e->coedge();
    if (!c) return 0;
    const bool reversed = c->sense() == REVERSED;
    if ((at_start && reversed) || (!at_start && !reversed)) c = c->partner();
    if (!c) return 0;
    ENTITY_LIST pair;
    pair.add(this);
    pair.add(round);
    std::unique_ptr<segend> mate(find_edge_mate(c, pair, 1));
    if (!mate) return 0;
    double guess = *param;
    *param = v_param_at_segend(mate.get(), at_start, blend_surf_, &guess, edge_sense_);
    return 1;
}

double* ATTRIB_VAR_BLEND::find_end_slope(int at_start) {
    int n_at_start = 0;
    ATTRIB_FFBLEND* n = find_next_smooth_blend(at_start, &n_at_start);
    if (!n) return nullptr;
    if (is_ATTRIB_CONST_ROUND(n)) return new double(0.0);
    if (!is_ATTRIB_VAR_BLEND(n)) return nullptr;
    auto* nv = static_cast<ATTRIB_VAR_BLEND*>(n);
    if (same_blend(nv)) return nullptr;
    double l = def_crv_end_tan(at_start).len();
    if (l < resnor) l = 1.0;
    double ln = nv->def_crv_end_tan(n_at_start).len();
    if (ln < resnor) ln = 1.0;
    if (nv->two_ends_calibrated()) {
        double s = nv->eval_end_rad_slope(n_at_start);
        if (at_start == n_at_start) s = -s;
        return new double(l / ln * s);
    }
    const double d = eval_end_radius(at_start) - eval_end_radius(1 - at_start);
    const double dn = nv->eval_end_radius(1 - n_at_start) - nv->eval_end_radius(n_at_start);
    const double len = rad_param_range().length() * l;
    const double lenn = nv->v_param_range().length() * ln;
    double s = set_mid_slope(d, dn, len, lenn);
    if (at_start) s = -s;
    return new double(s * l);
}

int ATTRIB_VAR_BLEND::calibrate_radius(segend* start, segend* end) {
    backup();
    if (!calibrated_) {
        if (!blend_surf_) make_blend_surf();
        if (!blend_surf_ || !extend_def_crv()) return 0;
        double p0 = rad_start_param_, p1 = rad_end_param_;
        ATTRIB_VAR_BLEND *nb0 = nullptr, *nb1 = nullptr;
        const int ok0 = find_end_rad_param(1, start, &p0, &nb0);
        const int ok1 = find_end_rad_param(0, end, &p1, &nb1);
        calibrated_ = 1;
        if (ok0) rad_start_param_ = p0;
        else if (nb0 && nb0 != this) {
            if (!nb0->calibrate_radius(nullptr, nullptr)) {
                calibrated_ = 0;
                return 0;
            }
            rad_start_param_ = nb0->edge_sense() == edge_sense_ ? nb0->rad_start_param() : -nb0->rad_end_param();
        }
        if (ok1) rad_end_param_ = p1;
        else if (nb1 && nb1 != this) {
            if (!nb1->calibrate_radius(nullptr, nullptr)) {
                calibrated_ = 0;
                return 0;
            }
            rad_end_param_ = nb1->edge_sense() == edge_sense_ ? nb1->rad_end_param() : -nb1->rad_start_param();
        }
    }
    if (blend_surf_) blend_surf_->calibrate_radius(rad_start_param_, rad_end_param_);
    if (radius_form() != two_ends) return 1;
    if (edge_seq_start() != edge_seq_end()) return 1;
    const double r0 = eval_end_radius(1), r1 = eval_end_radius(0);
    std::unique_ptr<double> s0(find_end_slope(1)), s1(find_end_slope(0));
    if (s0 || s1) {
        // A cubic that cannot be made (the two radius parameters coincide) keeps the two ends.
        bs2_curve_def* f =
            make_cubic_radius_function(r0, r1, s0.get(), s1.get(), rad_start_param_, rad_end_param_);
        if (f) set_radius(functional, f);
    }
    return 1;
}

// A B-spline of the tangent neighbour's curve at one end of the sequence, running the way
// this blend's defining curve runs: its end (at the start) or its start (at the end) is the
// one nearer to the blend's end point. Null when there is no such neighbour.
bs3_curve ATTRIB_VAR_BLEND::neighbour_piece(int at_start, const position& joint) {
    EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    EDGE* side = (at_start != 0) == (edge_sense_ == 0) ? edge_seq_start() : edge_seq_end();
    if (!e || side != e) return nullptr;
    int n_at_start = 0;
    ATTRIB_FFBLEND* n = find_next_smooth_blend(at_start, &n_at_start);
    const curve* c = nullptr;
    interval r;
    if (is_ATTRIB_VAR_BLEND(n)) {
        auto* nv = static_cast<ATTRIB_VAR_BLEND*>(n);
        CURVE* dc = nv->def_curve();
        if (!dc || !dc->has_equation()) return nullptr;
        c = &dc->equation();
        r = nv->base_v_range();
        if (nv->edge_sense()) r = -r;
    } else if (is_ATTRIB_CONST_ROUND(n) && is_EDGE(n->owner())) {
        EDGE* ne = static_cast<EDGE*>(n->owner());
        if (!ne->geometry()) return nullptr;
        c = &ne->geometry()->equation();
        const double t0 = c->param(ne->start_pos()), t1 = c->param(ne->end_pos());
        r = interval(std::min(t0, t1), std::max(t0, t1));
    }
    if (!c || !r.finite() || r.length() < resnor) return nullptr;
    bs3_curve piece = bs3_curve_make_cur(*c, r.start_pt(), r.end_pt(), resfit);
    if (!piece) return nullptr;
    // Oriented so that it runs into (at the start) or out of (at the end) the blend's curve.
    const interval pr = bs3_curve_range(piece);
    const position first = bs3_curve_position(pr.start_pt(), piece), last = bs3_curve_position(pr.end_pt(), piece);
    const bool toward = (joint - last).len() <= (joint - first).len();
    if (toward != (at_start != 0)) bs3_curve_reverse(piece);
    return piece;
}

// Mended: each neighbour's piece is oriented along the blend, the start piece is joined in
// front of the blend's own curve and the end piece behind it, and the blend's own part keeps
// its parameter v.
int ATTRIB_VAR_BLEND::extend_def_crv() {
    backup();
    if (!is_EDGE(owner()) || !blend_surf_ || !blend_surf_->def_curve()) return 1;
    const curve& d = *blend_surf_->def_curve();
    const interval V = base_v_range();
    if (!V.finite()) return 1;
    bs3_curve before = neighbour_piece(1, d.eval_position(V.start_pt()));
    bs3_curve after = neighbour_piece(0, d.eval_position(V.end_pt()));
    if (!before && !after) return 1;
    // At an end inside its sequence the sequence's own curve runs on past the blend's range (on
    // round the closing vertex of a periodic one): the blend's curve keeps it there, as far again
    // as the blend's own length within the curve's range, in place of a continued end span.
    EDGE* e = static_cast<EDGE*>(owner());
    auto inside_sequence = [&](int at_start) {
        return ((at_start != 0) == (edge_sense_ == 0) ? edge_seq_start() : edge_seq_end()) != e;
    };
    const bool inner_start = inside_sequence(1), inner_end = inside_sequence(0);
    const interval whole = d.param_range();
    const bool bounded = !d.periodic() && whole.finite();
    const double lo = inner_start ? (bounded ? std::max(whole.start_pt(), V.start_pt() - V.length()) : V.start_pt() - V.length())
                                  : V.start_pt();
    const double hi = inner_end ? (bounded ? std::min(whole.end_pt(), V.end_pt() + V.length()) : V.end_pt() + V.length())
                                : V.end_pt();
    bs3_curve b = bs3_curve_make_cur(d, lo, hi, resfit);
    if (b && before) {
        const interval pr = bs3_curve_range(before);
        bs3_curve_reparam(V.start_pt() - pr.length(), V.start_pt(), before);
        if (bs3_curve joined = bs3_curve_connect(before, b, resfit)) {
            bs3_curve_delete(b);
            b = joined;
        }
    }
    if (b && after) {
        const interval pr = bs3_curve_range(after);
        bs3_curve_reparam(V.end_pt(), V.end_pt() + pr.length(), after);
        if (bs3_curve joined = bs3_curve_connect(b, after, resfit)) {
            bs3_curve_delete(b);
            b = joined;
        }
    }
    // A free end (no neighbour there: the blend ends against a face) continues the end span
    // beyond the blend's own range, as the edge's curve did: the far slices past that end are
    // taken before the defining curve is grown to the marched range.
    const bool free_start = !before && !inner_start, free_end = !after && !inner_end;
    if (b && (free_start || free_end)) {
        const interval pr = bs3_curve_range(b);
        const double grow = V.length();
        bs3_curve_extend(b, interval(free_start ? pr.start_pt() - grow : pr.start_pt(), free_end ? pr.end_pt() + grow : pr.end_pt()));
    }
    bs3_curve_delete(before);
    bs3_curve_delete(after);
    if (b) blend_surf_->set_def_curve(new intcurve(new exact_int_cur(b)));
    return 1;
}

// The radius a tangent neighbour at one end continues this blend with, running along this
// blend's v and ending (at the start) or starting (at the end) at the joint, over its own radius
// parameters; its v range in `range`. Null with `ok` 1 when there is no usable neighbour there,
// null with `ok` 0 when the neighbour cannot give a radius (an other kind of blend, or a variable
// blend that cannot be calibrated). Mended: a neighbour whose range is empty is passed over, since
// the extension's length is divided by it.
var_radius* ATTRIB_VAR_BLEND::neighbour_radius(int at_start, interval& range, int& ok) {
    ok = 1;
    EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    EDGE* side = (at_start != 0) == (edge_sense_ == 0) ? edge_seq_start() : edge_seq_end();
    if (!e || side != e) return nullptr;
    int n_at_start = 0;
    ATTRIB_FFBLEND* n = find_next_smooth_blend(at_start, &n_at_start);
    if (!n) return nullptr;
    std::unique_ptr<var_radius> rad;
    if (is_ATTRIB_VAR_BLEND(n)) {
        auto* nv = static_cast<ATTRIB_VAR_BLEND*>(n);
        range = nv->base_v_range();
        if (!range.finite() || range.length() < resnor) return nullptr;
        if (!nv->calibrate_radius(nullptr, nullptr)) {
            ok = 0;
            return nullptr;
        }
        rad.reset(nv->make_radius_object());
        const interval p = nv->rad_param_range();
        if (!rad || !p.finite() || p.length() < resnor) return nullptr;
        rad->calibrate(p.start_pt(), p.end_pt());
        // A blend's v runs along its edge from the edge's start (the edge sense relates v to
        // the curve, not to the edge). A neighbour before this blend whose edge starts at this
        // blend's start, or one after it whose edge ends at this blend's end, runs against it.
        EDGE* ne = is_EDGE(nv->owner()) ? static_cast<EDGE*>(nv->owner()) : nullptr;
        const bool runs_on = !ne || (at_start ? ne->start() != end_vertex(1) : ne->end() != end_vertex(0));
        if (!runs_on) rad->reverse();
    } else if (is_ATTRIB_CONST_ROUND(n) && is_EDGE(n->owner())) {
        EDGE* ne = static_cast<EDGE*>(n->owner());
        range = ne->param_range();
        if (!range.finite() || range.length() < resnor) return nullptr;
        const double r = static_cast<ATTRIB_CONST_ROUND*>(n)->radius();
        rad = std::make_unique<var_rad_two_ends>(r, r);
        rad->set_param_range(range.start_pt(), range.end_pt());
    } else {
        ok = 0;
        return nullptr;
    }
    return rad.release();
}

int ATTRIB_VAR_BLEND::extend_rad() {
    backup();
    if (!calibrated_) return 0;
    if (!is_EDGE(owner()) || !blend_surf_ || !blend_surf_->current_radius()) return 1;
    const curve* d = blend_surf_->def_curve();
    if (!d || d->type() != intcurve_type || !static_cast<const intcurve*>(d)->cur()) return 1;
    const interval B = bs3_curve_range(static_cast<const intcurve*>(d)->cur());
    interval R0, R1;
    int ok0 = 1, ok1 = 1;
    std::unique_ptr<var_radius> rad0(neighbour_radius(1, R0, ok0));
    if (!ok0) return 0;
    std::unique_ptr<var_radius> rad1(neighbour_radius(0, R1, ok1));
    if (!ok1) return 0;
    if (!rad0 && !rad1) return 1;
    const interval V = base_v_range();
    const interval D = rad_param_range();
    if (!V.finite() || !D.finite()) return 1;
    std::unique_ptr<var_radius> rad(blend_surf_->current_radius()->copy());
    // The lengths in radius parameter, in proportion to the defining curve's pieces before and
    // after this blend's own stretch.
    if (rad0) {
        const double P0 = rad0->param_range().length();
        const double ext0 = (V.start_pt() - B.start_pt()) / R0.length() * P0;
        if (ext0 > resnor) {
            rad0->set_param_range(D.start_pt() - ext0, D.start_pt());
            if (var_radius* joined = var_radius_connect(rad0.get(), rad.get())) rad.reset(joined);
        }
    }
    if (rad1) {
        const double P1 = rad1->param_range().length();
        const double ext1 = (B.end_pt() - V.end_pt()) / R1.length() * P1;
        if (ext1 > resnor) {
            rad1->set_param_range(D.end_pt(), D.end_pt() + ext1);
            if (var_radius* joined = var_radius_connect(rad.get(), rad1.get())) rad.reset(joined);
        }
    }
    rad->set_start_param(D.start_pt());
    rad->set_end_param(D.end_pt());
    var_radius* taken = rad.release();
    blend_surf_->set_radius(taken, taken);
    return 1;
}

curve* ATTRIB_VAR_BLEND::find_ffblend_cross_curve(double v) {
    if (!std::isfinite(v)) return nullptr;
    make_blend_surf();
    if (!blend_surf_) return nullptr;
    if (!calibrated_) calibrate_radius(nullptr, nullptr);
    if (blend_surf_->periodic_v()) {
        const double period = blend_surf_->param_period_v();
        const double m = v_param_range().mid_pt();
        if (period > 0.0) {
            while (v < m - period / 2) v += period;
            while (v >= m + period / 2) v -= period;
        }
    }
    v_bl_contacts* slice = blend_surf_->get_slice(v, 0, nullptr);
    if (!slice) return nullptr;
    std::unique_ptr<ratBez_section> section(blend_surf_->get_section(slice, 0));
    if (!section) return nullptr;
    bs3_curve c = var_blend_spl_sur::make_cross_curve(*section);
    return c ? new intcurve(c) : nullptr;
}

curve* ATTRIB_VAR_BLEND::find_ffblend_cross_curve(ffblend_geom*, const plane& cross_plane, const box&, position&,
                                                  position&, position&) {
    make_blend_surf();
    if (!blend_surf_) return nullptr;
    const curve* dc = blend_surf_->def_curve();
    // The plane's root point's foot on the defining curve gives v.
    const double v = dc->param(cross_plane.root_point());
    return find_ffblend_cross_curve(v);
}
