// The base of the supports with its interference list, and the vertex support.
#include "rondext/supports.hxx"

#include "interference_merge.hxx"

#include <cmath>
#include <memory>

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/change_points.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/spring_curves.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"

// Keeps, for each support of a blend, a list of interferences ordered by spring parameter, which
// say whether the contact lies in or out of the support on either side. Lookup, insertion and
// removal rely on that order and on the tolerance of the blend geometry. The vertex support fills
// the list by walking the coedges that leave the vertex, finding the change points for each on a
// torus or spline blend, and merging them into what earlier coedges gave. Supports are also
// chained to each other, and the chain is copied and deleted as a whole.
support_entity::support_entity(ATT_BL_ENT* att) : att_(att) {}

// The spring, the other face's curve and the whole interference list belong to the support. The
// next support is only dropped here; delete_all() is what frees the chain.
support_entity::~support_entity() {
    delete spring_;
    delete other_pp_pcur_;
    if (interferences_) interferences_->delete_all();
    spring_ = nullptr;
    interferences_ = nullptr;
    next_ = nullptr;
}

void support_entity::set_spring(bl_point_curve* spring, int sense) {
    spring_ = spring;
    spring_cur_sense_ = sense;
}

double support_entity::tolerance() const {
    return att_ && att_->geometry() ? att_->geometry()->tolerance() : resabs;
}

// At the end of the chain this goes back to the attribute's first support, so a loop over it must
// stop on coming back to its start rather than wait for null.
support_entity* support_entity::next_support() const { return next_ ? next_ : (att_ ? att_->support() : nullptr); }

// Null means that n was linked in and now belongs to the list. Otherwise the result is the entry
// already at that parameter, and n stays with the caller to free. With tolerance 0.001 and entries
// at 1 and 3, a new one at 2 goes between them, while one at 2.9995 or 3.0005 is refused in favour
// of 3.
blend_int* support_entity::add_int(blend_int* n) {
    double tol = tolerance();
    blend_int* prev = nullptr;
    for (blend_int* c = interferences_; c; c = c->next()) {
        // This must come before the next test, which also holds for entries far above n.
        if (c->param() - n->param() > tol) break;
        if (n->param() - c->param() < tol) return c;
        prev = c;
    }
    if (prev) {
        n->set_next(prev->next());
        prev->set_next(n);
    } else {
        n->set_next(interferences_);
        n->set_prev(nullptr);
        interferences_ = n;
    }
    return nullptr;
}

// Only unlinks x; the caller then owns it.
void support_entity::remove_int(blend_int* x) {
    if (x == interferences_) {
        interferences_ = x->next();
        if (interferences_) interferences_->set_prev(nullptr);
    } else if (x->prev()) {
        x->prev()->set_next(x->next());
    } else if (x->next()) {
        x->next()->set_prev(nullptr);
    }
    x->clear_links();
}

// Entries within tolerance of t are returned, not counted as neighbours. With entries at 1, 2 and
// 4, t = 2 finds 2 with neighbours 1 and 4, while t = 3 finds nothing and gives 2 and 4. Either
// output may be a null reference when it is not wanted.
blend_int* support_entity::lookup(double t, blend_int*& before, blend_int*& after) const {
    double tol = tolerance();
    blend_int* below = nullptr;
    blend_int* above = nullptr;
    blend_int* found = nullptr;
    for (blend_int* c = interferences_; c; c = c->next()) {
        if (std::fabs(t - c->param()) < tol) {
            found = c;
        } else if (c->param() < t) {
            below = c;
        } else {
            above = c;
            break;
        }
    }
    if (!is_null_ref(before)) before = below;
    if (!is_null_ref(after)) after = above;
    return found;
}

blend_int* support_entity::lookup(double t) const { return lookup(t, NULL_REF, NULL_REF); }

blend_int* support_entity::request_int(double t) {
    if (blend_int* found = lookup(t)) return found;
    return make_int(t);
}

blend_int* support_entity::last_int() const {
    blend_int* last = interferences_;
    while (last && last->next()) last = last->next();
    return last;
}

// Makes sure that a finite spring range has an interference at both ends, and that on a periodic
// spring the two agree.
void support_entity::canonicalise_interferences() {
    if (spring_ == nullptr) return;
    interval range = spring_->param_range();
    if (spring_->periodic() && range.finite()) {
        double period = spring_->param_period();
        blend_int* s = lookup(range.start_pt());
        blend_int* e = lookup(range.end_pt());
        blend_int* extra = nullptr;
        // Both ends of a period are the same place, so the end that has an entry supplies the
        // other: with range 0 to 6, an entry at 0 only is copied to 6.
        if (s && !e) {
            extra = s->copy();
            extra->set_param(s->param() + period);
        } else if (e && !s) {
            extra = e->copy();
            extra->set_param(e->param() - period);
        }
        // A copy the list refuses (an equivalent one is there) is freed here.
        if (extra && add_int(extra)) delete extra;
    }
    if (range.finite()) {
        // This has to follow the periodic step: it finds the copy made there, where otherwise it
        // would make a new entry that knows nothing of the change at the other end.
        request_int(range.start_pt());
        request_int(range.end_pt());
    }
}

