// Finding a body's faces, edges and vertices by the kind of their geometry and the points they
// pass through, for tests and benchmarks that blend constructed solids.
#pragma once

#include <cmath>

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

// The number of the body's faces whose surface is of the kind (surface::type()).
inline int faces_of_kind(BODY* b, int kind) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i) n += static_cast<FACE*>(faces[i])->geometry()->equation().type() == kind;
    return n;
}

// The first face of the body whose surface is of the kind (surface::type()) and passes within
// 1e-9 of p; null when none does.
inline FACE* face_through(BODY* b, int kind, const position& p) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        position foot;
        s.point_perp(p, foot);
        if (s.type() == kind && (foot - p).len() < 1e-9) return f;
    }
    return nullptr;
}

// The coedge of the body, on an edge through p (within 1e-9), whose face's normal at p lies
// along `along` (either way); null when none does.
inline COEDGE* coedge_through_facing(BODY* b, const position& p, const vector& along) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        const curve& c = e->geometry()->equation();
        if ((c.eval_position(c.param(p)) - p).len() > 1e-9) continue;
        for (COEDGE* k : {e->coedge(), e->coedge()->partner()}) {
            const surface& s = k->loop()->face()->geometry()->equation();
            if (std::fabs(s.eval_normal(s.param(p)) % along) > 1 - 1e-9) return k;
        }
    }
    return nullptr;
}

// The one face of the body whose box holds p; null when none or several do.
inline FACE* face_holding(BODY* b, const position& p) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    FACE* found = nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (!(get_face_box(f) >> p)) continue;
        if (found != nullptr) return nullptr;
        found = f;
    }
    return found;
}

// The first edge of the body whose middle is p (within 1e-6); null when none is.
inline EDGE* edge_with_middle(BODY* b, const position& p) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if ((e->mid_pos() - p).len() < 1e-6) return e;
    }
    return nullptr;
}

// The first vertex of the body at p (within 1e-9); null when none is.
inline VERTEX* vertex_at_point(BODY* b, const position& p) {
    ENTITY_LIST vs;
    get_vertices(b, vs);
    for (int i = 0; i < vs.count(); ++i)
        if ((static_cast<VERTEX*>(vs[i])->geometry()->coords() - p).len() < 1e-9) return static_cast<VERTEX*>(vs[i]);
    return nullptr;
}
