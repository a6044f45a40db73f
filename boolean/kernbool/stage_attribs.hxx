// Typed lookups of the Boolean attributes the completion stages read on faces, wires, edges,
// coedges and vertices (those of the graph attributes shared with imprinting), and the bounded
// walks of loops, coedge fans and chains they share.
#pragma once

#include "graph_spokes.hxx"
#include "partner_ring.hxx"
#include "setrix/boolean_errors.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"

#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <unordered_set>
#include <vector>

using graph_spokes::intcoed;
using graph_spokes::intedge;
using graph_spokes::intvert;
inline ATTRIB_DISPOSE* dispose_of(const ENTITY* e) {
    return static_cast<ATTRIB_DISPOSE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_DISPOSE_TYPE, -1, -1));
}

// A verdict as it reads from the other side of a coincidence or of an edge whose two coedges
// run the same way: forward and reverse exchanged.
inline face_dispose exchange_forward_reverse(face_dispose v) {
    if (v == convert_to_forward) return convert_to_reverse;
    if (v == convert_to_reverse) return convert_to_forward;
    return v;
}

// The coedges of a loop in order; links that come back to a coedge other than the loop's start
// raise INCONSISTENT_LOOPS.
inline std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    return cycle_of(loop != nullptr ? loop->start() : nullptr, [](COEDGE* c) { return c->next(); },
                    boolean_error_code(INCONSISTENT_LOOPS));
}

// Every loop of a face, in chain order; a chain longer than any face could hold raises
// INCONSISTENT_LOOPS.
inline std::vector<LOOP*> face_loops(FACE* face) {
    constexpr std::size_t most_loops = 1000000;
    std::vector<LOOP*> loops;
    for (LOOP* l = face != nullptr ? face->loop() : nullptr; l != nullptr; l = l->next()) {
        if (loops.size() == most_loops) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
        loops.push_back(l);
    }
    return loops;
}

// The edges of the fan round `vertex` that holds `first`: through the coedges of each edge's
// ring, the previous coedge's edge where a coedge starts at the vertex and the next one's where
// it ends there. Each edge appears once, so the walk ends.
inline std::vector<EDGE*> edge_fan(VERTEX* vertex, EDGE* first) {
    std::vector<EDGE*> fan;
    auto add = [&fan](EDGE* e) {
        if (e != nullptr && std::find(fan.begin(), fan.end(), e) == fan.end()) fan.push_back(e);
    };
    add(first);
    for (std::size_t i = 0; i < fan.size(); ++i) {
        for (COEDGE* c : partner_ring(fan[i]->coedge())) {
            if (c->start() == vertex && c->previous() != nullptr) add(c->previous()->edge());
            if (c->end() == vertex && c->next() != nullptr) add(c->next()->edge());
        }
    }
    return fan;
}

// Visits the coedges of a wire from its first through previous and next links, each once, in
// the order met; `visit(c, walk)` may add further coedges to the walk.
template <class Visit>
void walk_wire_coedges(WIRE* wire, Visit&& visit) {
    ENTITY_LIST walk;
    walk.add(wire->coedge());
    walk.init();
    for (ENTITY* entry = walk.next(); entry != nullptr; entry = walk.next()) {
        auto* c = static_cast<COEDGE*>(entry);
        walk.add(c->previous());
        walk.add(c->next());
        visit(c, walk);
    }
}

// The members of a singly linked chain (lumps, shells, faces, wires, shell records) from
// `first`, in order; a chain that comes back on itself raises INTERNAL_INCONS instead of being
// walked for ever.
template <class T, class Next>
std::vector<T*> chain_of(T* first, Next&& next) {
    std::vector<T*> members;
    std::unordered_set<const T*> seen;
    for (T* x = first; x != nullptr; x = next(x)) {
        if (!seen.insert(x).second) sys_error(boolean_error_code(INTERNAL_INCONS));
        members.push_back(x);
    }
    return members;
}
inline std::vector<LUMP*> lumps_of(BODY* b) { return chain_of(b->lump(), [](LUMP* l) { return l->next(); }); }
inline std::vector<SHELL*> shells_of(LUMP* l) { return chain_of(l->shell(), [](SHELL* s) { return s->next(); }); }
