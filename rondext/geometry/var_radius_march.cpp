// The geometry of variable-radius entity-entity blends: which support lies on the left, the
// kernel blend surface of the pair of supports, the march of slices both ways from the start
// slice until the blend leaves its supports, turns over or closes, the supports' parameter
// curves, the approximation and the springs of the spline blend geometry.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rondext/blend_geometries.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondext/var_radius_blend.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"

#include "ent_ent_geometry.hxx"

namespace {

// The step control of the march running now (one march at a time: the library is single
// threaded).
double max_step = 0.0;
double last_step = 0.0;

// The foot of p on the entity of a support: false for an entity without one.
bool foot_on_entity(ENTITY* e, const position& p, position& foot) {
    if (is_FACE(e)) {
        FACE* f = static_cast<FACE*>(e);
        if (!f->geometry()) return false;
        f->geometry()->equation().point_perp(p, foot);
        return true;
    }
    EDGE* edge = is_EDGE(e) ? static_cast<EDGE*>(e) : is_COEDGE(e) ? static_cast<COEDGE*>(e)->edge() : nullptr;
    if (edge == nullptr || edge->geometry() == nullptr) return false;
    edge->geometry()->equation().point_perp(p, foot);
    return true;
}

// The face of a support's entity for its normal: the face itself, or a coedge's loop's face.
FACE* normal_face(ENTITY* e) {
    if (is_FACE(e)) return static_cast<FACE*>(e);
    if (is_COEDGE(e)) {
        COEDGE* c = static_cast<COEDGE*>(e);
        return c->loop() ? c->loop()->face() : nullptr;
    }
    return nullptr;
}

// The unit of a vector, or the zero vector for one too short to have a direction.
vector unit_or_zero(const vector& d) {
    const double l = d.len();
    return l > resnor ? d / l : vector(0, 0, 0);
}

// The normal of a slice's section plane through its centre and contacts.
vector section_normal(const v_bl_contacts* s) { return (s->right_pt - s->centre) * (s->left_pt - s->centre); }

bool blending_debug(int level) { return blending_module_header.level() >= level; }

// The curvature of an edge support's curve at the contact (0 for other supports): the spring
// follows the edge there, so the edge's bending bounds the step as a surface's does.
double edge_curvature(support_entity* s, const position& contact) {
    if (s == nullptr || !(is_EDGE(s->entity()) || is_COEDGE(s->entity()))) return 0.0;
    curve* c = static_cast<support_edge*>(s)->crv();
    if (c == nullptr) return 0.0;
    return c->point_curvature(contact).len();
}

}  // namespace

// ---- sides ---------------------------------------------------------------------------------

int ATT_BL_VR::which_support_is_left() {
    if (which_left_ >= 1) return which_left_;
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    if (s2 == nullptr || def_crv_ == nullptr) return 0;
    position p, a, b;
    if (earmark()) {
        p = earmark()->spine_point;
        a = earmark()->pos1;
        b = earmark()->pos2;
    } else if (help_pos_set()) {
        p = help_pos();
        if (!foot_on_entity(s1->entity(), p, a) || !foot_on_entity(s2->entity(), p, b)) return 0;
    } else {
        // No reference points: nothing to decide from, and nothing cached.
        return 0;
    }
    vector n = (p - a) * (p - b);
    if (n.len() < resnor) {
        vector d1 = p - a, d2 = p - b;
        const double sign = convex() ? -1.0 : 1.0;
        if (d1.len() < resabs) {
            FACE* f = normal_face(s1->entity());
            if (f == nullptr) return 0;
            d1 = sign * vector(zq_get_face_normal(f, a));
        }
        if (d2.len() < resabs) {
            FACE* f = normal_face(s2->entity());
            if (f == nullptr) return 0;
            d2 = sign * vector(zq_get_face_normal(f, b));
        }
        n = d1 * d2;
    }
    position foot;
    unit_vector tangent;
    def_crv_->point_perp(p, foot, tangent);
    double s = n % vector(tangent);
    if (convex()) s = -s;
    which_left_ = s < 0.0 ? 1 : 2;
    return which_left_;
}

support_entity* ATT_BL_VR::left_support() {
    const int w = which_support_is_left();
    support_entity* first = support();
    if (w < 1 || first == nullptr) return nullptr;
    return w == 1 ? first : first->next();
}

support_entity* ATT_BL_VR::right_support() {
    const int w = which_support_is_left();
    support_entity* first = support();
    if (w < 1 || first == nullptr) return nullptr;
    return w == 1 ? first->next() : first;
}

// ---- the blend surface -----------------------------------------------------------------------

