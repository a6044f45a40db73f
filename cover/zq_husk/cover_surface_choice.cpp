// The choice of a cover face's surface: the caller's (or the very surface of a neighbour the
// caller named), else a plane through all loops, else a spline patch, else planar groups.
#include "cover_internal.hxx"
#include "makrin/pcurves.hxx"
#include "setrix/loop_containment.hxx"
#include "skinor/cover_surfaces.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

FACE* face_of(const COEDGE* c) { return c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The planar face across the start coedge of the face's first loop when every edge of that
// face's loop is shared with the new face (the face whose boundary was just capped).
FACE* find_matching_plane_face(FACE* face) {
    COEDGE* start = face->loop()->start();
    COEDGE* c = start->partner();
    if (c == nullptr || c == start) return nullptr;
    FACE* other = face_of(c);
    if (other == nullptr || !is_PLANE(other->geometry())) return nullptr;
    ring_walk walk("a loop");
    for (COEDGE* x = c; x != nullptr;) {
        walk.visit(x);
        if (x->partner() == nullptr || face_of(x->partner()) != face) return nullptr;
        x = x->next();
        if (x == c) break;
    }
    return other;
}

// A neighbouring face whose surface equation is the very object given.
FACE* find_face_on_surface(FACE* face, const surface* given) {
    if (face->loop() == nullptr || face->loop()->start() == nullptr) return nullptr;
    COEDGE* c = face->loop()->start();
    ring_walk walk("the partner ring of an edge");
    for (COEDGE* x = c->partner(); x != nullptr && x != c; x = x->partner()) {
        walk.visit(x);
        FACE* other = face_of(x);
        if (other != nullptr && other != face && other->geometry() != nullptr &&
            &other->geometry()->equation() == given)
            return other;
    }
    if (given->type() == plane_type) return find_matching_plane_face(face);
    return nullptr;
}

// On a given spline, pcurves are copied from a neighbour on the same spline where there is one.
void add_cover_pcurves(FACE* face, const surface* given) {
    if (given->type() != spline_type) return;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        ring_walk loop_walk("a loop");
        for (COEDGE* c = l->start(); c != nullptr;) {
            loop_walk.visit(c);
            ring_walk walk("the partner ring of an edge");
            for (COEDGE* x = c->partner(); x != nullptr && x != c; x = x->partner()) {
                walk.visit(x);
                FACE* other = face_of(x);
                if (other == nullptr || other->geometry() == nullptr || &other->geometry()->equation() != given)
                    continue;
                if (x->geometry() == nullptr) {
                    zq_add_pcurve_to_coedge(x, 0, bndy_find);
                    zq_add_pcurve_to_coedge(c, 0, bndy_find);
                } else {
                    auto* copy = new PCURVE(x->geometry());
                    if (x->sense() != c->sense()) copy->negate();
                    c->set_geometry(copy);
                }
                break;
            }
            if (c->geometry() == nullptr) zq_add_pcurve_to_coedge(c, 0, bndy_find);
            c = c->next();
            if (c == l->start()) break;
        }
    }
}

}  // namespace

int surface_from_face(FACE* face) {
    plane pl;
    if (plane_from_face(face, pl)) {
        orient_free_loops(face, pl);
        face->set_geometry(new PLANE(pl));
        fix_sense_by_area(face);
        return 1;
    }
    return spline_from_face(face);
}

int apply_surface(FACE* face, const surface* given, ENTITY_LIST& faces) {
    if (given != nullptr) {
        FACE* neighbour = find_face_on_surface(face, given);
        if (neighbour != nullptr) {
            face->set_geometry(neighbour->geometry());
            face->set_sense(neighbour->sense() == FORWARD ? REVERSED : FORWARD);
        } else {
            face->set_geometry(make_surface(*given));
        }
        add_cover_pcurves(face, given);
        if (given->type() == plane_type)
            sort_out_ctmt(face, faces);
        else
            faces.add(face);
        if (neighbour == nullptr) fix_sense_by_area(face);
        return 1;
    }
    if (surface_from_face(face)) {
        if (is_PLANE(face->geometry()))
            sort_out_ctmt(face, faces);
        else
            faces.add(face);
        return 1;
    }
    if (surfaces_from_face(face, faces)) return 1;
    faces.add(face);
    return 0;
}
