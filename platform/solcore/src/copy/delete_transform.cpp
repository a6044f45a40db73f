// Deleting entities and moving bodies: losing an entity with what it holds, taking it out of
// its owner first, and changing a body's transform with or without moving its geometry.
#include "solcore/topology_edits.hxx"
#include "solcore/copy.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

void delete_entity(ENTITY* entity) {
    if (entity == nullptr || entity->is_lost()) return;
    if (is_BODY(entity)) delete_body(static_cast<BODY*>(entity));
    else if (is_LUMP(entity)) remove_lump(static_cast<LUMP*>(entity));
    else if (is_SHELL(entity)) remove_shell(static_cast<SHELL*>(entity));
    else if (is_FACE(entity)) remove_face(static_cast<FACE*>(entity));
    else if (is_LOOP(entity)) remove_loop(static_cast<LOOP*>(entity));
    else if (is_WIRE(entity)) remove_wire(static_cast<WIRE*>(entity));
    else entity->lose();
}

outcome api_del_entity(ENTITY* entity) {
    return api_frame("api_del_entity", [&] { check_entity(entity); }, [&] { delete_entity(entity); });
}

outcome api_delent(ENTITY* entity) {
    return api_frame("api_delent", [&] { check_entity(entity); }, [&] { delete_entity(entity); });
}

namespace {

transf body_transf(const BODY* body) {
    return body->transform() != nullptr ? body->transform()->transform() : transf();
}

// The body's TRANSFORM counts its users itself (BODY::set_transform).
void set_body_transf(BODY* body, const transf* t) {
    if (t == nullptr || t->identity()) body->set_transform(nullptr);
    else body->set_transform(new TRANSFORM(*t));
}

// Transforms the body's geometry by t, leaving its transform as it is: every surface, curve
// and point once, and the attributes of the topology that carries them.
void transform_body_geometry(BODY* body, const transf& t) {
    ENTITY_LIST faces, edges, vertices, done;
    get_faces(body, faces);
    get_edges(body, edges);
    get_vertices(body, vertices);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (face->geometry() != nullptr) face->geometry()->apply_transform(t, done);
        face->set_bound(nullptr);
    }
    for (int i = 0; i < edges.count(); ++i) {
        auto* edge = static_cast<EDGE*>(edges[i]);
        if (edge->geometry() != nullptr) edge->geometry()->apply_transform(t, done);
        edge->set_bound(nullptr);
    }
    for (int i = 0; i < vertices.count(); ++i) {
        auto* vertex = static_cast<VERTEX*>(vertices[i]);
        if (vertex->geometry() != nullptr) vertex->geometry()->apply_transform(t, done);
    }
    body->set_bound(nullptr);
}

}  // namespace

void change_body_trans(BODY* body, const transf* t, int negate) {
    if (body == nullptr) return;
    if (negate) reverse_body_faces(body);
    transf now = body_transf(body);
    transf wanted = t != nullptr ? *t : transf();
    // World positions stay: geometry * now == (geometry * now * wanted^-1) * wanted.
    transform_body_geometry(body, now * wanted.inverse());
    set_body_transf(body, t);
}

void change_entity_trans(ENTITY* entity, const transf* t, int negate) {
    if (is_BODY(entity)) change_body_trans(static_cast<BODY*>(entity), t, negate);
}

outcome api_apply_transf(ENTITY* entity, const transf& t) {
    return api_frame(
        "api_apply_transf", [&] { check_body(entity); },
        [&] {
            BODY* body = static_cast<BODY*>(entity);
            transf moved = body_transf(body) * t;
            set_body_transf(body, &moved);
        });
}

outcome api_transform_entity(ENTITY* entity, const transf& t) {
    return api_frame(
        "api_transform_entity", [&] { check_entity(entity); },
        [&] {
            if (is_BODY(entity)) {
                transform_body_geometry(static_cast<BODY*>(entity), t);
            } else {
                ENTITY_LIST done;
                entity->apply_transform(t, done);
            }
        });
}
