// Edge and coedge supports: the edge's curve in the edge's direction, its interior coedge,
// edge interferences and the places where the blend's contact reaches the edge's vertices.
#include <cmath>
#include <memory>
#include <utility>

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/change_points.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"

#include "interference_merge.hxx"

support_edge::support_edge(ATT_BL_ENT* att, EDGE* e) : support_entity(att) { entity_ = e; }

// The support owns both the cached curve and the helper data, so callers of crv() must not delete
// what they get.
support_edge::~support_edge() {
    delete crv_cache_;
    delete ed_help_;
}

// The cast is unchecked and holds while entity_ is an EDGE. support_coedge stores a COEDGE in the
// same field and therefore has its own edge().
EDGE* support_edge::edge() const { return static_cast<EDGE*>(entity_); }

// Just the attribute and the edge carry over; the direction, helper data and interferences have to
// be set up again on the copy.
support_entity* support_edge::copy() const { return new support_edge(att_, edge()); }

box support_edge::get_box() const { return get_edge_box(edge(), nullptr); }

// Built on first use and then kept, already reversed for a reversed edge, so its parameter runs
// with the edge. It is null while the edge has no geometry, and callers must check for that.
curve* support_edge::crv() {
    if (crv_cache_ == nullptr && edge() && edge()->geometry()) {
        crv_cache_ = edge()->geometry()->trans_curve(nullptr, edge()->sense() == REVERSED ? 1 : 0);
        if (crv_cache_ && crv_cache_->type() == ellipse_type) crv_cache_->unlimit();
    }
    return crv_cache_;
}

// Starting from the forward coedge, an opposing spring and a reversed support each step to the
// partner, so the two together cancel out. The result is null for an edge running across the
// blend, or when a needed partner is absent.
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
    // Without both curves there is no direction to compare: the sense stays as it was.
    if (c == nullptr || crv() == nullptr) return;
    position p = edge()->start_pos();
    unit_vector de = crv()->point_direction(p);
    position foot;
    unit_vector dc;
    c->point_perp(p, foot, dc);
    // Tangents are compared at the edge's start alone; exactly perpendicular ones count as
    // against.
    edge_dir_ = dc % de > 0.0 ? bl_ed_with : bl_ed_against;
}

bl_par_info support_edge::param(const position& p, double) {
    // An edge without a curve has no parameters to give.
    if (crv() == nullptr) return bl_par_info();
    double t = crv()->param(p);
    if (crv()->periodic()) {
        double period = crv()->param_period();
        double s = edge()->start_param();
        double e = edge()->end_param();
        // Raising comes first and lowering second, so a foot that fits nowhere ends below the
        // range. With period 6 and range 1 to 2, 0.5 rises to 6.5 and falls back to 0.5, while
        // range 5 to 8 takes 1 to 7. The guards bound the loops at 64 periods each.
        for (int guard = 0; t < s - resnor && guard < 64; ++guard) t += period;
        for (int guard = 0; t > e + resnor && guard < 64; ++guard) t -= period;
    }
    return bl_par_info(t);
}

// The tolerance is applied directly to the parameter. A range no longer than twice resabs has no
// inside: its parameters are boundary or outside.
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

point_support_containment support_edge::on_support(v_bl_contacts* contacts, int which) {
    // A failed slice has no contact to test.
    EDGE* e = edge();
    if (contacts == nullptr || contacts->level < 0 || e == nullptr || e->geometry() == nullptr ||
        !e->geometry()->has_equation())
        return psc_no_test;
    const curve& c = e->geometry()->equation();
    double t = c.param(contacts->spring_pt(which ? 1 : 0));
    // The edge's range runs along the edge; the curve's parameter is negated on a reversed edge.
    if (e->sense() == REVERSED) t = -t;
    // On a periodic curve (a rim) the foot's parameter may lie a whole period off the edge's
    // range: it is brought into it first, in one step.
    const interval range = e->param_range();
    const double period = c.periodic() ? c.param_period() : 0.0;
    // With period 6 and range 5 to 8, a foot at 1 gives floor(-4/6) = -1 and moves to 7. Adding
    // resnor keeps a parameter just short of the start from being sent a whole period up.
    if (period > 0.0 && range.finite() && (t < range.start_pt() - resnor || t > range.end_pt() + resnor))
        t -= period * std::floor((t - range.start_pt() + resnor) / period);
    return edge_range_containment(t, range);
}

