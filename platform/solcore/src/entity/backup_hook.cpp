// The history's hooks in the entity base: a new entity, a change (backup, called before every
// change of a field) and a loss. Inside an open bulletin board they are recorded so that a
// roll can undo them (docs/history.md).
#include "solcore/entity.hxx"

#include "../history/entity_history.hxx"

void entity_created_hook(ENTITY* entity) { entity_history::note_created(entity); }

bool entity_lost_hook(ENTITY* entity) { return entity_history::adopt_lost(entity); }

void ENTITY::backup() { entity_history::note_change(this); }

void ENTITY::backup_attribute_chain() { entity_history::note_attribute_chain_change(this); }
