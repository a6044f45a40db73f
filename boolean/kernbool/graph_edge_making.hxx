// Graph edge construction: the EDGE of the intersection graph for one span of a curve, with its
// ATTRIB_INTEDGE and its two partner rings of graph coedges (tool side and blank side), each
// coedge naming the body face or wire edge it lies on and how that face's region on its side
// lies against the other body; the update of a graph edge met again along a body edge; and the
// reuse of a degenerate graph edge at an isolated touching point.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

class COEDGE;
class EDGE;
class ENTITY;
class FACE;
class VERTEX;
class pcurve;
class transf;
struct face_info;
struct span_info;

EDGE* make_graph_edge(VERTEX* start, VERTEX* end, span_info& s);
void update_graph_edge(EDGE* graph_edge, int reversed, const span_info& s);
// 1 when the isolated point at the vertex needs no new edge, 0 when one must be made.
int update_isolated_vertex(VERTEX* vertex, const span_info& s);

// Forward and reversed coedge on the graph edge on the face; returns the forward one.
COEDGE* make_face_coedges(EDGE* graph_edge, FACE* face, face_body_rel left, face_body_rel right,
                                     const pcurve* pc, int index, COEDGE* start_ref, COEDGE* end_ref);
// One graph coedge per coedge of the body edge's ring (of every degenerate edge at the vertex
// of a degenerate body edge); returns the first.
COEDGE* make_boundary_coedges(EDGE* graph_edge, ENTITY* entity, face_body_rel left, face_body_rel right,
                                         EDGE* body_edge, int flip);
COEDGE* make_wire_coedges(EDGE* graph_edge, EDGE* wire_edge, VERTEX* vertex, face_body_rel left,
                                     face_body_rel right, COEDGE* start_ref, COEDGE* end_ref);
// 0 ordinary (or degenerate), 1 cusp (or double-sided), 2 free, 3 wire.
int body_edge_kind(EDGE* body_edge);
void fix_coedges(COEDGE* c1, const transf* t1, int k1, COEDGE* c2, const transf* t2, int k2);
void fix_coedges_cusp(COEDGE* ring, const transf* ring_tf, COEDGE* other, const transf* other_tf);
void fix_coedges_free(COEDGE* ring, const transf* ring_tf, COEDGE* other, const transf* other_tf);
void fix_coedges_2free(COEDGE* ring, const transf* ring_tf, COEDGE* other, const transf* other_tf);
void update_coedges(COEDGE* ring, const face_info& info, int reversed, COEDGE* other,
                               const transf* other_tf);
void update_wire_coedges(COEDGE* ring, const face_info& info, int reversed, COEDGE* other,
                                    const transf* other_tf);
