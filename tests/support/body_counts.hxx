// Counts of a body's topology, for tests that show what an operation made or that a refused
// call changed nothing: each entity counted once, through the kernel's get_ functions.
#pragma once

#include <ostream>

#include "solcore/entity_list.hxx"
#include "solcore/topology_queries.hxx"

// Faces, edges and vertices: the counts most tests compare.
struct body_counts {
    int faces = 0, edges = 0, vertices = 0;
    bool operator==(const body_counts&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const body_counts& c) {
    return os << c.faces << " faces, " << c.edges << " edges, " << c.vertices << " vertices";
}

inline body_counts count_body(ENTITY* entity) {
    ENTITY_LIST faces, edges, vertices;
    get_faces(entity, faces);
    get_edges(entity, edges);
    get_vertices(entity, vertices);
    return {faces.iteration_count(), edges.iteration_count(), vertices.iteration_count()};
}
