// Questions and small edits on the topology: owners and their transforms, collections of the
// entities below an entity, removal of an entity from its owner, and tests of wires, vertices
// and bodies.
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <functional>

// The top of the ownership chain of an entity (the entity itself when it has no owner).
SOLCORE_API ENTITY* get_owner(ENTITY* entity);
// The transform of the body at the top of the chain: null, or the identity, when there is none.
SOLCORE_API const transf* get_owner_transf_ptr(ENTITY* entity);
SOLCORE_API transf get_owner_transf(ENTITY* entity);

// Collections, each appended to `list` in model order without duplicates. An entity at the
// level asked for gives itself; an entity above it gives everything of that level below it.
// get_edges of a vertex gives the edges meeting there; get_coedges of an edge its partner
// ring; get_vertices of a coedge its two ends.
SOLCORE_API void get_lumps(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_shells(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_subshells(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_faces(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_loops(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_wires(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_coedges(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_edges(ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API void get_vertices(ENTITY* entity, ENTITY_LIST& list);
// The coedges of a wire reachable from its first coedge (through next, previous and partner).
SOLCORE_API void zq_get_coedges_of_wire(WIRE* wire, ENTITY_LIST& list);
// Calls `visit` on every entity of the given type (a level-1 identifier such as LUMP_TYPE or
// FACE_TYPE) below the body or shell, in the order of the collections above.
SOLCORE_API void traverse_body(BODY* body, const std::function<void(ENTITY*)>& visit, int type);
SOLCORE_API void traverse_shell(SHELL* shell, const std::function<void(ENTITY*)>& visit, int type);

// Removals: each takes the entity out of its owner's list and loses it together with what it
// still holds (callers move out what is to be kept first). extract_wire only takes the wire
// out, without losing it.
SOLCORE_API void remove_loop(LOOP* loop);
SOLCORE_API void remove_face(FACE* face);
// Takes the face out of its shell's (and subshell's) face list without losing it; with
// clear_owner nonzero it also forgets its shell and subshell, else the caller relinks it.
SOLCORE_API void extract_face(FACE* face, int clear_owner);
// Loses the face (out of its shell first when still in one) with its loops and coedges; an
// edge left without coedges goes with its curve, a vertex left without edges with its point.
SOLCORE_API void delete_face(FACE* face);
SOLCORE_API void remove_shell(SHELL* shell);
// The subshell leaves its parent subshell, or the shell when it is a top subshell.
SOLCORE_API void remove_subshell(SUBSHELL* subshell, SHELL* shell = nullptr);
SOLCORE_API void remove_lump(LUMP* lump);
SOLCORE_API void remove_wire(WIRE* wire);
SOLCORE_API void extract_wire(WIRE* wire);
SOLCORE_API void delete_lump(LUMP* lump);
SOLCORE_API void delete_body(BODY* body);

// Tests.
// True when the entity has no owner (a body, or an edge, vertex, face ... used by nothing).
SOLCORE_API bool is_toplevel(const ENTITY* entity);
// The one coedge of a point edge without curve that starts and ends at the vertex.
SOLCORE_API bool isolated_vertex(const VERTEX* vertex);
// Whether the edges of the two coedges belong to one group at the vertex (connected through
// the coedges that meet there).
SOLCORE_API bool same_edge_group(VERTEX* vertex, COEDGE* first, COEDGE* second);
SOLCORE_API bool same_edge_group(VERTEX* vertex, EDGE* first, EDGE* second);
// A wire is closed when every coedge has a neighbour at both ends (no free end) and the walk
// by next from the first coedge comes back to it.
SOLCORE_API bool closed_wire(const WIRE* wire);
// A wire is branched when more than two of its coedge ends meet at one vertex.
SOLCORE_API bool branched_wire(const WIRE* wire);
// A solid body has faces, all single-sided, and every edge of a face lies between at least
// two coedges (no free boundary).
SOLCORE_API bool is_solid_body(BODY* body);
// A wire body has wires and no faces; a sheet body has faces of which some are double-sided
// or bounded by free edges.
SOLCORE_API bool is_wire_body(BODY* body);
SOLCORE_API bool is_sheet_body(BODY* body);