// Frees the rest of the chain before this support, which must therefore be on the heap and not be
// used after the call.
void support_entity::delete_all() {
    if (next_) next_->delete_all();
    next_ = nullptr;
    delete this;
}

support_entity* support_entity::copy_all() const {
    support_entity* c = copy();
    c->set_next(next_ ? next_->copy_all() : nullptr);
    return c;
}

// ---- vertex support --------------------------------------------------------------------------

support_vertex::support_vertex(ATT_BL_ENT* att, VERTEX* v) : support_entity(att) { entity_ = v; }

VERTEX* support_vertex::vertex() const { return static_cast<VERTEX*>(entity_); }

position support_vertex::pos() const {
    VERTEX* v = vertex();
    return v && v->geometry() ? v->geometry()->coords() : position();
}

// The copy has the same attribute and vertex but takes over neither spring nor interferences.
support_entity* support_vertex::copy() const { return new support_vertex(att_, vertex()); }

box support_vertex::get_box() const { return box(pos(), pos()); }

// An entry made on request marks no change, so both its sides carry the containment already in
// force: what the entry before it leaves behind, else what the entry after it expects, else in.
blend_int* support_vertex::make_int(double t) {
    blend_int* before = nullptr;
    blend_int* after = nullptr;
    if (blend_int* found = lookup(t, before, after)) return found;
    bl_containment c(bl_containment::in_cont);
    if (before) c = before->after();
    else if (after) c = after->before();
    blend_int* n = new blend_int_vertex(this, c, c, t, nullptr);
    add_int(n);
    return n;
}

namespace {
// Two containments of one place seen from two coedges: on cannot be combined, out wins.
bl_containment combine_vertex_containment(bl_containment a, bl_containment b) {
    if (a.on() || b.on()) abl_raise(ABL_CHG_PT_COMPLEX_VERT);
    if (a.out() || b.out()) return bl_containment::out_cont;
    return bl_containment::in_cont;
}
}  // namespace

// Finds where the spine crosses the plane through the vertex square to the coedge's start
// direction d. With the spine as C + R (cos t o + sin t w), that is a cos t + b sin t = k, or r
// sin(t + phi) = k with phi = atan2(a, b). For a = 1, b = 0, k = 0 this gives phi = pi/2 and roots
// at -pi/2 and pi/2, where cos t is indeed zero.
void support_vertex::torus_change_points(COEDGE* c) {
    const auto& tor = static_cast<const torus&>(*att_->geometry()->blend_surface());
    const double tol = tolerance();
    position v = pos();
    unit_vector d = coedge_start_dir(c);
    // The spine circle C + R (cos t o + sin t w) in the torus's own v: v turns clockwise about
    // the axis unless reverse_v, so w is o x N by default and N x o when reversed.
    unit_vector o = tor.uv_oridir();
    unit_vector w = normalise(tor.reverse_v() ? vector(tor.normal() * o) : vector(o * tor.normal()));
    double R = tor.major_radius();
    double a = o % d;
    double b = w % d;
    double k = ((v - tor.centre()) % d) / R;
    double r = std::sqrt(a * a + b * b);
    // With d along the axis, or zero, the distance to the plane is constant round the spine, so
    // there is no crossing.
    if (r < resnor) return;
    double s = k / r;
    // Beyond 1 in size the plane misses the spine circle. Values just outside through rounding are
    // clamped below, since asin would fail on them.
    if (s > 1.0 + resnor || s < -1.0 - resnor) return;
    s = std::max(-1.0, std::min(1.0, s));
    double phi = std::atan2(a, b);
    double alpha = std::asin(s);
    double candidates[2] = {alpha - phi, (rounded_half_turn - alpha) - phi};
    // Both roots are brought into one turn that starts at minus a half turn; a root at plus a half
    // turn moves to its lower end, so that one place does not get two parameters.
    for (double theta : candidates) {
        while (theta < -rounded_half_turn - tol) theta += 2.0 * rounded_half_turn;
        while (theta > rounded_half_turn - tol) theta -= 2.0 * rounded_half_turn;
        // q is the direction of the spine at theta. Where it runs against d, the ball comes back
        // from the edge's side of the plane to the vertex, so the contact changes from out to in;
        // otherwise from in to out.
        vector q = -std::sin(theta) * vector(o) + std::cos(theta) * vector(w);
        blend_int* n = q % d < 0.0
                           ? new blend_int_vertex(this, bl_containment::out_cont, bl_containment::in_cont, theta, c)
                           : new blend_int_vertex(this, bl_containment::in_cont, bl_containment::out_cont, theta, c);
        // A refused entry was not linked, so it is freed here.
        if (add_int(n)) delete n;
    }
    canonicalise_interferences();
}

