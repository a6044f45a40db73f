// The geometry of a variable-radius blend: its kernel surface, the end and far slices, the
// checks of the marched slices and the request the sheet builder makes. Choices and mended
// behaviours: docs/blending.md, "Variable-radius blend geometry".
#include <cmath>
#include <cstdio>
#include <memory>

#include "crossor/extension.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "rondix/var_blend_extension.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

bool approx_dumps_on() {
    option_header* o = find_option("output_qel_vr_blend_geom");
    return o != nullptr && o->on();
}

[[noreturn]] void raise_vrbl(int code) { sys_error(kernel_vrbln_errmod.message_code(code)); }

std::unique_ptr<surface> face_surface(FACE* f) {
    if (!f || !f->geometry()) return nullptr;
    return std::unique_ptr<surface>(f->geometry()->trans_surface(nullptr, f->sense() == REVERSED));
}

}  // namespace

list_of_contacts& ATTRIB_VAR_BLEND::contacts() {
    if (!contacts_) contacts_ = new list_of_contacts();
    return *contacts_;
}

// ---- the blend surface ---------------------------------------------------------------------

void ATTRIB_VAR_BLEND::make_blend_surf() {
    if (blend_surf_ != nullptr) return;
    CURVE* dc = def_curve();
    if (!dc || !dc->has_equation()) return;
    std::unique_ptr<surface> sl = face_surface(left_face()), sr = face_surface(right_face());
    if (!sl || !sr) return;
    std::unique_ptr<var_radius> rad(make_radius_object());
    if (!rad) return;
    const interval rp = rad_param_range();
    if (rp.finite()) rad->calibrate(rp.start_pt(), rp.end_pt());
    backup();
    std::unique_ptr<curve> c(dc->equation().make_copy());
    if (edge_sense_) c->negate();
    auto* s = new srf_srf_v_bl_spl_sur(*sl, *sr, convex(), *c, v_param_range(), rad.release());
    s->set_fitol(resfit);
    s->add_ref();
    blend_surf_ = s;
}

void ATTRIB_VAR_BLEND::set_surface_radius() {
    if (!blend_surf_) return;
    var_radius* rad = make_radius_object();
    if (rad) {
        const interval rp = rad_param_range();
        if (rp.finite()) rad->calibrate(rp.start_pt(), rp.end_pt());
    }
    blend_surf_->set_radius(rad, rad);
}

v_bl_contacts* ATTRIB_VAR_BLEND::eval_springs(double v, int level, v_bl_contacts* hint, int, int) {
    make_blend_surf();
    return blend_surf_ ? blend_surf_->eval_springs(v, level, hint) : nullptr;
}

double ATTRIB_VAR_BLEND::eval_end_rad_slope(int at_start) {
    make_blend_surf();
    if (!blend_surf_ || !blend_surf_->current_radius()) return 0.0;
    const interval r = rad_param_range();
    return blend_surf_->current_radius()->slope(at_start ? r.start_pt() : r.end_pt());
}

void ATTRIB_VAR_BLEND::add_end_slice(v_bl_contacts* slice, int at_start) {
    if (!slice) return;
    list_of_contacts& list = contacts();
    list.add(slice);
    if (at_start) list.set_first(slice);
    else list.set_last(slice);
}

int ATTRIB_VAR_BLEND::calibrate_v_params() {
    if (!blend_surf_ || !contacts_ || !contacts_->beginning()) return 0;
    const double lo = contacts_->beginning()->v, hi = contacts_->end()->v;
    if (!(hi - lo >= resabs)) return 0;
    backup();
    blend_surf_->set_v_range(interval(lo, hi));
    return 1;
}

int ATTRIB_VAR_BLEND::set_for_blending() {
    if (!def_curve()) raise_vrbl(4);
    if ((first_edge_ == nullptr) != (last_edge_ == nullptr)) {
        backup();
        if (!first_edge_) first_edge_ = last_edge_;
        else last_edge_ = first_edge_;
    }
    if (first_edge_ == nullptr || v_range_.empty()) {
        if (EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr) {
            backup();
            if (!first_edge_) first_edge_ = last_edge_ = e;
            if (v_range_.empty()) set_v_range(v_range_from_edge());
        } else if (v_range_.empty()) {
            const interval r = def_curve_->equation().param_range();
            if (r.empty()) raise_vrbl(5);
            set_v_range(r);
        }
    }
    return 1;
}

// ---- slices at the ends ------------------------------------------------------------------

int is_extreme_slice(const v_bl_contacts* s) {
    if (!s) return 0;
    if (s->left_rad < resabs && s->right_rad < resabs) return 1;
    return (s->left_svec.N() * s->right_svec.N()).len() < 5 * resabs;
}

