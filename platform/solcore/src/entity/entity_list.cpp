// ENTITY_LIST: ordered set with tombstones; small lists scan, large ones keep a hash index.
#include "solcore/entity_list.hxx"

#include <utility>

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

void ENTITY_LIST::rebuild_index() const {
    index_.clear();
    for (int i = 0; i < count(); ++i)
        if (entries_[i] != LIST_ENTRY_DELETED) index_.emplace(entries_[i], i);
    indexed_ = true;
}

int ENTITY_LIST::lookup(const ENTITY* entity) const {
    if (entity == nullptr || entity == LIST_ENTRY_DELETED) return -1;
    if (count() <= index_threshold) {
        for (int i = 0; i < count(); ++i)
            if (entries_[i] == entity) return i;
        return -1;
    }
    if (!indexed_) rebuild_index();
    auto found = index_.find(entity);
    return found == index_.end() ? -1 : found->second;
}

int ENTITY_LIST::add(ENTITY* entity) {
    if (entity == nullptr || entity == LIST_ENTRY_DELETED) return -1;
    int existing = lookup(entity);
    if (existing >= 0) return existing;
    int index = count();
    entries_.push_back(entity);
    ++live_;
    if (indexed_) index_.emplace(entity, index);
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
    if (indexed_) index_.erase(entries_[index]);
    entries_[index] = LIST_ENTRY_DELETED;
    --live_;
    return index;
}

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
