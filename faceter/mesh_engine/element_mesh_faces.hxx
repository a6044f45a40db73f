// Faces on element-mesh surfaces, and the coincidence test of points shared with the pipeline.
#pragma once

#include "meshor/export.hxx"

#include "solcore/values.hxx"

class YF_MESH_ENGINE_FACE;

// 1 when the two points coincide within resabs.
int yf_same_point(const position* a, const position* b);
// 1 when the face lies on an element-mesh surface (its mesh is then its element mesh).
int yf_is_element_mesh_face(const YF_MESH_ENGINE_FACE* face);
// Builds the face's mesh from the elements of its element-mesh surface: every element edge
// inside the face becomes an edge of its vertex-use set. See docs/element_mesh.md.
void yf_mesh_element_face(YF_MESH_ENGINE_FACE* face);
