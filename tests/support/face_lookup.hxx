// Finding a body's face by the kind of its surface and a point the surface passes through,
// for tests and benchmarks that blend between faces of constructed solids.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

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
