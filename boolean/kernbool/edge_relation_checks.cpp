// The relation of the edge-face records at a point of a face-face curve to the other face,
// and the deletion of a graph wire found to lie outside the other body.
#include "setrix/edge_intersections.hxx"

#include "partner_ring.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <vector>

namespace {

const char* edge_face_rel_name(edge_face_rel r) {
    switch (r) {
        case ef_outside: return "outside";
        case ef_inside: return "inside";
        default: return "unknown";
    }
}

template <class T>
T* sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}

// A record takes the relation found at the point; a different one it already holds is a
// contradiction.
void record_relation(edge_face_int* record, edge_face_rel found) {
    if (record == nullptr || found == ef_unknown) return;
    if (bool1_module_header.on(30)) {
        debug_pointer(record);
        vorn_printf(" relationship %s was %s\n", edge_face_rel_name(found), edge_face_rel_name(record->rel));
    }
    if (record->rel == ef_unknown) record->rel = found;
    else if (record->rel != found) sys_error(boolean_error_code(INCONS_REL));
}

// The record of one side at a vertex of the deleted wire is to become outside: the other
// side's record on a boundary edge (the wire leaves through it), an inside record, or an
// outside one away from the vertex the deletion started at, contradicts.
void check_outside(const edge_face_int* record, const edge_face_int* other_side, VERTEX* at, VERTEX* start) {
    if (other_side != nullptr && other_side->edge != nullptr) sys_error(boolean_error_code(FACE_BOUNDARY));
    if (record == nullptr) return;
    if (record->rel == ef_inside) sys_error(boolean_error_code(INCONS_REL));
    if (record->rel == ef_outside && at != start) sys_error(boolean_error_code(KNOWN_REL));
}

// Every record of every edge-face attribute on a body edge that names the graph edge forgets it.
void clear_graph_edge_on(ENTITY* body_entity, EDGE* graph_edge) {
    if (!is_EDGE(body_entity)) return;
    for (ATTRIB* a = find_attrib(body_entity, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1))
        for (edge_face_int* r = static_cast<ATTRIB_EFINT*>(a)->int_list(); r != nullptr; r = r->next)
            if (r->graph_edge == graph_edge) r->graph_edge = nullptr;
}

// The graph edges connected to the vertex and their vertices, found through the coedge
// rings of each edge (the list grows while it is walked and holds each entity once).
void collect_wire(VERTEX* vertex, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    edges.add(vertex->edge());
    for (int i = 0; i < edges.count(); ++i) {
        auto* edge = static_cast<EDGE*>(edges[i]);
        vertices.add(edge->start());
        vertices.add(edge->end());
        for (COEDGE* c : partner_ring(edge->coedge())) {
            if (c->previous() != nullptr) edges.add(c->previous()->edge());
            if (c->next() != nullptr) edges.add(c->next()->edge());
        }
    }
}

// The edge's own coedge ring is lost with it; the tool-side ring goes with the edge's
// ATTRIB_INTEDGE.
void delete_graph_edge_and_rings(EDGE* graph_edge) {
    auto* int_edge = sys_attrib<ATTRIB_INTEDGE>(graph_edge, ATTRIB_INTEDGE_TYPE);
    std::vector<COEDGE*> doomed = partner_ring(graph_edge->coedge());
    if (int_edge != nullptr) {
        clear_graph_edge_on(int_edge->this_entity(), graph_edge);
        clear_graph_edge_on(int_edge->other_entity(), graph_edge);
    }
    if (COEDGE* first = graph_edge->coedge())
        if (WIRE* wire = first->wire()) wire->set_coedge(nullptr);
    for (COEDGE* c : doomed) c->lose();
    graph_edge->lose();
}

}  // namespace

void check_ef_ints(edge_face_int* tool_rec, edge_face_rel tool_rel, edge_face_int* blank_rec,
                   edge_face_rel blank_rel) {
    if (tool_rec == nullptr && blank_rec == nullptr) return;
    if (tool_rel == ef_unknown && blank_rel == ef_unknown) return;
    if (bool1_module_header.on(30)) vorn_printf("Check_ef_ints\n");
    record_relation(tool_rec, tool_rel);
    record_relation(blank_rec, blank_rel);
    if (tool_rel != ef_outside && blank_rel != ef_outside) return;
    VERTEX* graph_vertex = nullptr;
    if (tool_rec != nullptr) {
        graph_vertex = tool_rec->graph_vertex;
        tool_rec->graph_vertex = nullptr;
    }
    if (blank_rec != nullptr) {
        if (graph_vertex == nullptr) graph_vertex = blank_rec->graph_vertex;
        blank_rec->graph_vertex = nullptr;
    }
    if (graph_vertex != nullptr) delete_wire_at_vertex(graph_vertex, tool_rel, blank_rel);
}

void delete_wire_at_vertex(VERTEX* vertex, edge_face_rel tool_rel, edge_face_rel blank_rel) {
    if (vertex == nullptr) return;
    if (bool1_module_header.on(30)) {
        vorn_printf("Delete wire attached to vertex ");
        debug_pointer(vertex);
        vorn_printf("\n");
    }
    ENTITY_LIST edges;
    ENTITY_LIST vertices;
    error_block([&] {
        collect_wire(vertex, edges, vertices);
        // Every check comes before any change, so a contradiction leaves the graph whole.
        auto records_at = [](ENTITY* w, edge_face_int*& tool, edge_face_int*& blank) {
            auto* iv = sys_attrib<ATTRIB_INTVERT>(w, ATTRIB_INTVERT_TYPE);
            tool = iv != nullptr ? iv->other_ef_int() : nullptr;
            blank = iv != nullptr ? iv->this_ef_int() : nullptr;
        };
        for (int i = 0; i < vertices.count(); ++i) {
            edge_face_int *tool = nullptr, *blank = nullptr;
            records_at(vertices[i], tool, blank);
            auto* w = static_cast<VERTEX*>(vertices[i]);
            if (tool_rel == ef_outside) check_outside(tool, blank, w, vertex);
            if (blank_rel == ef_outside) check_outside(blank, tool, w, vertex);
        }
        for (int i = 0; i < vertices.count(); ++i) {
            edge_face_int *tool = nullptr, *blank = nullptr;
            records_at(vertices[i], tool, blank);
            if (tool != nullptr) tool->graph_vertex = nullptr;
            if (blank != nullptr) blank->graph_vertex = nullptr;
            if (tool_rel == ef_outside && tool != nullptr) tool->rel = ef_outside;
            if (blank_rel == ef_outside && blank != nullptr) blank->rel = ef_outside;
        }
        for (int i = 0; i < edges.count(); ++i) delete_graph_edge_and_rings(static_cast<EDGE*>(edges[i]));
        for (int i = 0; i < vertices.count(); ++i) vertices[i]->lose();
    }, [] {});
}
