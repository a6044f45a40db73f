// The entity base's side of the history: the calls ENTITY makes when an entity is made, backed
// up or lost, and the access the history needs to an entity's bookkeeping. Private to solcore.
#pragma once

#include "solcore/entity.hxx"

class entity_history {
public:
    // A new entity; recorded as created when a board is open.
    static void note_created(ENTITY* entity);
    // The entity is about to change; its fields are copied when this is its first change in
    // the open board.
    static void note_change(ENTITY* entity);
    // The entity's first attribute is about to change: recorded as a change that condensing
    // drops when the chain begins as it did and nothing else of the entity changed.
    static void note_attribute_chain_change(ENTITY* entity);
    // Whether the entity and its history copy begin their attribute chains with one attribute.
    static bool same_first_attribute(const ENTITY* live, const ENTITY* copy) { return live->attrib_ == copy->attrib_; }
    // The entity has just been lost. Returns true when the history keeps it (it can be brought
    // back by a roll), false when it is to be deleted at the next flush as usual.
    static bool adopt_lost(ENTITY* entity);

    // The history copy of an entity: its make_copy, with the attribute chain as it stands.
    static ENTITY* history_copy(const ENTITY* entity);

    // Bookkeeping the history changes directly.
    static void set_lost(ENTITY* entity, bool lost);
    // Exchanges the fields of a live entity and its history copy (same class), keeping each
    // one's serial number and lost flag.
    static void swap_contents(ENTITY* live, ENTITY* copy);
    // Hands an entity the history no longer needs to the deferred deletion.
    static void release(ENTITY* entity);

    // The bulletins referring to the entity, and the history's mark on it (history_engine).
    static int& references(ENTITY* entity) { return entity->history_references_; }
    static unsigned long long& mark(ENTITY* entity) { return entity->history_mark_; }
};

// Defined with the entity base: puts a lost entity on the list of entities deleted at the next
// flush.

