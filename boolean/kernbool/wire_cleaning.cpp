// Cleaning a section or graph wire body: each edge keeps one coedge (the one that runs on from
// its neighbour), the kept coedges are linked in one cycle at every vertex, and the other
// coedges, the pcurves and the intersection attributes go.
#include "face_merging.hxx"

#include <cstdio>
#include <vector>

#include "partner_ring.hxx"
#include "setrix/attrib_cleanup.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

module_debug clean_module_header("clean");

namespace {

void note(const char* text) {
    if (clean_module_header.on(30)) std::fprintf(debug_file_ptr, "%s", text);
}

// The first coedge of the neighbour's ring, from its partner round to the neighbour itself,
// for which `match` holds, or null.
template <class Match>
COEDGE* ring_member_from_partner(COEDGE* neighbour, Match&& match) {
    if (COEDGE* found = find_in_partner_ring(neighbour, /*skip_start=*/true, match)) return found;
    return match(neighbour) ? neighbour : nullptr;
}

// Adds the neighbour's edge to the walk when it is new there, and makes the matching coedge
// of its ring the edge's own.
template <class Match>
void adopt_neighbour(COEDGE* neighbour, ENTITY_LIST& edges, Match&& match) {
    if (neighbour == nullptr || edges.lookup(neighbour->edge()) >= 0) return;
    edges.add(neighbour->edge());
    if (COEDGE* own = ring_member_from_partner(neighbour, match)) neighbour->edge()->set_coedge(own);
}

// Walks the wire's edges from its first coedge, choosing each edge's own coedge so that it
// runs on from the coedge it was reached from.
void gather_wire(WIRE* wire, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    wire->coedge()->edge()->set_coedge(wire->coedge());
    edges.add(wire->coedge()->edge());
    for (int i = 0; i < edges.count(); ++i) {
        COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
        VERTEX* start = c->start();
        VERTEX* end = c->end();
        vertices.add(start);
        vertices.add(end);
        auto starts_at_end = [end](COEDGE* x) { return x->start() == end; };
        auto ends_at_start = [start](COEDGE* x) { return x->end() == start; };
        auto touches = [start, end](COEDGE* x) { return x->end() == start || x->start() == end; };
        adopt_neighbour(c->next(), edges, starts_at_end);
        adopt_neighbour(c->previous(), edges, ends_at_start);
        std::vector<COEDGE*> ring = partner_ring(c);
        for (size_t k = 1; k < ring.size(); ++k) {
            adopt_neighbour(ring[k]->previous(), edges, touches);
            adopt_neighbour(ring[k]->next(), edges, touches);
        }
    }
}

void trace_coedge(const char* title, COEDGE* c) {
    if (!clean_module_header.on(30)) return;
    std::fprintf(debug_file_ptr, "%s", title);
    debug_pointer(c);
    std::fprintf(debug_file_ptr, " partner: ");
    debug_pointer(c->partner());
    std::fprintf(debug_file_ptr, " geometry: ");
    debug_pointer(c->geometry());
    debug_newline();
}

// Keeps the edge's own coedge alone: the others of its ring are lost (the wire moving its
// first coedge to the kept one), and the kept one loses its pcurve and attribute.
void strip_ring(EDGE* edge, WIRE* wire) {
    COEDGE* c = edge->coedge();
    trace_coedge("coedge: ", c);
    std::vector<COEDGE*> ring = partner_ring(c);
    for (size_t k = 1; k < ring.size(); ++k) {
        if (wire->coedge() == ring[k]) wire->set_coedge(c);
        ring[k]->lose();
    }
    c->set_partner(nullptr);
    c->set_geometry(nullptr);
    if (ATTRIB* a = find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1)) a->lose();
    trace_coedge("        ", c);
}

// The body's own wires, then those of every shell.
std::vector<WIRE*> body_wires(BODY* body) {
    std::vector<WIRE*> wires;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) wires.push_back(w);
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (WIRE* w = shell->wire(); w != nullptr; w = w->next()) wires.push_back(w);
    return wires;
}

// Links the vertex's kept coedges in one cycle: the first links to itself at the vertex, each
// later one is threaded in right after it.
void link_wire_coedges_at_vertex(VERTEX* vertex) {
    ENTITY_LIST around;
    if (vertex->edge() == nullptr) return;
    around.add(vertex->edge()->coedge());
    auto meets = [vertex](COEDGE* x) { return x != nullptr && (x->start() == vertex || x->end() == vertex); };
    for (int i = 0; i < around.count(); ++i) {
        COEDGE* c = static_cast<COEDGE*>(around[i]);
        if (meets(c->next())) around.add(c->next());
        if (meets(c->previous())) around.add(c->previous());
        around.add(c->partner());
    }
    // A coedge's link at the vertex: its previous at its start, else its next.
    auto link = [vertex](COEDGE* x) { return x->start() == vertex ? x->previous() : x->next(); };
    auto set_link = [vertex](COEDGE* x, COEDGE* to) {
        if (x->start() == vertex) x->set_previous(to);
        else x->set_next(to);
    };
    // g's link at the vertex, as the spokes are threaded: its next when the vertex is its end.
    auto set_arriving_link = [vertex](COEDGE* x, COEDGE* to) {
        if (x->end() == vertex) x->set_next(to);
        else x->set_previous(to);
    };
    COEDGE* first = nullptr;
    for (int i = 0; i < around.count(); ++i) {
        COEDGE* g = static_cast<COEDGE*>(around[i]);
        if (g->edge()->coedge() != g) continue;
        if (first == nullptr) {
            first = g;
            set_link(first, first);
            continue;
        }
        set_arriving_link(g, link(first));
        set_link(first, g);
    }
}

void clean_one_wire(WIRE* wire) {
    if (wire->coedge() == nullptr) return;
    ENTITY_LIST edges, vertices;
    gather_wire(wire, edges, vertices);
    for (int i = 0; i < vertices.count(); ++i) link_wire_coedges_at_vertex(static_cast<VERTEX*>(vertices[i]));
    for (int i = 0; i < edges.count(); ++i) strip_ring(static_cast<EDGE*>(edges[i]), wire);
    raise_if_interrupted();
}

}  // namespace

int clean_wire(BODY* body) {
    note("Enter clean_wire\n");
    if (body == nullptr) return 1;
    cleanup_attribs(body);
    for (WIRE* wire : body_wires(body)) clean_one_wire(wire);
    note("exit clean_wire\n");
    raise_if_interrupted();
    return 1;
}
