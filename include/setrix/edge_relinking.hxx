// Relinking the edges of the intersection graph into the loops of one body during imprinting:
// at every graph vertex that lies on a body vertex the spokes are spliced into the face loops
// there, loops that the new chains close, divide or join are made, split, merged or removed,
// and graph wires that touch no body vertex become new loops of their face. Every face or wire
// touched is recorded in imprint_split_list so that it can be split into its pieces afterwards
// (docs/booleans.md, "Relinking graph edges into body loops").
#pragma once

#include "setrix/export.hxx"

class ATTRIB_INTCOED;
class COEDGE;
class ENTITY_LIST;
class FACE;
class LOOP;
class VERTEX;
class WIRE;

// The faces and wires that relinking touched, for the imprinting stage that runs it; null while
// no imprint runs (nothing is then recorded). Not re-entrant.
extern SETRIX_API ENTITY_LIST* imprint_split_list;

// Relinks one side: `side` holds graph VERTEXes lying on body vertices of that side's body and
// whole graph WIREs touching none. Body edges along which graph edges ran are appended to
// `result` (NULL_REF for none). Raises BAD_RELINK_ENTITY, before changing anything, when an
// entry is neither a vertex nor a wire; other failures are the Boolean module's.
SETRIX_API void relink_edges(ENTITY_LIST const& side, ENTITY_LIST& result);

// Splices every spoke of the graph vertex into the body at the body vertex it lies on, then
// moves its ATTRIB_INTVERT onto that body vertex.
SETRIX_API void relink_vertex(VERTEX* vertex, ENTITY_LIST& branches, ENTITY_LIST& result);

// Spoke handlers: each takes the leaving coedge of a spoke and returns the leaving coedge of
// the next spoke to handle (null when the spokes are done).
// A spoke along a body edge: its attributes move onto the body edge and coedges, and the body
// edge joins `result` (NULL_REF for none).
SETRIX_API COEDGE* relink_edge_on_body_edge(COEDGE* coedge, ENTITY_LIST& result);
// A spoke whose attributes went at its other end: its edge and coedges are lost.
SETRIX_API COEDGE* discard_processed_spoke(COEDGE* coedge);
// A point edge without curve: its coedges go into the body loops or wires at the body vertex.
SETRIX_API COEDGE* relink_isolated_vertex(COEDGE* coedge);
// A run of spokes entering one face at the body vertex, spliced into the face's loop there.
SETRIX_API COEDGE* reconnect_batch(COEDGE* coedge, ATTRIB_INTCOED* attrib, ENTITY_LIST& branches);

// Gives the coedges of a run just spliced into `loop` their loops: the loop is kept, split,
// divided, joined or lost as the owners at the two ends of the run require.
SETRIX_API void update_batch_loops(COEDGE* first, COEDGE* last, LOOP* loop, ENTITY_LIST& branches);

// Loop assignment walks. The body walks give the coedges of the old owner of `start` (up to the
// next graph coedge that starts a run) to `loop`; the graph walks give unowned graph coedges
// from `start` to `loop`, entering the branch vertices they pass in `branches`.
SETRIX_API void set_body_loop_forwards(COEDGE* start, LOOP* loop);
SETRIX_API void set_body_loop_backwards(COEDGE* start, LOOP* loop);
SETRIX_API void set_loop_forwards_into_graph(COEDGE* start, LOOP* loop, ENTITY_LIST& branches);
SETRIX_API void set_loop_backwards_into_graph(COEDGE* start, LOOP* loop, ENTITY_LIST& branches);

// At the end vertex of a graph coedge inside a face: names `face` (when given) on the coedges
// round the vertex, and enters the vertex in `branches`, sequencing it, when more than two
// spokes meet there.
SETRIX_API void check_branch_vertex(COEDGE* coedge, ENTITY_LIST& branches, FACE* face);

// Unlinks the loop from its face and loses it, leaving its coedges (which other loops own by
// now) alone. Raises INCONSISTENT_LOOPS when the face does not list the loop.
SETRIX_API void lose_loop(LOOP* loop);

// A graph wire that touches no body vertex becomes loops of the face it lies in.
SETRIX_API void relink_wire(WIRE* wire);
// Makes loops of the closed chains of unowned graph coedges through the coedge and its partner,
// and of those hanging on the branch vertices they pass; puts them in front of the face's loops
// and records the face in imprint_split_list.
SETRIX_API void construct_attached_loops(COEDGE* coedge);
// Loops of the unowned chains at the branch vertices (the list may grow meanwhile), chained
// through their next pointers, newest first.
SETRIX_API LOOP* add_attached_loops(ENTITY_LIST& branches);
// A loop (belonging to no face yet) of the closed chain through the coedge, or null when the
// chain lies in no face, in which case its coedges are lost. Raises NO_ATTRIB_INTCOED for a
// coedge without ATTRIB_INTCOED and INCOMPLETE_WIRE for a chain that does not close.
SETRIX_API LOOP* construct_loop_on_coedge(COEDGE* coedge, ENTITY_LIST& branches);
