// Topology services: an empty body to build into, a free copy of an edge placed where it is seen
// in world space, and the edges that meet at a vertex.
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"

class BODY;
class EDGE;
class ENTITY_LIST;
class VERTEX;

// A new body with no lump, no wire and no transform.
MAKRIN_API outcome api_body(BODY*& body);

// The body that owns the edge through its coedge (loop, face, shell, lump; shell, lump; or
// wire, else wire shell and lump); null for a free edge or a broken chain.
MAKRIN_API BODY* zq_owning_body(EDGE* edge);

// A free copy of the edge moved by the transform of the body that owns it (unmoved when there is
// none).
MAKRIN_API outcome api_edge(EDGE* edge, EDGE*& copy);

// Adds the edges around the vertex to the list: the vertex's own edges first, then those
// reached through the coedges at the vertex (see docs/intersections.md).
MAKRIN_API outcome api_q_edges_around_vertex(VERTEX* vertex, ENTITY_LIST* edges);
