// What the analytic face makers share: raising a face error, straight sides rooted at their
// start, and loops whose coedges are linked in loop order as they are made.
#pragma once

#include <utility>
#include <vector>

#include "makrin/faces.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace makrin_faces {

[[noreturn]] inline void raise_face_error(makrin_face_error entry) {
    sys_error(makrin_face_errmod.message_code(entry));
}

inline VERTEX* vertex_at(const position& p) { return new VERTEX(new APOINT(p)); }

inline position point_of(const VERTEX* v) { return v->geometry()->coords(); }

// A straight rooted at the start point with the unit direction towards the end point.
inline STRAIGHT* straight_side(const position& from, const position& to) {
    return new STRAIGHT(straight(from, normalise(to - from)));
}

inline ELLIPSE* new_ellipse(const ellipse& e) { return new ELLIPSE(e); }

struct coedge_use {
    EDGE* edge;
    REVBIT sense;
};

// The coedges of one loop made in loop order: the first with no neighbour, each later one
// after the one before it, the last also before the first; a single coedge is its own
// neighbour both ways.
inline LOOP* chain_loop(const std::vector<coedge_use>& uses, LOOP* next = nullptr) {
    COEDGE* first = nullptr;
    COEDGE* last = nullptr;
    for (std::size_t i = 0; i < uses.size(); ++i) {
        bool closing = i + 1 == uses.size() && i > 0;
        last = new COEDGE(uses[i].edge, uses[i].sense, last, closing ? first : nullptr);
        if (i == 0) first = last;
    }
    if (uses.size() == 1) {
        first->set_next(first);
        first->set_previous(first);
    }
    return new LOOP(first, next);
}

}  // namespace makrin_faces
