// Merging and regularising whole entities: gather the entity's faces, edges and vertices and
// hand them to the list merges, which settle in one call the redundancies they create.
#include "entity_merging.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The two list merges: edges first (their surviving vertices join the vertex list), then
// vertices.
void merge_edges_and_vertices(ENTITY_LIST& edges, ENTITY_LIST& vertices, face_keep_predicate keep_face,
                              edge_keep_predicate keep_edge) {
    // keep_face guards the edge merge and keep_edge the vertex merge: removal is decided by the
    // kind one dimension above. Both calls share the vertices list, so swapping them would hide
    // from the vertex merge the vertices that the edge merge adds.
    merge_edge_list(edges, vertices, keep_face);
    merge_vertex_list(vertices, keep_edge, NULL_REF);
}

// Edges and vertices of an entity that holds faces or wires.
void merge_below(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    ENTITY_LIST edges, vertices;
    // Both lists are gathered before a merge runs, so the walk over the entity does not meet
    // topology that a merge has already changed.
    get_edges(entity, edges);
    get_vertices(entity, vertices);
    merge_edges_and_vertices(edges, vertices, keep_face, keep_edge);
}

// Double-sided faces go first (their shared edges join the edge list), then edges and
// vertices.
void regularise_faces(ENTITY_LIST& faces, ENTITY* entity, face_keep_predicate keep_face,
                      edge_keep_predicate keep_edge) {
    ENTITY_LIST edges, vertices;
    get_edges(entity, edges);
    get_vertices(entity, vertices);
    // Edges and vertices are gathered before this call because the face merge works on both lists;
    // the later merges then see the original entries together with what it added.
    merge_face_list(faces, edges, vertices);
    merge_edges_and_vertices(edges, vertices, keep_face, keep_edge);
}

void regularise_below(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    // The face list is taken from the whole entity; regularise_face skips this step and supplies a
    // list of one.
    ENTITY_LIST faces;
    get_faces(entity, faces);
    regularise_faces(faces, entity, keep_face, keep_edge);
}

}  // namespace

void merge_body(BODY* body, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    merge_below(body, keep_face, keep_edge);
}
void merge_lump(LUMP* lump, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    merge_below(lump, keep_face, keep_edge);
}
void merge_shell(SHELL* shell, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    merge_below(shell, keep_face, keep_edge);
}
void merge_face(FACE* face, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    merge_below(face, keep_face, keep_edge);
}

void merge_edge(EDGE* edge, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    ENTITY_LIST edges, vertices;
    // This one edge is the sole edge candidate, and its end vertices are listed so that the vertex
    // merge tries them afterwards. On a closed edge start and end are the same vertex, and add is
    // then called twice with it.
    edges.add(edge);
    vertices.add(edge->start());
    vertices.add(edge->end());
    merge_edges_and_vertices(edges, vertices, keep_face, keep_edge);
}

void merge_wire(WIRE* wire, edge_keep_predicate keep_edge) {
    // With no edge merge to run, the vertex list comes straight from the wire and there is no face
    // predicate to pass.
    ENTITY_LIST vertices;
    get_vertices(wire, vertices);
    merge_vertex_list(vertices, keep_edge, NULL_REF);
}

void merge_vertex(VERTEX* vertex, edge_keep_predicate keep_edge) {
    ENTITY_LIST vertices;
    vertices.add(vertex);
    merge_vertex_list(vertices, keep_edge, NULL_REF);
}

void regularise_body(BODY* body, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    regularise_below(body, keep_face, keep_edge);
}
void regularise_lump(LUMP* lump, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    regularise_below(lump, keep_face, keep_edge);
}
void regularise_shell(SHELL* shell, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    regularise_below(shell, keep_face, keep_edge);
}
void regularise_face(FACE* face, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    // The face list holds just this face, so its neighbours are not candidates for removal; edges
    // and vertices are still gathered from the face by regularise_faces.
    ENTITY_LIST faces;
    faces.add(face);
    regularise_faces(faces, face, keep_face, keep_edge);
}

void merge_entity(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    // The kind tests guard the static casts, so a cast is reached just for an entity of that kind;
    // a new kind needs its own test ahead of its cast.
    if (is_BODY(entity)) merge_body(static_cast<BODY*>(entity), keep_face, keep_edge);
    else if (is_WIRE(entity)) merge_wire(static_cast<WIRE*>(entity), keep_edge);
    else if (is_LUMP(entity)) merge_lump(static_cast<LUMP*>(entity), keep_face, keep_edge);
    else if (is_SHELL(entity)) merge_shell(static_cast<SHELL*>(entity), keep_face, keep_edge);
    else if (is_FACE(entity)) merge_face(static_cast<FACE*>(entity), keep_face, keep_edge);
    else if (is_EDGE(entity)) merge_edge(static_cast<EDGE*>(entity), keep_face, keep_edge);
    else if (is_VERTEX(entity)) merge_vertex(static_cast<VERTEX*>(entity), keep_edge);
}

void regularise_entity(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge) {
    // By the time merge_entity is called, bodies, lumps, shells and faces have been dealt with, so
    // its work here is limited to wires, edges and vertices.
    if (is_BODY(entity)) regularise_body(static_cast<BODY*>(entity), keep_face, keep_edge);
    else if (is_LUMP(entity)) regularise_lump(static_cast<LUMP*>(entity), keep_face, keep_edge);
    else if (is_SHELL(entity)) regularise_shell(static_cast<SHELL*>(entity), keep_face, keep_edge);
    else if (is_FACE(entity)) regularise_face(static_cast<FACE*>(entity), keep_face, keep_edge);
    else merge_entity(entity, keep_face, keep_edge);
}
