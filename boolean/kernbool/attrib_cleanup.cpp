// Removing the intersection attributes of a graph or section body: the edges reached from
// every wire through the coedges' neighbours, and their vertices.
#include "setrix/attrib_cleanup.hxx"

#include "partner_ring.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"

namespace {

void lose_sys_attrib(ENTITY* owner, int type) {
    if (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1)) a->lose();
}

// The edge of the first coedge of every wire on the body and on its shells.
void first_wire_edges(BODY* body, ENTITY_LIST& edges) {
    auto add_wires = [&edges](WIRE* wire) {
        for (; wire != nullptr; wire = wire->next())
            if (wire->coedge() != nullptr) edges.add(wire->coedge()->edge());
    };
    add_wires(body->wire());
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) add_wires(shell->wire());
}

}  // namespace

void cleanup_attribs(BODY* body) {
    if (body == nullptr) return;
    lose_sys_attrib(body, ATTRIB_INTGRAPH_TYPE);
    ENTITY_LIST edges, vertices;
    first_wire_edges(body, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        lose_sys_attrib(edge, ATTRIB_INTEDGE_TYPE);
        for (COEDGE* c : partner_ring(edge->coedge())) {
            if (c->previous() != nullptr) edges.add(c->previous()->edge());
            if (c->next() != nullptr) edges.add(c->next()->edge());
        }
        vertices.add(edge->start());
        vertices.add(edge->end());
    }
    vertices.init();
    for (ENTITY* v = vertices.next(); v != nullptr; v = vertices.next()) lose_sys_attrib(v, ATTRIB_INTVERT_TYPE);
    raise_if_interrupted();
}
