// The elementary Euler operators: adding an edge (with or without a new vertex), killing
// edges, vertices, loops and faces, minimal lumps and bodies, edge trimming and the apex
// tests. They run inside the caller's public-function frame or local error block and raise
// errors of "euler/kerndata/euler".
#pragma once

#include "toplix/export.hxx"

#include "solcore/values.hxx"

class APOINT;
class BODY;
class COEDGE;
class CURVE;
class EDGE;
class FACE;
class LOOP;
class LUMP;
class PCURVE;
class SURFACE;
class VERTEX;

// Adds an edge on `curve` from the end of `prev` to the start of `next`. Both coedges in one
// loop: the loop is split and a new face on `surface` takes the left (returned) coedge.
// Different loops: the loops, and with them faces, shells, subshells and lumps, are joined.
// `left` and `right` become the pcurves of the left coedge and its reversed partner. When the
// two vertices are distinct but closer than resabs they are merged and no edge is made
// (`prev` is returned). With `no_trim` zero the edge geometry is trimmed to its vertices.
TOPLIX_API COEDGE* aded(COEDGE* prev, COEDGE* next, CURVE* curve, SURFACE* surface, PCURVE* left, PCURVE* right,
                        int no_trim);

// Adds a spur edge on `curve` from the end of `prev` to a vertex at `point` (the end vertex of
// `prev` when `point` is on it and a curve is given). Returns the outgoing coedge. `surface` is
// only traced.
TOPLIX_API COEDGE* adev(COEDGE* prev, APOINT* point, CURVE* curve, SURFACE* surface, PCURVE* left, PCURVE* right,
                        int no_trim);

// Kill edge: a spur with its free vertex (kev, kv), otherwise splitting its loop (kemkl).
// Returns the new loop when a loop was split, null otherwise.
TOPLIX_API LOOP* ke(EDGE* edge);
// Kills the coedge's edge and the (free) vertex at the coedge's end.
TOPLIX_API void kev(COEDGE* coedge);
// Kills an edge and splits its loop in two; returns the new loop (first in the face's list).
TOPLIX_API LOOP* kemkl(EDGE* edge);
// Kills the coedge's edge, joining its loop into the partner's loop and its face into the
// partner's face.
TOPLIX_API void kefl(COEDGE* coedge);
// Kills a face: edges that no other face uses become wires, or are deleted when
// `delete_free_edges` is non-zero; shells and lumps are separated again where needed.
TOPLIX_API void kf(FACE* face, int delete_free_edges);
// Kills an isolated vertex with its degenerate edge, coedge and loop.
TOPLIX_API void kv(VERTEX* vertex);
// Removes an edge that has a single coedge, splitting its loop when the loop falls apart.
TOPLIX_API void shke(EDGE* edge);

// A minimal lump at `point`: one vertex, a curveless edge on it, a coedge that is its own next
// and previous, a loop, a face without surface and a shell. Put first in the body's lumps.
TOPLIX_API LUMP* minlump(const position& point, BODY* body);
// A new body holding one minimal lump.
TOPLIX_API BODY* minob(const position& point);

// Replaces the edge's curve (and its coedges' pcurves) by copies cut to the edge's vertices.
TOPLIX_API void trim_edge_geom(EDGE* edge);

// Apex tests: 1 when the vertex is at the apex of the face's cone / an apex of the face's
// degenerate torus. With no face, the face of the first coedge of the vertex's edge is used.
TOPLIX_API int cone_apex(VERTEX* vertex, FACE* face = nullptr);
TOPLIX_API int torus_apex(VERTEX* vertex, FACE* face = nullptr);
// 1 when the coedge's face is a spline surface whose normal vanishes at the coedge's start.
TOPLIX_API int spline_apex(COEDGE* coedge);
// Dispatches on the kind of the coedge's face surface; 0 for a face without surface.
TOPLIX_API int coedge_start_at_apex(COEDGE* coedge);