// Returns the interference already at t, or adds a new one that changes no containment: both its
// sides take the state of the stretch it falls in.
blend_int* support_edge::make_int(double t) {
    blend_int* before = nullptr;
    blend_int* after = nullptr;
    if (blend_int* found = lookup(t, before, after)) return found;
    double tol = tolerance();
    position p = spring_ ? spring_->eval_position(t) : position();
    // Both ends of a periodic spring are one place in space, so the point is taken from the
    // interference at the other end, if there is one, to keep the two identical.
    if (spring_ && spring_->crv() && spring_->periodic()) {
        interval r = spring_->param_range();
        if (std::fabs(t - r.start_pt()) < tol)
            if (blend_int* at_end = lookup(r.end_pt())) p = at_end->point();
        if (std::fabs(t - r.end_pt()) < tol)
            if (blend_int* at_start = lookup(r.start_pt())) p = at_start->point();
    }
    double te = param(p, t).t();
    bool at_start = false;
    // Snapping to the vertex gives exact position and parameter. On a closed edge both vertices
    // match, and the start wins because it is tested first; the seam step below relies on that.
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
    // At the seam of a closed edge the edge parameter jumps. For an edge range of 0 to 6, a spring
    // running with the edge arrives at 6 and leaves at 0; one running against it arrives at 0 and
    // leaves at 6.
    if (crv() && crv()->periodic() && edge()->start() == edge()->end() && at_start) {
        if (edge_dir_ == bl_ed_against) te_after = edge()->end_param();
        else te_before = edge()->end_param();
    }
    bl_containment cont;
    bl_containment global(bl_containment::in_cont);
    // The preceding neighbour's after side describes this stretch, and failing that the following
    // neighbour's before side. With no neighbour the global containment starts as in.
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

// Needs a curve from crv(), which imprint_vertex_pts checks before it gets here.
bool support_edge::point_on_edge(const position& q) {
    curve* e_crv = crv();
    double t = e_crv->param(q);
    if ((e_crv->eval_position(t) - q).len() > resabs) return false;
    double s = edge()->start_param();
    double e = edge()->end_param();
    double speed = e_crv->eval_deriv(0.5 * (s + e)).len();
    // Turns the distance tolerance into a parameter tolerance through the speed at mid-range: at
    // speed 10, d is a tenth of resabs.
    double d = speed > 0.0 ? resabs / speed : resabs;
    if (e_crv->periodic()) {
        double p = e_crv->param_period();
        if (t <= s - d) t += p;
        if (t >= e + d) t -= p;
    }
    return s - d < t && t < e + d;
}

// Finds the spring parameter at which the spring meets the vertex. The hint is the matching end of
// the spring's range; t may have been written even when the result is false.
bool support_edge::vertex_on_spring(const curve& spring, const position& v, const double* hint, bool at_end,
                                    double& t) {
    if (hint) {
        position q;
        vector dq;
        spring.eval(*hint, q, &dq);
        // Where the spring has almost no speed, projecting onto it can't give a dependable
        // parameter, so the end point itself is tested. If that point lies elsewhere on the edge,
        // the spring stops short of the vertex and there is no meeting.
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
    // On a closed spring the seam point has two parameters; at_end picks the one belonging to the
    // end being sought.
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
        // A closed edge has no end to run off, so passing its one vertex leaves the containment in
        // on both sides.
        if ((s.eval_position(t) - v).len() < resabs)
            set_records(request_int(t), bl_containment::in_cont, bl_containment::in_cont, e->start());
    } else {
        COEDGE* c = interior_coed();
        // Undoes the reversal made by interior_coed, so that the coedge runs along the spring: its
        // start is where the spring enters the edge, its end where it leaves. The out-to-in and
        // in-to-out records below depend on this.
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

namespace {
bool entered(const blend_int_edge* i) { return i->before().out() && !i->after().out(); }
bool left(const blend_int_edge* i) { return !i->before().out() && i->after().out(); }

// On and unknown have no opposite and come back unchanged.
bl_containment::cont opposite(bl_containment c) {
    if (c.out()) return bl_containment::in_cont;
    if (c.in()) return bl_containment::out_cont;
    return c.value();
}

// A root type read as a containment: 3 on, b in, a out, anything else undetermined.
bl_containment::cont type_containment(int type, int a, int b) {
    if (type == 3) return bl_containment::on_cont;
    if (type == b) return bl_containment::in_cont;
    if (type == a) return bl_containment::out_cont;
    return bl_containment::unk_cont;
}

void set_both(ed_cont_info& info, bl_containment::cont c) {
    info.cont = c;
    info.global_cont = c;
}
}  // namespace

// The interference at t; with `types` its containments become the root types read as
// containments and its boundary the given entity; stationary -1 leaves the flag alone.
blend_int_edge* support_edge::classified_int(double t, const int* types, int a, int b, ENTITY* boundary,
                                             int stationary) {
    auto* i = static_cast<blend_int_edge*>(request_int(t));
    if (types) {
        set_both(i->before_info(), type_containment(types[0], a, b));
        set_both(i->after_info(), type_containment(types[1], a, b));
        i->set_bdry_ent(boundary);
    }
    if (stationary >= 0) i->set_stationary(stationary);
    return i;
}

// At a stationary end the blend begins or stops, so the low end goes out to in and the high end in
// to out. A record that already has a boundary is replaced, and the boundary cleared, only if it
// says out on the side facing the range; otherwise just the flag is set.
void support_edge::stationary_rule(double t, bool low_end) {
    auto* i = static_cast<blend_int_edge*>(request_int(t));
    i->set_stationary(1);
    bool clear = i->bdry_ent() && ((low_end && i->after().out()) || (!low_end && i->before().out()));
    if (i->bdry_ent() == nullptr || clear) {
        set_both(i->before_info(), low_end ? bl_containment::out_cont : bl_containment::in_cont);
        set_both(i->after_info(), low_end ? bl_containment::in_cont : bl_containment::out_cont);
        if (clear) i->set_bdry_ent(nullptr);
    }
}

void support_edge::classify_roots(CHANGE_POINT_FUNCTION& fn, const CHANGE_POINT_FVAL& low, const CHANGE_POINT_FVAL& high,
                                  COEDGE* c, int a, int b) {
    // Both ends need an interference even if no root falls there, so that the new list spans the
    // whole stretch.
    classified_int(low.t(), nullptr, a, b, nullptr, -1);
    classified_int(high.t(), nullptr, a, b, nullptr, -1);
    for (ROOT* root = fn.first_root(); root; root = root->next()) {
        const auto* value = static_cast<const CHANGE_POINT_FVAL*>(root->fval());
        // Only a root where the contact direction is along the face normal is a change point:
        // the others are where the normal merely lies in the plane of contact and spine.
        if (!value->true_change_pt()) continue;
        // Type 3 would be read as on. Outside a coincident region that can't be claimed, so it
        // becomes 2, which reads as undetermined.
        root->set_types(root->entry_type() == 3 ? 2 : root->entry_type(), root->leave_type() == 3 ? 2 : root->leave_type());
        if (FVAL* end = root->coi_region()) {
            // A coincident region gives two records with on between them. With a = 1, b = 0, entry
            // 1 and leave 0, the first reads out to on and the second on to in.
            int entering[2] = {root->entry_type(), 3};
            int leaving[2] = {3, root->leave_type()};
            classified_int(value->t(), entering, a, b, c, -1);
            classified_int(static_cast<CURVE_FVAL*>(end)->t(), leaving, a, b, c, -1);
        } else {
            int types[2] = {root->entry_type(), root->leave_type()};
            classified_int(value->t(), types, a, b, c, -1);
        }
    }
    // Runs after the roots because it may overrule what they recorded at the ends of the stretch.
    if (low.stationary_pt()) stationary_rule(low.t(), true);
    if (high.stationary_pt()) stationary_rule(high.t(), false);
}

void support_edge::merge_edge_interferences(blend_int* old_list) {
    merge_interferences(old_list, [this](blend_int* mi, blend_int* ni) {
        auto* m = static_cast<blend_int_edge*>(mi);
        auto* n = static_cast<blend_int_edge*>(ni);
        // One record enters where the other leaves. That is accepted, with m kept as it is, when
        // both come from coedges or m marks a vertex; other pairs raise the complex-edge error.
        if ((entered(m) && left(n)) || (left(m) && entered(n))) {
            bool coedges = is_COEDGE(m->bdry_ent()) && is_COEDGE(n->bdry_ent());
            if (!coedges && !is_VERTEX(m->bdry_ent())) abl_raise(ABL_CHG_PT_COMPLEX_EDGE);
            return;
        }
        if (is_COEDGE(m->bdry_ent()) && n->bdry_ent()) {
            if (edge_dir_ != bl_ed_across) abl_raise(ABL_CHG_PT_COMPLEX_EDGE);
            m->set_bdry_ent(edge());
        } else if (m->bdry_ent() == nullptr && (n->bdry_ent() || n->stationary())) {
            ed_cont_info& nb = n->before_info();
            ed_cont_info& na = n->after_info();
            // If n knows just one side, the other is taken as its opposite before copying, so in
            // followed by unknown becomes in followed by out.
            if (nb.cont.unk() != na.cont.unk()) {
                if (nb.cont.unk()) set_both(nb, opposite(na.cont));
                else set_both(na, opposite(nb.cont));
            }
            m->set_bdry_ent(n->bdry_ent());
            m->before_info().cont = nb.cont;
            m->before_info().global_cont = nb.global_cont;
            m->after_info().cont = na.cont;
            m->after_info().global_cont = na.global_cont;
        }
        if (!m->stationary()) m->set_stationary(n->stationary());
    });
}

// Finds change points against the face of the interior coedge for flag 1, or of its partner for
// flag 0. The caller must have checked ed_help_; a missing face, geometry or surface leaves the
// interferences untouched.
void support_edge::face_pass(int flag) {
    COEDGE* c = interior_coed();
    if (c && flag == 0) c = c->partner();
    FACE* f = c && c->loop() ? c->loop()->face() : nullptr;
    if (f == nullptr || f->geometry() == nullptr || ed_help_->surf == nullptr) return;
    std::unique_ptr<surface> F(f->geometry()->trans_surface(nullptr, f->sense() == REVERSED ? 1 : 0));
    int a = 1, b = 0;
    auto swap_types = [&] { std::swap(a, b); };
    // Each condition reverses which root type means in, so pairs cancel: side 1 on a convex edge
    // with flag 1 ends at a = 1, b = 0 again, and flag 0 gives a = 0, b = 1.
    if (ed_help_->side == 1) swap_types();
    if (ed_help_->convex) swap_types();
    if (flag == 0) swap_types();
    // The old list is set aside and still read to find the stretches, while the new records
    // collect in an empty list; the two are joined at the end.
    blend_int* old_list = interferences_;
    interferences_ = nullptr;
    blend_int* i = old_list;
    while (true) {
        while (i && i->global_after().out()) i = i->next();
        // A stretch needs two interferences to bound it. Records out-in, in-in and in-out at 0, 2
        // and 5 give one stretch from 0 to 5, since the walk for j passes the middle one.
        if (i == nullptr || i->next() == nullptr) break;
        blend_int* j = i->next();
        while (j->next() && j->global_after().in_on()) j = j->next();
        CHANGE_POINT_FUNCTION fn(*ed_help_->surf, *F, ed_help_->side);
        // The function hands out a single reused value, so the low end must be copied before the
        // high end is evaluated.
        std::unique_ptr<FVAL> low(fn.fval(i->param(), 'U')->copy());
        std::unique_ptr<FVAL> high(fn.fval(j->param(), 'U')->copy());
        fn.seek(low.get(), high.get(), 0);
        classify_roots(fn, static_cast<CHANGE_POINT_FVAL&>(*low), static_cast<CHANGE_POINT_FVAL&>(*high), c, a, b);
        i = j->next();
    }
    canonicalise_interferences();
    merge_edge_interferences(old_list);
}

void support_edge::stationary_case() {
    const auto& tor = static_cast<const torus&>(*att_->geometry()->blend_surface());
    position p = spring_->eval_position(0.0);
    double te = param(p, spring_->param_range().mid_pt()).t();
    COEDGE* c = edge()->coedge();
    if (c && c->sense() == REVERSED && c->partner()) c = c->partner();
    if (c == nullptr) return;
    COEDGE* c2 = c->partner();
    std::unique_ptr<curve> equator(tor.v_param_line(0.0));
    if (!equator) return;
    blend_int* aside = nullptr;
    for (COEDGE* side : {c, c2}) {
        if (side == nullptr) continue;
        // The partner runs the other way along the edge, so its parameter is the negated one.
        double at = side == c ? te : -te;
        unit_vector n = coedge_param_norm(side, at);
        unit_vector d = coedge_param_dir(side, at);
        position foot;
        unit_vector e;
        double s = 0.0;
        equator->point_perp(tor.centre() - std::fabs(tor.minor_radius()) * vector(n), foot, e, nullptr, &s);
        // Tells whether the equator, followed in its own direction, passes into or out of the
        // side's range at s; A and B are the two states in that order.
        int k = (d * n) % e > 0.0 ? 1 : 0;
        ed_cont_info A(k ? bl_containment::out_cont : bl_containment::in_cont, te, bl_containment::in_cont);
        ed_cont_info B(k ? bl_containment::in_cont : bl_containment::out_cont, te, bl_containment::in_cont);
        interferences_ = nullptr;
        blend_int* first = new blend_int_edge(this, p, s, side, A, B, 0);
        // A non-zero result means the list did not take the interference, so it is freed here.
        if (add_int(first)) delete first;
        // The second crossing lies half a turn away, and the sign is chosen to stay within one
        // turn around zero: 1 goes to about -2.14, -1 to about 2.14.
        s += s > 0.0 ? -rounded_half_turn : rounded_half_turn;
        blend_int* second = new blend_int_edge(this, p, s, side, B, A, 0);
        if (add_int(second)) delete second;
        canonicalise_interferences();
        if (side == c) aside = interferences_;
    }
    // Each side built its own list from empty; the first side's is now merged with the partner's,
    // or stands alone if there is no partner.
    if (c2) merge_edge_interferences(aside);
    else interferences_ = aside;
}

// A spring without a curve on a torus has no stretches to search, so it is handled in closed form.
// Otherwise the helper data is required, and the second pass works on the list the first one
// merged.
void support_edge::imprint_face_pts() {
    const surface* sf = att_ && att_->geometry() ? att_->geometry()->blend_surface() : nullptr;
    if (spring_ && spring_->crv() == nullptr && sf && sf->type() == torus_type) {
        stationary_case();
    } else if (ed_help_) {
        face_pass(1);
        face_pass(0);
    }
}

void support_edge::imprint() {
    // Vertices come first because face_pass searches between interferences already in the list;
    // with fewer than two it would find no stretch.
    imprint_vertex_pts();
    imprint_face_pts();
}

// ---- coedge support --------------------------------------------------------------------------

support_coedge::support_coedge(ATT_BL_ENT* att, COEDGE* c) : support_edge(att, c ? c->edge() : nullptr) {
    // Replaces the edge stored by the base constructor, so edge() has to go through the coedge
    // from here on.
    entity_ = c;
}

COEDGE* support_coedge::coedge() const { return static_cast<COEDGE*>(entity_); }

EDGE* support_coedge::edge() const { return coedge() ? coedge()->edge() : nullptr; }

support_entity* support_coedge::copy() const { return new support_coedge(att_, coedge()); }

// Vertices alone are imprinted; no change points against the faces are sought for a coedge
// support.
void support_coedge::imprint() { imprint_vertex_pts(); }
