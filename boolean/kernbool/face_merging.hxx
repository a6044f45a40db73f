// Tidying a body in place: merging the faces of one surface type that lie on the same surface
// across their common edges, and turning a section or graph wire body into a plain wire body.
#pragma once

#include "setrix/export.hxx"

class BODY;
class module_debug;

// Removes, across the body, every edge whose own coedge lies on a face of the given surface
// type (a level-2 identifier such as PLANE_TYPE) and whose two faces lie on the same oriented
// surface, then the vertices left between two edges of one curve.
void zq_merge_faces(BODY* body, int surface_type);

// Leaves one coedge per wire edge, without partner, pcurve or Boolean attributes, the coedges
// at every vertex linked in one cycle (a free end links to itself). Returns 1; a null body is
// left alone.
int clean_wire(BODY* body);

// Debug switches "zq_merge" and "clean" (level 30 traces the edge tests and the relinking).
extern module_debug zq_merge_module_header;
extern module_debug clean_module_header;
