// What the covering library registers when it loads: its trace switch and its option (its error
// module is in skinor_errors.cpp); and the topology tests the covering steps share.
#include "cover_internal.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "skinor/covering.hxx"
#include "solcore/debug.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

module_debug cover_module_header("cover");
option_header new_cover_option("new_cov#er", 1);

bool cover_trace_on(int level) { return cover_module_header.on(level); }

bool is_wire_like(const COEDGE* coedge) {
    ENTITY* owner = coedge->owner();
    return is_WIRE(owner) || is_SHELL(owner);
}

bool is_external_coedge(const COEDGE* coedge) {
    if (coedge == nullptr || coedge->partner() != nullptr || !is_LOOP(coedge->owner())) return false;
    FACE* face = coedge->loop()->face();
    return face != nullptr && face->sides() == SINGLE_SIDED;
}

bool coedge_is_inside(const COEDGE* coedge) {
    auto* attrib =
        static_cast<ATTRIB_INTCOED*>(find_attrib(coedge, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
    return attrib != nullptr && attrib->face_rel() == face_inside;
}

int edge_coedge_count(EDGE* edge) { return edge->coedge_count(); }
