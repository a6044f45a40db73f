// ENTITY_LIST: ordered set with tombstones; small lists scan, large ones keep a hash index.
#include "solcore/entity_list.hxx"

#include <cstdint>
#include <utility>

// Holds each entity once, in the order of adding. Removal only marks the slot, so the indices of
// the others stay valid until the list is compacted or cleared. Lookup scans a short list and
// otherwise probes a hash table of slot numbers, which it builds on first need and add then keeps
// up to date. Copies start without that table and with the cursor at the front.
ENTITY_LIST::ENTITY_LIST(const ENTITY_LIST& other)
    : entries_(other.entries_), live_(other.live_), cursor_(0) {}

ENTITY_LIST& ENTITY_LIST::operator=(const ENTITY_LIST& other) {
    if (this != &other) {
        entries_ = other.entries_;
        live_ = other.live_;
        cursor_ = 0;
        index_.clear();
        indexed_ = false;
    }
    return *this;
}

ENTITY_LIST::ENTITY_LIST(ENTITY_LIST&& other) noexcept
    : entries_(std::move(other.entries_)), live_(other.live_), cursor_(0),
      index_(std::move(other.index_)), indexed_(other.indexed_) {
    // Resets the count and flag too, so that the source is a consistent empty list.
    other.clear();
}

ENTITY_LIST& ENTITY_LIST::operator=(ENTITY_LIST&& other) noexcept {
    if (this != &other) {
        entries_ = std::move(other.entries_);
        live_ = other.live_;
        cursor_ = 0;
        index_ = std::move(other.index_);
        indexed_ = other.indexed_;
        other.clear();
    }
    return *this;
}

ENTITY_LIST::~ENTITY_LIST() = default;

namespace {
// The table's first place for an address: the address's bits mixed by Fibonacci hashing, so
// that blocks of one size from one free list spread over the table.
std::size_t first_place(const ENTITY* entity, std::size_t mask) {
    auto bits = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(entity));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void ENTITY_LIST::rebuild_index() const {
    // The size stays a power of two, so that a mask can wrap the probe, and at least twice the
    // slots plus 2, so that free places remain to end it. With 40 slots 82 are needed, and 64
    // doubles to 128.
    std::size_t size = 64;
    while (size < 2 * entries_.size() + 2) size *= 2;
    index_.assign(size, -1);
    for (int i = 0; i < count(); ++i)
        if (entries_[i] != LIST_ENTRY_DELETED) index_slot(i);
    indexed_ = true;
}

// Needs a free place in the table, or the probe would never end.
void ENTITY_LIST::index_slot(int slot) const {
    std::size_t mask = index_.size() - 1;
    std::size_t place = first_place(entries_[slot], mask);
    while (index_[place] >= 0) place = (place + 1) & mask;
    index_[place] = slot;
}

int ENTITY_LIST::lookup(const ENTITY* entity) const {
    if (entity == nullptr || entity == LIST_ENTRY_DELETED) return -1;
    if (count() <= index_threshold) {
        for (int i = 0; i < count(); ++i)
            if (entries_[i] == entity) return i;
        return -1;
    }
    if (!indexed_) rebuild_index();
    std::size_t mask = index_.size() - 1;
    // A removed entity's place still holds its slot number, so the probe runs on past it to
    // entities stored further along.
    for (std::size_t place = first_place(entity, mask); index_[place] >= 0; place = (place + 1) & mask)
        if (entries_[static_cast<std::size_t>(index_[place])] == entity) return index_[place];
    return -1;
}

int ENTITY_LIST::add(ENTITY* entity) {
    if (entity == nullptr || entity == LIST_ENTRY_DELETED) return -1;
    // A duplicate returns its existing index; an entity removed earlier is not found and gets a
    // new slot at the end.
    int existing = lookup(entity);
    if (existing >= 0) return existing;
    int index = count();
    entries_.push_back(entity);
    ++live_;
    if (indexed_) {
        // Slots removed since the table was built still hold their places, so the table is
        // measured against every slot.
        if (2 * entries_.size() + 2 > index_.size()) rebuild_index();
        else index_slot(index);
    }
    return index;
}

void ENTITY_LIST::add(const ENTITY_LIST& other) {
    if (&other == this) return;
    for (ENTITY* e : other.entries_)
        if (e != LIST_ENTRY_DELETED) add(e);
}

int ENTITY_LIST::remove(const ENTITY* entity) {
    int index = lookup(entity);
    if (index >= 0) remove(index);
    return index;
}

int ENTITY_LIST::remove(int index) {
    if (index < 0 || index >= count() || entries_[index] == LIST_ENTRY_DELETED) return -1;
    entries_[index] = LIST_ENTRY_DELETED;
    --live_;
    return index;
}

// A removed slot gives LIST_ENTRY_DELETED, not null, so loops by index must test for it.
ENTITY* ENTITY_LIST::operator[](int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return entries_[index];
}

ENTITY* ENTITY_LIST::next() const {
    while (cursor_ < count()) {
        ENTITY* e = entries_[cursor_++];
        if (e != LIST_ENTRY_DELETED) return e;
    }
    return nullptr;
}

void ENTITY_LIST::clear() {
    entries_.clear();
    live_ = 0;
    cursor_ = 0;
    index_.clear();
    indexed_ = false;
}

// Closes the gaps and so renumbers: with slot 1 of three removed, the entity at 2 moves to 1. The
// table holds slot numbers and must be dropped with them.
void ENTITY_LIST::compact() {
    std::vector<ENTITY*> kept;
    kept.reserve(live_);
    for (ENTITY* e : entries_)
        if (e != LIST_ENTRY_DELETED) kept.push_back(e);
    entries_ = std::move(kept);
    cursor_ = 0;
    index_.clear();
    indexed_ = false;
}