namespace {

// What one side of the blend rests on for the kernel's surface: the support surface (a copy
// oriented like its face) and, for an edge or a coedge, the edge's curve as it runs. A face
// gives its surface alone; an edge the face of its interior coedge under its curve; a coedge
// (a tangent-edge blend) its own loop's face. False for any other entity.
struct side_geometry {
    std::unique_ptr<surface> surf;
    std::unique_ptr<curve> crv;
};

// The curve support's curve is unlimited: a foot on a limited curve stops at its end, which
// would make slices past the edge's end that touch its end point instead of its line; the march
// ends there by the edge support's containment.
std::unique_ptr<curve> support_curve_of(EDGE* e) {
    std::unique_ptr<curve> c(ent_ent_geometry::edge_running_curve(e));
    if (c) c->unlimit();
    return c;
}

bool side_of(support_entity* s, curve* def, side_geometry& out) {
    ENTITY* e = s->entity();
    if (is_FACE(e)) {
        out.surf = ent_ent_geometry::oriented_face_surface(static_cast<FACE*>(e));
        return out.surf != nullptr;
    }
    if (is_COEDGE(e)) {
        auto* c = static_cast<COEDGE*>(e);
        out.crv = support_curve_of(c->edge());
        out.surf = ent_ent_geometry::oriented_face_surface(c->loop() ? c->loop()->face() : nullptr);
        return out.crv != nullptr;
    }
    if (is_EDGE(e)) {
        auto* se = static_cast<support_edge*>(s);
        out.crv = support_curve_of(se->edge());
        if (out.crv == nullptr) return false;
        se->set_edge_dir(def);
        out.surf = ent_ent_geometry::oriented_face_surface(se->lateral_face());
        return true;
    }
    return false;
}

const char* pair_trace(ENTITY* left, ENTITY* right) {
    const bool l_face = is_FACE(left), r_face = is_FACE(right);
    if (l_face && r_face) return "In face-face blend\n";
    if (!l_face && !r_face) return "In edge-edge blend\n";
    return l_face ? "In face-edge blend\n" : "In edge-face blend\n";
}

}  // namespace

int ATT_BL_VR::make_blend_surf() {
    if (blend_srf_) return 1;
    if (def_crv_ == nullptr || left_rad_ == nullptr) return 0;
    backup();
    support_entity* L = left_support();
    support_entity* R = right_support();
    if (L == nullptr || R == nullptr) return 0;
    L->set_spring_cur_sense(1);
    R->set_spring_cur_sense(0);
    // Faces, edges and coedges (the tangent-edge blend's) make a surface; a vertex none.
    side_geometry sides[2];
    if (!side_of(L, def_crv_, sides[0]) || !side_of(R, def_crv_, sides[1])) return 0;
    // The sections cross the split's edge past its ends too (the sheet runs on to its caps):
    // its curve is taken whole, not limited to the edge.
    for (int k = 0; k < 2; ++k)
        if (crossed_by_sections_ && (k == 0 ? L : R)->entity() == crossed_by_sections_ && sides[k].crv)
            sides[k].crv->unlimit();
    if (blending_debug(20)) vorn_fprintf(debug_file_ptr, pair_trace(L->entity(), R->entity()));
    std::unique_ptr<var_radius> lr(left_rad_->copy());
    std::unique_ptr<var_radius> rr(right_rad_ && right_rad_ != left_rad_ ? right_rad_->copy() : nullptr);
    const interval range = lr->param_range();
    var_blend_spl_sur* made = nullptr;
    const curve* lc = sides[0].crv.get();
    const curve* rc = sides[1].crv.get();
    const surface* ls = sides[0].surf.get();
    const surface* rs = sides[1].surf.get();
    if (lc && rc) {
        made = new crv_crv_v_bl_spl_sur(ls, lc, rs, rc, convex(), *def_crv_, range, lr.release(), rr.release());
    } else if (lc || rc) {
        made = new crv_srf_v_bl_spl_sur(ls, lc, rs, rc, convex(), *def_crv_, range, lr.release(), rr.release());
    } else {
        made = new srf_srf_v_bl_spl_sur(*ls, *rs, convex(), *def_crv_, range, lr.release(), rr.release());
    }
    if (crossed_by_sections_ && L->entity() == crossed_by_sections_) made->set_contact_in_section(1);
    if (crossed_by_sections_ && R->entity() == crossed_by_sections_) made->set_contact_in_section(0);
    made->set_cross_section(cross_section_);
    made->set_fitol(resfit);
    made->add_ref();
    blend_srf_ = made;
    return 1;
}

