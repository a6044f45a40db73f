// The blending benchmarks' block with rounded uprights: the 10-block with its four upright
// edges rounded (radius 2), and its top loop of four lines and four quarter arcs, which meet
// tangentially at the eight joints down the sides.
#pragma once

#include <cmath>

#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

inline BODY* rounded_upright_block_with_top_loop(ENTITY_LIST& loop) {
    BODY* body = nullptr;
    api_make_cuboid(10, 10, 10, body);
    ENTITY_LIST all, upright;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (std::fabs(e->start_pos().z() - e->end_pos().z()) > 1.0) upright.add(e);
    }
    api_blend_edges(upright, 2.0);
    all.clear();
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9) loop.add(e);
    }
    return body;
}
