// Placeholders for the edge intersections and shell classification, which are built in their
// own units: until those land each raises BAD_INT_EDGE, so a stage one that needs them fails
// with an error and never returns a partial graph as a success.
#include "pending_neighbours.hxx"

#include "setrix/boolean_errors.hxx"
#include "solcore/errors.hxx"

#include <string>

namespace {
[[noreturn]] void missing(const char* what) {
    sys_error(boolean_error_code(BAD_INT_EDGE), std::string(what) + " is not available yet");
}
}  // namespace

void int_edges_surf(FACE*, const transf&, const surface&, FACE*, const transf&, const box&) { missing("int_edges_surf"); }
void check_ef_ints(edge_face_int*, edge_face_rel, edge_face_int*, edge_face_rel) { missing("check_ef_ints"); }
void fix_coincident_faces(FACE*, FACE*, const transf&, face_body_rel) { missing("fix_coincident_faces"); }
ATTRIB_INTGRAPH* classify_shells(BODY*, const transf&, BODY*, BODY*, face_face_coincidence*, int) { missing("classify_shells"); }
void delete_face_face_coincidences(face_face_coincidence* head) {
    while (head != nullptr) {
        face_face_coincidence* next = head->next;
        delete head;
        head = next;
    }
}
wire_meeting* wire_edge_face_meetings(EDGE*, const transf&, FACE*, const transf&, int, const box&) { missing("wire_edge_face_meetings"); }
wire_meeting* wire_edge_edge_meetings(EDGE*, const transf&, EDGE*, const transf&, const box&) { missing("wire_edge_edge_meetings"); }
wire_meeting::~wire_meeting() = default;
void delete_wire_meetings(wire_meeting* head) {
    while (head != nullptr) {
        wire_meeting* next = head->next;
        delete head;
        head = next;
    }
}
