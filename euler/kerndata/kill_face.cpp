// kefl: removes an edge and joins its loop into the partner's loop and its face into the
// partner's face (kf, which kills a face outright, is in face_removal.cpp).

#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

void kefl(COEDGE* c) {
    trace_entity(euler_module_header, 10, "\nEuler op: kefl called for coedge\t", c);
    COEDGE* p = c->partner();
    LOOP* l1 = c->loop();
    LOOP* l2 = p->loop();
    EDGE* edge = c->edge();
    if (l1 == l2) {
        // Both sides in one loop: removing the edge splits that loop rather than joining two;
        // that is kill-edge-make-loop, which keeps the face and both rings.
        kemkl(edge);
        return;
    }
    FACE* f1 = l1->face();
    FACE* f2 = l2->face();
    COEDGE* cp = c->previous();
    COEDGE* cn = c->next();
    COEDGE* pp = p->previous();
    COEDGE* pn = p->next();
    const bool ring1_empty = cn == c;
    const bool ring2_empty = pn == p;

    for (COEDGE* k : ring_from(c))
        if (k != c) k->set_owner(l2);
    c->set_owner(nullptr);
    p->set_owner(nullptr);
    // Splice l1's coedges into l2's ring in place of p: pp -> cn ... cp -> pn.
    COEDGE* joined_start = nullptr;
    if (!ring1_empty && !ring2_empty) {
        pp->set_next(cn);
        cn->set_previous(pp);
        cp->set_next(pn);
        pn->set_previous(cp);
        joined_start = pn;
    } else if (!ring1_empty) {
        cp->set_next(cn);
        cn->set_previous(cp);
        joined_start = cn;
    } else if (!ring2_empty) {
        pp->set_next(pn);
        pn->set_previous(pp);
        joined_start = pn;
    }

    VERTEX* start = c->start();
    VERTEX* end = c->end();
    replace_vertex_link(start, edge, !ring1_empty ? cp->edge() : !ring2_empty ? pn->edge() : nullptr);
    replace_vertex_link(end, edge, !ring1_empty ? cn->edge() : !ring2_empty ? pp->edge() : nullptr);
    if (l2->start() == p || l2->start() == c) l2->set_start(joined_start);
    // A vertex the killed edge alone used (a closed edge alone on both sides) goes with it.
    if (start != nullptr && start->count_edges() == 0) start->lose();
    if (end != nullptr && end != start && end->count_edges() == 0) end->lose();

    lose_coedge_alone(c);
    lose_coedge_alone(p);
    lose_edge_alone(edge);
    unlink_loop_from_face(l1);
    lose_loop_alone(l1);

    if (f1 != nullptr && f1 != f2) {
        if (LOOP* rest = f1->loop()) {
            LOOP* last = l2;
            while (last->next() != nullptr) last = last->next();
            for (LOOP* l = rest; l != nullptr; l = l->next()) l->set_face(f2);
            last->set_next(rest);
            f1->set_loop(nullptr);
        }
        unlink_face(f1);
        lose_face_alone(f1);
    }
    if (f2 != nullptr) f2->set_bound(nullptr);
    if (l2->start() == nullptr) {
        // Nothing was left of either loop: the joined loop is empty too.
        unlink_loop_from_face(l2);
        lose_loop_alone(l2);
    }
}
