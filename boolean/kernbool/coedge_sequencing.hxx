// Ordering the spokes (graph edges) that meet at a vertex in angular order about a face normal
// or a section normal, so that each run of spokes entering a face between two body coedges is
// contiguous and in the order in which the face is swept.
//
// A spoke is represented by its leaving coedge (starting at the vertex); its arriving coedge
// (of the same ring, of the other sense, with a next coedge) has as next the leaving coedge of
// the following spoke.
#pragma once

#include "setrix/export.hxx"

class COEDGE;
class ENTITY_LIST;
class VERTEX;
class unit_vector;

// Orders every chunk of spokes at the graph vertex (the spokes beside one body coedge, and the
// spokes inside the face). A vertex with one spoke has its free ends cut. The vertex, and the
// edge of the first spoke, may name another first coedge afterwards. Vertices met are added
// to `branches` (which may be NULL_REF).
void sequence_vertex(VERTEX* vertex, ENTITY_LIST& branches);

// Orders one chunk: the spokes from `first` up to (not including) `last` that lie beside the
// body coedge of first's ATTRIB_INTCOED, about the face normal at the datum. A null datum is
// first, unless there is a body coedge (NULL_DATUM_COEDGE). Returns the new first coedge.
COEDGE* sequence_coedge_chunk(COEDGE* datum, COEDGE* first, COEDGE* last, ENTITY_LIST& branches);

// Orders the spokes from `first` up to `last` (the whole cycle when they are one) whose body
// coedge is `body_coedge`, by angle about `normal` (NULL_REF: the outward normal of the face
// named by first's ATTRIB_INTCOED, else NO_FACE_NORMAL) from the datum's direction, near ties
// by curvature (OSCULATING_CURVES when they cannot be told apart). Only the first spoke of the
// result keeps its body coedge. Returns the first coedge of the result.
COEDGE* sequence_coedges(COEDGE* datum, COEDGE* body_coedge, const unit_vector& normal, COEDGE* first,
                                    COEDGE* last, ENTITY_LIST& branches);

// Puts the leaving coedge of a point edge in the cycle in place of the other-sense coedge of
// its ring; returns the coedge that now stands for the point edge. Raises SINGLE_COEDGE on an
// incomplete ring.
class ATTRIB_INTCOED;
COEDGE* sequence_isolated_vertex(COEDGE* coedge, ATTRIB_INTCOED* attrib);
