// Boolean stage four: combining the shells and lumps that meet at an intersection edge, moving
// the edges of a tool vertex onto the blank vertex it joins, and carrying the parameter curves
// of a joined edge's coedges over to the edge that is kept.
#include "setrix/intersection_sewing.hxx"

#include "stage_attribs.hxx"

#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <memory>

namespace {

bool trace(int level) { return bool4_module_header.on(level); }

SHELL* shell_of_face(FACE* face) {
    if (face == nullptr) return nullptr;
    if (face->shell() != nullptr) return face->shell();
    SUBSHELL* s = face->subshell();
    while (s != nullptr && s->shell() == nullptr) s = s->parent();
    return s != nullptr ? s->shell() : nullptr;
}

SHELL* shell_of_owner(COEDGE* c) {
    if (LOOP* l = c->loop()) return shell_of_face(l->face());
    if (WIRE* w = c->wire()) return w->shell();
    return c->shell();
}

// The shell a coedge belongs to: through its own owner, or through the first edge at its start
// for a coedge not yet in a loop or wire.
SHELL* shell_of(COEDGE* c) {
    if (c == nullptr) return nullptr;
    if (SHELL* s = shell_of_owner(c)) return s;
    VERTEX* v = c->start();
    EDGE* e = v != nullptr ? v->edge(0) : nullptr;
    return e != nullptr && e->coedge() != nullptr ? shell_of_owner(e->coedge()) : nullptr;
}

template <class T, class Next, class SetOwner>
T* last_of_chain(T* first, Next next, SetOwner set_owner) {
    T* last = nullptr;
    for (T* x : chain_of(first, next)) {
        set_owner(x);
        last = x;
    }
    return last;
}

void move_lump_shells(LUMP* from, LUMP* into) {
    SHELL* last = last_of_chain(from->shell(), [](SHELL* s) { return s->next(); },
                                [into](SHELL* s) { s->set_lump(into); });
    if (last == nullptr) return;
    last->set_next(into->shell());
    into->set_shell(from->shell());
    from->set_shell(nullptr);
}

void move_shell_contents(SHELL* from, SHELL* into) {
    if (FACE* last = last_of_chain(from->face(), [](FACE* f) { return f->next(); },
                                   [into](FACE* f) { f->set_shell(into); })) {
        last->set_next(into->face());
        into->set_face(from->face());
        from->set_face(nullptr);
        if (trace(35)) vorn_fprintf(debug_file_ptr, "\tset back pointer for face %p\n", static_cast<void*>(last));
    }
    if (WIRE* last = last_of_chain(from->wire(), [](WIRE* w) { return w->next(); },
                                   [into](WIRE* w) { w->set_owner(into); })) {
        last->set_next(into->wire());
        into->set_wire(from->wire());
        from->set_wire(nullptr);
        if (trace(35)) vorn_fprintf(debug_file_ptr, "\tset back pointer for wire %p\n", static_cast<void*>(last));
    }
    if (SUBSHELL* last = last_of_chain(from->subshell(), [](SUBSHELL* s) { return s->sibling(); },
                                       [into](SUBSHELL* s) { s->set_shell(into); })) {
        last->set_sibling(into->subshell());
        into->set_subshell(from->subshell());
        from->set_subshell(nullptr);
    }
}

}  // namespace

void Combine_shells(COEDGE* first, COEDGE* second) {
    SHELL* s1 = shell_of(first);
    SHELL* s2 = shell_of(second);
    if (trace(35))
        vorn_fprintf(debug_file_ptr, "Combine_shells: coedges %p and %p\n", static_cast<void*>(first),
                     static_cast<void*>(second));
    if (s2 == nullptr) {
        s2 = s1;
        s1 = nullptr;
    }
    if (s1 == nullptr || s1 == s2) return;
    if (trace(30))
        vorn_fprintf(debug_file_ptr, "Combine shell %p with %p\n", static_cast<void*>(s1), static_cast<void*>(s2));
    LUMP* l2 = s2->lump();
    LUMP* l1 = s1->lump();
    if (l1 != nullptr && l2 != nullptr && l1 != l2) {
        if (trace(35))
            vorn_fprintf(debug_file_ptr, "\tlumps from %p to %p\n", static_cast<void*>(l1), static_cast<void*>(l2));
        l2->set_bound(nullptr);
        merge_attrib(l2, l1);
        move_lump_shells(l1, l2);
        remove_lump(l1);
    }
    merge_attrib(s2, s1);
    s2->set_bound(nullptr);
    move_shell_contents(s1, s2);
    if (l2 != nullptr) l2->set_bound(nullptr);
    remove_shell(s1);
}

