// Public functions that edit a body in place without a second body: cleaning and
// regularising entities, merging faces, cleaning wires, and removing or unhooking wire edges
// and faces. Each runs in the public-function frame: on failure the model is left as it was.
#pragma once

#include "setrix/export.hxx"

#include "solcore/outcome.hxx"

class BODY;
class EDGE;
class ENTITY;
class FACE;

// Removes the entity's redundant edges and vertices.
SETRIX_API outcome api_clean_entity(ENTITY* entity);
SETRIX_API outcome api_clean_body(BODY* body);
// Removes the double-sided faces of a body, lump, shell or face, then cleans it.
SETRIX_API outcome api_regularise_entity(ENTITY* entity);
// Merges the faces of the given surface type (a level-2 identifier such as PLANE_TYPE) that
// lie on one surface.
SETRIX_API outcome api_merge_faces(BODY* body, int surface_type);
// One coedge per edge, no pcurves, no Boolean attributes.
SETRIX_API outcome api_clean_wire(BODY* wire_body);
SETRIX_API outcome api_remove_wire_edge(EDGE* edge);
SETRIX_API outcome api_unhook_wire_edge(EDGE* edge, BODY*& body);
// The face goes with the edges no other face uses.
SETRIX_API outcome api_remove_face(FACE* face);
SETRIX_API outcome api_unhook_face(FACE* face, BODY*& sheet);
// The face goes; the edges no other face uses stay as wires.
SETRIX_API outcome api_uncover_face(FACE* face);
