// Topology of capping bodies: splitting a coedge's edge at a point, the edges a vertex's fans
// reach, and the capping edge of one trace (docs/blending.md, "Capping records and next
// faces").
#pragma once

#include "rondix/export.hxx"

#include <vector>

#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class VERTEX;
class face_face_int;
class surf_surf_int;

// Splits c's edge at p: a new vertex there, and a new edge beyond p along c whose partner ring
// repeats the old one's coedges in order, each in its old coedge's loop with its parameter
// curve. Attributes are told of the split; with with_efints the edge-face records beyond p go
// with the new edge. Returns the new coedge that follows p along c.
RONDIX_API COEDGE* cap_split_coedge(COEDGE* c, const position& p, int with_efints);

// The edges met round v from each edge it lists (the coedges sharing v, partners included).
RONDIX_API void cap_vertex_edge_list(VERTEX* v, std::vector<EDGE*>& edges);
RONDIX_API int cap_vertex_reaches_edge(VERTEX* v, EDGE* e);

// The capping edge of one trace from P to E on curve_rec's curve (run backwards when dir is
// -1), linked in after start_rec's boundary coedges and, with link_end, before end_rec's (an
// end inside one edge splits it there). Without a start crossing the edge starts a loop of its
// own in cap_face; closing a region (both crossings, or E at P) gives the region's loop a new
// face without surface. Returns the coedge on the acwise side (forward when acwise is 1).
RONDIX_API COEDGE* cap_build_edge(const position& P, const position& E, face_face_int* start_rec,
                                  face_face_int* end_rec, FACE* cap_face, surf_surf_int* curve_rec, int dir,
                                  int acwise, int link_end);
