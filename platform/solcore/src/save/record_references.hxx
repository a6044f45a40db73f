// The typed forms of the entity-reference helpers that the record sources use in their restore
// and copy helpers: a reference read, or a copy's reference, kept as an encoded index in the
// pointer field until fix_pointers replaces it (save_restore.hxx).
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"

namespace record_references {

template <class T>
T* read_ref() {
    return reinterpret_cast<T*>(read_ptr());
}

template <class T>
T* copied(const T* from, const ENTITY_LIST& list) {
    return reinterpret_cast<T*>(copy_ptr(from, list));
}

}  // namespace record_references
