// Trimming an element-mesh surface to a face on it, as the Boolean's face trimming asks: the
// face keeps its mesh (see solcore/element_mesh.hxx and docs/element_mesh.md).
#include "solcore/element_mesh.hxx"

meshsurf* trim_mesh_to_face(meshsurf&, FACE*) { return nullptr; }
