// Faces on element-mesh surfaces, and the coincidence test of points shared with the pipeline.
#pragma once

#include "solcore/values.hxx"

class YF_MESH_ENGINE_FACE;

// 1 when the two points coincide within resabs.
int yf_same_point(const position* a, const position* b);
// Builds the face's mesh from the elements of its element-mesh surface. The kernel has no
// element-mesh surface, so no face reaches it; see docs/faceting.md.
void yf_mesh_element_face(YF_MESH_ENGINE_FACE* face);
