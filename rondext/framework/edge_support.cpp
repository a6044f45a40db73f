// Edge and coedge supports: the edge's curve in the edge's direction, its interior coedge,
// edge interferences and the places where the blend's contact reaches the edge's vertices.
#include <cmath>

#include "rondext/abl_errors.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

support_edge::support_edge(ATT_BL_ENT* att, EDGE* e) : support_entity(att) { entity_ = e; }

support_edge::~support_edge() {
    delete crv_cache_;
    delete ed_help_;
}

EDGE* support_edge::edge() const { return static_cast<EDGE*>(entity_); }

support_entity* support_edge::copy() const { return new support_edge(att_, edge()); }

box support_edge::get_box() const { return get_edge_box(edge(), nullptr); }

curve* support_edge::crv() {
    if (crv_cache_ == nullptr && edge() && edge()->geometry()) {
        crv_cache_ = edge()->geometry()->trans_curve(nullptr, edge()->sense() == REVERSED ? 1 : 0);
        if (crv_cache_ && crv_cache_->type() == ellipse_type) crv_cache_->unlimit();
    }
    return crv_cache_;
}

COEDGE* support_edge::interior_coed() const {
    if (edge_dir_ == bl_ed_across || edge() == nullptr) return nullptr;
    COEDGE* c = edge()->coedge();
    if (c && c->sense() == REVERSED && c->partner()) c = c->partner();
    if (c && edge_dir_ == bl_ed_against) c = c->partner();
    if (c && reversed()) c = c->partner();
    return c;
}

FACE* support_edge::lateral_face() const {
    COEDGE* c = interior_coed();
    return c && c->loop() ? c->loop()->face() : nullptr;
}

void support_edge::set_edge_dir(curve* c) {
    position p = edge()->start_pos();
    unit_vector de = crv()->point_direction(p);
    position foot;
    unit_vector dc;
    c->point_perp(p, foot, dc);
    edge_dir_ = dc % de > 0.0 ? bl_ed_with : bl_ed_against;
}

bl_par_info support_edge::param(const position& p, double) {
    double t = crv()->param(p);
    if (crv()->periodic()) {
        double period = crv()->param_period();
        double s = edge()->start_param();
        double e = edge()->end_param();
        for (int guard = 0; t < s - resnor && guard < 64; ++guard) t += period;
        for (int guard = 0; t > e + resnor && guard < 64; ++guard) t -= period;
    }
    return bl_par_info(t);
}

point_support_containment support_edge::edge_range_containment(double t, const interval& range) {
    double r = resabs;
    double s = range.start_pt();
    double e = range.end_pt();
    if (t < s - r) return psc_outside;
    if (t < s + r) return psc_boundary;
    if (t < e - r) return psc_inside;
    if (t < e + r) return psc_boundary;
    return psc_outside;
}

point_support_containment support_edge::on_support(v_bl_contacts*, int) { return psc_no_test; }

blend_int* support_edge::make_int(double t) {
    blend_int* before = nullptr;
    blend_int* after = nullptr;
    if (blend_int* found = lookup(t, before, after)) return found;
    double tol = tolerance();
    position p = spring_ ? spring_->eval_position(t) : position();
    if (spring_ && spring_->crv() && spring_->periodic()) {
        interval r = spring_->param_range();
        if (std::fabs(t - r.start_pt()) < tol)
            if (blend_int* at_end = lookup(r.end_pt())) p = at_end->point();
        if (std::fabs(t - r.end_pt()) < tol)
            if (blend_int* at_start = lookup(r.start_pt())) p = at_start->point();
    }
    double te = param(p, t).t();
    bool at_start = false;
    if ((p - edge()->start_pos()).len() < resabs) {
        p = edge()->start_pos();
        te = edge()->start_param();
        at_start = true;
    } else if ((p - edge()->end_pos()).len() < resabs) {
        p = edge()->end_pos();
        te = edge()->end_param();
    }
    double te_before = te;
    double te_after = te;
    if (crv()->periodic() && edge()->start() == edge()->end() && at_start) {
        if (edge_dir_ == bl_ed_against) te_after = edge()->end_param();
        else te_before = edge()->end_param();
    }
    bl_containment cont;
    bl_containment global(bl_containment::in_cont);
    if (before) {
        auto* b = static_cast<blend_int_edge*>(before);
        cont = b->after_info().cont;
        global = b->after_info().global_cont;
    } else if (after) {
        auto* a = static_cast<blend_int_edge*>(after);
        cont = a->before_info().cont;
        global = a->before_info().global_cont;
    }
    blend_int* n = new blend_int_edge(this, p, t, nullptr, ed_cont_info(cont.value(), te_before, global.value()),
                                      ed_cont_info(cont.value(), te_after, global.value()), 0);
    add_int(n);
    return n;
}

