// The history's hooks into the entity base: a new entity, a change about to be made to an
// entity's fields (backup), and a lost entity. They record nothing yet; the change records of
// the history fill them in.
#include "solcore/entity.hxx"

void ENTITY::backup() {}

void entity_created_hook(ENTITY*) {}

// True when the history keeps the lost entity; false leaves it to the next flush.
bool entity_lost_hook(ENTITY*) { return false; }
