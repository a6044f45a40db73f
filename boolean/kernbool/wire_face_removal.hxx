// Taking a single wire edge or a single face out of its body, with or without handing back a
// copy of it as a body of its own. Wire coedges meet at a vertex in a cycle of links (each
// coedge's previous at its start, its next at its end); a free end links to itself.
#pragma once

#include "setrix/export.hxx"

class BODY;
class EDGE;
class FACE;

// Deletes a wire edge and repairs what it leaves: the cycles at its vertices, the wire's first
// coedge, a wire left empty or fallen in two, and shells or lumps that fall apart. Raises
// NOT_A_WIRE_EDGE when the edge's coedge lies in no wire of a body.
void zq_remove_wire_edge_from_body(EDGE* edge);
// The same, first copying the edge into a new wire body placed where the edge lay.
BODY* zq_unhook_wire_edge_from_body(EDGE* edge);
// Kills the face; its edges that no other face uses are deleted.
void zq_remove_face_from_body(FACE* face);
// The same, first copying the face into a new sheet body placed where the face lay.
BODY* zq_unhook_face_from_body(FACE* face);