bool support_edge::point_on_edge(const position& q) {
    curve* e_crv = crv();
    double t = e_crv->param(q);
    if ((e_crv->eval_position(t) - q).len() > resabs) return false;
    double s = edge()->start_param();
    double e = edge()->end_param();
    double speed = e_crv->eval_deriv(0.5 * (s + e)).len();
    double d = speed > 0.0 ? resabs / speed : resabs;
    if (e_crv->periodic()) {
        double p = e_crv->param_period();
        if (t <= s - d) t += p;
        if (t >= e + d) t -= p;
    }
    return s - d < t && t < e + d;
}

bool support_edge::vertex_on_spring(const curve& spring, const position& v, const double* hint, bool at_end,
                                    double& t) {
    if (hint) {
        position q;
        vector dq;
        spring.eval(*hint, q, &dq);
        if (dq.len() < resnor) {
            if ((q - v).len() < resabs) {
                t = *hint;
                return true;
            }
            if (point_on_edge(q)) return false;
        }
    }
    t = spring.param(v);
    interval r = spring.param_range();
    if (spring.closed() && r.finite() && (spring.eval_position(r.start_pt()) - v).len() < resabs)
        t = at_end ? r.end_pt() : r.start_pt();
    return (spring.eval_position(t) - v).len() < resabs;
}

namespace {
void set_records(blend_int* i, bl_containment::cont before, bl_containment::cont after, ENTITY* boundary) {
    auto* edge_int = static_cast<blend_int_edge*>(i);
    edge_int->before_info().cont = before;
    edge_int->before_info().global_cont = before;
    edge_int->after_info().cont = after;
    edge_int->after_info().global_cont = after;
    edge_int->set_bdry_ent(boundary);
}

position vertex_position(VERTEX* v) { return v && v->geometry() ? v->geometry()->coords() : position(); }
}  // namespace

void support_edge::imprint_vertex_pts() {
    if (spring_ == nullptr || spring_->crv() == nullptr || crv() == nullptr) return;
    const curve& s = *spring_->crv();
    EDGE* e = edge();
    if (crv()->periodic() && e->start() == e->end()) {
        position v = vertex_position(e->start());
        double t = s.param(v);
        interval r = s.param_range();
        if (s.periodic() && r.finite()) {
            if (t < r.start_pt()) t += r.length();
            else if (t > r.end_pt()) t -= r.length();
        }
        if ((s.eval_position(t) - v).len() < resabs)
            set_records(request_int(t), bl_containment::in_cont, bl_containment::in_cont, e->start());
    } else {
        COEDGE* c = interior_coed();
        if (c && reversed()) c = c->partner();
        if (c) {
            interval r = s.param_range();
            bool hinted = !r.empty() && !crv()->periodic();
            double start_hint = r.start_pt();
            double end_hint = r.end_pt();
            double t = 0.0;
            if (vertex_on_spring(s, vertex_position(c->start()), hinted && r.bounded_below() ? &start_hint : nullptr,
                                 false, t))
                set_records(request_int(t), bl_containment::out_cont, bl_containment::in_cont, c->start());
            if (vertex_on_spring(s, vertex_position(c->end()), hinted && r.bounded_above() ? &end_hint : nullptr,
                                 true, t))
                set_records(request_int(t), bl_containment::in_cont, bl_containment::out_cont, c->end());
        }
    }
    canonicalise_interferences();
}

void support_edge::imprint_face_pts() {
    // The change points onto the edge's faces are roots of a function of the blend spline
    // surface's sections; without the kernel's root finder they cannot be found, and a blend
    // that needs them is refused rather than built with its transitions missing.
    if (ed_help_) abl_raise(ABL_CHG_PT_COMPLEX_EDGE);
}

void support_edge::imprint() {
    imprint_vertex_pts();
    imprint_face_pts();
}

// ---- coedge support --------------------------------------------------------------------------

support_coedge::support_coedge(ATT_BL_ENT* att, COEDGE* c) : support_edge(att, c ? c->edge() : nullptr) {
    entity_ = c;
}

COEDGE* support_coedge::coedge() const { return static_cast<COEDGE*>(entity_); }

EDGE* support_coedge::edge() const { return coedge() ? coedge()->edge() : nullptr; }

support_entity* support_coedge::copy() const { return new support_coedge(att_, coedge()); }

void support_coedge::imprint() { imprint_vertex_pts(); }
