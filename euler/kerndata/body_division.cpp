// Amalgamating two bodies and dividing a body into one body per lump and per body-level wire.
// Before pieces leave a body they get private copies of the geometry they share with the
// piece that stays, so that the bodies made never share surfaces, curves or points.

#include "toplix/body_division.hxx"

#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// Shared geometry (by index in `originals`) and its private copy (same index in `copies`).
struct geometry_map {
    // An original is entered only after find has missed it, which keeps the two lists in step.
    ENTITY_LIST originals;
    ENTITY_LIST copies;
    ENTITY* find(ENTITY* original) const {
        int i = originals.lookup(original);
        return i >= 0 ? copies[i] : nullptr;
    }
    void enter(ENTITY* original, ENTITY* copy) {
        originals.add(original);
        copies.add(copy);
    }
};

void unshare_vertex(VERTEX* vertex, geometry_map& map) {
    APOINT* point = vertex->geometry();
    if (point == nullptr) return;
    // The map is asked before the use count, so two vertices of one piece that shared a point go
    // on sharing a single copy. The count cannot tell users inside the piece from users outside,
    // so a point shared only within the piece is copied as well.
    if (ENTITY* copy = map.find(point)) {
        vertex->set_geometry(static_cast<APOINT*>(copy));
    } else if (point->use_count() >= 2) {
        APOINT* own = new APOINT(point->coords());
        map.enter(point, own);
        vertex->set_geometry(own);
    }
}

void unshare_coedge(COEDGE* coedge, geometry_map& map) {
    EDGE* edge = coedge->edge();
    // An edge is reached through each of its coedges; only the one it names as its own does the
    // work.
    if (edge == nullptr || edge->coedge() != coedge) return;
    if (CURVE* curve = edge->geometry()) {
        if (ENTITY* copy = map.find(curve)) {
            edge->set_geometry(static_cast<CURVE*>(copy));
        } else if (curve->use_count() > 1 && curve->has_equation()) {
            CURVE* own = make_curve(curve->equation());
            map.enter(curve, own);
            edge->set_geometry(own);
        }
    }
    if (VERTEX* start = edge->start(); start != nullptr && start->edge_linked(edge))
        unshare_vertex(start, map);
    // A closed edge has one vertex at both ends. A second visit would look up the new copy, which
    // is not among the originals, and could copy it again.
    if (VERTEX* end = edge->end(); end != nullptr && end != edge->start() && end->edge_linked(edge))
        unshare_vertex(end, map);
}

// A surface without an equation cannot be rebuilt and stays as it is; the face's edges are still
// processed.
void unshare_face(FACE* face, geometry_map& map) {
    if (SURFACE* surface = face->geometry()) {
        if (ENTITY* copy = map.find(surface)) {
            face->set_geometry(static_cast<SURFACE*>(copy));
        } else if (surface->use_count() > 1 && surface->has_equation()) {
            SURFACE* own = make_surface(surface->equation());
            map.enter(surface, own);
            face->set_geometry(own);
        }
    }
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
        for (COEDGE* c : ring_from(loop->start())) unshare_coedge(c, map);
}

void unshare_wire(WIRE* wire, geometry_map& map) {
    for (COEDGE* c : wire_coedges(wire)) unshare_coedge(c, map);
}

// One map serves the whole lump, so faces and edges that shared geometry inside it still do
// afterwards, while another lump gets copies of its own.
void unshare_lump(LUMP* lump) {
    geometry_map map;
    for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
        for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face())
            unshare_face(face, map);
}

// Every piece but the one that stays last gets private geometry.
void unshare_body_geometry(BODY* body) {
    // The last piece is the last wire if there are wires, otherwise the last lump. With two lumps
    // and two wires, both lumps and the first wire get copies and the second wire keeps the
    // originals.
    const bool has_wires = body->wire() != nullptr;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        if (lump->next() != nullptr || has_wires) unshare_lump(lump);
    for (WIRE* wire = body->wire(); wire != nullptr; wire = wire->next()) {
        if (wire->next() == nullptr) break;
        geometry_map map;
        unshare_wire(wire, map);
    }
}

// The new body gets its own TRANSFORM object, equal to the old one, so its piece stays in place.
// The cast selects the LUMP constructor.
BODY* new_body_like(BODY* body) {
    BODY* made = new BODY(static_cast<LUMP*>(nullptr));
    if (TRANSFORM* t = body->transform()) made->set_transform(new TRANSFORM(t->transform()));
    split_attrib(body, made);
    return made;
}

}  // namespace

void amalgamate_bodies(BODY* from, BODY* to) {
    // A body combined with itself would be lost with everything it holds.
    if (from == nullptr || to == nullptr || from == to) return;
    to->set_bound(nullptr);
    // From's geometry is re-expressed in to's coordinates, staying where it is in space.
    change_body_trans(from, to->transform() != nullptr ? &to->transform()->transform() : nullptr, 0);
    // From's lumps go in front of to's: L1, L2 joined to L3 gives L1, L2, L3. The list is detached
    // from the old body, which is deleted below.
    if (LUMP* lumps = from->lump()) {
        LUMP* last = lumps;
        for (LUMP* l = lumps; l != nullptr; l = l->next()) {
            l->set_body(to);
            last = l;
        }
        last->set_next(to->lump());
        to->set_lump(lumps);
        from->set_lump(nullptr);
    }
    move_wires(from, to);
    from->lose();
}

// Returns the number of bodies and a new array that the caller must release with delete[]. A null
// body gives 0 and a null array. A body with one piece or none is returned unchanged as the only
// entry.
int divide_body(BODY* body, BODY**& bodies) {
    trace(bodylump_module_header, 20, "Divide_body\n");
    bodies = nullptr;
    if (body == nullptr) return 0;
    int lumps = 0;
    int wires = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) ++lumps;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) ++wires;
    const int n = lumps + wires > 0 ? lumps + wires : 1;
    bodies = new BODY*[n];
    if (n == 1) {
        bodies[0] = body;
        return 1;
    }
    // This must run while the lumps and wires are still chained, because it finds the last piece
    // by following next.
    unshare_body_geometry(body);
    body->set_bound(nullptr);
    int entered = 0;
    LUMP* lump = body->lump();
    while (lump != nullptr) {
        // The successor is read before the link is cut, or the rest of the chain would be lost.
        LUMP* following = lump->next();
        lump->set_next(nullptr);
        // The first piece stays in the given body, so its owner needs no change; later pieces each
        // get a new one.
        if (entered == 0) {
            bodies[entered++] = body;
            body->set_lump(lump);
        } else {
            BODY* made = new_body_like(body);
            made->set_lump(lump);
            lump->set_body(made);
            bodies[entered++] = made;
        }
        lump = following;
    }
    WIRE* wire = body->wire();
    // When a lump has taken the original body, every wire needs a new body, so the body's wire
    // list is emptied after its head is saved. Two lumps and a wire give three bodies: the
    // original with the first lump, then one for the second lump and one for the wire.
    if (lumps > 0) body->set_wire(nullptr);
    while (wire != nullptr) {
        WIRE* following = wire->next();
        wire->set_next(nullptr);
        if (entered == 0) {
            bodies[entered++] = body;
            body->set_wire(wire);
        } else {
            BODY* made = new_body_like(body);
            made->set_wire(wire);
            wire->set_owner(made);
            bodies[entered++] = made;
        }
        wire = following;
    }
    return entered;
}
