// Bounding boxes of topology, cached on the entities, and api_get_entity_box.
#include "solcore/topology_boxes.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_internal.hxx"

namespace {

// A transform that moves every point by the same scaling and shift keeps a box a box, so the
// cached untransformed box can be moved; any other transform needs the geometry again.
bool box_follows(const transf* t) {
    return t == nullptr || !(t->rotate() || t->reflect() || t->shear());
}

box moved(const box& b, const transf* t) { return t == nullptr ? b : b * *t; }

box point_box(const position& p, const transf* t) {
    return box(t == nullptr ? p : p * *t).enlarged(resabs);
}

// The curve parameter range of an edge: its range taken back through the edge's sense.
interval curve_range(const EDGE* edge) {
    interval r = edge->param_range();
    return edge->sense() == REVERSED ? -r : r;
}

box edge_box_now(EDGE* edge, const transf* t) {
    box b = point_box(edge->start_pos(), t) | point_box(edge->end_pos(), t);
    if (edge->geometry() != nullptr && edge->geometry()->has_equation())
        b |= edge->geometry()->equation().bound(curve_range(edge), t).enlarged(resabs);
    return b;
}

box loop_box_now(LOOP* loop, const transf* t) {
    box b;
    for (COEDGE* c : solcore_topology::next_ring(loop->start()))
        if (c->edge() != nullptr) b |= get_edge_box(c->edge(), t);
    return b;
}

// Number of points per edge at which the boundary is inverted onto the surface to find the
// face's parameter rectangle; the surface box over that rectangle is then united with the
// edges' boxes. More points only tighten the rectangle, the edges' boxes keep it safe.
constexpr int boundary_samples_per_edge = 8;

box face_box_now(FACE* face, const transf* t) {
    box b;
    for (LOOP* l : solcore_topology::loops_of(face)) b |= loop_box_now(l, t);
    SURFACE* geometry = face->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return b;
    const surface& s = geometry->equation();
    if (s.type() == plane_type && face->loop() != nullptr) return b;   // within its edges
    par_box whole = s.param_range();
    if (face->loop() == nullptr) return b | s.bound(whole, t, /*tight=*/true).enlarged(resabs);
    // Periodic directions keep their whole range, since a face may run across the seam. In
    // the other directions the face reaches at least as far as its boundary, and also to a
    // singular end (a pole or an apex) that a loop round the periodic direction may enclose.
    interval u_range, v_range;
    for (LOOP* l : solcore_topology::loops_of(face)) {
        for (COEDGE* c : solcore_topology::next_ring(l->start())) {
            EDGE* e = c->edge();
            if (e == nullptr) continue;
            const bool has_curve = e->geometry() != nullptr && e->geometry()->has_equation();
            const interval r = curve_range(e);
            for (int k = 0; k <= boundary_samples_per_edge; ++k) {
                const double f = static_cast<double>(k) / boundary_samples_per_edge;
                const position p = has_curve && r.finite() ? e->geometry()->equation().eval_position(r.interpolate(f))
                                                           : interpolate(f, e->start_pos(), e->end_pos());
                const par_pos uv = s.param(p);
                u_range |= interval(uv.u);
                v_range |= interval(uv.v);
            }
        }
    }
    if (s.periodic_u() || u_range.empty()) u_range = whole.u_range();
    if (s.periodic_v() || v_range.empty()) v_range = whole.v_range();
    auto reach_singular_ends = [](interval& range, const interval& full, auto singular) {
        if (full.bounded_below() && singular(full.start_pt())) range |= interval(full.start_pt());
        if (full.bounded_above() && singular(full.end_pt())) range |= interval(full.end_pt());
    };
    reach_singular_ends(u_range, whole.u_range(), [&s](double u) { return s.singular_u(u); });
    reach_singular_ends(v_range, whole.v_range(), [&s](double v) { return s.singular_v(v); });
    return b | s.bound(par_box(u_range, v_range), t, /*tight=*/true).enlarged(resabs);
}

box wire_box_now(WIRE* wire, const transf* t) {
    box b;
    for (COEDGE* c : solcore_topology::connected_coedges(wire->coedge()))
        if (c->owner() == wire && c->edge() != nullptr) b |= get_edge_box(c->edge(), t);
    return b;
}

// Subshells nest; a damaged tree (a subshell below itself) must not recurse for ever, so the
// depth is bounded well beyond any tree the kernel builds (subshells halve a face list at each
// level, so a tree of a million faces is about twenty deep).
int subshell_depth = 0;
constexpr int subshell_depth_bound = 200;

box subshell_box_now(SUBSHELL* s, const transf* t) {
    box b;
    if (subshell_depth >= subshell_depth_bound) return b;
    struct depth_guard {
        depth_guard() { ++subshell_depth; }
        ~depth_guard() { --subshell_depth; }
    } guard;
    for (FACE* f : solcore_topology::faces_from(s->face())) b |= get_face_box(f, t);
    for (WIRE* w : solcore_topology::wires_from(s->wire())) b |= get_wire_box(w, t);
    for (SUBSHELL* c : solcore_topology::siblings_from(s->child())) b |= get_subshell_box(c, t);
    return b;
}

box shell_box_now(SHELL* s, const transf* t) {
    box b;
    for (FACE* f : solcore_topology::faces_from(s->face())) b |= get_face_box(f, t);
    for (WIRE* w : solcore_topology::wires_from(s->wire())) b |= get_wire_box(w, t);
    for (SUBSHELL* c : solcore_topology::siblings_from(s->subshell())) b |= get_subshell_box(c, t);
    return b;
}

box lump_box_now(LUMP* l, const transf* t) {
    box b;
    for (SHELL* s : solcore_topology::shells_of(l)) b |= get_shell_box(s, t);
    return b;
}

box body_box_now(BODY* body, const transf* t) {
    box b;
    for (LUMP* l : solcore_topology::lumps_of(body)) b |= get_lump_box(l, t);
    for (WIRE* w : solcore_topology::wires_from(body->wire())) b |= get_wire_box(w, t);
    return b;
}

// The cached box when the transform lets it be moved; otherwise computed afresh.
template <class T, class Compute>
box cached(T* entity, const transf* t, Compute compute) {
    if (entity == nullptr) return box();
    if (!box_follows(t)) return compute(entity, t);
    if (entity->bound() == nullptr) entity->set_bound(new box(compute(entity, nullptr)));
    return moved(*entity->bound(), t);
}

}  // namespace

