// Preparing a body for blending: the offset sheet of a smooth chain of its edges, and the
// imprint beside an edge of its curve projected along a direction and offset.
#pragma once

#include "rondext/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class EDGE;
class ENTITY_LIST;

// A new sheet (the caller's): a tube of radius r round the smooth chain through the list's
// first edge, continued from an open chain's ends by straight tubes out to the body's box
// grown by r. The chain's edges are removed from the list. Null when the list does not start
// with an edge that has a coedge, or an element has no offset surface.
RONDEXT_API BODY* qel_edge_offset(BODY* body, double r, ENTITY_LIST& edges);
// Imprints on the face beside the edge (its forward coedge's face, the other one for side 0)
// the edge's curve projected along dir, offset by `offset` within the plane of projection.
// 1 when the sheet was swept and imprinted; 0 when a face normal at an edge end makes a dot
// product below 0.1 with dir, when the offset or the sweep cannot be made, or when smooth is
// nonzero (the curve of the edge's smooth sequence is projected) and no such curve is made.
RONDEXT_API int qel_project(BODY* body, EDGE* edge, int smooth, double offset, int side, vector dir);

RONDEXT_API outcome api_qel_edge_offset(BODY* body, double r, ENTITY_LIST& edges, BODY*& sheet);
RONDEXT_API outcome api_qel_edge_project(BODY* body, EDGE* edge, int smooth, double offset, int side, vector dir);
