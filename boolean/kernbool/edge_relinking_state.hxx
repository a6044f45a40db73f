// Module state of relinking shared by its sources: the body vertex of the run of spokes being
// reconnected (null otherwise). Branch tests ignore it, since its vertex attribute moves onto
// it only after all its spokes are linked.
#pragma once

class VERTEX;

extern VERTEX* relink_body_vertex;

// Sets relink_body_vertex for the length of a scope, also when an error leaves it.
class relink_body_vertex_scope {
public:
    explicit relink_body_vertex_scope(VERTEX* v) { relink_body_vertex = v; }
    ~relink_body_vertex_scope() { relink_body_vertex = nullptr; }
    relink_body_vertex_scope(const relink_body_vertex_scope&) = delete;
    relink_body_vertex_scope& operator=(const relink_body_vertex_scope&) = delete;
};
