// Helpers shared by the Euler operators' source units: tracing to the debug file and the small
// walks round coedge rings that every operator repeats. The choices the operators make where
// their contracts are silent are written in docs/euler.md.
#pragma once

#include <vector>

#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY;
class FACE;
class LOOP;
class LUMP;
class SHELL;
class SUBSHELL;
class VERTEX;
class WIRE;
class module_debug;

namespace euler_detail {

// Writes to the debug file when the switch's level is at least `level`.
void trace(const module_debug& debug, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Writes a title and the entity reference.
void trace_entity(const module_debug& debug, int level, const char* title, const ENTITY* entity);

// The coedges of the ring through `start`, following next pointers, in order. The walk stops
// at a missing link or when it comes back to a coedge already met, so a broken ring ends it.
std::vector<COEDGE*> ring_from(COEDGE* start);
// Gives every coedge of the ring through `start` the loop as its owner.
void set_ring_loop(COEDGE* start, LOOP* loop);

// The edge's forward coedge: its coedge, or that one's partner when the first is reversed.
COEDGE* forward_coedge(EDGE* edge);
// The shell a face belongs to, found through its subshells when it lies in one.
SHELL* face_shell(FACE* face);
// The body of a face (null when it is not linked into one).
BODY* face_body(FACE* face);
// Unlinks a loop from its face's loop list (the face keeps the others in order).
void unlink_loop_from_face(LOOP* loop);
// The coedges met walking back through previous pointers from `from` to `to`, both included
// (stopping at a missing link or a coedge met twice).
std::vector<COEDGE*> walk_back(COEDGE* from, COEDGE* to);
// Unlinking from the owner's list, leaving the entity itself unchanged otherwise.
void unlink_face(FACE* face);         // from its shell's or subshell's face list
void unlink_shell(SHELL* shell);      // from its lump's shell list
void unlink_lump(LUMP* lump);         // from its body's lump list
void unlink_subshell(SUBSHELL* sub);  // from its parent's (or shell's) subshell list
void unlink_wire(WIRE* wire);         // from its body's, shell's or subshell's wire list
// Losing an entity after detaching its children, so that children moved elsewhere survive.
void lose_loop_alone(LOOP* loop);
void lose_face_alone(FACE* face);
void lose_shell_alone(SHELL* shell);
void lose_lump_alone(LUMP* lump);
void lose_edge_alone(EDGE* edge);
void lose_coedge_alone(COEDGE* coedge);
// Replaces the link to `old_edge` in the vertex's edge links by `new_edge` (dropping it when
// `new_edge` is null or already linked).
void replace_vertex_link(VERTEX* vertex, EDGE* old_edge, EDGE* new_edge);
// Trims the edge geometry, or with `no_trim` sets its vertices again so that what depends on
// them is refreshed.
void trim_or_refresh(EDGE* edge, int no_trim);
// The coedges of a wire reachable from its first coedge through previous, next and partner
// links, in the order a breadth-first walk meets them (each once).
std::vector<COEDGE*> wire_coedges(WIRE* wire);

// Moves the wires of `from` (a body or shell) to the front of the wire list of `to` (a body
// or shell), so that they survive when `from` is emptied or lost.
template <class From, class To>
void move_wires(From* from, To* to) {
    WIRE* wires = from->wire();
    if (wires == nullptr) return;
    WIRE* last = wires;
    for (WIRE* w = wires; w != nullptr; w = w->next()) {
        w->set_owner(to);
        last = w;
    }
    last->set_next(to->wire());
    to->set_wire(wires);
    from->set_wire(nullptr);
}

}  // namespace euler_detail
