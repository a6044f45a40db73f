// After the body edges of one side are split at the graph vertices, a graph coedge may still
// name the body coedge or body edge of the piece of a split edge that no longer touches the new
// body vertex; these corrections point it at the piece that does.
#include "setrix/imprinting.hxx"

#include "bounded_walks.hxx"
#include "imprint_helpers.hxx"
#include "partner_ring.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <unordered_set>

using namespace imprint_detail;

namespace {

err_mess_type lost_on_loop() { return boolean_error_code(LOST_ON_LOOP); }

// The coedge of the body chain from `from` (itself first; along next when it is forward,
// previous when reversed) whose start (end, unless `at_start`) is the body vertex. A chain
// that ends or comes back without reaching it raises LOST_ON_LOOP.
COEDGE* coedge_at_vertex(COEDGE* from, bool at_start, VERTEX* body_vertex) {
    if (from == nullptr) sys_error(lost_on_loop());
    const bool forward = from->sense() == FORWARD;
    COEDGE* found = find_in_cycle(
        from, false, [forward](COEDGE* x) { return forward ? x->next() : x->previous(); },
        [&](COEDGE* x) { return (at_start ? x->start() : x->end()) == body_vertex; }, lost_on_loop());
    if (found == nullptr) sys_error(lost_on_loop());
    return found;
}

// A graph coedge that names a body wire edge without running along it: the coedge of that
// edge's chain that touches the body vertex (at its start when the senses agree).
void correct_dummy_coedge(COEDGE* c, ATTRIB_INTCOED* attrib, VERTEX* body_vertex) {
    EDGE* body_edge = attrib->edge();
    if (body_edge == nullptr) return;
    COEDGE* first = body_edge->coedge();
    COEDGE* found = coedge_at_vertex(first, first != nullptr && c->sense() == first->sense(), body_vertex);
    if (found == first) return;
    if (tracing()) {
        trace_pointer("\t\tmoving dummy coedge ", c);
        trace_pointer(" from body edge ", body_edge);
        trace_pointer(" to ", found->edge(), "\n");
    }
    attrib->set_edge(found->edge());
}

// A graph coedge with a body coedge: the body coedge of the loop that touches the body vertex.
void correct_body_coedge(COEDGE* c, ATTRIB_INTEDGE* edge_attrib, ATTRIB_INTCOED* attrib, VERTEX* body_vertex) {
    COEDGE* k = attrib->body_coedge();
    bool along_edge = attrib->type() == coedge_edge;
    bool test_start = attrib->edge() == nullptr ||
                      ((c->sense() == edge_attrib->this_sense()) != (k->sense() == REVERSED));
    COEDGE* found = coedge_at_vertex(k, test_start, body_vertex);
    if (found == k) return;
    if (tracing()) {
        trace_pointer("\t\tmoving coedge ", c);
        if (!along_edge) trace(" start");
        trace_pointer(" from body edge ", k->edge());
        trace_pointer(" to ", found->edge(), "\n");
    }
    attrib->set_body_coedge(found);
    if (along_edge) edge_attrib->set_this_body(found->edge(), edge_attrib->this_sense());
    if (attrib->edge() != nullptr) attrib->set_edge(found->edge());
}

void correct_coedge(COEDGE* c, ATTRIB_INTEDGE* edge_attrib, VERTEX* body_vertex) {
    ATTRIB_INTCOED* attrib = intcoed(c);
    if (attrib == nullptr) raise_boolean(NO_ATTRIB_INTCOED);
    if (tracing()) {
        trace_pointer("\tcorrect edge ", c->edge());
        trace_pointer(" (attrib ", edge_attrib);
        trace_pointer(") coedge ", c);
        trace_pointer(" (attrib ", attrib, ")\n");
    }
    bool along_edge = attrib->type() == coedge_edge;
    if (attrib->body_coedge() == nullptr || (attrib->edge() != nullptr && !along_edge))
        correct_dummy_coedge(c, attrib, body_vertex);
    else
        correct_body_coedge(c, edge_attrib, attrib, body_vertex);
}

// The coedge that leaves the vertex along the spoke after the one whose ring holds `spoke`.
COEDGE* next_spoke(COEDGE* spoke, VERTEX* vertex) {
    COEDGE* arriving =
        find_in_partner_ring(spoke, false, [vertex](COEDGE* x) { return x->end() == vertex && x->next() != nullptr; });
    return arriving == nullptr ? nullptr : arriving->next();
}

void correct_at_graph_vertex(VERTEX* graph_vertex) {
    ATTRIB_INTVERT* vertex_attrib = intvert(graph_vertex);
    if (vertex_attrib == nullptr || !is_VERTEX(vertex_attrib->this_entity())) raise_boolean(BAD_INT_VERTEX);
    auto* body_vertex = static_cast<VERTEX*>(vertex_attrib->this_entity());
    if (tracing()) {
        trace_pointer("Correct coedge pointers at graph vertex ", graph_vertex);
        trace_pointer(", body vertex ", body_vertex, "\n");
    }
    EDGE* first_edge = graph_vertex->edge();
    if (first_edge == nullptr) raise_boolean(BAD_INT_VERTEX);
    auto leaves = [graph_vertex](COEDGE* x) { return x->start() == graph_vertex; };
    COEDGE* first = find_in_partner_ring(first_edge->coedge(), false,
                                         [&](COEDGE* x) { return leaves(x) && x->previous() != nullptr; });
    if (first == nullptr) first = find_in_partner_ring(first_edge->coedge(), false, leaves);
    if (first == nullptr) raise_boolean(BAD_COEDGE_RING);
    // Each spoke is visited once; a cycle that comes back to another spoke than the first ends
    // there instead of going round again.
    std::unordered_set<const EDGE*> visited;
    for (COEDGE* spoke = first; spoke != nullptr && visited.insert(spoke->edge()).second;
         spoke = next_spoke(spoke, graph_vertex)) {
        ATTRIB_INTEDGE* edge_attrib = intedge(spoke->edge());
        if (edge_attrib == nullptr) raise_boolean(BAD_INT_EDGE);
        for (COEDGE* c : partner_ring(spoke))
            if (leaves(c)) correct_coedge(c, edge_attrib, body_vertex);
    }
}

}  // namespace

void correct_coedge_pointers(ENTITY_LIST& side) {
    for (int i = 0; i < side.count(); ++i) {
        ENTITY* e = list_entry(side, i);
        if (is_VERTEX(e)) correct_at_graph_vertex(static_cast<VERTEX*>(e));
    }
}
