// Merging away entities that carry no shape after a Boolean, a stitch or a blend: edges between
// faces of one surface, slits and isolated points, double-sided faces, and vertices between two
// edges on one curve.
#pragma once

#include "setrix/export.hxx"

class EDGE;
class ENTITY_LIST;
class FACE;
class module_debug;
class option_header;

// Decides which of two merging entities survives: non-zero keeps the first, 0 the second.
using face_keep_predicate = int (*)(FACE*, FACE*);
using edge_keep_predicate = int (*)(EDGE*, EDGE*);

// Removes every listed edge that can go (taking it out of `edges`); the surviving end vertices
// of removed edges join `vertices` and lost ones leave it. `vertices` may be NULL_REF.
SETRIX_API void merge_edge_list(ENTITY_LIST& edges, ENTITY_LIST& vertices, face_keep_predicate keep_face);

// Removes every listed double-sided face; edges it shared join `edges`, deleted edges leave it,
// and vertices left without edges leave `vertices`.
SETRIX_API void merge_face_list(ENTITY_LIST& faces, ENTITY_LIST& edges, ENTITY_LIST& vertices);

// Removes every listed vertex where exactly two edges on one line or ellipse meet, joining
// them; each lost edge and coedge is added to `lost` (which may be NULL_REF).
SETRIX_API void merge_vertex_list(ENTITY_LIST& vertices, edge_keep_predicate keep_edge, ENTITY_LIST& lost);

// The debug switch "merge" and the options choosing the survivor of a merge.
extern SETRIX_API module_debug merge_module_header;
extern SETRIX_API option_header keep_second_face;
extern SETRIX_API option_header keep_second_edge;
