// Merging blended edges across vertices before a blend sheet is built: a vertex where exactly
// two blended edges meet, whose curves continue each other and whose convexity agrees, is
// removed and the two edges become one that keeps the first edge's blend.
#pragma once

#include "rondix/export.hxx"

class CURVE;
class EDGE;
class ENTITY_LIST;
class VERTEX;
class cone;
class intcurve;
class surface;
class torus;

// Visits both end vertices of every blended edge of the list; merged entries leave the list.
RONDIX_API void bl_merge(ENTITY_LIST& blends);
// 1 when v was removed.
RONDIX_API int bl_merge_vertex(VERTEX* v, ENTITY_LIST& blends);
// Reverses the edge in place: its sense, its coedges' senses and its ends; not its geometry.
RONDIX_API void bl_reverse_edge(EDGE* e);
// Whether the second curve continues the first; a reparameterised copy of the second may be
// handed out through reparam (owned by the caller).
RONDIX_API int bl_curves_mergeable(CURVE* first, CURVE* second, intcurve** reparam);
RONDIX_API int bl_intcurves_mergeable(const intcurve& first, const intcurve& second, intcurve** reparam);
RONDIX_API int bl_same_surface(const surface& a, const surface& b);
RONDIX_API int bl_same_cone(const cone& a, const cone& b);
RONDIX_API int bl_same_torus(const torus& a, const torus& b);
// The first curve followed by the second as one intersection curve (owned by the caller).
RONDIX_API intcurve* bl_join_intcurves(const intcurve& first, const intcurve& second);
