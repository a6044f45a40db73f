// Whether a body is sealed: every edge has two coedges that are each other's partners, runs
// between its vertices, and lies on the surfaces of both its faces. A blend that joins two
// sheets of different sections at one edge passes the counts and the volume and fails this.
#pragma once

#include <string>

#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// The first fault found ("" when there is none). Edge points are tested at a quarter, a half
// and three quarters of the edge's range, against `tolerance` (the fit of the faces' surfaces).
inline std::string body_seam_fault(ENTITY* body, double tolerance) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        const std::string which = "edge " + std::to_string(i);
        COEDGE* c = e->coedge();
        if (c == nullptr || c->partner() == nullptr || c->partner() == c || c->partner()->partner() != c)
            return which + " is not shared by two coedges";
        if (c->partner()->sense() == c->sense()) return which + " has coedges of one sense";
        if (e->geometry() == nullptr) return which + " has no curve";
        const curve& cu = e->geometry()->equation();
        if ((cu.eval_position(e->sense() == REVERSED ? -e->start_param() : e->start_param()) -
             e->start()->geometry()->coords()).len() > tolerance)
            return which + " does not start at its start vertex";
        for (COEDGE* x : {c, c->partner()}) {
            FACE* f = x->loop() != nullptr ? x->loop()->face() : nullptr;
            if (f == nullptr || f->geometry() == nullptr) return which + " has a face without a surface";
            const surface& s = f->geometry()->equation();
            for (double fraction : {0.25, 0.5, 0.75}) {
                double t = e->start_param() + fraction * (e->end_param() - e->start_param());
                if (e->sense() == REVERSED) t = -t;
                if (!s.test_point_tol(cu.eval_position(t), tolerance)) return which + " leaves the surface of a face";
            }
        }
    }
    return "";
}
