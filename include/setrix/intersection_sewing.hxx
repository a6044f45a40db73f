// Boolean stage four: sews the body that stage three returns together along the intersection.
// Each intersection edge's blank and tool copies become one edge holding the coedges of both,
// their shells, lumps and end vertices are combined, point edges are tidied, vertex edge links
// are tidied, and the body is separated into shells and lumps (docs/booleans.md, "Stage four").
#pragma once

#include "setrix/export.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class VERTEX;
class module_debug;
class option_header;

extern SETRIX_API module_debug bool4_module_header;
// "slow_bool4" (integer, default 0): nonzero fits or re-parameterises the parameter curves of
// joined coedges with care (join_edges_slow) rather than by a linear map (join_edges_fast).
extern SETRIX_API option_header slow_bool4;

// The stage; `int_edges` is the list stage two returned (NULL_REF: none; then the body is only
// regrouped into lumps). Returns the body. Afterwards the listed edges carry no Boolean
// attributes and every listed edge is still a live entity: those left without coedges are in
// the list for the caller to lose.
SETRIX_API BODY* bool_stage_four(ENTITY_LIST const& int_edges, BODY* body);

// Leaves the vertex with one linked edge for each fan of edges round it and removes curve-less
// edges closed at it (except those `keep` holds; NULL_REF: none). Mode 0 also links the free
// wire ends of several wire fans at the vertex into one wire; mode 1 merges the wire coedges of
// a removed point edge into its wire.
SETRIX_API void tidy_edge_pointers(VERTEX* vertex, int mode, ENTITY_LIST const& keep);

// Merges the shell (and lump) of the first coedge into those of the second; either may be null.
SETRIX_API void Combine_shells(COEDGE* first, COEDGE* second);
// Moves every edge at `gone` to `keep`; `gone` is left with no edges.
SETRIX_API void combine_vertices(VERTEX* keep, VERTEX* gone);
// Puts the parameter curves of J's coedges onto K's parameterisation.
SETRIX_API void join_edges_fast(EDGE* kept, EDGE* joined);
SETRIX_API void join_edges_slow(EDGE* kept, EDGE* joined);
// The wire coedges of a point edge merged into one wire as the point edge goes.
SETRIX_API void merge_dummy_wire_coedges(COEDGE* first);