int is_sound_slice(const v_bl_contacts* s) { return s && s->level >= 0 && s->left_rad >= 0 && s->right_rad >= 0; }

double v_param_at_segend(segend* s, int at_start, var_blend_spl_sur* surf, double* v_guess, int edge_sense) {
    if (s->spine_set) return edge_sense ? -static_cast<double>(s->spine_par) : static_cast<double>(s->spine_par);
    // The mean of the two corners' parameters on the defining curve.
    const curve* c = surf->def_curve();
    const double* g = v_guess;
    const double vl = c->param(s->left_pos(at_start), g);
    const double vr = c->param(s->right_pos(at_start), g);
    return 0.5 * (vl + vr);
}

v_bl_contacts* slice_at_segend(segend* s, int level, int at_start, var_blend_spl_sur* surf, double* v_guess,
                               v_bl_contacts* hint, int edge_sense) {
    if (!s || !surf) return nullptr;
    return surf->eval_springs(v_param_at_segend(s, at_start, surf, v_guess, edge_sense), level, hint);
}

v_bl_contacts* ATTRIB_VAR_BLEND::get_extreme_slice(int at_start, segend* s) {
    list_of_contacts& list = contacts();
    if (v_bl_contacts* marked = at_start ? list.first_slice() : list.last_slice()) {
        if (is_extreme_slice(marked)) blend_surf_->update_legal_range(marked->v, at_start ? 0 : 1);
        return nullptr;
    }
    const int level = (radius_form() == two_ends && !calibrated_) ? 0 : 1;
    const interval range = v_param_range();
    double v = at_start ? range.start_pt() : range.end_pt();
    if (s) {
        if (v_bl_contacts* r = slice_at_segend(s, level, at_start, blend_surf_, &v, nullptr, edge_sense_)) return r;
    }
    if (blend_surf_->periodic_v()) {
        v_bl_contacts* other = at_start ? list.end() : list.beginning();
        v_bl_contacts* r = nullptr;
        if (other && other != (at_start ? list.beginning() : list.end())) {
            r = new v_bl_contacts(*other);
            r->v += (at_start ? -1.0 : 1.0) * blend_surf_->param_period_v();
        } else {
            r = blend_surf_->eval_springs(v, level, nullptr);
        }
        if (!r) return nullptr;
        if (at_start) list.set_first(r);
        else list.set_last(r);
        return r;
    }
    v_bl_contacts* r = blend_surf_->eval_springs(v, level, nullptr);
    if (eval_end_radius(at_start) < resabs || (r && is_extreme_slice(r))) {
        blend_surf_->update_legal_range(v, at_start ? 0 : 1);
        return r;
    }
    if (r && !is_sound_slice(r)) {
        delete r;
        r = nullptr;
    }
    // A round stepping to another section across a tangent edge ends at the vertex, in the plane
    // across the joint: its slice there is its end (docs/blending.md, "Flat sheet ends").
    if (EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr; r && e->start() != e->end()) {
        VERTEX* v = at_start ? e->start() : e->end();
        if (continuation_across_tangent_edge(e, v, nullptr) != nullptr && steps_to_other_round(e, v)) {
            if (at_start) list.set_first(r);
            else list.set_last(r);
            return r;
        }
    }
    // Intercepts with the support faces' other edges and the blends on them.
    COEDGE* left = nullptr;
    COEDGE* right = nullptr;
    if (EDGE* e = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr) {
        left = e->coedge();
        if (left && left->sense() == REVERSED) left = left->partner();
        right = left ? left->partner() : nullptr;
    } else {
        auto first_coedge = [](FACE* f) -> COEDGE* { return f && f->loop() ? f->loop()->start() : nullptr; };
        left = first_coedge(left_face());
        right = first_coedge(right_face());
    }
    auto face_of = [](COEDGE* c) -> FACE* { return c && c->loop() ? c->loop()->face() : nullptr; };
    const double v_mid = base_v_range().mid_pt();
    const int far_half = at_start ? 0 : 1;
    v_bl_contacts* chain_end = r;
    v_bl_contacts* chain = r;
    auto append = [&](v_bl_contacts* s) {
        if (!s) return;
        if (!is_sound_slice(s)) {
            delete s;
            return;
        }
        s->next = nullptr;
        if (chain_end) chain_end->next = s;
        else chain = s;
        chain_end = s;
    };
    if (left)
        append(vbl_find_intercept(r, left, left_face(), !at_start, 1, far_half, v_mid, blend_surf_,
                                  left_face() == face_of(left)));
    if (right)
        append(vbl_find_intercept(r, right, right_face(), at_start, 0, far_half, v_mid, blend_surf_,
                                  right_face() == face_of(right)));
    return chain;
}

