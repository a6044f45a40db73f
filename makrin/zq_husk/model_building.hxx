// Small helpers shared by the makers of this library: new vertices, straight edges and
// coedges, linked the way the kernel's constructors link them.
#pragma once

#include <vector>

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace makrin_detail {

inline VERTEX* new_vertex(const position& p) { return new VERTEX(new APOINT(p)); }

inline position vertex_position(const VERTEX* v) { return v->geometry()->coords(); }

// An edge from a to b on a new straight rooted at their midpoint, directed from a to b.
inline EDGE* straight_edge(VERTEX* a, VERTEX* b) {
    position pa = vertex_position(a), pb = vertex_position(b);
    position mid = interpolate(0.5, pa, pb);
    return new EDGE(a, b, new STRAIGHT(straight(mid, normalise(pb - pa))), FORWARD);
}

inline COEDGE* new_coedge(EDGE* edge, REVBIT sense) { return new COEDGE(edge, sense, nullptr, nullptr); }

// Links the coedges into a ring in the order given: each one's next is the following one and
// the last one's next is the first.
inline void close_ring(const std::vector<COEDGE*>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        COEDGE* next = ring[(i + 1) % ring.size()];
        ring[i]->set_next(next);
        next->set_previous(ring[i]);
    }
}

inline CURVE* new_ellipse(const position& centre, const unit_vector& normal, const vector& major, double ratio) {
    return new ELLIPSE(ellipse(centre, normal, major, ratio));
}

inline PLANE* new_plane(const position& root, const unit_vector& normal) { return new PLANE(plane(root, normal)); }

}  // namespace makrin_detail
