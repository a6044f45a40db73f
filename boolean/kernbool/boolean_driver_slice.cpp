// Slicing: the intersection graph of two bodies handed back as a section wire body, and the
// ordering of the section's coedges around its vertices about a section normal.
#include "boolean_driver_steps.hxx"
#include "partner_ring.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/wire_conversion.hxx"
#include "coedge_sequencing.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/body_intersection.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

// The edges connected to the wire's first edge through the neighbours of their coedges, and
// their end vertices.
void connected_wire_entities(WIRE* wire, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    if (wire->coedge() == nullptr) return;
    edges.add(wire->coedge()->edge());
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        for (COEDGE* c : partner_ring(edge->coedge())) {
            if (c->previous() != nullptr) edges.add(c->previous()->edge());
            if (c->next() != nullptr) edges.add(c->next()->edge());
        }
        vertices.add(edge->start());
        vertices.add(edge->end());
    }
}

// The first coedge of the ring of the vertex's first edge that starts at the vertex and has a
// previous coedge, or null.
COEDGE* first_spoke_at(VERTEX* vertex) {
    EDGE* edge = vertex->edge();
    if (edge == nullptr || edge->coedge() == nullptr) return nullptr;
    return find_in_partner_ring(edge->coedge(), /*skip_start=*/false,
                                [vertex](COEDGE* c) { return c->start() == vertex && c->previous() != nullptr; });
}

// From a spoke whose edge has no curve (an isolated point), the next spoke round the vertex:
// the next of the first coedge of its ring after it that is of the other sense and has a next
// coedge (or of the spoke itself when there is none).
COEDGE* spoke_after_point_edge(COEDGE* spoke) {
    COEDGE* p = spoke->partner() != nullptr
                    ? find_in_partner_ring(spoke->partner(), /*skip_start=*/false,
                                           [spoke](COEDGE* c) {
                                               return c == spoke || (c->sense() != spoke->sense() && c->next() != nullptr);
                                           })
                    : spoke;
    return p != nullptr ? p->next() : nullptr;
}

// Orders the spokes around one vertex of the section, starting from the first spoke with a
// curve (spokes of point edges have no direction to order by).
void order_spokes_at(VERTEX* vertex, const unit_vector& normal) {
    COEDGE* first = first_spoke_at(vertex);
    if (first == nullptr) return;
    ENTITY_LIST seen;
    COEDGE* spoke = first;
    while (spoke != nullptr && spoke->edge()->geometry() == nullptr) {
        if (seen.lookup(spoke) >= 0) return;  // a cycle of point edges only
        seen.add(spoke);
        spoke = spoke_after_point_edge(spoke);
        if (spoke == first) return;
    }
    if (spoke == nullptr) return;
    sequence_coedges(spoke, nullptr, normal, spoke, first, NULL_REF);
}

}  // namespace

void normalise_section(BODY* body, const unit_vector& normal) {
    if (body == nullptr) return;
    unit_vector local = normal;
    if (body->transform() != nullptr) local = normal * body->transform()->transform().inverse();
    for (WIRE* wire = body->wire(); wire != nullptr; wire = wire->next()) {
        ENTITY_LIST edges, vertices;
        error_block(
            [&] {
                connected_wire_entities(wire, edges, vertices);
                vertices.init();
                for (ENTITY* v = vertices.next(); v != nullptr; v = vertices.next())
                    order_spokes_at(static_cast<VERTEX*>(v), local);
            },
            [] {});
    }
}

BODY* slice(BODY* tool, BODY* blank, const unit_vector& normal) {
    using namespace boolean_driver;
    forward_convert_body_wires(tool);
    forward_convert_body_wires(blank);
    const auto convert_back = [&] {
        convert_new_entity_wires(blank);
        convert_new_entity_wires(tool);
    };
    if (!has_lumps(tool) || !has_lumps(blank)) {
        convert_back();
        return nullptr;
    }
    init_attrib_efint_list(1);
    BODY* graph = bool_stage_one(tool, blank);
    convert_back();
    if (graph == nullptr) return nullptr;
    if (!is_null_ref(normal)) normalise_section(graph, normal);
    if (!boolean_module_header.on(30)) {
        cleanup_attribs(graph);
        if (graph->wire() == nullptr) {
            lose_graph(graph);
            return nullptr;
        }
    }
    return graph;
}
