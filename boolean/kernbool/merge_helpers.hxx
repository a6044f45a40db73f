// Helpers shared by the edge, face and vertex merging of boolean/kernbool: debug text of the
// "merge" switch, list updates that accept NULL_REF, vertex edge links and singular ends.
#pragma once

#include <cstdio>

#include "setrix/merging_lists.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace merge_detail {

inline void note(const char* text, int level = 30) {
    if (merge_module_header.on(level)) std::fprintf(debug_file_ptr, "%s", text);
}
inline void note_pointer(const char* text, const void* pointer, const char* after = "") {
    if (!merge_module_header.on(30)) return;
    std::fprintf(debug_file_ptr, "%s", text);
    debug_pointer(pointer);
    std::fprintf(debug_file_ptr, "%s", after);
}
inline void list_add(ENTITY_LIST& list, ENTITY* e) {
    if (!is_null_ref(list)) list.add(e);
}
inline void list_remove(ENTITY_LIST& list, ENTITY* e) {
    if (!is_null_ref(list)) list.remove(e);
}
// When `v` names `from` as one of its fans, it names `to` instead.
inline void relink_vertex(VERTEX* v, EDGE* from, EDGE* to) {
    if (v == nullptr || !v->edge_linked(from)) return;
    v->delete_edge(from);
    if (to != nullptr && to != from && !v->edge_linked(to)) v->add_edge(to);
}
// Links next after previous, both ways.
inline void join(COEDGE* previous, COEDGE* next) {
    previous->set_next(next);
    next->set_previous(previous);
}

// Whether the coedge's start (end) lies where its face's surface has no normal: an apex or a
// pole.
bool starts_at_singularity(COEDGE* coedge);
bool ends_at_singularity(COEDGE* coedge);

}  // namespace merge_detail