// ---- the march -------------------------------------------------------------------------------

v_bl_contacts* ATT_BL_VR::get_start_slice() {
    if (blend_srf_ == nullptr) return nullptr;
    double vs = 0.0;
    position guess;
    if (earmark()) {
        vs = earmark()->param;
        guess = earmark()->spine_point;
    } else if (help_pos_set() && def_crv_) {
        vs = def_crv_->param(help_pos());
        guess = help_pos();
    } else {
        return nullptr;
    }
    // The reference point seeds the centre: between curve supports it picks the ball's side.
    return blend_srf_->eval_springs_near(vs, 1, guess);
}

double ATT_BL_VR::march_step(v_bl_contacts* slice, int forward, int init) {
    if (init) {
        max_step = left_rad_->param_range().length() / 8.0;
        last_step = max_step;
        return 0.0;
    }
    const double tol = resfit;
    double step = last_step;
    if (slice != nullptr && slice->level >= 1) {
        const double kl = std::max(std::fabs(slice->left_svec.kn(slice->left_tan)),
                                   edge_curvature(left_support(), slice->left_pt));
        const double kr = std::max(std::fabs(slice->right_svec.kn(slice->right_tan)),
                                   edge_curvature(right_support(), slice->right_pt));
        if (kl > resabs || kr > resabs) {
            const bool use_left = kl > kr;
            const double k = use_left ? kl : kr;
            const double speed = (use_left ? slice->left_tan : slice->right_tan).len();
            // The chord of a circle of curvature k whose sagitta is tol, as a change of v.
            step = speed > 0.0 ? 6.0 * 2.0 * std::sqrt(2.0 * tol / k) / speed : max_step;
        } else {
            step = max_step;
        }
        step *= std::fabs(unit_or_zero(slice->def_tan) % unit_or_zero(slice->centre_deriv));
    }
    if (step > max_step) step = max_step;
    last_step = step;
    return forward ? step : -step;
}

march_status_values ATT_BL_VR::march_status(v_bl_contacts* slice, v_bl_contacts* previous, v_bl_contacts* start) {
    if (slice == nullptr) return march_no_slice;
    support_entity* L = left_support();
    support_entity* R = right_support();
    if ((L && L->on_support(slice, 1) == psc_outside) || (R && R->on_support(slice, 0) == psc_outside))
        return march_off_support;
    if (previous && section_normal(slice) % section_normal(previous) < 0.0) return march_turned;
    if (blend_srf_->periodic_v() && contact_list_ && contact_list_->beginning() &&
        blend_srf_->param_range_v().length() <= std::fabs(start->v - slice->v))
        return march_closed;
    return march_continue;
}

int ATT_BL_VR::march(v_bl_contacts* start, int forward, int& closed) {
    if (start == nullptr) return 0;
    backup();
    list_of_contacts& list = contacts();
    double v = start->v;
    v_bl_contacts* current = start;
    march_step(start, forward, 1);
    // A march that cannot move, or that would need more slices than the defining curve holds
    // at the smallest step allowed, fails instead of running on.
    const double spine_length = def_crv_->param_range().length();
    const double slice_bound = std::ceil(spine_length / resnor) + 2.0;
    march_status_values status = march_continue;
    for (double count = 0.0; status == march_continue; count += 1.0) {
        if (count > slice_bound) return 0;
        v_bl_contacts* previous = current;
        const double step = march_step(previous, forward, 0);
        if (!(std::fabs(step) >= resnor)) return 0;
        v += step;
        if (v_bl_contacts* found = list.locate(v, resnor)) {
            current = found;
            continue;
        }
        current = blend_srf_->eval_springs(v, 1, previous, 0, 0);
        status = march_status(current, previous, start);
        if (status == march_continue) list.add(current);
    }
    if (status == march_closed) {
        delete current;
        add_final_slices(start);
        closed = 1;
    } else if (current) {
        // The slice that stopped the march is kept, so the marched range reaches past the ends.
        list.add(current);
    }
    return 1;
}

void ATT_BL_VR::add_final_slices(v_bl_contacts* start) {
    const double len = def_crv_->param_range().length();
    list_of_contacts& list = contacts();
    if (v_bl_contacts* a = blend_srf_->eval_springs(start->v, 1, nullptr, 0, 0)) list.add(a);
    if (v_bl_contacts* b = blend_srf_->eval_springs(start->v + len, 1, nullptr, 0, 0)) list.add(b);
}

// ---- the geometry ----------------------------------------------------------------------------

