// Merging faces on identical surfaces: an edge is looked at from the face holding its own
// coedge, when that face has the requested surface type, and goes when its two faces lie on
// the same oriented surface.
#include "face_merging.hxx"

#include <cstdio>

#include "bounded_walks.hxx"
#include "setrix/merging_lists.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

module_debug zq_merge_module_header("zq_merge");

namespace {

int answer(int result, const char* reason) {
    if (zq_merge_module_header.on(30)) std::fprintf(debug_file_ptr, "%s", reason);
    return result;
}

FACE* face_of(COEDGE* c) { return c->loop() != nullptr ? c->loop()->face() : nullptr; }

// Whether the edge may be merged away: two coedges of opposite senses on faces of one surface
// kind that is the same oriented surface.
int mergeable_edge(EDGE* edge) {
    if (zq_merge_module_header.on(30)) {
        std::fprintf(debug_file_ptr, "edge ");
        debug_pointer(edge);
    }
    COEDGE* c = edge->coedge();
    if (c == nullptr) return answer(0, "\tno coedges\n");
    COEDGE* p = c->partner();
    if (p == nullptr || p->partner() != c) return answer(0, "\tone or more than two coedges\n");
    if (c->sense() == p->sense()) return answer(0, "\tcoedges same sense\n");
    if (c->loop() == nullptr || p->loop() == nullptr) return answer(0, "\tnull loop\n");
    FACE* f = face_of(c);
    FACE* g = face_of(p);
    if (f == nullptr || g == nullptr) return answer(0, "\tnull face\n");
    if (f->geometry() == nullptr || g->geometry() == nullptr) return answer(0, "\tnull surface geometry\n");
    if (f->geometry()->identity(2) != g->geometry()->identity(2))
        return answer(0, "\tpartner surface is not mergeable\n");
    const int same = same_surfaces(f->geometry(), f->sense(), g->geometry(), g->sense());
    return answer(same, same ? "\tmergeable\n" : "\tnot mergeable\n");
}

}  // namespace

void zq_merge_faces(BODY* body, int surface_type) {
    check_body(body);
    ENTITY_LIST edges, vertices;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) {
                if (face->geometry() == nullptr || face->geometry()->identity(2) != surface_type) continue;
                for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
                    for (COEDGE* c : next_chain(loop->start())) {
                        EDGE* e = c->edge();
                        if (e->coedge() != c || !mergeable_edge(e)) continue;
                        edges.add(e);
                        vertices.add(e->start());
                        vertices.add(e->end());
                    }
            }
    merge_edge_list(edges, vertices, nullptr);
    merge_vertex_list(vertices, nullptr, NULL_REF);
    raise_if_interrupted();
}
