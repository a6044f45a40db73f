// Lookups of the edge-face intersection attributes an edge or a vertex carries for one entity
// of the other body.
#pragma once

#include "setrix/export.hxx"

class ATTRIB_EFINT;
class EDGE;
class ENTITY;
class VERTEX;

// The first ATTRIB_EFINT on the edge whose entity is `entity` (compared as a pointer; null
// matches a disabled attribute); null when none.
SETRIX_API ATTRIB_EFINT* find_efint(EDGE* edge, ENTITY* entity);
// With an entity, as find_efint on the vertex; with a null entity, the first attribute of the
// vertex whose list is not empty. Null when none.
SETRIX_API ATTRIB_EFINT* find_vfint(VERTEX* vertex, ENTITY* entity);
