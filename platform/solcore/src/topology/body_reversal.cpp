// Turning a body inside out: every face below it reversed in place.
#include "solcore/entity_list.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

void reverse_body_faces(BODY* body) {
    if (body == nullptr) return;
    // Collected first: reversing changes no face list, but the walk should not depend on that.
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; faces[i] != nullptr; ++i) reverse_face(static_cast<FACE*>(faces[i]));
}