namespace {

// The exact parameter curve through one side's contacts of every slice, over the slices' v.
bs2_curve contact_pcurve(const list_of_contacts& list, int left) {
    std::vector<par_pos> uv;
    for (v_bl_contacts* s = list.beginning(); s; s = s->next) uv.push_back(left ? s->left_uv : s->right_uv);
    if (uv.size() < 2) return nullptr;
    bs2_curve c = bs2_curve_interp(static_cast<int>(uv.size()), uv.data(), nullptr, nullptr, 0.0, nullptr);
    if (c) bs2_curve_reparam(c, list.beginning()->v, list.end()->v);
    return c;
}

}  // namespace

blend_geom* ATT_BL_VR::make_blend_geom1() {
    if (def_crv_ == nullptr) return nullptr;
    const interval range = def_crv_->param_range();
    if (!range.finite() || !(range.length() > 0.0)) return nullptr;
    if (left_rad_ == nullptr) return nullptr;
    left_rad_->calibrate(range.start_pt(), range.end_pt());
    if (right_rad_ && right_rad_ != left_rad_) right_rad_->calibrate(range.start_pt(), range.end_pt());
    if (cross_section_) cross_section_->calibrate_v_params(range.start_pt(), range.end_pt());
    if (!make_blend_surf()) return nullptr;
    v_bl_contacts* start = get_start_slice();
    if (start == nullptr) return nullptr;
    const double vs = start->v;
    int closed = 0;
    int marched = march(start, 1, closed);
    if (marched && !closed) {
        int backward_closed = 0;
        marched = march(start, 0, backward_closed);
    }
    // The start slice joins the list unless a slice is there already.
    list_of_contacts& list = contacts();
    if (list.locate(vs, resnor)) delete start;
    else list.add(start);
    if (!marched || list.n_contacts() < 2) return nullptr;

    support_entity* L = left_support();
    support_entity* R = right_support();
    bs2_curve side_pcur[2] = {nullptr, nullptr};
    {
        const list_of_contacts snapshot(list);
        support_entity* sides[2] = {L, R};
        for (int k = 0; k < 2; ++k) {
            support_entity* s = sides[k];
            if (!is_FACE(s->entity())) continue;
            surface* sf = static_cast<support_face*>(s)->sf();
            if (sf == nullptr || !sf->parametric()) continue;
            side_pcur[k] = contact_pcurve(snapshot, k == 0);
            if (side_pcur[k]) ent_ent_geometry::replace_other_pcur(s, bs2_curve_copy(side_pcur[k]), sf);
        }
    }
    blend_srf_->set_left_bs2_curve(side_pcur[0] ? bs2_curve_copy(side_pcur[0]) : nullptr);
    blend_srf_->set_right_bs2_curve(side_pcur[1] ? bs2_curve_copy(side_pcur[1]) : nullptr);
    bs2_curve_delete(side_pcur[0]);
    bs2_curve_delete(side_pcur[1]);

    const interval marched_range(list.beginning()->v, list.end()->v);
    const interval inner(marched_range.interpolate(0.2), marched_range.interpolate(0.8));
    blend_srf_->set_v_range(inner);
    const int fit_slices = list.n_contacts() < 4 ? 4 : list.n_contacts();
    if (!blend_srf_->make_approximating_surface(inner.start_pt(), inner.end_pt(), fit_slices)) return nullptr;
    // The kernel grows the fit from the inner range over the whole marched range.
    if (!blend_srf_->extend_approx_sf(marched_range.start_pt(), marched_range.end_pt(), 0.0, 0)) return nullptr;

    auto* kind = static_cast<var_blend_spl_sur*>(blend_srf_->copy());
    auto* s = new spline(kind);
    const interval vr = blend_srf_->param_range_v();
    const int closure = blend_srf_->closure();
    using ent_ent_geometry::constant_u_line;
    ent_ent_geometry::replace_spring(R, new bl_point_curve(s->v_param_line(1.0), constant_u_line(1.0, vr, closure), s), 0);
    ent_ent_geometry::replace_spring(L, new bl_point_curve(s->v_param_line(0.0), constant_u_line(0.0, vr, closure), s), 1);
    support_entity* sides[2] = {L, R};
    for (int side = 0; side < 2; ++side) {
        if (!is_EDGE(sides[side]->entity())) continue;
        auto* e = static_cast<support_edge*>(sides[side]);
        delete e->ed_help();
        e->set_ed_help(new ed_help_pt(blend_srf_, side, convex()));
    }
    auto* g = new blend_geom_spl(this, s, kind, resabs);
    g->set_first_at_u0(support() == L ? 1 : 0);
    ent_ent_geometry::output_approx_geometry(s);
    set_geometry(g);
    return g;
}
