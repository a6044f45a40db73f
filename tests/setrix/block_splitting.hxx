// Editing the faces and edges of small models for the merging tests: a diagonal edge across a
// face (both pieces on one plane), a vertex in the middle of an edge, and a loop of one edge.
#pragma once

#include "makrin.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

#include <vector>

inline std::vector<COEDGE*> loop_ring(LOOP* loop) {
    std::vector<COEDGE*> ring;
    COEDGE* c = loop->start();
    do {
        ring.push_back(c);
        c = c->next();
    } while (c != loop->start());
    return ring;
}

inline CURVE* line(const position& a, const position& b) { return make_curve(straight(a, unit_vector(b - a))); }

// Cuts the top face along a diagonal with an edge whose new face lies on a copy of its plane.
inline EDGE* split_top_diagonally(FACE* face) {
    std::vector<COEDGE*> ring = loop_ring(face->loop());
    COEDGE* from = ring[0];
    COEDGE* to = ring[3];
    SURFACE* same_plane = make_surface(face->geometry()->equation());
    COEDGE* made = aded(from, to, line(from->end_pos(), to->start_pos()), same_plane, nullptr, nullptr, 0);
    return made->edge();
}

// Splits an edge at its middle: a new vertex, a new edge on a copy of the curve beyond it, and
// a coedge beside every coedge of the ring.
inline VERTEX* split_in_the_middle(EDGE* edge) {
    VERTEX* middle = new VERTEX(new APOINT(edge->mid_pos()));
    VERTEX* far = edge->end();
    EDGE* beyond = new EDGE(middle, far, make_curve(edge->geometry()->equation()), edge->sense());
    edge->set_end(middle);
    // One fan at the middle, named by the first edge; the far end names its new edge.
    while (middle->count_edges() > 0) middle->delete_edge(middle->edge(0));
    middle->add_edge(edge);
    if (far->edge_linked(edge)) far->delete_edge(edge);
    if (!far->edge_linked(beyond)) far->add_edge(beyond);
    std::vector<COEDGE*> ring;
    COEDGE* c = edge->coedge();
    do {
        ring.push_back(c);
        c = c->partner();
    } while (c != nullptr && c != edge->coedge());
    std::vector<COEDGE*> added;
    for (COEDGE* old : ring) {
        COEDGE* piece = new COEDGE(beyond, old->sense(), nullptr, nullptr);
        piece->set_loop(old->loop());
        if (old->sense() == FORWARD) {
            COEDGE* after = old->next();
            old->set_next(piece);
            piece->set_previous(old);
            piece->set_next(after);
            after->set_previous(piece);
        } else {
            COEDGE* before = old->previous();
            before->set_next(piece);
            piece->set_previous(before);
            piece->set_next(old);
            old->set_previous(piece);
        }
        added.push_back(piece);
    }
    for (size_t i = 0; i < added.size(); ++i) added[i]->set_partner(added[(i + 1) % added.size()]);
    beyond->set_coedge(added[0]);
    const interval first(edge->start_param(), edge->start_param() + 0.5 * edge->param_range().length());
    const interval second(first.high(), edge->end_param());
    edge->set_param_range(&first);
    beyond->set_param_range(&second);
    return middle;
}


// A loop of one coedge on the edge (a closed curve or a point), put first in the face's loops.
inline LOOP* add_one_edge_loop(FACE* face, EDGE* edge) {
    COEDGE* coedge = new COEDGE(edge, FORWARD, nullptr, nullptr);
    coedge->set_next(coedge);
    coedge->set_previous(coedge);
    LOOP* loop = new LOOP(coedge, face->loop());
    loop->set_face(face);
    face->set_loop(loop);
    return loop;
}
