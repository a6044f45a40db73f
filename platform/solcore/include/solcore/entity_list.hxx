// ENTITY_LIST: the kernel's ordered set of entities, the common way to pass groups of entities
// in and out. Each entity is held once, in the order of first addition; removing leaves a
// tombstone (LIST_ENTRY_DELETED) so that indices of the other entries stay valid.
#pragma once

#include "solcore/export.hxx"

#include <unordered_map>
#include <vector>

class ENTITY;

// The value a removed slot reads as through operator[].
#define LIST_ENTRY_DELETED (reinterpret_cast<ENTITY*>(-1))

class SOLCORE_API ENTITY_LIST {
public:
    ENTITY_LIST() = default;
    ENTITY_LIST(const ENTITY_LIST& other);
    ENTITY_LIST& operator=(const ENTITY_LIST& other);
    ENTITY_LIST(ENTITY_LIST&& other) noexcept;
    ENTITY_LIST& operator=(ENTITY_LIST&& other) noexcept;
    ~ENTITY_LIST();

    // Adds an entity at the end and returns its index; an entity already held returns its
    // index and changes nothing; null returns -1 and changes nothing.
    int add(ENTITY* entity);
    // Adds every live entry of another list, in its order.
    void add(const ENTITY_LIST& other);
    // The index of an entity (-1 when not held or removed).
    int lookup(const ENTITY* entity) const;
    // Removes an entity, leaving a tombstone; returns its old index, -1 when not held.
    int remove(const ENTITY* entity);
    int remove(int index);
    // Number of slots, tombstones included; the indices run from 0 to count() - 1.
    int count() const { return static_cast<int>(entries_.size()); }
    // Number of entries that are not tombstones.
    int iteration_count() const { return live_; }
    // The entry at an index: LIST_ENTRY_DELETED for a removed slot, null out of range.
    ENTITY* operator[](int index) const;
    // Walks the live entries in order: init() then next() until it returns null. Entries
    // added during the walk are visited too.
    void init() const { cursor_ = 0; }
    ENTITY* next() const;
    // Empties the list (slots and tombstones).
    void clear();
    // Drops the tombstones, renumbering the live entries in order.
    void compact();

private:
    void rebuild_index() const;
    void index_slot(int slot) const;
    static constexpr int index_threshold = 16;   // below this, lookups scan the slots

    std::vector<ENTITY*> entries_;
    int live_ = 0;
    mutable int cursor_ = 0;
    // Open-addressed table of slot numbers by entity address (-1 for an empty place), at least
    // twice as long as the list; built only for lists longer than index_threshold. A removed
    // slot stays in the table and never matches. Lookup only, never iterated, so the list's
    // order does not depend on addresses.
    mutable std::vector<int> index_;
    mutable bool indexed_ = false;
};
