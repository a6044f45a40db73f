// Lookups of the intersection attributes and the "bool2" trace writers shared by the units of
// imprinting (stage two, the edge and face splitting).
#pragma once

#include "setrix/boolean_errors.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/non_zero_genus.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"

#include <cstdio>

namespace imprint_detail {

template <class T>
T* system_attrib(const ENTITY* owner, int type) {
    return owner == nullptr ? nullptr : static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}
inline ATTRIB_INTCOED* intcoed_of(const ENTITY* c) { return system_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); }
inline ATTRIB_INTEDGE* intedge_of(const ENTITY* e) { return system_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE); }
inline ATTRIB_INTVERT* intvert_of(const ENTITY* v) { return system_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE); }
inline ATTRIB_SPLIT* split_of(const ENTITY* e) { return system_attrib<ATTRIB_SPLIT>(e, ATTRIB_SPLIT_TYPE); }

// Entry i of a list, null for a removed slot.
inline ENTITY* list_entry(const ENTITY_LIST& list, int i) {
    ENTITY* e = list[i];
    return e == LIST_ENTRY_DELETED ? nullptr : e;
}

[[noreturn]] inline void raise_boolean(boolean_boolean_error entry) { sys_error(boolean_error_code(entry)); }

inline bool tracing(int level = 30) { return bool2_module_header.on(level); }
inline void trace(const char* text, int level = 30) {
    if (tracing(level)) std::fprintf(debug_file_ptr, "%s", text);
}
// Writes "title pointer after" at the level.
inline void trace_pointer(const char* title, const void* pointer, const char* after = "", int level = 30) {
    if (!tracing(level)) return;
    std::fprintf(debug_file_ptr, "%s", title);
    debug_pointer(pointer);
    std::fprintf(debug_file_ptr, "%s", after);
}

}  // namespace imprint_detail
