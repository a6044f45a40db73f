// The split of a built sheet coedge where a segment or a mate needs a vertex inside its edge:
// the edge is cut at the point, the coedge and its partner each get a new coedge on the new
// edge placed so that both loops stay consistent, whichever way the coedge runs.
#include "rondext/blend_segments.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// A new coedge on edge e with the given sense, linked between prev and next, owned like `like`.
COEDGE* coedge_between(EDGE* e, REVBIT sense, COEDGE* prev, COEDGE* next, const COEDGE* like) {
    auto* made = new COEDGE(e, sense, prev, next);
    made->set_owner(like->owner());
    if (like->geometry() != nullptr) made->set_geometry(like->geometry());
    return made;
}

}  // namespace

COEDGE* abl_split_coedge(COEDGE* c, const position& p) {
    EDGE* e = c->edge();
    COEDGE* d = c->partner() != c ? c->partner() : nullptr;
    auto* v = new VERTEX(new APOINT(p));
    CURVE* along = e->geometry() != nullptr && e->geometry()->has_equation() ? make_curve(e->geometry()->equation())
                                                                               : nullptr;
    const bool forward = c->sense() == FORWARD;
    // The new edge is the part of e that c runs second: from p to e's end for a coedge along
    // e, from e's start to p for one against it.
    VERTEX* moved = forward ? e->end() : e->start();
    auto* piece = forward ? new EDGE(v, moved, along, e->sense()) : new EDGE(moved, v, along, e->sense());
    if (moved->edge_linked(e)) {
        moved->delete_edge(e);
        moved->add_edge(piece);
    }
    if (forward) e->set_end(v);
    else e->set_start(v);
    e->set_param_range(nullptr);
    v->set_edge(e);
    split_attrib(e, piece);
    COEDGE* c2 = coedge_between(piece, c->sense(), c, c->next(), c);
    if (d != nullptr) {
        // The partner runs the other way: its piece on the new edge comes before it (the new
        // coedge joins c2 in the new edge's partner ring as it is made).
        coedge_between(piece, d->sense(), d->previous(), d, d);
    }
    trim_edge_geom(e);
    trim_edge_geom(piece);
    split_attrib(c, c2);
    return c2;
}
