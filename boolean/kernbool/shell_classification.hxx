// Shell classification and coincident faces of stage one: the pairing of graph coedges along
// a coincident tool face and blank face, and the shell_lump records that say how every shell
// and wire of either body lies against the other body. Choices: docs/booleans.md, "Shell
// classification".
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

class ATTRIB_INTGRAPH;
class BODY;
class EDGE;
class FACE;
class LUMP;
class SHELL;
class VERTEX;
class transf;

// One coincident face pair found by the face-face intersection; lists run newest first.
struct face_face_coincidence {
    face_face_coincidence* next;
    FACE* tool_face;
    FACE* blank_face;
    face_body_rel rel;  // face_symmetric or face_antisymmetric
};
// Frees every record of the list from `head`.
void delete_face_face_coincidences(face_face_coincidence* head);

// Pairs the graph coedges that run along the boundaries of the two coincident faces: each pair
// gets the relation `rel` (unconfirmed), points at the other and is marked seen. The transform
// is not used.
void fix_coincident_faces(FACE* tool_face, FACE* blank_face, const transf& tool_to_blank, face_body_rel rel);

// A new ATTRIB_INTGRAPH without owner holding one shell_lump record for every shell and wire
// of both bodies: those the graph meets as unknown, the others by coincidence or by a test
// point against the other body's lumps (test 1), or all retained against the other body's
// first lump (test 0). `graph` may be null. Records run from the last classified to the first.
ATTRIB_INTGRAPH* classify_shells(BODY* tool, const transf& tool_to_blank, BODY* blank, BODY* graph,
                                            face_face_coincidence* coincidences, int test);

// Whether a face of the shell (up to the first double-sided face unless all_faces) has a
// coedge without partner on an edge with a curve or two different vertices.
bool shell_has_free_edges(SHELL* shell, int all_faces);
// Whether some shell of the lump has free edges (single-sided faces only).
bool lump_has_free_edges(LUMP* lump);
