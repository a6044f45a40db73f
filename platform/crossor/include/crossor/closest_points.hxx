// The point of a bounded face nearest a given point, and the edges met around a vertex.
#pragma once

#include "crossor/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class ENTITY_LIST;
class FACE;
class VERTEX;

// The point of the face nearest `point` (both in model space, through the face's body
// transform): the foot on the face's surface when it lies on the face, otherwise the nearest
// point of the face's edges and vertices. A face without surface fails with the kernel's
// WRONG_ENTITY_TYPE detail "face has no surface".
CROSSOR_API outcome api_find_cls_ptto_face(const position& point, FACE* face, position& foot);
// The same without the frame; raises the errors.
CROSSOR_API position find_cls_ptto_face(const position& point, FACE* face);

// The edges met when walking the coedges around the vertex (through partners and the
// previous and next coedges at the vertex), added to the list in the order met; the vertex's
// own edge list is used too, so wire edges are included. Returns the number added.
CROSSOR_API int zq_q_edges_around_vertex(VERTEX* vertex, ENTITY_LIST& edges);
