// adev: adds a spur edge from the end of a coedge to a new vertex (or, for a closed edge, back
// to the same vertex), growing a minimal lump's isolated vertex into a real edge.

#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

COEDGE* adev(COEDGE* prev, APOINT* point, CURVE* curve, SURFACE* surface, PCURVE* left,
             PCURVE* right, int no_trim) {
    if (euler_module_header.on(10) && point != nullptr) {
        const position& p = point->coords();
        trace(euler_module_header, 10, "\nEuler op: adev called for point\n\t(%g, %g, %g)", p.x(),
              p.y(), p.z());
        trace_entity(euler_module_header, 10, " curve ", curve);
        trace_entity(euler_module_header, 10, " surface ", surface);
        trace(euler_module_header, 10, " %s %s trimming o%s", left ? "explicit" : "null",
              right ? "explicit" : "null", no_trim ? "ff" : "");
    }
    trace_entity(euler_module_header, 30, "\n\tprev ", prev);

    ENTITY* owner = prev->owner();
    EDGE* prev_edge = prev->edge();
    const bool isolated = prev_edge->geometry() == nullptr && prev_edge->start() == prev_edge->end();
    VERTEX* start = prev->end();
    VERTEX* end = nullptr;
    if (curve != nullptr && point != nullptr && start->geometry() != nullptr &&
        same_point(point->coords(), start->geometry()->coords())) {
        end = start;
        // The caller's point is not used; one nothing else uses would otherwise leak.
        if (point->use_count() == 0) point->lose();
    } else {
        end = new VERTEX(point);
    }

    COEDGE* left_coedge = nullptr;
    COEDGE* right_coedge = nullptr;
    EDGE* edge = nullptr;
    if (isolated) {
        edge = prev_edge;
        // The isolated coedge runs forward from the old vertex to the new end.
        prev->set_sense(FORWARD);
        edge->set_sense(FORWARD);
        edge->set_start(start);
        edge->set_end(end);
        edge->set_geometry(curve);
        end->add_edge(edge);
        left_coedge = prev;
        right_coedge = new COEDGE(edge, REVERSED, prev, prev);
    } else {
        COEDGE* old_next = prev->next();
        edge = new EDGE(start, end, curve, FORWARD);
        end->add_edge(edge);
        left_coedge = new COEDGE(edge, FORWARD, prev, old_next);
        right_coedge = new COEDGE(edge, REVERSED, left_coedge, old_next);
        edge->set_coedge(left_coedge);
    }
    left_coedge->set_partner(right_coedge);
    right_coedge->set_partner(left_coedge);
    if (left) left_coedge->set_geometry(left);
    if (right) right_coedge->set_geometry(right);
    left_coedge->set_owner(owner);
    right_coedge->set_owner(owner);

    trim_or_refresh(edge, no_trim);
    trace_entity(euler_module_header, 30, "\n\tnew left coedge ", left_coedge);
    trace_entity(euler_module_header, 30, "\n\tnew right coedge ", right_coedge);
    trace(euler_module_header, 30, "\n\tadev ending\n");
    return left_coedge;
}
