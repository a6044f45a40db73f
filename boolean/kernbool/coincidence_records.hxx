// Coincidence records and graph lookups of stage one. The same intersection point is met once
// for every face pair that shares it; these records make it one graph vertex (and a run along
// edges of both bodies one graph edge). Both lists live for one stage one.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

class ENTITY;
class VERTEX;
class edge_face_int;
class face_face_int;

// A tool record and a blank record that stand for one point.
struct ev_int {
    ev_int* next;
    edge_face_int* tool;
    edge_face_int* blank;
};

// The records at one end of a run along a tool edge and a blank edge together.
struct e_e_coin {
    e_e_coin* next;
    edge_face_int* tool;
    edge_face_int* blank;
};

// The heads of the two lists (newest first), for inspection.
const ev_int* ev_int_list();
const e_e_coin* e_e_coin_list();

// Picks the primary record of each point (either may be null) and stores it as the point's
// primary_int: a record on a body vertex becomes the vertex's shared record, and a tool and
// blank pair on edges is made one with the pair met before at the same point.
void find_primary_ints(face_face_int* tool_point, ENTITY* tool_entity, face_face_int* blank_point,
                                  ENTITY* blank_entity);
ev_int* Lookup_ev(edge_face_int* tool_rec, edge_face_int* blank_rec);
e_e_coin* Lookup_eec(edge_face_int* tool_rec, edge_face_int* blank_rec);
// Shares graph_edge and graph_edge_reversed with the pair recorded before on the same two body
// edges at the same parameters, or records the pair.
void find_graph_edge(edge_face_int* tool_rec, edge_face_int* blank_rec);
// The graph vertex at the pair of points, made (with its ATTRIB_INTVERT) when neither primary
// record has one yet. Raises NO_EF_INTS when neither point has a primary record.
VERTEX* find_graph_vertex(face_face_int* tool_point, face_face_int* blank_point);
// Frees every ev_int and e_e_coin record; run when the kernel stops too.
void delete_ee();

void link_in_coincidence_records();

// ---- Ordering of faces about an edge ----------------------------------------------------------
// The answers of the containment tests are face_inside or face_outside; a coedge or ring that
// names no face raises NO_ATTRIB_INTCOED.

class COEDGE;
class transf;
class unit_vector;
class vector;

// Among the coedges of ring's partner ring whose ATTRIB_INTCOED names a face, the one whose
// face comes first turning about the ring's edge from the datum direction `dir` (with the datum
// face's cross curvature `curvature`, at edge parameter `param`): the smallest angle when
// anticlockwise is set, the largest otherwise; faces at one angle are ordered by curvature.
// Null when no coedge of the ring names a face.
COEDGE* nearest_coedge_about_edge(const unit_vector& dir, const vector& curvature, double param,
                                             COEDGE* ring, const transf& ring_tf, int anticlockwise);
// The neighbour about ring's edge of the face named by coedge's ATTRIB_INTCOED; null when
// coedge names no face.
COEDGE* get_adjacent_coedge(COEDGE* coedge, const transf& coedge_tf, COEDGE* ring, const transf& ring_tf,
                                       int anticlockwise);
// How the face along `coedge` lies against the body whose faces meet at ring's edge.
face_body_rel test_coedge_containment(COEDGE* coedge, const transf& coedge_tf, COEDGE* ring,
                                                 const transf& ring_tf);
// How a wire leaving ring's edge in direction `dir` lies against the body there.
face_body_rel test_wire_containment(const unit_vector& dir, const vector& curvature, double param,
                                               COEDGE* ring, const transf& ring_tf);
