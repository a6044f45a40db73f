// Named-method tables: functions entered by (name, argument type) and called by name.
#include "solcore/entity.hxx"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Text is compared, not just addresses, because equal literals in different libraries may be
// distinct objects. Two nulls match; a null never matches text.
bool same_text(const char* a, const char* b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}
}  // namespace

METHOD_ARGS::~METHOD_ARGS() = default;

METHOD_ID::METHOD_ID(const char* name, const char* arg_type) : name_(name), arg_id_(arg_type) {}

bool METHOD_ID::operator==(const METHOD_ID& other) const {
    return same_text(name_, other.name_) && same_text(arg_id_, other.arg_id_);
}

bool method_id_matches_args(const METHOD_ID& id, const METHOD_ARGS& args) {
    return same_text(id.arg_id(), args.type_name());
}

METHOD_TABLE::~METHOD_TABLE() { std::free(entries_); }

// Adding an identifier that is already present replaces its function, so each pair of name and
// argument type occurs once.
int METHOD_TABLE::add(const METHOD_ID& id, METHOD_FN fn) {
    for (int i = 0; i < count_; ++i) {
        if (same_text(entries_[i].name, id.name()) && same_text(entries_[i].arg_id, id.arg_id())) {
            entries_[i].fn = fn;
            return 1;
        }
    }
    if (count_ == capacity_) {
        // Capacity goes 8, 16, 32 and so on.
        int capacity = capacity_ == 0 ? 8 : 2 * capacity_;
        // The result is held apart until checked, because a failed realloc leaves the old block
        // valid and still owned by entries_.
        void* grown = std::realloc(entries_, sizeof(entry) * static_cast<std::size_t>(capacity));
        if (grown == nullptr) throw std::bad_alloc();
        entries_ = static_cast<entry*>(grown);
        capacity_ = capacity;
    }
    // Only the pointers are stored, so both texts must outlive the table.
    entries_[count_++] = {id.name(), id.arg_id(), fn};
    return 1;
}

METHOD_FN METHOD_TABLE::find(const METHOD_ID& id) const {
    for (int i = 0; i < count_; ++i)
        if (same_text(entries_[i].name, id.name()) && same_text(entries_[i].arg_id, id.arg_id()))
            return entries_[i].fn;
    return nullptr;
}
