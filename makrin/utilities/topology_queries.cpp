// Topology services of the constructors: empty bodies, edges copied into world space, and the
// edges around a vertex.
#include "crossor/closest_points.hxx"
#include "makrin/geometric_utilities.hxx"
#include "makrin/topology_queries.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

BODY* body_of_shell(SHELL* shell) {
    if (shell == nullptr || shell->lump() == nullptr) return nullptr;
    return shell->lump()->body();
}

}  // namespace

outcome api_body(BODY*& body) {
    return api_frame("api_body", [] {}, [&] { body = new BODY(); });
}

BODY* zq_owning_body(EDGE* edge) {
    if (edge == nullptr || edge->coedge() == nullptr) return nullptr;
    ENTITY* owner = edge->coedge()->owner();
    if (owner == nullptr) return nullptr;
    if (is_LOOP(owner)) {
        FACE* face = static_cast<LOOP*>(owner)->face();
        return face != nullptr ? body_of_shell(face->shell()) : nullptr;
    }
    if (is_SHELL(owner)) return body_of_shell(static_cast<SHELL*>(owner));
    if (is_WIRE(owner)) {
        WIRE* wire = static_cast<WIRE*>(owner);
        return wire->body() != nullptr ? wire->body() : body_of_shell(wire->shell());
    }
    return nullptr;
}

outcome api_edge(EDGE* edge, EDGE*& copy) {
    return api_frame(
        "api_edge", [&] { check_edge(edge); },
        [&] {
            BODY* body = zq_owning_body(edge);
            const TRANSFORM* placing = body != nullptr ? body->transform() : nullptr;
            // A nested public function: its outcome is this one's.
            return placing != nullptr ? api_trans_edge(edge, placing->transform(), copy)
                                      : api_trans_edge(edge, NULL_REF, copy);
        });
}

outcome api_q_edges_around_vertex(VERTEX* vertex, ENTITY_LIST* edges) {
    return api_frame(
        "api_q_edges_around_vertex", [&] { check_vertex(vertex); },
        [&] {
            // Refused also with argument checking off: neither is ever read when absent.
            check_vertex(vertex);
            check_array_exists(edges, "edges");
            zq_q_edges_around_vertex(vertex, *edges);
        });
}
