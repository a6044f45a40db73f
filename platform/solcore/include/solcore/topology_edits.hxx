// Edits of topology in place: reversing a face and putting the coedges round an edge in order.
#pragma once

#include "solcore/export.hxx"

#include "solcore/topology.hxx"

// Reverses a face: every coedge of its loops swaps next and previous, toggles its sense and
// negates its parameter curve; then the face's sense toggles. The surface, edges and curves are
// not touched. Returns the face (null for null).
SOLCORE_API FACE* reverse_face(FACE* face);
// Turns a body inside out in place: every face of every shell and subshell is reversed as
// reverse_face does. Wires are left as they are.
SOLCORE_API void reverse_body_faces(BODY* body);

// Puts the partner ring of an edge in radial order: the coedges' faces follow one another
// counterclockwise about the edge's direction at its middle, starting from the edge's current
// first coedge (docs/entities.md). Coedges without a face (wire coedges) follow in their old
// order. Returns the number of coedges in the ring.
SOLCORE_API int sort_coedges(EDGE* edge);