// Where the blend ends at a vertex blend: the inner one of its springs' crossings with the
// neighbouring blends round the vertex, or the slice at the setback when that lies further in.
// Mended: a neighbour whose side is unknown (it shares no face with this blend) is skipped.
v_bl_contacts* ATTRIB_VAR_BLEND::get_vert_blend_slice(int at_start) {
    if (!vtx_is_blended(at_start) || is_bi_blend(at_start)) return nullptr;
    make_blend_surf();
    if (!blend_surf_) return nullptr;
    const int level = (radius_form() == two_ends && !calibrated_) ? 0 : 1;
    v_bl_contacts* best = nullptr;
    for (int side : {1, 0}) {
        int nb_at_start = -1, nb_side = -1;
        ATTRIB_FFBLEND* n = find_next_blend(at_start, side, &nb_at_start, &nb_side);
        if (!n || n == this || nb_side < 0 || nb_at_start < 0) continue;
        v_bl_contacts* theirs = nullptr;
        v_bl_contacts* c = int_spring_crvs(at_start, side, n, nb_at_start, nb_side, &theirs);
        if (theirs) {
            if (is_ATTRIB_VAR_BLEND(n)) static_cast<ATTRIB_VAR_BLEND*>(n)->add_end_slice(theirs, nb_at_start);
            else delete theirs;
        }
        if (!c) continue;
        if (level > 0) blend_surf_->slice_derivs(level, c);
        // The inner candidate wins: the greater v at the start, the smaller at the end; a tie
        // keeps the right side's (met second).
        const bool inner = !best || (at_start ? c->v >= best->v : c->v <= best->v);
        if (inner) {
            delete best;
            best = c;
        } else {
            delete c;
        }
    }
    const double t = setback_param(at_start);
    if (best) {
        const bool further_in = at_start ? t > best->v : t < best->v;
        if (further_in) {
            v_bl_contacts* at_setback = blend_surf_->eval_springs(t, level, best);
            delete best;
            best = at_setback;
        }
        return best;
    }
    return blend_surf_->eval_springs(t, level, nullptr);
}

// ---- far slices --------------------------------------------------------------------------

int far_slice_ok(const v_bl_contacts* far, const v_bl_contacts* near) {
    if (!far || far->level < 0 || far->left_rad < 0 || far->right_rad < 0) return 0;
    if (far->level > 0) {
        const double lt = far->def_tan.len(), lc = far->centre_deriv.len();
        if (lt < resmch || lc < resmch || (far->def_tan % far->centre_deriv) / (lt * lc) < 0.15) return 0;
    }
    if (!near || near->level < 0) return 1;
    return 5 * (far->def_pt - near->def_pt).len() >= (far->centre - near->centre).len();
}

v_bl_contacts* find_far_slices(ATTRIB_VAR_BLEND* att) {
    var_blend_spl_sur* surf = att->blend_splsur();
    list_of_contacts& list = att->contacts();
    v_bl_contacts* begin = list.beginning();
    v_bl_contacts* end = list.end();
    if (!surf || surf->periodic_v() || !begin || begin == end) return nullptr;
    const double length = end->v - begin->v;
    const double min_step = length / 200.0;
    v_bl_contacts* chain = nullptr;
    auto try_side = [&](v_bl_contacts* near, double dir) -> v_bl_contacts* {
        if (!surf->legal_v_param(near->v + dir * min_step / 2)) return nullptr;
        for (double s = 0.051 * length; s >= min_step; s /= 2) {
            std::unique_ptr<v_bl_contacts> trial(surf->eval_springs(near->v + dir * s, 1, near));
            if (far_slice_ok(trial.get(), near)) return trial.release();
        }
        return nullptr;
    };
    v_bl_contacts* below = list.first_slice() ? nullptr : try_side(begin, -1.0);
    v_bl_contacts* above = list.last_slice() ? nullptr : try_side(end, 1.0);
    if (above) {
        above->next = below;
        chain = above;
    } else {
        chain = below;
    }
    return chain;
}

// ---- the geometry request ----------------------------------------------------------------

namespace {

// Hands every slice of a chain to the list.
void add_chain(list_of_contacts& list, v_bl_contacts* chain) {
    while (chain) {
        v_bl_contacts* n = chain->next;
        chain->next = nullptr;
        list.add(chain);
        chain = n;
    }
}

// Whether a slice in the radius range runs along the defining curve (mend-free check of the
// marched list): derivatives, a moving centre and springs that do not turn back.
bool slice_runs_on(var_blend_spl_sur* surf, v_bl_contacts* s) {
    if (s->level < 1) surf->slice_derivs(1, s);
    if (s->level < 1 || s->centre_deriv.len() < resabs) return false;
    return s->def_tan % s->centre_deriv > 0 && s->def_tan % s->left_tan > 0 && s->def_tan % s->right_tan > 0;
}

}  // namespace