void combine_vertices(VERTEX* keep, VERTEX* gone) {
    while (gone->count_edges() > 0) {
        ENTITY_LIST fan;
        error_block(
            [&] {
                fan.add(gone->edge(0));
                for (int i = 0; i < fan.count(); ++i) {
                    auto* x = static_cast<EDGE*>(fan[i]);
                    if (x->start() == gone) x->set_start(keep);
                    if (x->end() == gone) x->set_end(keep);
                    gone->delete_edge(x);
                    keep->add_edge(x);
                    for (COEDGE* c : partner_ring(x->coedge())) {
                        if (c->start() == keep && c->previous() != nullptr) fan.add(c->previous()->edge());
                        if (c->end() == keep && c->next() != nullptr) fan.add(c->next()->edge());
                    }
                }
            },
            [] {});
    }
}

// ---- parameter curves of joined coedges ------------------------------------------------------

namespace {

// The range a coedge's parameter curve takes on the kept edge: the old range mapped linearly
// from the joined edge's range onto the kept edge's, both read along the coedge.
interval mapped_pcurve_range(COEDGE* c, const interval& old_range, const interval& joined, const interval& kept) {
    double mid_joined = joined.mid_pt();
    double mid_kept = kept.mid_pt();
    if (c->sense() == REVERSED) {
        mid_joined = -mid_joined;
        mid_kept = -mid_kept;
    }
    const double scale = kept.length() / joined.length();
    return {(old_range.start_pt() - mid_joined) * scale + mid_kept, (old_range.end_pt() - mid_joined) * scale + mid_kept};
}

// Re-parameterises the coedge's parameter curve; the coedge gets a private PCURVE first when
// it shares one. Returns the new range, or an empty interval when nothing was done.
interval reparam_coedge_pcurve(COEDGE* c, EDGE* kept, EDGE* joined) {
    PCURVE* pc = c->geometry();
    const interval joined_range = joined->param_range();
    const interval kept_range = kept->param_range();
    if (pc == nullptr || !pc->has_equation() || !(joined_range.length() > 0.0)) return interval();
    pcurve equation = pc->def_pcur();
    if (pc->use_count() > 1) {
        pc = new PCURVE(equation);
        c->set_geometry(pc);
    }
    const interval range = mapped_pcurve_range(c, equation.param_range(), joined_range, kept_range);
    if (trace(30))
        vorn_fprintf(debug_file_ptr,
                     "Reparametrizing pcurve on coedge %p\n\ttool edge range: %g %g\n\tblank edge range: %g %g\n"
                     "\told pcurve range: %g %g\n\tnew pcurve range: %g %g\n",
                     static_cast<void*>(c), joined_range.start_pt(), joined_range.end_pt(), kept_range.start_pt(),
                     kept_range.end_pt(), equation.param_range().start_pt(), equation.param_range().end_pt(),
                     range.start_pt(), range.end_pt());
    equation.reparam(range.start_pt(), range.end_pt());
    pc->set_def(equation);
    return range;
}

// The kept edge gets a new curve: its equation limited to the range (negated when asked).
void subset_kept_curve(EDGE* kept, interval range, bool negated) {
    if (negated) range = interval(-range.end_pt(), -range.start_pt());
    if (trace(30))
        vorn_fprintf(debug_file_ptr, "Subsetting curve for pcurve\n\tnew curve range: %g %g\n", range.start_pt(),
                     range.end_pt());
    CURVE* old = kept->geometry();
    std::unique_ptr<curve> piece(old->equation().subset(range));
    CURVE* made = make_curve(*piece);
    split_attrib(old, made);
    kept->set_geometry(made);
}

bool same_curve(EDGE* kept, PCURVE* pc, EDGE* joined) {
    if (pc == nullptr) return true;
    CURVE* k = kept->geometry();
    CURVE* j = joined->geometry();
    return k == j || (k->has_equation() && j->has_equation() && k->equation() == j->equation());
}

// The edge's point at its own parameter t.
position edge_point(const EDGE* e, double t) {
    return e->geometry()->equation().eval_position(e->sense() == REVERSED ? -t : t);
}

// A new parameter curve for the coedge, fitted to the kept edge's curve over its range on the
// coedge's face (the kept curve itself unchanged).
void refit_coedge_pcurve(COEDGE* c, EDGE* kept) {
    if (c->loop() == nullptr || c->loop()->face() == nullptr || c->loop()->face()->geometry() == nullptr) return;
    const interval range = kept->param_range();
    const interval curve_range = kept->sense() == REVERSED ? interval(-range.end_pt(), -range.start_pt()) : range;
    pcurve made(kept->geometry()->equation(), curve_range, c->loop()->face()->geometry()->equation(), resfit);
    if (c->sense() != kept->sense()) made.negate();
    c->set_geometry(new PCURVE(made));
}

void fit_coedge_pcurve(COEDGE* c, EDGE* kept) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Creating new PCURVE for coedge: %p\n", static_cast<void*>(c));
    if (c->loop() == nullptr || c->loop()->face() == nullptr || c->loop()->face()->geometry() == nullptr) return;
    const curve& whole = kept->geometry()->equation();
    const interval kept_range = kept->param_range();
    const interval natural = whole.param_range();
    if (!natural.finite() || kept_range.length() / natural.length() < 1 + 100 * resnor)
        subset_kept_curve(kept, kept_range, kept->sense() == REVERSED);
    const curve& fitted = kept->geometry()->equation();
    const interval curve_range =
        kept->sense() == REVERSED ? interval(-kept_range.end_pt(), -kept_range.start_pt()) : kept_range;
    pcurve made(fitted, curve_range, c->loop()->face()->geometry()->equation(), resfit);
    if (c->sense() != kept->sense()) made.negate();
    c->set_geometry(new PCURVE(made));
}

