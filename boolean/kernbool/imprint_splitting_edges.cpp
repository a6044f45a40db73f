// Splitting body edges at the graph vertices that lie on them, before the graph is linked into
// the body: a new vertex and edge, a coedge beside every coedge of the ring, and the curve and
// parameter curves cut in two (docs/booleans.md, "Stage two").
#include "setrix/imprinting.hxx"

#include "bounded_walks.hxx"
#include "imprint_helpers.hxx"
#include "partner_ring.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <memory>
#include <vector>

using namespace imprint_detail;

namespace {

[[noreturn]] void split_at_end() { raise_boolean(SPLIT_AT_END); }

// Cuts a curve equation at t (an edge's curve parameter). A periodic curve is first opened at
// `open_at` (the edge's start), so that its pieces run from there. Returns the piece below t
// (null when the curve could not be cut there); the equation keeps the part from t on.
std::unique_ptr<curve> cut_curve(curve& c, double open_at, double t, const position& at) {
    curve* pieces[2] = {nullptr, nullptr};
    if (c.periodic()) {
        c.split(open_at, nullptr, pieces);
        if (pieces[0] != &c) delete pieces[0];
    }
    c.split(t, &at, pieces);
    std::unique_ptr<curve> piece(pieces[0] != &c ? pieces[0] : nullptr);
    if (piece == nullptr) return nullptr;
    if (piece->undef() || pieces[1] == nullptr || pieces[1]->undef()) split_at_end();
    return piece;
}

struct curve_split {
    bool split = false;
    bool periodic = false;
};

// Step 4 of the split: the curve of E is cut at t; the part before the split point goes with E.
curve_split split_edge_curve(EDGE* edge, EDGE* beyond, double t, const position& at) {
    curve_split done;
    CURVE* old_curve = edge->geometry();
    if (old_curve == nullptr || !old_curve->has_equation()) return done;
    bool forward = edge->sense() == FORWARD;
    interval range = edge->param_range();
    curve& c = old_curve->equation_for_update();
    done.periodic = c.periodic();
    std::unique_ptr<curve> piece =
        cut_curve(c, forward ? range.start_pt() : -range.end_pt(), forward ? t : -t, at);
    if (piece == nullptr) return done;
    // Cutting an unbounded curve (a body edge's straight) leaves half-infinite pieces, which
    // cannot be saved: each is limited to the part of the edge it carries.
    if (!done.periodic) {
        const interval whole = forward ? range : -range;
        for (curve* part : {piece.get(), &c})
            if (!part->param_range().finite() && range.finite()) part->limit(part->param_range() & whole);
    }
    CURVE* piece_curve = make_curve(*piece);
    split_attrib(old_curve, piece_curve);
    (forward ? edge : beyond)->set_geometry(piece_curve);
    done.split = true;
    return done;
}

// Re-points at `replacement` the coedge that linked to `old` across the far end of the edge:
// walking round that vertex from `from`, the coedge starting (ending) there that names old as
// its previous (next).
void repoint_neighbour(COEDGE* from, COEDGE* old, COEDGE* replacement, VERTEX* far_end, bool forward) {
    std::vector<COEDGE*> seen;
    COEDGE* x = from;
    for (int steps = 0; x != nullptr; ++steps) {
        if (steps > 0 && x == from) break;
        bool at_far_end = forward ? x->start() == far_end : x->end() == far_end;
        bool follow_previous = forward ? at_far_end : !at_far_end;
        if (follow_previous) {
            if (x->previous() == old) return x->set_previous(replacement);
            x = x->previous();
        } else {
            if (x->next() == old) return x->set_next(replacement);
            x = x->next();
        }
        for (COEDGE* s : seen)
            if (s == x) raise_boolean(BAD_COEDGE_RING);
        seen.push_back(x);
    }
    raise_boolean(BAD_COEDGE_RING);
}

// Links the new coedge (on the part beyond the split) into the chain beside c.
void link_new_coedge(COEDGE* c, COEDGE* made, bool closed_edge) {
    if (c->sense() == FORWARD) {
        COEDGE* after = c->next();
        if (after == c && !closed_edge) {
            made->set_next(made);
        } else {
            made->set_next(after);
            if (after != nullptr) repoint_neighbour(after, c, made, made->end(), /*forward=*/true);
        }
        c->set_next(made);
        made->set_previous(c);
    } else {
        COEDGE* before = c->previous();
        if (before == c && !closed_edge) {
            made->set_previous(made);
        } else {
            made->set_previous(before);
            if (before != nullptr) repoint_neighbour(before, c, made, made->start(), /*forward=*/false);
        }
        c->set_previous(made);
        made->set_next(c);
    }
}

// The coedge parameter of an edge parameter.
double coedge_param(const COEDGE* c, double edge_param) { return c->sense() == FORWARD ? edge_param : -edge_param; }

// Splits a coedge's own parameter curve at the split; C keeps the part along E.
void split_own_pcurve(COEDGE* c, COEDGE* made, double t, const interval& range, bool curve_periodic) {
    PCURVE* old = c->geometry();
    pcurve before = old->def_pcur();
    if (curve_periodic) {
        double start = c->sense() == FORWARD ? range.start_pt() : -range.end_pt();
        pcurve from_start = before.split(start);
        if (!from_start.empty()) before = from_start;
    }
    pcurve after = before.split(coedge_param(c, t));
    if (before.empty() || after.empty()) split_at_end();
    bool forward = c->sense() == FORWARD;
    auto* kept = new PCURVE(forward ? before : after);
    auto* given = new PCURVE(forward ? after : before);
    c->set_geometry(kept);
    made->set_geometry(given);
    split_attrib(old, given);
}

// A parameter curve taken from the edge's intcurve is taken again from each piece's curve.
// `range` is the edge's range before the split.
void split_pcurve(COEDGE* c, COEDGE* made, double t, const interval& range, const curve_split& curves) {
    PCURVE* old = c->geometry();
    if (old == nullptr) return;
    if (!curves.split) {
        made->set_geometry(old);
        return;
    }
    CURVE* own = c->edge()->geometry();
    CURVE* beyond = made->edge()->geometry();
    if (old->index() != 0 && own != nullptr && own->equation().type() == intcurve_type && beyond != nullptr) {
        auto* replaced = new PCURVE(own, old->index());
        auto* given = new PCURVE(beyond, old->index());
        c->set_geometry(replaced);
        made->set_geometry(given);
        split_attrib(old, given);
        return;
    }
    split_own_pcurve(c, made, t, range, curves.periodic);
}

// Moves the split records beyond the graph vertex's to the new edge.
void move_split_records(EDGE* edge, EDGE* beyond, VERTEX* graph_vertex) {
    ATTRIB_SPLIT* split = split_of(edge);
    if (split == nullptr) return;
    edge_split* before = nullptr;
    edge_split* record = split->split_list();
    while (record != nullptr && record->split_vertex != graph_vertex) {
        before = record;
        record = record->next;
    }
    if (record == nullptr) return;
    edge_split* following = record->next;
    if (before == nullptr) split->lose();
    else before->next = nullptr;
    delete record;
    if (following == nullptr) return;
    new ATTRIB_SPLIT(beyond, following);
    for (edge_split* r = following; r != nullptr; r = r->next) {
        if (tracing()) {
            trace_pointer("Moving graph vertex ", r->split_vertex);
            trace_pointer(" from edge ", edge);
            trace_pointer(" to edge ", beyond, "\n");
        }
        ATTRIB_INTVERT* a = intvert(r->split_vertex);
        if (a == nullptr) raise_boolean(BAD_INT_VERTEX);
        a->set_this_body(beyond, r->split_param, nullptr);
    }
}

}  // namespace

