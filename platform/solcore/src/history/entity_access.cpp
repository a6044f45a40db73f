// The history's direct access to an entity's bookkeeping: the lost flag, exchanging the fields
// of an entity with its history copy, and handing entities back to the deferred deletion.
#include "entity_history.hxx"
#include "history_engine.hxx"

#include "solcore/entity.hxx"

ENTITY* entity_history::history_copy(const ENTITY* entity) {
    ENTITY* copy = entity->make_copy();
    if (copy != nullptr) copy->attrib_ = entity->attrib_;
    return copy;
}

void entity_history::set_lost(ENTITY* entity, bool lost) { entity->lost_ = lost; }

// The copy is made by the entity's own make_copy, so both objects are complete objects of one
// class; the class's generated exchange swaps every field through the class's own move
// operations, so any field type is safe (docs/history.md). The serial number and lost flag stay
// with each object.
void entity_history::swap_contents(ENTITY* live, ENTITY* copy) {
    if (live == nullptr || copy == nullptr || live == copy) return;
    int type = live->identity(0);
    if (copy->identity(0) != type) return;
    if (entity_exchange_fn exchange = find_entity_exchange(type)) exchange(live, copy);
}

void entity_history::release(ENTITY* entity) {
    if (entity == nullptr) return;
    entity->lost_ = true;
    queue_lost_entity(entity);
}
