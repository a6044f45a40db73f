// Finding a block's face by the direction it faces, for tests that name faces of blocks.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// The planar face of the body whose outward normal, in model space, is the direction; null
// when there is none.
inline FACE* face_facing(BODY* body, const unit_vector& direction) {
    ENTITY_LIST list;
    get_faces(body, list);
    for (int i = 0; i < list.count(); ++i) {
        FACE* f = static_cast<FACE*>(list[i]);
        if (!is_PLANE(f->geometry())) continue;
        unit_vector normal = static_cast<PLANE*>(f->geometry())->normal();
        if (f->sense() == REVERSED) normal = -normal;
        if (body->transform() != nullptr) normal = normal * body->transform()->transform();
        if ((normal - direction).len() < 1e-9) return f;
    }
    return nullptr;
}
