// What the imprinting units share beyond the spoke helpers: the split-record lookup, list
// entries that skip removed slots, and raising the Boolean module's errors.
#pragma once

#include "graph_spokes.hxx"
#include "setrix/boolean_errors.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"

namespace imprint_detail {

using namespace graph_spokes;

inline ATTRIB_SPLIT* split_of(const ENTITY* e) {
    return e == nullptr ? nullptr : static_cast<ATTRIB_SPLIT*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_SPLIT_TYPE, -1, -1));
}

// Entry i of a list, null for a removed slot.
inline ENTITY* list_entry(const ENTITY_LIST& list, int i) {
    ENTITY* e = list[i];
    return e == LIST_ENTRY_DELETED ? nullptr : e;
}

[[noreturn]] inline void raise_boolean(boolean_boolean_error entry) { sys_error(boolean_error_code(entry)); }

}  // namespace imprint_detail