void support_vertex::spline_change_points(COEDGE* c) {
    // A coedge of an edge that is one point (the apex of a cone) leaves the vertex in no
    // direction: the ball's contact crosses no edge there (the torus's change points skip it
    // alike), and its change-point function would be zero all round.
    if (coedge_start_dir(c).len() < 0.5) return;
    // The cast relies on the check in imprint(), which admits only spline geometry with a surface
    // to this path.
    blend_spl_sur& bl = *static_cast<blend_geom_spl*>(att_->geometry())->bl_sur();
    VTX_CHANGE_POINT_FUNCTION fn(bl, pos(), c);
    interval v = bl.param_range_v();
    // The end values are copied so that both are held, and freed, here while the search runs
    // between them.
    std::unique_ptr<FVAL> low(fn.fval(v.start_pt(), 'U')->copy());
    std::unique_ptr<FVAL> high(fn.fval(v.end_pt(), 'U')->copy());
    fn.seek(low.get(), high.get(), 0);
    // Without a root the list stays empty, and no end entries are made for this coedge.
    if (fn.first_root() == nullptr) return;
    for (ROOT* root = fn.first_root(); root; root = root->next()) {
        double t = static_cast<CURVE_FVAL*>(root->fval())->t();
        blend_int* n = nullptr;
        // The root's entry type gives the direction of the change: 1 enters the vertex's stretch,
        // 0 leaves it. Any other value raises an error rather than being guessed at.
        if (root->entry_type() == 1) {
            n = new blend_int_vertex(this, bl_containment::out_cont, bl_containment::in_cont, t, c);
        } else if (root->entry_type() == 0) {
            n = new blend_int_vertex(this, bl_containment::in_cont, bl_containment::out_cont, t, c);
        } else {
            vorn_fprintf(debug_file_ptr, "**** Unknown containment type \n");
            abl_raise(ABL_INTERNAL_ERROR);
        }
        if (add_int(n)) delete n;
    }
    canonicalise_interferences();
}

void support_vertex::imprint() {
    if (spring_ == nullptr || att_ == nullptr || att_->geometry() == nullptr) return;
    interval range = spring_->param_range();
    // With no change points yet, these end entries are in on both sides. They remain the whole
    // answer when the vertex has no edge to walk.
    if (range.finite()) {
        request_int(range.start_pt());
        request_int(range.end_pt());
    }
    VERTEX* v = vertex();
    EDGE* first_edge = v ? v->edge(0) : nullptr;
    COEDGE* c0 = first_edge ? first_edge->coedge() : nullptr;
    // The change points use the direction at the coedge's start, so the walk needs coedges that
    // leave v.
    if (c0 && c0->start() != v) c0 = c0->partner();
    if (c0 == nullptr) return;
    const surface* sf = att_->geometry()->blend_surface();
    auto* spline_geom = dynamic_cast<blend_geom_spl*>(att_->geometry());
    bool on_torus = sf && sf->type() == torus_type;
    // Neither a torus nor a spline blend: no change points can be found, which is refused
    // rather than missed.
    if (!on_torus && (spline_geom == nullptr || spline_geom->bl_sur() == nullptr)) abl_raise(ABL_CHG_PT_COMPLEX_VERT);
    // A ring that never closes is broken topology, reported once the walk has taken more steps
    // than the body has coedges rather than walked for ever.
    coedge_walk_bound_counter bound(c0, rondext_abl_errmod.message_code(ABL_CHG_PT_COMPLEX_VERT));
    for (COEDGE* c = c0; c;) {
        bound.step();
        // The results so far are set aside so that this coedge's change points form a list of
        // their own, untouched by containments from other coedges; the two are then merged.
        blend_int* old_list = interferences_;
        interferences_ = nullptr;
        if (on_torus) torus_change_points(c);
        else spline_change_points(c);
        merge_interferences(old_list, [](blend_int* m, blend_int* n) {
            auto* mv = static_cast<blend_int_vertex*>(m);
            auto* nv = static_cast<blend_int_vertex*>(n);
            // The contact is on the vertex only where each coedge allows it: in from one and out
            // from another combine to out.
            mv->set_before(combine_vertex_containment(mv->before(), nv->before()));
            mv->set_after(combine_vertex_containment(mv->after(), nv->after()));
            // An entry can name one coedge as the cause of its change, so two coedges changing at
            // the same place are refused.
            if (nv->ent()) {
                if (mv->ent()) abl_raise(ABL_CHG_PT_COMPLEX_VERT);
                mv->set_ent(nv->ent());
            }
        });
        // An open fan (a coedge without partner, as on a wire edge) ends the walk.
        COEDGE* partner = c->partner();
        if (partner == nullptr) break;
        // The partner ends at v, so the coedge after it leaves v again; coming back to c0 closes
        // the fan.
        c = partner->next();
        if (c == c0) break;
    }
}
