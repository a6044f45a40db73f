// What the imprinting steps share about the spokes at a graph vertex: the "bool2" trace lines,
// the lookups of the graph attributes on coedges and vertices, and the step from one spoke's
// leaving coedge to the next spoke's.
#pragma once

#include "partner_ring.hxx"
#include "setrix/boolean_errors.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "non_zero_genus.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

#include <cstdio>

namespace graph_spokes {

inline bool tracing(int level = 30) { return bool2_module_header.on(level); }
inline void trace(const char* text, int level = 30) {
    if (tracing(level)) std::fprintf(debug_file_ptr, "%s", text);
}
inline void trace_pointer(const char* title, const void* pointer, const char* after = "", int level = 30) {
    if (!tracing(level)) return;
    std::fprintf(debug_file_ptr, "%s", title);
    debug_pointer(pointer);
    std::fprintf(debug_file_ptr, "%s", after);
}

inline ATTRIB_INTCOED* intcoed(const COEDGE* c) {
    return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
}
inline ATTRIB_INTEDGE* intedge(const EDGE* e) {
    return static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
}
inline ATTRIB_INTVERT* intvert(const VERTEX* v) {
    return static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1));
}
inline COEDGE* body_coedge_of(const COEDGE* c) {
    ATTRIB_INTCOED* a = intcoed(c);
    return a != nullptr ? a->body_coedge() : nullptr;
}
inline bool is_edge_coedge(const COEDGE* c) {
    ATTRIB_INTCOED* a = intcoed(c);
    return a != nullptr && a->type() == coedge_edge;
}
// A point edge: no curve and one vertex at both ends.
inline bool point_edge(const EDGE* e) { return e->geometry() == nullptr && e->start() == e->end(); }

// The arriving coedge of a spoke: the first coedge of its ring after the leaving one, of the
// other sense, that has a next coedge; null when there is none.
inline COEDGE* arriving_or_null(COEDGE* leaving) {
    return find_in_partner_ring(leaving, /*skip_start=*/true, [leaving](COEDGE* x) {
        return x->sense() != leaving->sense() && x->next() != nullptr;
    });
}
// The leaving coedge of the spoke after this one round the vertex; null when the spoke's ring
// has no arriving coedge (the spokes are done).
inline COEDGE* next_spoke_or_null(COEDGE* leaving) {
    COEDGE* a = arriving_or_null(leaving);
    return a != nullptr ? a->next() : nullptr;
}

}  // namespace graph_spokes
