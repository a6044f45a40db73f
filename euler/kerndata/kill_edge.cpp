// The edge-killing operators: ke chooses between killing a spur with its free vertex (kev, kv)
// and splitting the loop (kemkl); kv kills an isolated vertex; shke removes a single-coedge
// edge and splits its loop when it falls apart.

#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// Whether the vertex is an apex of the face its first edge's first coedge lies on.
bool vertex_at_apex(VERTEX* vertex) {
    return cone_apex(vertex) != 0 || torus_apex(vertex) != 0;
}

// Makes the coedge an isolated-vertex coedge on a curveless edge at the vertex.
void make_isolated(COEDGE* coedge, EDGE* edge, VERTEX* vertex) {
    // The vertex's edge links and the coedge's owner are not touched; callers set them where they
    // change.
    edge->set_geometry(nullptr);
    edge->set_start(vertex);
    edge->set_end(vertex);
    edge->set_sense(FORWARD);
    edge->set_coedge(coedge);
    coedge->set_edge(edge);
    coedge->set_sense(FORWARD);
    coedge->set_partner(nullptr);
    coedge->set_next(coedge);
    coedge->set_previous(coedge);
}

}  // namespace

LOOP* ke(EDGE* edge) {
    trace_entity(euler_module_header, 10, "Euler op: ke called for edge\t", edge);
    COEDGE* c = forward_coedge(edge);
    VERTEX* start = edge->start();
    VERTEX* end = edge->end();
    // At a spur the ring turns back on the same edge: the forward coedge is followed, or preceded,
    // by another coedge of this edge, and the vertex there has no other edge in the loop.
    const bool spur_end = c->next() != nullptr && c->next()->edge() == edge;
    const bool spur_start = c->previous() != nullptr && c->previous()->edge() == edge;
    const bool apex_start = vertex_at_apex(start);
    const bool apex_end = vertex_at_apex(end);
    trace(euler_module_header, 30, "\nstart: spur %s apex %s  end: spur %s apex %s\n",
          spur_start ? "T" : "F", apex_start ? "T" : "F", spur_end ? "T" : "F",
          apex_end ? "T" : "F");
    // A free end that is no apex goes with the edge. If the start is free as well, kev has left c
    // as an isolated-vertex coedge there, and kv then removes that vertex with its loop.
    if (spur_end && !apex_end) {
        kev(c);
        if (spur_start && !apex_start) kv(start);
        return nullptr;
    }
    if (spur_start && !apex_start) {
        // The partner runs the other way, so its end is the edge's start vertex, the one kev is to
        // kill.
        kev(c->partner());
        return nullptr;
    }
    // Reached when neither end is a spur, or when the spur ends lie at an apex and their vertices
    // must be kept.
    return kemkl(edge);
}

// Needs a partner, and c must run towards the free vertex. The ring q, c, p, n then closes to q,
// n, and the end vertex is lost.
void kev(COEDGE* c) {
    trace_entity(euler_module_header, 10, "Euler op: kev called for coedge\t", c);
    EDGE* edge = c->edge();
    COEDGE* p = c->partner();
    COEDGE* q = c->previous();
    COEDGE* n = p->next();
    VERTEX* start = c->start();
    VERTEX* end = c->end();
    LOOP* loop = c->loop();
    // The previous coedge lies on the same edge, so the ring holds nothing but c and p. The edge
    // is kept without its curve, and the start vertex keeps its link to it.
    if (q->edge() == edge) {
        // Free at both ends: c stays as the isolated-vertex coedge of its start vertex.
        make_isolated(c, edge, start);
        if (loop != nullptr) loop->set_start(c);
        replace_vertex_link(end, edge, nullptr);
    } else {
        // The loop must not start at a coedge that is about to be lost; q stays in the ring.
        if (loop != nullptr && (loop->start() == c || loop->start() == p)) loop->set_start(q);
        // The start vertex lives on and must be reachable through an edge that does too.
        replace_vertex_link(start, edge, q->edge());
        q->set_next(n);
        n->set_previous(q);
        lose_coedge_alone(c);
        lose_edge_alone(edge);
    }
    if (end != start) end->lose();
    lose_coedge_alone(p);
}