box get_vertex_box(VERTEX* vertex, const transf* t) {
    if (vertex == nullptr || vertex->geometry() == nullptr) return box();
    return point_box(vertex->geometry()->coords(), t);
}
box get_edge_box(EDGE* edge, const transf* t) { return cached(edge, t, edge_box_now); }
box get_loop_box(LOOP* loop, const transf* t) { return cached(loop, t, loop_box_now); }
box get_wire_box(WIRE* wire, const transf* t) { return cached(wire, t, wire_box_now); }
box get_face_box(FACE* face, const transf* t) { return cached(face, t, face_box_now); }
box get_subshell_box(SUBSHELL* s, const transf* t) { return cached(s, t, subshell_box_now); }
box get_shell_box(SHELL* shell, const transf* t) { return cached(shell, t, shell_box_now); }
box get_lump_box(LUMP* lump, const transf* t) { return cached(lump, t, lump_box_now); }
box get_body_box(BODY* body, const transf* t) { return cached(body, t, body_box_now); }

box get_entity_box(ENTITY* e, const transf* t) {
    if (is_BODY(e)) return get_body_box(static_cast<BODY*>(e), t);
    if (is_LUMP(e)) return get_lump_box(static_cast<LUMP*>(e), t);
    if (is_SHELL(e)) return get_shell_box(static_cast<SHELL*>(e), t);
    if (is_SUBSHELL(e)) return get_subshell_box(static_cast<SUBSHELL*>(e), t);
    if (is_FACE(e)) return get_face_box(static_cast<FACE*>(e), t);
    if (is_LOOP(e)) return get_loop_box(static_cast<LOOP*>(e), t);
    if (is_WIRE(e)) return get_wire_box(static_cast<WIRE*>(e), t);
    if (is_COEDGE(e)) return get_edge_box(static_cast<COEDGE*>(e)->edge(), t);
    if (is_EDGE(e)) return get_edge_box(static_cast<EDGE*>(e), t);
    if (is_VERTEX(e)) return get_vertex_box(static_cast<VERTEX*>(e), t);
    if (is_APOINT(e)) return point_box(static_cast<APOINT*>(e)->coords(), t);
    return box();
}

// ---- resetting ------------------------------------------------------------------------------
namespace {
void clear_box(ENTITY* e) {
    if (is_BODY(e)) static_cast<BODY*>(e)->set_bound(nullptr);
    else if (is_LUMP(e)) static_cast<LUMP*>(e)->set_bound(nullptr);
    else if (is_SHELL(e)) static_cast<SHELL*>(e)->set_bound(nullptr);
    else if (is_SUBSHELL(e)) static_cast<SUBSHELL*>(e)->set_bound(nullptr);
    else if (is_FACE(e)) static_cast<FACE*>(e)->set_bound(nullptr);
    else if (is_LOOP(e)) static_cast<LOOP*>(e)->set_bound(nullptr);
    else if (is_WIRE(e)) static_cast<WIRE*>(e)->set_bound(nullptr);
    else if (is_EDGE(e)) static_cast<EDGE*>(e)->set_bound(nullptr);
    else if (is_VERTEX(e)) static_cast<VERTEX*>(e)->set_bound(nullptr);
}

// Clears the boxes of the entity and its owners, stopping at boxes already clear above the
// first (an owner whose box is clear has nothing cached that could hold a stale child box).
void clear_upwards(ENTITY* e) {
    constexpr int owner_chain_bound = 1000;
    for (int step = 0; e != nullptr && step < owner_chain_bound; ++step) {
        clear_box(e);
        ENTITY* up = e->owner();
        if (up == e) break;
        e = up;
    }
}

void reset_edge(EDGE* edge) {
    clear_box(edge);
    for (COEDGE* c : solcore_topology::partner_ring(edge->coedge()))
        if (c->owner() != nullptr) clear_upwards(c->owner());
}
}  // namespace

void reset_boxes(ENTITY* entity) {
    if (entity == nullptr) return;
    if (is_COEDGE(entity)) entity = static_cast<COEDGE*>(entity)->edge();
    if (is_EDGE(entity)) return reset_edge(static_cast<EDGE*>(entity));
    if (is_VERTEX(entity)) {
        clear_box(entity);
        ENTITY_LIST edges;
        get_edges(entity, edges);
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) reset_edge(static_cast<EDGE*>(e));
        return;
    }
    clear_upwards(entity);
}

// ---- the public function --------------------------------------------------------------------
outcome api_get_entity_box(const ENTITY_LIST& entities, position& low, position& high) {
    return api_frame(
        "api_get_entity_box",
        // A list never holds null, and entities without a box are passed over: nothing to check.
        [] {},
        [&]() -> outcome {
            box total;
            entities.init();
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
                total |= get_entity_box(e, get_owner_transf_ptr(e));
            if (total.empty()) return outcome(kernel_api_errmod.message_code(0));
            low = total.low();
            high = total.high();
            return outcome();
        });
}
