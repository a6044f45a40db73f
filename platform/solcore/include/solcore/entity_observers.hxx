// Observers told when an entity's memory is given back, so that a holder of entity pointers
// outside the model (a part manager's table) can forget an entity before its address is reused.
#pragma once

#include "solcore/export.hxx"

class ENTITY;

// Told with the address of an entity being destroyed; it must not read the entity.
typedef void (*entity_destroyed_observer)(const ENTITY* entity);
// Registering the same observer twice keeps one entry.
SOLCORE_API void add_entity_destroyed_observer(entity_destroyed_observer observer);
SOLCORE_API void remove_entity_destroyed_observer(entity_destroyed_observer observer);
// Called by the ENTITY destructor.
SOLCORE_API void notify_entity_destroyed(const ENTITY* entity);