ffblend_geom* ATTRIB_VAR_BLEND::find_ffblend_geometry(int, int, segend* start, segend* end, const box&) {
    backup();
    if (cached_geometry() != nullptr) return cached_use();
    if (!set_for_blending()) return nullptr;
    if ((setback_at_start() > 0.0 || setback_at_end() > 0.0) && !(setback_param(0) > setback_param(1)))
        sys_error(blending_error_code(BL_SETBACK_TOO_LARGE));
    make_blend_surf();
    if (!blend_surf_) raise_vrbl(0);
    if (!calibrate_radius(start, end) || !extend_rad()) return nullptr;
    // A blend all round a closed curve must come back to its own radius.
    if (blend_surf_->periodic_v() && std::fabs(blend_surf_->end_radius(1) - blend_surf_->end_radius(0)) > resabs)
        raise_vrbl(7);
    list_of_contacts& list = contacts();
    v_bl_contacts* first = get_extreme_slice(1, start);
    if (!first && !list.first_slice()) raise_vrbl(7);
    add_chain(list, first);
    v_bl_contacts* last = get_extreme_slice(0, end);
    if (!last && !list.last_slice()) raise_vrbl(7);
    add_chain(list, last);
    add_chain(list, find_far_slices(this));
    if (!calibrate_v_params()) raise_vrbl(7);

    const double v_lo = list.beginning()->v, v_hi = list.end()->v;
    const bool had_first = list.first_slice() != nullptr, had_last = list.last_slice() != nullptr;
    // The old last slice starts the fresh one there: a slice started from the far end of a blend
    // that runs round much of a circle can settle on the wrong side of it.
    const std::unique_ptr<v_bl_contacts> old_hi(new v_bl_contacts(*list.end()));
    list.remove_all();
    blend_surf_->clear_cache();
    {
        std::unique_ptr<curve> extended(blend_surf_->def_curve()->make_copy());
        extension_info info;
        extend_curve(*extended, interval(v_lo, v_hi), 1, &info);
        blend_surf_->set_def_curve(extended.release());
    }
    if (approx_dumps_on())
        write_approx_geometry(blend_surf_->def_curve());

    {
        const interval whole = blend_surf_->def_curve()->param_range();
        const interval over = whole.empty() ? interval(v_lo, v_hi) : (whole & interval(v_lo, v_hi));
        extend_blend_support(*blend_surf_->left_support(), *blend_surf_, over, 1);
        extend_blend_support(*blend_surf_->right_support(), *blend_surf_, over, 0);
    }
    // Fresh slices at both ends: a failure is an error, never a list without its end.
    v_bl_contacts* lo = blend_surf_->eval_springs(v_lo, 1, nullptr);
    if (!lo) raise_vrbl(7);
    list.add(lo);
    v_bl_contacts* hi = blend_surf_->eval_springs(v_hi, 1, old_hi.get());
    if (!hi) raise_vrbl(7);
    list.add(hi);
    if (had_first) list.set_first(lo);
    if (had_last) list.set_last(hi);
    // Slices at the blend's own ends inside the marched range where a tangent neighbour
    // continues it: the fit passes exactly through the sections there, so that the neighbour's
    // section (a constant round's exact arc) is met within resabs, not within the fit. A piece
    // of a sequence on a defining curve of its own has its radius parameters at the sequence's
    // ends: its own ends, where the next piece of the sequence takes over, are its v range's.
    const interval own = v_param_range();
    const bool in_sequence = edge_seq_start() != edge_seq_end();
    for (const interval& ends : {rad_param_range(), in_sequence ? own : interval()}) {
        for (int at_start : {1, 0}) {
            if (!ends.finite() || ends.empty()) continue;
            const double at = at_start ? ends.start_pt() : ends.end_pt();
            int n_at_start = 0;
            if (!(at > v_lo + resnor && at < v_hi - resnor) || list.locate(at, resnor) ||
                !find_next_smooth_blend(at_start, &n_at_start))
                continue;
            if (v_bl_contacts* s = blend_surf_->eval_springs(at, 1, at - v_lo <= v_hi - at ? lo : hi)) list.add(s);
            else raise_vrbl(7);
        }
    }

    if (!march(resfit)) raise_vrbl(2);
    const interval rp = rad_param_range();
    for (v_bl_contacts* s = list.beginning(); s; s = s->next)
        if (rp.finite() && s->v >= rp.start_pt() - resnor && s->v <= rp.end_pt() + resnor &&
            !slice_runs_on(blend_surf_, s))
            raise_vrbl(7);
    if (list.n_contacts() < 2) raise_vrbl(2);
    ffblend_geom* g = construct_geom();
    if (!g) raise_vrbl(3);
    if (approx_dumps_on())
        write_approx_geometry(g->blend_surf);
    return g;
}
