// Pieces of the walk that turns intersection curves into edges of the intersection graph:
// relations of the curve's sides, ordered insertion of edge-face records, the relation at an
// isolated touching point, and the linking of new graph coedges into the coedge rings at a
// graph vertex.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

class ATTRIB_EFINT;
class COEDGE;
class ENTITY;
class FACE;
class edge_face_int;
class face_face_int;

// The surface-surface intersector's relation code of one side of a curve (1 inside, 2 outside,
// 3 coincident, 4 retain, 5 discard) as a face_body_rel judged against `other`: a double-sided
// face turns inside and outside by its containment; coincidence is symmetric for kind 1 (facing
// opposite ways) and antisymmetric for kind 2.
face_body_rel ssi_face_rel(int code, int kind, FACE* other);

// Puts the record into the attribute's list in order of parameter (before the first record
// whose parameter is not below it).
void insert_ef_int(edge_face_int* record, ATTRIB_EFINT* attrib);

// Links the new graph coedge `new_coedge`, which starts at the vertex, and its partner of the
// other sense into the coedge ring of the existing graph coedge `existing` there. Raises
// BAD_COEDGE_RING when a ring has no coedge of the other sense, SINGLE_COEDGE when a partner
// ring does not close.
void connect_edge_coedges(COEDGE* new_coedge, COEDGE* existing);
// A closed graph edge meeting nothing: its first forward and first reversed coedge each become
// their own previous and next.
void connect_loop_coedges(COEDGE* coedge);

// The relation to `other_entity` of the region around an isolated touching point of one side.
face_body_rel Find_contact_rel(face_face_int* point, ENTITY* other_entity);
