// Small topology and geometry helpers the capping steps share: the face of a coedge, the body
// of a face, points within resabs, a box shrunk by resabs, a face's surface facing the way the
// face does, the link of one coedge to the next, and the walk over a face's coedges.
#pragma once

#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

namespace capping_detail {

inline FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
inline BODY* body_of(FACE* f) {
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}
inline bool near(const position& a, const position& b) { return (a - b).len() < resabs; }

// Inside the box shrunk by resabs on every side.
inline bool strictly_inside(const box& b, const position& p) {
    for (int i = 0; i < 3; ++i) {
        const interval& r = b.range(i);
        if (!(r.low() + resabs < p.coordinate(i) && p.coordinate(i) < r.high() - resabs)) return false;
    }
    return true;
}

inline surface* oriented_copy(FACE* f) {
    surface* s = f->geometry()->equation().make_copy();
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// Makes after follow before in its loop.
inline void link(COEDGE* before, COEDGE* after) {
    before->set_next(after);
    after->set_previous(before);
}

// Every coedge of the cycle from start by next links, start first; the next link is read before
// the visit, so a visit may relink the coedge it is given. Bounded by the coedges a body can hold.
template <class F> void for_cycle(COEDGE* start, F&& visit) {
    COEDGE* c = start;
    for (int n = 0; c != nullptr && n < 100000; ++n) {
        COEDGE* next = c->next();
        visit(c);
        c = next;
        if (c == start) break;
    }
}

// Every coedge of every loop of the face, in loop order; the walk round one loop is bounded by
// the coedges the face can have.
template <class F> void for_face_coedges(FACE* f, F&& visit) {
    for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
        COEDGE* c0 = l->start();
        COEDGE* c = c0;
        for (int n = 0; c != nullptr && n < 100000; ++n) {
            visit(c);
            c = c->next();
            if (c == c0) break;
        }
    }
}

// Makes v the vertex of p at that end in place of w: w's records and capping information go
// to v, every edge of w's fans names v, and w goes (capping_merge.cpp).
void cap_replace_vertex(COEDGE* p, VERTEX* v, bool at_start);

}  // namespace capping_detail
