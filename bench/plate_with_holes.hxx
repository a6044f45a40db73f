// The plate of the blending benchmarks: 50 x 40 x 4, centred at the origin, with 20 holes of
// radius 1.5 through it on a 10 x 10 grid, and its 20 top hole edges.
#pragma once

#include "makrin.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

inline BODY* plate_with_twenty_holes(ENTITY_LIST& top_hole_edges) {
    BODY* body = nullptr;
    api_make_cuboid(50, 40, 4, body);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            BODY* hole = nullptr;
            api_make_frustum(10, 1.5, 1.5, 1.5, hole);
            api_apply_transf(hole, translate_transf(vector(-20 + 10 * i, -15 + 10 * j, 0)));
            api_subtract(hole, body);
        }
    ENTITY_LIST all;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (e->geometry() != nullptr && e->geometry()->equation().type() == ellipse_type && e->start_pos().z() > 1.0)
            top_hole_edges.add(e);
    }
    return body;
}