void split_body_edges_at_vertices(ENTITY_LIST& side) {
    for (int i = 0; i < side.count(); ++i) {
        ENTITY* e = list_entry(side, i);
        if (!is_VERTEX(e)) continue;
        ATTRIB_INTVERT* a = intvert(static_cast<VERTEX*>(e));
        if (a == nullptr) raise_boolean(BAD_INT_VERTEX);
        if (is_EDGE(a->this_entity())) split_edge_at_graph_vertex(static_cast<EDGE*>(a->this_entity()), static_cast<VERTEX*>(e));
    }
}

void split_edge_at_graph_vertex(EDGE* edge, VERTEX* graph_vertex) {
    ATTRIB_INTVERT* vertex_attrib = intvert(graph_vertex);
    if (edge == nullptr || vertex_attrib == nullptr || graph_vertex->geometry() == nullptr)
        raise_boolean(BAD_INT_VERTEX);
    const double t = vertex_attrib->this_edge_param();
    const position at = graph_vertex->geometry()->coords();
    // A split on an end vertex would leave an edge of no length.
    if (edge->start() == nullptr || edge->end() == nullptr || (at - edge->start_pos()).len() < resabs ||
        (at - edge->end_pos()).len() < resabs)
        split_at_end();
    std::vector<COEDGE*> ring = partner_ring(edge->coedge());

    edge->set_bound(nullptr);
    const bool closed = edge->start() == edge->end();
    const interval range = edge->param_range();
    auto* body_vertex = new VERTEX(graph_vertex->geometry());
    vertex_attrib->set_this_body(body_vertex, 0, nullptr);
    // The curve may be shared with edges outside this split: it is cut on a private copy.
    if (edge->geometry() != nullptr && edge->geometry()->use_count() > 1 && edge->geometry()->has_equation()) {
        edge->set_geometry(make_curve(edge->geometry()->equation()));
        edge->set_param_range(&range);
    }
    auto* beyond = new EDGE(nullptr, nullptr, edge->geometry(), edge->sense());
    if (tracing()) {
        trace_pointer("Splitting edge ", edge);
        trace_pointer(" at vertex ", body_vertex);
        trace_pointer(", new edge ", beyond, "\n");
        trace_pointer("\tgraph vertex ", graph_vertex);
        std::fprintf(debug_file_ptr, " (%g %g %g), parameter %g\n", at.x(), at.y(), at.z(), t);
    }
    const curve_split curves = split_edge_curve(edge, beyond, t, at);

    VERTEX* far_end = edge->end();
    beyond->set_end(far_end);
    if (far_end->edge_linked(edge)) {
        far_end->delete_edge(edge);
        far_end->add_edge(beyond);
    }
    beyond->set_start(body_vertex);
    body_vertex->add_edge(beyond);
    split_attrib(edge, beyond);
    trace("Coedges:\n");

    std::vector<COEDGE*> made(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        COEDGE* c = ring[i];
        made[i] = new COEDGE(beyond, c->sense(), nullptr, nullptr);
        link_new_coedge(c, made[i], closed);
        made[i]->set_owner(c->owner());
    }
    // The old edge ends at the new vertex before the parameter curves are cut along it.
    edge->set_end(body_vertex);
    interval own_range(range.start_pt(), t);
    interval beyond_range(t, range.end_pt());
    if (edge->geometry() == nullptr) own_range = beyond_range = interval(0.0, 0.0);
    edge->set_param_range(&own_range);
    beyond->set_param_range(&beyond_range);
    for (size_t i = 0; i < ring.size(); ++i) {
        split_pcurve(ring[i], made[i], t, range, curves);
        split_attrib(ring[i], made[i]);
        if (tracing()) {
            trace_pointer("\told: ", ring[i]);
            trace_pointer(", new: ", made[i], "\n");
        }
    }
    for (size_t i = 0; i < ring.size(); ++i) {
        COEDGE* partner = ring[i]->partner();
        COEDGE* partner_made = nullptr;
        for (size_t j = 0; j < ring.size(); ++j)
            if (ring[j] == partner) partner_made = made[j];
        made[i]->set_partner(partner_made);
    }
    beyond->set_coedge(made.empty() ? nullptr : made[0]);
    move_split_records(edge, beyond, graph_vertex);
}