// Whether the joined edge's parameter maps linearly onto the kept edge's: their points agree
// at the middle and the quarters of the ranges mapped so. A graph edge joined to a body edge
// it runs along (a section along a spline's seam) is parameterised by its trace's arc length,
// the body edge by its own curve: a pcurve moved between them linearly stood 0.3 off its edge.
bool parameters_map_linearly(EDGE* kept, EDGE* joined) {
    if (kept->geometry() == nullptr || joined->geometry() == nullptr || !kept->geometry()->has_equation() ||
        !joined->geometry()->has_equation())
        return true;
    const interval a = kept->param_range(), b = joined->param_range();
    if (!(a.length() > 0.0) || !(b.length() > 0.0)) return true;
    for (double f : {0.25, 0.5, 0.75}) {
        if ((edge_point(kept, a.interpolate(f)) - edge_point(joined, b.interpolate(f))).len() > resabs) return false;
    }
    return true;
}

}  // namespace

void join_edges_fast(EDGE* kept, EDGE* joined) {
    if (joined->coedge() == nullptr) return;
    const bool linear = kept->geometry() == joined->geometry() || parameters_map_linearly(kept, joined);
    for (COEDGE* c : partner_ring(joined->coedge())) {
        if (c->geometry() == nullptr || kept->geometry() == joined->geometry()) continue;
        if (linear) reparam_coedge_pcurve(c, kept, joined);
        else refit_coedge_pcurve(c, kept);
    }
}

void join_edges_slow(EDGE* kept, EDGE* joined) {
    if (joined->coedge() == nullptr || joined->geometry() == nullptr || kept->geometry() == nullptr) return;
    for (COEDGE* c : partner_ring(joined->coedge())) {
        if (same_curve(kept, c->geometry(), joined)) continue;
        if (is_INTCURVE(kept->geometry()) || is_INTCURVE(joined->geometry())) {
            fit_coedge_pcurve(c, kept);
            continue;
        }
        const interval range = reparam_coedge_pcurve(c, kept, joined);
        if (!range.empty() && kept->geometry()->equation().closed() && c->start() != c->end())
            subset_kept_curve(kept, range, kept->sense() != c->sense());
    }
}
