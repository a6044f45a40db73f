// Elementary operations on wires: isolated vertices, spurs, bridges and joined vertices, the
// lists of a body's coedges and vertices, and the chain order of a wire's coedges. At a wire
// vertex the coedges that meet form a ring through their links there (next() for a coedge that
// ends at the vertex, previous() for one that starts there).
#include "makrin/wires.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

module_debug wire_module_header("wire");

namespace {

COEDGE* coedge_of(const VERTEX* v) { return v->edge() != nullptr ? v->edge()->coedge() : nullptr; }

position where(const VERTEX* v) { return v->geometry() != nullptr ? v->geometry()->coords() : position(); }

void trace_position(const char* text, const position& p) {
    vorn_printf("%s(%g, %g, %g)\n", text, p.x(), p.y(), p.z());
}

// The link of c at v, and setting it.
COEDGE* link_at(const COEDGE* c, const VERTEX* v) { return c->start() == v ? c->previous() : c->next(); }
void set_link_at(COEDGE* c, const VERTEX* v, COEDGE* link) {
    if (c->start() == v) c->set_previous(link);
    else c->set_next(link);
}

// A ring walk that does not end within this many steps runs round a damaged structure.
constexpr int ring_step_limit = 1 << 20;

}  // namespace

WIRE* make_isolated_wire_vertex(APOINT* point) {
    VERTEX* v = new VERTEX(point);
    EDGE* e = new EDGE(v, v, nullptr, FORWARD);
    COEDGE* c = new COEDGE(e, FORWARD, nullptr, nullptr);
    WIRE* w = new WIRE(c, nullptr);
    c->set_wire(w);
    if (wire_module_header.on(10)) trace_position("Wire vertex made at ", point->coords());
    return w;
}

COEDGE* add_wire_spur(VERTEX* v, APOINT* point, CURVE* curve) {
    COEDGE* c0 = coedge_of(v);
    c0->backup();
    VERTEX* w = new VERTEX(point);
    if (wire_module_header.on(10)) trace_position("Wire spur made to ", point->coords());
    if (isolated_vertex(v)) {
        if (wire_module_header.on(30)) vorn_printf("Isolated vertex changed to first edge\n");
        EDGE* e = c0->edge();
        e->backup();
        e->set_end(w);
        e->set_geometry(curve);  // also finds the new parameter range
        w->set_edge(e);
        c0->set_next(c0);
        c0->set_previous(c0);
        return c0;
    }
    bool c0_ends_here = c0->end() == v;
    EDGE* e = new EDGE(v, w, curve, FORWARD);
    COEDGE* c = new COEDGE(e, c0_ends_here ? FORWARD : REVERSED, nullptr, nullptr);
    if (c0_ends_here) {
        c->set_previous(c0->next());
        c0->set_next(c);
        c->set_next(c);
    } else {
        c->set_next(c0->previous());
        c0->set_previous(c);
        c->set_previous(c);
    }
    c->set_wire(c0->wire());
    return c;
}

COEDGE* add_wire_bridge(VERTEX* from, VERTEX* to, CURVE* curve) {
    WIRE* wire = coedge_of(from)->wire();
    if (from == to) {
        if (!isolated_vertex(from)) sys_error(makrin_wire_errmod.message_code(LOOP_BRIDGE));
        COEDGE* c = wire->coedge();
        c->backup();
        c->set_next(c);
        c->set_previous(c);
        EDGE* e = c->edge();
        e->backup();
        e->set_sense(FORWARD);
        e->set_geometry(curve);
        return c;
    }
    if (wire_module_header.on(10)) {
        position a = where(from), b = where(to);
        vorn_printf("Wire bridge made between (%g, %g, %g) and (%g, %g, %g)\n", a.x(), a.y(), a.z(), b.x(), b.y(),
                    b.z());
    }
    // The vertices' coedges are taken before the new edge joins the vertices.
    COEDGE* a = coedge_of(from);
    COEDGE* b = coedge_of(to);
    EDGE* e = new EDGE(from, to, curve, FORWARD);
    COEDGE* c = new COEDGE(e, FORWARD, nullptr, nullptr);
    c->set_wire(wire);
    a->backup();
    b->backup();
    if (a->start() == from) {
        c->set_previous(a->previous());
        a->set_previous(c);
    } else {
        c->set_previous(a->next());
        a->set_next(c);
    }
    if (b->start() == to) {
        c->set_next(b->previous());
        b->set_previous(c);
    } else {
        c->set_next(b->next());
        b->set_next(c);
    }
    return c;
}

