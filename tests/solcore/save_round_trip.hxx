// Saving a list of entities to bytes and restoring it from them, in either file form, under the
// names the kernel's save tests use; the work is done by the shared support helpers.
#pragma once

#include "save_bytes.hxx"

inline std::string save_list(const ENTITY_LIST& list, bool text) { return save_bytes(list, text); }

inline outcome restore_list(const std::string& bytes, bool text, ENTITY_LIST& list) {
    return restore_bytes(bytes, text, list);
}
