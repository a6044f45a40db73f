// ATTRIB and ATTRIB_SYS, the attribute lookups and the owner notifications.
#include "solcore/attrib.hxx"

#include "solcore/entity_list.hxx"

#include <vector>

// Ties an attribute to the entity that owns it, looks attributes up by type along the owner's
// chain, and passes split, merge, transform and warp events to them. The link has two halves,
// entity_ here and the owner's chain, and the constructor, unhook and move change both. The
// setters, unhook and move call backup() before they write to a field. Lookups and notifications
// pass over lost attributes.
ENTITY_IMPLEMENT(ATTRIB, ENTITY, "attrib")
ENTITY_IMPLEMENT(ATTRIB_SYS, ATTRIB, "sys")

ATTRIB::ATTRIB(ENTITY* owner) {
    // With a null owner the attribute starts unattached, and move() can attach it later.
    if (owner != nullptr) {
        entity_ = owner;
        owner->add_attrib(this);
    }
}

ATTRIB::~ATTRIB() = default;

// Leaves the owner's chain before the entity itself is marked lost; a repeated call returns at
// once. Unlike unhook(), this does not clear entity_.
void ATTRIB::lose() {
    if (is_lost()) return;
    if (entity_ != nullptr) entity_->remove_attrib(this);
    ENTITY::lose();
}

// The base answers do nothing: after a split, for example, the attribute stays on the original and
// the new piece gets nothing from here.
void ATTRIB::split_owner(ENTITY*) {}
void ATTRIB::merge_owner(ENTITY*, int) {}
void ATTRIB::trans_owner(const transf&) {}
void ATTRIB::warp_owner(law*) {}

// Writes this side of the link only; the neighbour's previous_ is the caller's to set.
void ATTRIB::set_next(ATTRIB* next) {
    backup();
    next_ = next;
}

void ATTRIB::set_previous(ATTRIB* previous) {
    backup();
    previous_ = previous;
}

void ATTRIB::set_entity(ENTITY* owner) {
    backup();
    entity_ = owner;
}

void ATTRIB::unhook() {
    if (entity_ == nullptr) return;
    backup();
    entity_->remove_attrib(this);
    entity_ = nullptr;
}

// Moving to the current owner changes nothing, so the place in the chain is kept. A null owner
// just detaches.
void ATTRIB::move(ENTITY* new_owner) {
    if (new_owner == entity_) return;
    unhook();
    if (new_owner == nullptr) return;
    // Still needed after unhook(), which returns before its own backup() when there was no owner.
    backup();
    entity_ = new_owner;
    new_owner->add_attrib(this);
}

void ATTRIB::debug_common(FILE* fp) const {
    ENTITY::debug_common(fp);
    debug_pointer("\towner ", entity_, fp);
}

ATTRIB_SYS::ATTRIB_SYS(ENTITY* owner) : ATTRIB(owner) {}
ATTRIB_SYS::~ATTRIB_SYS() = default;

// ---------------------------------------------------------------------------------------------
// Lookups.

namespace {
// A negative type matches anything: {5, -1, -1, -1} compares only identity(2) with 5.
bool matches(const ATTRIB* a, const int types[4]) {
    if (a->is_lost()) return false;
    for (int k = 0; k < 4; ++k)
        if (types[k] >= 0 && a->identity(k + 2) != types[k]) return false;
    return true;
}

ATTRIB* first_match(const ATTRIB* a, const int types[4]) {
    for (; a != nullptr; a = a->next())
        if (matches(a, types)) return const_cast<ATTRIB*>(a);
    return nullptr;
}

ATTRIB* first_leaf(const ATTRIB* a, int leaf_type) {
    for (; a != nullptr; a = a->next())
        if (!a->is_lost() && a->identity(0) == leaf_type) return const_cast<ATTRIB*>(a);
    return nullptr;
}

std::vector<ATTRIB*> snapshot(const ENTITY* owner) {
    std::vector<ATTRIB*> chain;
    if (owner != nullptr)
        for (ATTRIB* a = owner->attrib(); a != nullptr; a = a->next()) chain.push_back(a);
    return chain;
}
}  // namespace

ATTRIB* find_attrib(const ENTITY* owner, int subtype, int subsubtype, int subsubsubtype,
                    int subsubsubsubtype) {
    if (owner == nullptr) return nullptr;
    const int types[4] = {subtype, subsubtype, subsubsubtype, subsubsubsubtype};
    return first_match(owner->attrib(), types);
}

// Starts after `from`, so feeding back the last result steps through the matches without repeating
// one.
ATTRIB* find_next_attrib(const ATTRIB* from, int subtype, int subsubtype, int subsubsubtype,
                         int subsubsubsubtype) {
    if (from == nullptr) return nullptr;
    const int types[4] = {subtype, subsubtype, subsubsubtype, subsubsubsubtype};
    return first_match(from->next(), types);
}

ATTRIB* find_leaf_attrib(const ENTITY* owner, int leaf_type) {
    return owner == nullptr ? nullptr : first_leaf(owner->attrib(), leaf_type);
}

ATTRIB* find_next_leaf_attrib(const ATTRIB* from, int leaf_type) {
    return from == nullptr ? nullptr : first_leaf(from->next(), leaf_type);
}

// ---------------------------------------------------------------------------------------------
// Notifications. Each works on a snapshot of the chain, since an attribute may add attributes
// to the entities involved or lose itself while it answers.

void split_attrib(ENTITY* original, ENTITY* new_piece) {
    // Lost state is tested just before each call, because an earlier answer may have lost a later
    // attribute. The snapshot holds plain pointers, so answers must not delete its attributes
    // outright.
    for (ATTRIB* a : snapshot(original))
        if (!a->is_lost()) a->split_owner(new_piece);
}

void merge_attrib(ENTITY* kept, ENTITY* going) {
    if (kept == going) return;
    // Both chains are copied before the first call, so an attribute that moves from one entity to
    // the other meanwhile is not told twice.
    std::vector<ATTRIB*> kept_chain = snapshot(kept);
    std::vector<ATTRIB*> going_chain = snapshot(going);
    for (ATTRIB* a : kept_chain)
        if (!a->is_lost()) a->merge_owner(going, 0);
    for (ATTRIB* a : going_chain)
        if (!a->is_lost()) a->merge_owner(kept, 1);
}

void trans_attrib(ENTITY* owner, const transf& t) {
    for (ATTRIB* a : snapshot(owner))
        if (!a->is_lost()) a->trans_owner(t);
}

void warp_attrib(ENTITY* owner, law* warp) {
    for (ATTRIB* a : snapshot(owner))
        if (!a->is_lost()) a->warp_owner(warp);
}