int join_wire_vertices(VERTEX* first, VERTEX* second) {
    if (wire_module_header.on(10)) trace_position("join_wire_vertices: at ", where(second));
    COEDGE* c2 = coedge_of(second);
    COEDGE* c1 = coedge_of(first);
    if (isolated_vertex(first)) {
        EDGE* e1 = c1->edge();
        c1->lose();
        e1->lose();
        first->lose();
        return 1;
    }
    if (isolated_vertex(second)) {
        WIRE* w2 = c2->wire();
        if (w2 != nullptr) {
            w2->backup();
            w2->set_coedge(c1);
        }
        EDGE* e2 = c2->edge();
        c2->lose();
        e2->lose();
        second->lose();
        return 1;
    }
    // Every edge of first's ring moves to second; the step follows the link at first.
    COEDGE* c = c1;
    for (int steps = 0; steps < ring_step_limit; ++steps) {
        EDGE* e = c->edge();
        e->backup();
        bool forward = c->sense() == FORWARD;
        COEDGE* step;
        if (e->start() == first) {
            e->set_start(second);
            step = forward ? c->previous() : c->next();
        } else {
            e->set_end(second);
            step = forward ? c->next() : c->previous();
        }
        if (step == nullptr || step == c1) break;
        c = step;
    }
    // p: the coedge of that ring whose link at second is c1.
    COEDGE* p = c1;
    for (int steps = 0; steps < ring_step_limit; ++steps) {
        if ((p->start() == second && p->previous() == c1) || (p->end() == second && p->next() == c1)) break;
        COEDGE* step = p->start() == second ? p->previous() : p->next();
        if (step == nullptr) break;
        p = step;
    }
    COEDGE* s = link_at(c2, second);
    p->backup();
    set_link_at(p, second, s);
    c2->backup();
    set_link_at(c2, second, c1);
    first->lose();
    return 1;
}

ENTITY_LIST* enlist_coedges(BODY* body, int wires, int faces) {
    auto* list = new ENTITY_LIST;
    if (wires)
        for (WIRE* w = body->wire(); w != nullptr; w = w->next()) list->add(w->coedge());
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next()) {
            bool has_faces = s->first_face() != nullptr;
            if (faces)
                for (FACE* f = s->first_face(); f != nullptr; f = f->next_face())
                    for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next()) list->add(lp->start());
            if ((wires && !has_faces) || (faces && has_faces))
                for (WIRE* w = s->first_wire(); w != nullptr; w = w->next()) list->add(w->coedge());
        }
    for (int i = 0; (*list)[i] != nullptr; ++i) {
        auto* c = static_cast<COEDGE*>((*list)[i]);
        if (wire_module_header.on(30)) vorn_printf("\tenlist_vertices: coedge %p\n", static_cast<void*>(c));
        list->add(c->next());
        list->add(c->previous());
        list->add(c->partner());
    }
    return list;
}

ENTITY_LIST* enlist_vertices(BODY* body, int wires, int faces) {
    ENTITY_LIST* coedges = enlist_coedges(body, wires, faces);
    auto* vertices = new ENTITY_LIST;
    for (int i = 0; (*coedges)[i] != nullptr; ++i) {
        auto* c = static_cast<COEDGE*>((*coedges)[i]);
        vertices->add(c->start());
        vertices->add(c->end());
    }
    delete coedges;
    return vertices;
}

namespace {

WIRE* first_wire_of(BODY* body) {
    if (body->wire() != nullptr) return body->wire();
    if (body->lump() != nullptr && body->lump()->shell() != nullptr) return body->lump()->shell()->first_wire();
    return nullptr;
}

// One step along a chain from c, travelled with (along) or against its direction, towards
// the front (ahead) or the back: the neighbour there and whether it is travelled along itself.
struct chain_step {
    COEDGE* coedge;
    bool along;
};

chain_step step_from(COEDGE* c, bool along, bool ahead) {
    bool use_next = along == ahead;
    COEDGE* n = use_next ? c->next() : c->previous();
    if (n == nullptr || n == c) return {nullptr, true};
    // The vertex the step passes through: the front or back of c as travelled.
    VERTEX* joint = (along == ahead) ? c->end() : c->start();
    bool n_along = ahead ? n->start() == joint : n->end() == joint;
    return {n, n_along};
}

}  // namespace

void wire_to_chain(BODY* body, ENTITY_LIST& chain) {
    WIRE* wire = body != nullptr ? first_wire_of(body) : nullptr;
    COEDGE* f = wire != nullptr ? wire->coedge() : nullptr;
    if (f == nullptr) return;
    COEDGE* c = f;
    bool along = true;
    for (int steps = 0; steps < ring_step_limit; ++steps) {
        chain_step back = step_from(c, along, /*ahead=*/false);
        if (back.coedge == nullptr) break;
        if (back.coedge == f) {  // a closed chain: listed from the wire's first coedge
            c = f;
            along = true;
            break;
        }
        c = back.coedge;
        along = back.along;
    }
    COEDGE* start = c;
    int added = 0;
    for (int steps = 0; steps < ring_step_limit; ++steps) {
        chain.add(c);
        ++added;
        if (wire_module_header.on(40)) vorn_printf("added to chain, coedge %p\n", static_cast<void*>(c));
        chain_step ahead = step_from(c, along, /*ahead=*/true);
        if (ahead.coedge == nullptr || ahead.coedge == start || chain.lookup(ahead.coedge) >= 0) break;
        c = ahead.coedge;
        along = ahead.along;
    }
    if (wire_module_header.on(40)) vorn_printf("chain has %d coedges\n", added);
}
