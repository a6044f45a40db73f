// Convenience functions for applications that want indexed meshes without handling mesh
// managers: facet into INDEXED_MESHes attached to faces, count, delete and print them, and
// make or refresh an indexed mesh straight from a surface. Failures are raised, not returned.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "solcore/outcome.hxx"

class ENTITY;
class ENTITY_LIST;
class INDEXED_MESH;
class surface;

MESHOR_API INDEXED_MESH* GetMesh(const ENTITY* entity);
MESHOR_API int IsFacetted(const ENTITY* entity);
// The number of polygons made; 0 when only_unfaceted finds every face meshed already.
MESHOR_API int FacetEntity(ENTITY* entity, int only_unfaceted = 0);
MESHOR_API void DeleteEntityFacets(ENTITY* entity);
MESHOR_API int CountEntityFacets(ENTITY* entity);
MESHOR_API void WriteEntityFacets(ENTITY* entity, FILE* fp);
MESHOR_API void WriteRAWEntityFacets(ENTITY_LIST& entities, FILE* fp);
MESHOR_API outcome initialize_facetter();
MESHOR_API outcome facet_unfaceted_faces(ENTITY_LIST& entities);
// A new mesh of (nu + 1)(nv + 1) vertices and 2 nu nv triangles over the rectangle; null for no
// surface or a count below 1.
MESHOR_API INDEXED_MESH* CreateMeshFromSurface(surface* surf, double u_start, double u_end, double v_start,
                                               double v_end, int nu, int nv);
MESHOR_API void UpdateMeshFromSurface(surface* surf, INDEXED_MESH* mesh);
