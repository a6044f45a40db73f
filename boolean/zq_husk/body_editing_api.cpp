// The public functions of body editing: argument checks, then the operation, in the
// public-function frame.
#include "setrix/body_editing.hxx"

#include "entity_merging.hxx"
#include "face_merging.hxx"
#include "wire_face_removal.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// The wire checks of the wire-edge functions: the edge, then the wire of its coedge.
void check_wire_edge(EDGE* edge) {
    // The edge is checked first because the next line reads its coedge. An edge without a coedge
    // is passed on as a null wire, so it meets the same check as a coedge that lies in no wire.
    check_edge(edge);
    check_wire(edge->coedge() != nullptr ? edge->coedge()->wire() : nullptr, "wire");
}

}  // namespace

outcome api_clean_entity(ENTITY* entity) {
    return api_frame(
        "api_clean_entity", [&] { check_entity(entity); }, [&] { merge_entity(entity, nullptr, nullptr); });
}

// A body takes the same route as other entities, so the frame runs under the name api_clean_entity
// here too.
outcome api_clean_body(BODY* body) { return api_clean_entity(body); }

outcome api_regularise_entity(ENTITY* entity) {
    return api_frame(
        "api_regularise_entity", [&] { check_entity(entity); },
        [&] { regularise_entity(entity, nullptr, nullptr); });
}

outcome api_merge_faces(BODY* body, int surface_type) {
    return api_frame(
        "api_merge_faces", [&] { check_body(body); }, [&] { zq_merge_faces(body, surface_type); });
}

outcome api_clean_wire(BODY* wire_body) {
    return api_frame(
        "api_clean_wire", [&] { check_wire_body(wire_body); }, [&] { return clean_wire(wire_body); });
}

outcome api_remove_wire_edge(EDGE* edge) {
    return api_frame(
        "api_remove_wire_edge", [&] { check_wire_edge(edge); }, [&] { zq_remove_wire_edge_from_body(edge); });
}

outcome api_unhook_wire_edge(EDGE* edge, BODY*& body) {
    // Cleared before the frame starts, so a failed check or operation leaves the caller a null
    // body and not a stale pointer. The assignment inside the return is reached only when the copy
    // has been made.
    body = nullptr;
    return api_frame(
        "api_unhook_wire_edge", [&] { check_wire_edge(edge); },
        [&] { return body = zq_unhook_wire_edge_from_body(edge); });
}

outcome api_remove_face(FACE* face) {
    return api_frame(
        "api_remove_face", [&] { check_face(face); }, [&] { zq_remove_face_from_body(face); });
}

outcome api_unhook_face(FACE* face, BODY*& sheet) {
    // Null until the operation has returned its copy, as in api_unhook_wire_edge.
    sheet = nullptr;
    return api_frame(
        "api_unhook_face", [&] { check_face(face); }, [&] { return sheet = zq_unhook_face_from_body(face); });
}

// Goes straight to the Euler operator, where api_remove_face goes through
// zq_remove_face_from_body.
outcome api_uncover_face(FACE* face) {
    return api_frame(
        "api_uncover_face", [&] { check_face(face); },
        [&] {
            check_face(face);  // also with argument checks off: the Euler operator needs a face
            kf(face, 0);
        });
}
