// Bounding boxes of topology. Each box is the entity's box in its body's model space (the
// body's own transform is not applied), transformed by `t` when one is given; it is cached on
// the entity (untransformed) until reset_boxes clears it. Boxes hold the entity with a margin
// of resabs on every side, so that entities touching within tolerance have overlapping boxes.
// How each box is found is written in docs/entities.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/topology.hxx"

class WCS;

SOLCORE_API box get_vertex_box(VERTEX* vertex, const transf* t = nullptr);
SOLCORE_API box get_edge_box(EDGE* edge, const transf* t = nullptr);
SOLCORE_API box get_loop_box(LOOP* loop, const transf* t = nullptr);
SOLCORE_API box get_wire_box(WIRE* wire, const transf* t = nullptr);
SOLCORE_API box get_face_box(FACE* face, const transf* t = nullptr);
SOLCORE_API box get_subshell_box(SUBSHELL* subshell, const transf* t = nullptr);
SOLCORE_API box get_shell_box(SHELL* shell, const transf* t = nullptr);
SOLCORE_API box get_lump_box(LUMP* lump, const transf* t = nullptr);
SOLCORE_API box get_body_box(BODY* body, const transf* t = nullptr);
// The box of any topology entity (or APOINT) by its kind; empty for other entities.
SOLCORE_API box get_entity_box(ENTITY* entity, const transf* t = nullptr);

// Clears the cached box of the entity and of everything whose box holds it: its owners up to
// the body and, for an edge or a vertex, the loops, faces and wires that use it.
SOLCORE_API void reset_boxes(ENTITY* entity);

// The box of all the entities of the list in global space (each under its body's transform),
// as its low and high corners. A list in which no entry has a box (empty, or only entities
// other than topology and points) fails with kernel_api_errmod entry 0.
SOLCORE_API outcome api_get_entity_box(const ENTITY_LIST& entities, position& low, position& high);
// The same box taken along the axes of a working coordinate system (null: the global axes):
// low and high are the model positions of the corners of the smallest box with sides along the
// system's axes that holds the entities (WCS::to_wcs gives their system coordinates).
SOLCORE_API outcome api_get_entity_box(const ENTITY_LIST& entities, WCS* wcs, position& low, position& high);