LOOP* kemkl(EDGE* edge) {
    trace_entity(euler_module_header, 10, "Euler op: kemkl called for edge\t", edge);
    COEDGE* c = forward_coedge(edge);
    COEDGE* p = c->partner();
    LOOP* loop = c->loop();
    FACE* face = loop->face();
    // The four neighbours are read before the first pointer changes, because at a spur they are c
    // or p themselves.
    COEDGE* cp = c->previous();
    COEDGE* cn = c->next();
    COEDGE* pp = p->previous();
    COEDGE* pn = p->next();
    VERTEX* start = c->start();
    VERTEX* end = c->end();
    const bool spur_start = cp->edge() == edge;
    const bool spur_end = cn->edge() == edge;
    trace_entity(euler_module_header, 30, "kemkl: pcoedge ", cp);
    trace_entity(euler_module_header, 30, "  ncoedge ", cn);
    trace(euler_module_header, 30, " spur at start %s spur at end %s\n", spur_start ? "T" : "F",
          spur_end ? "T" : "F");

    // At a spur the neighbour found above is a coedge of the dying edge. Replacing it lets the
    // four assignments below close c, and with two spurs p as well, into a ring of its own.
    if (spur_start && spur_end) {
        pp = p;
        cp = c;
    } else if (spur_start) {
        cp = c;
    } else if (spur_end) {
        cn = c;
    }
    // In the ring c, a, p, b the neighbours are cp = b, cn = a, pp = a and pn = b. The links made
    // here leave a alone in one ring and b alone in the other.
    cn->set_previous(pp);
    pp->set_next(cn);
    cp->set_next(pn);
    pn->set_previous(cp);

    // Must come before the edge is reused or lost. A spur vertex has no neighbouring edge to take
    // over the link and is dealt with below.
    if (!spur_start) replace_vertex_link(start, edge, cp->edge());
    if (!spur_end) replace_vertex_link(end, edge, cn->edge());

    LOOP* new_loop = nullptr;
    if (spur_start || spur_end) {
        // With one spur this is its free vertex. With two it is the start, and the end vertex gets
        // an edge of its own below.
        VERTEX* free_vertex = spur_end && !spur_start ? end : start;
        make_isolated(c, edge, free_vertex);
        free_vertex->add_edge(edge);
        if (spur_start && spur_end) {
            // The old edge already serves c at the start vertex, so p needs a second curveless
            // edge to hold the end vertex.
            EDGE* other = new EDGE(end, end, nullptr, FORWARD);
            make_isolated(p, other, end);
            replace_vertex_link(end, edge, other);
            loop->set_start(c);
            new_loop = new LOOP(p, nullptr);
        } else {
            lose_coedge_alone(p);
            loop->set_start(spur_start ? cn : cp);
            new_loop = new LOOP(c, nullptr);
        }
    } else {
        lose_coedge_alone(c);
        lose_coedge_alone(p);
        lose_edge_alone(edge);
        loop->set_start(cp);
        new_loop = new LOOP(cn, nullptr);
    }
    // The split moved coedges between rings without changing their owners, so both rings are gone
    // through again.
    set_ring_loop(loop->start(), loop);
    set_ring_loop(new_loop->start(), new_loop);
    new_loop->set_face(face);
    if (face != nullptr) {
        new_loop->set_next(face->loop());
        face->set_loop(new_loop);
        face->set_bound(nullptr);
    }
    return new_loop;
}

// Meant for a vertex on its own: the loop of its edge's coedge is removed whole, whatever else it
// holds.
void kv(VERTEX* vertex) {
    trace_entity(euler_module_header, 10, "Euler op: kv called for vertex\t", vertex);
    EDGE* edge = vertex->edge();
    COEDGE* coedge = edge != nullptr ? edge->coedge() : nullptr;
    LOOP* loop = coedge != nullptr ? coedge->loop() : nullptr;
    if (loop != nullptr) {
        // Needs the loop's face and next pointer, so it precedes the loss of the loop.
        unlink_loop_from_face(loop);
        lose_loop_alone(loop);
    }
    if (coedge != nullptr) lose_coedge_alone(coedge);
    if (edge != nullptr) lose_edge_alone(edge);
    vertex->lose();
}

void shke(EDGE* edge) {
    trace_entity(euler_module_header, 10, "Euler op: shke called for edge\t", edge);
    COEDGE* c = edge->coedge();
    LOOP* loop = c->loop();
    // A missing neighbour (or the coedge itself) means there is nothing on that side.
    COEDGE* cp = c->previous() != c ? c->previous() : nullptr;
    COEDGE* cn = c->next() != c ? c->next() : nullptr;
    bool connected = true;
    // With a neighbour on one side, or the same one on both, the rest cannot fall into two parts.
    if (cp != nullptr && cn != nullptr && cp != cn) {
        connected = false;
        // Must run before the neighbours are relinked. In a closed ring c, x, y, z the walk goes
        // z, y, x and meets cn; if y is its own previous, it stops there and x is in another part.
        for (COEDGE* k : walk_back(cp, cn)) {
            if (k == cn) connected = true;
        }
        // The walk also stops at a coedge that is its own previous: the loop is open there.
    }
    trace(euler_module_header, 40, "Euler op: shke - %sconnected result\n", connected ? "" : "un");

    VERTEX* start = edge->start();
    VERTEX* end = edge->end();
    if (cp != nullptr) {
        // A coedge that is its own next marks an open end, the same sign that is read for c's
        // neighbours above.
        cp->set_next(cp);
        EDGE* e = cp->edge();
        // The vertex at cp's end is lost below, so its edge lets go of it. A reversed coedge ends
        // at its edge's start, hence the swapped sides.
        if (cp->sense() == REVERSED) e->set_start(nullptr);
        else e->set_end(nullptr);
    }
    if (cn != nullptr) {
        cn->set_previous(cn);
        EDGE* e = cn->edge();
        if (cn->sense() == REVERSED) e->set_end(nullptr);
        else e->set_start(nullptr);
    }
    lose_coedge_alone(c);
    lose_edge_alone(edge);
    if (start != nullptr) start->lose();
    if (end != nullptr && end != start) end->lose();

    if (loop == nullptr) return;
    // Either neighbour will do here; without one the start becomes null and the empty loop is
    // removed below.
    if (loop->start() == c) loop->set_start(cp != nullptr ? cp : cn);
    if (loop->start() == nullptr) {
        unlink_loop_from_face(loop);
        lose_loop_alone(loop);
        return;
    }
    if (connected) return;
    // The old loop keeps the part with cp, and the part that begins at cn gets a new loop at the
    // head of the face's list.
    loop->set_start(cp);
    LOOP* new_loop = new LOOP(cn, nullptr);
    // Following next from cn stops at that part's open end, so cp's part keeps its owner.
    for (COEDGE* k : ring_from(cn)) k->set_owner(new_loop);
    FACE* face = loop->face();
    new_loop->set_face(face);
    if (face != nullptr) {
        new_loop->set_next(face->loop());
        face->set_loop(new_loop);
    }
}
