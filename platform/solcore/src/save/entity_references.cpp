// Entity references in saved records, copies and restores: indices stored in pointer fields
// until fix_pointers, with every index checked against the array before it is used.
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/save_restore.hxx"

#include "save_errors.hxx"

#include <cstdint>
#include <string>
#include <vector>

namespace {
// The four variables below describe the fix phase in progress. fix_array_scope sets the array and
// its two counts together, and read_array and fixing_unlisted_record trust the counts only for
// this very array.
ENTITY** fix_array = nullptr;
long fix_count = -1;  // -1: no bound known (a caller's own fix phase)
long fix_listed = -1;  // records of a restore handed to the caller; -1: all (a copy)
bool clearing = false;  // every reference reads as null (clear_restored_references)
}  // namespace

// Runs each entity's own fix_pointers while clearing is set, so read_array answers null before it
// looks at an index. The null-filled array only gives fix_pointers something to be called with.
std::string clear_restored_references(ENTITY* const* entities, long count) {
    bool was = clearing;
    clearing = true;
    std::vector<ENTITY*> none(static_cast<std::size_t>(count > 0 ? count : 0), nullptr);
    long failures = 0;
    std::string first;
    for (long i = 0; i < count; ++i) {
        try {
            entities[i]->fix_pointers(none.data(), SCAN_COPY);
        } catch (...) {
            // A class whose fixing fails even on nulls keeps what it has; the others are still
            // cleared, and the failure is told to the caller.
            if (failures++ == 0)
                first = std::string(entities[i]->type_name()) + ": " + current_error().what();
        }
    }
    // Puts back the earlier value rather than false, so a call made while clearing is already on
    // does not end it.
    clearing = was;
    if (failures == 0) return {};
    return "the references of " + std::to_string(failures) + " restored record" + (failures == 1 ? "" : "s") +
           " could not be cleared (" + first + ")";
}

void save_begin(int) {
    if (current_save_file() == nullptr) raise_save_fault(save_fault::write_failed, "no save in progress");
}

void save_end(ENTITY_LIST&) {}

// Writes the entity's place in the list, adding it first if it is new. The save loops run up to
// list.count(), so an entity added here gets its own record later. Null is written as -1.
void write_ptr(const ENTITY* entity, ENTITY_LIST& list) {
    long index = -1;
    if (entity != nullptr) {
        index = list.lookup(entity);
        if (index < 0) index = list.add(const_cast<ENTITY*>(entity));
    }
    FileInterface* file = current_save_file();
    if (file == nullptr) raise_save_fault(save_fault::write_failed, "no save in progress");
    file->write_pointer(index);
}

// The result is an encoded index and must not be dereferenced until a fix has passed it through
// read_array.
ENTITY* read_ptr() {
    FileInterface* file = current_restore_file();
    if (file == nullptr) raise_save_fault(save_fault::truncated, "no restore in progress");
    long index = file->read_pointer();
    if (index < -1) raise_save_fault(save_fault::bad_pointer, "negative entity reference " + std::to_string(index));
    return index_to_ptr(index);
}

// Adds one so that record 0 differs from null: -1 gives null, 0 gives address 1 and 4 gives
// address 5. ptr_to_index takes the one off again.
ENTITY* index_to_ptr(long index) {
    if (index < 0) return nullptr;
    return reinterpret_cast<ENTITY*>(static_cast<std::uintptr_t>(index) + 1);
}

long ptr_to_index(const ENTITY* encoded) {
    if (encoded == nullptr) return -1;
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(encoded) - 1);
}

// An entity that is not in the list has a negative index, so the copy's reference to it becomes
// null.
ENTITY* copy_ptr(const ENTITY* entity, const ENTITY_LIST& list) {
    if (entity == nullptr) return nullptr;
    return index_to_ptr(list.lookup(entity));
}

// Remembers the values it replaces, so scopes can nest and the outer phase resumes even when a fix
// throws.
fix_array_scope::fix_array_scope(ENTITY** array, long count, long listed)
    : previous_array_(fix_array), previous_count_(fix_count), previous_listed_(fix_listed) {
    fix_array = array;
    fix_count = count;
    fix_listed = listed;
}

fix_array_scope::~fix_array_scope() {
    fix_array = previous_array_;
    fix_count = previous_count_;
    fix_listed = previous_listed_;
}

// Compares against the records after the listed ones: with 5 records of which 2 are listed, it
// looks at 2, 3 and 4. A copy has a negative listed count and gets false.
bool fixing_unlisted_record(const ENTITY* entity, ENTITY* array[]) {
    if (array == nullptr || array != fix_array || fix_listed < 0) return false;
    for (long i = fix_listed; i < fix_count; ++i)
        if (array[i] == entity) return true;
    return false;
}

ENTITY* read_array(ENTITY* array[], const ENTITY* encoded, bool (*test)(const ENTITY*), const char* field) {
    if (encoded == nullptr || clearing) return nullptr;
    long index = ptr_to_index(encoded);
    // The bound applies only to the current scope's array. For another array the caller must make
    // sure that the indices fit.
    bool bounded = (array == fix_array && fix_count >= 0);
    if (index < 0 || (bounded && index >= fix_count))
        raise_save_fault(save_fault::bad_pointer, std::string(field) + " refers to record " + std::to_string(index) +
                                                      ", outside the " + std::to_string(fix_count) + " records read");
    ENTITY* entity = array[index];
    // A null slot skips the type test and is returned as null.
    if (entity != nullptr && test != nullptr && !test(entity))
        raise_save_fault(save_fault::bad_pointer, std::string(field) + " refers to record " + std::to_string(index) +
                                                      ", which is a " + entity->type_name());
    return entity;
}
