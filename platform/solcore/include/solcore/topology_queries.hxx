// Questions and small edits on the topology: owners and their transforms, collections of the
// entities below an entity, removal of an entity from its owner, and tests of wires, vertices
// and bodies.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <functional>

// The top of the ownership chain of an entity (the entity itself when it has no owner).
ENTITY* get_owner(ENTITY* entity);
// The transform of the body at the top of the chain: null, or the identity, when there is none.
const transf* get_owner_transf_ptr(ENTITY* entity);
transf get_owner_transf(ENTITY* entity);

// Collections, each appended to `list` in model order without duplicates. An entity at the
// level asked for gives itself; an entity above it gives everything of that level below it.
// get_edges of a vertex gives the edges meeting there; get_coedges of an edge its partner
// ring; get_vertices of a coedge its two ends.
void get_lumps(ENTITY* entity, ENTITY_LIST& list);
void get_shells(ENTITY* entity, ENTITY_LIST& list);
void get_subshells(ENTITY* entity, ENTITY_LIST& list);
void get_faces(ENTITY* entity, ENTITY_LIST& list);
void get_loops(ENTITY* entity, ENTITY_LIST& list);
void get_wires(ENTITY* entity, ENTITY_LIST& list);
void get_coedges(ENTITY* entity, ENTITY_LIST& list);
void get_edges(ENTITY* entity, ENTITY_LIST& list);
void get_vertices(ENTITY* entity, ENTITY_LIST& list);
// The coedges of a wire reachable from its first coedge (through next, previous and partner).
void zq_get_coedges_of_wire(WIRE* wire, ENTITY_LIST& list);
// Calls `visit` on every entity of the given type (a level-1 identifier such as LUMP_TYPE or
// FACE_TYPE) below the body or shell, in the order of the collections above.
void traverse_body(BODY* body, const std::function<void(ENTITY*)>& visit, int type);
void traverse_shell(SHELL* shell, const std::function<void(ENTITY*)>& visit, int type);

// Removals: each takes the entity out of its owner's list and loses it together with what it
// still holds (callers move out what is to be kept first). extract_wire only takes the wire
// out, without losing it.
void remove_loop(LOOP* loop);
void remove_face(FACE* face);
// Takes the face out of its shell's (and subshell's) face list without losing it; with
// clear_owner nonzero it also forgets its shell and subshell, else the caller relinks it.
void extract_face(FACE* face, int clear_owner);
// Loses the face (out of its shell first when still in one) with its loops and coedges; an
// edge left without coedges goes with its curve, a vertex left without edges with its point.
void delete_face(FACE* face);
void remove_shell(SHELL* shell);
// The subshell leaves its parent subshell, or the shell when it is a top subshell.
void remove_subshell(SUBSHELL* subshell, SHELL* shell = nullptr);
void remove_lump(LUMP* lump);
void remove_wire(WIRE* wire);
void extract_wire(WIRE* wire);
void delete_lump(LUMP* lump);
void delete_body(BODY* body);

// Tests.
// True when the entity has no owner (a body, or an edge, vertex, face ... used by nothing).
bool is_toplevel(const ENTITY* entity);
// The one coedge of a point edge without curve that starts and ends at the vertex.
bool isolated_vertex(const VERTEX* vertex);
// Whether the edges of the two coedges belong to one group at the vertex (connected through
// the coedges that meet there).
bool same_edge_group(VERTEX* vertex, COEDGE* first, COEDGE* second);
bool same_edge_group(VERTEX* vertex, EDGE* first, EDGE* second);
// A wire is closed when every coedge has a neighbour at both ends (no free end) and the walk
// by next from the first coedge comes back to it.
bool closed_wire(const WIRE* wire);
// A wire is branched when more than two of its coedge ends meet at one vertex.
bool branched_wire(const WIRE* wire);
// A solid body has faces, all single-sided, and every edge of a face lies between at least
// two coedges (no free boundary).
bool is_solid_body(BODY* body);
// A wire body has wires and no faces; a sheet body has faces of which some are double-sided
// or bounded by free edges.
bool is_wire_body(BODY* body);
bool is_sheet_body(BODY* body);
