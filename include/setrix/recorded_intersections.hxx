// Known face-face intersections: curves that a caller already knows (as edges) recorded on a
// tool face for a blank face, so that stage one builds the graph from them instead of
// intersecting the surfaces (docs/booleans.md, "Staged Booleans").
#pragma once

#include "setrix/export.hxx"

#include "solcore/outcome.hxx"

class EDGE;
class FACE;
class transf;

// Records the n edges as the intersection curves of the two faces. The edges lie in the space
// that the two transforms (each may be NULL_REF) carry the faces into. With `test` set, every
// edge must lie on both faces. Returns 1 when the records were written, 0 when nothing was.
SETRIX_API int zq_update_intersection(FACE* tool_face, const transf& tool_transf, FACE* blank_face,
                                      const transf& blank_transf, int n, EDGE** edges, int test);
// Makes the first record on faces[k] share its end points with the first records on faces[0]
// to faces[k-1] wherever edges[k] and edges[i] share a vertex. 0 when faces[k] has no record.
SETRIX_API int zq_fixup_intersection(int k, EDGE** edges, FACE** faces);

SETRIX_API outcome api_update_intersection(FACE* tool_face, const transf& tool_transf, FACE* blank_face,
                                           const transf& blank_transf, int n, EDGE** edges, int test);
