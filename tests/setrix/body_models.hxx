// Bodies from the constructors for the stage-one tests: cuboids placed by moving their
// geometry, and the face of a body that lies flat at a coordinate.
#pragma once

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>

// A cube of the given size centred at `centre`, without a body transform.
inline BODY* cuboid_at(double size, const vector& centre) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    EXPECT_TRUE(api_transform_entity(b, translate_transf(centre)).ok());
    return b;
}

// A block of the given sides centred at the origin, moved by `offset` as a body transform.
inline BODY* moved_block(double x, double y, double z, const vector& offset = vector()) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(x, y, z, b).ok());
    if (offset.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(offset)).ok());
    }
    return b;
}

// The face of the body whose box (under t) is flat in `axis` (0 x, 1 y, 2 z) at `at`.
inline FACE* face_flat_at(BODY* body, int axis, double at, const transf* t = nullptr) {
    ENTITY_LIST list;
    get_faces(body, list);
    for (int i = 0; i < list.count(); ++i) {
        auto* f = static_cast<FACE*>(list[i]);
        box b = get_face_box(f, t);
        interval r = axis == 0 ? b.x_range() : axis == 1 ? b.y_range() : b.z_range();
        if (std::fabs(r.mid_pt() - at) < 1e-9 && r.length() < 1e-3) return f;
    }
    return nullptr;
}
