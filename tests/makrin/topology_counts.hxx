// Counting the faces, loops, coedges, edges and vertices of a body by walking its topology.
#pragma once

#include <vector>

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

// Walks a body from lumps through shells, faces and loops down to coedges and tallies what it
// meets. The walkers need a non-null argument and return vectors in the order of the links they
// follow. Wires are not visited, so a body made of wires alone counts as zero.
struct topology_counts {
    int faces = 0, loops = 0, coedges = 0, edges = 0, vertices = 0;
};

inline std::vector<FACE*> faces_of(BODY* body) {
    std::vector<FACE*> faces;
    for (LUMP* l = body->lump(); l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            for (FACE* f = s->first_face(); f; f = f->next_face()) faces.push_back(f);
    return faces;
}

inline std::vector<COEDGE*> coedges_of(LOOP* loop) {
    std::vector<COEDGE*> ring;
    COEDGE* c = loop->start();
    // An open chain ends at null and a closed ring on its return to the start; the cap of 1000
    // stops a chain that loops without passing the start again.
    while (c && ring.size() < 1000) {
        ring.push_back(c);
        c = c->next();
        if (c == loop->start()) break;
    }
    return ring;
}

inline std::vector<LOOP*> loops_of(FACE* face) {
    std::vector<LOOP*> loops;
    for (LOOP* l = face->loop(); l; l = l->next()) loops.push_back(l);
    return loops;
}

inline topology_counts count_topology(BODY* body) {
    topology_counts n;
    // Edges and vertices are gathered in lists because the walk reaches a shared edge once through
    // each of its coedges.
    ENTITY_LIST edges, vertices;
    for (FACE* f : faces_of(body)) {
        ++n.faces;
        for (LOOP* l : loops_of(f)) {
            ++n.loops;
            for (COEDGE* c : coedges_of(l)) {
                ++n.coedges;
                edges.add(c->edge());
                if (c->edge()->start()) vertices.add(c->edge()->start());
                if (c->edge()->end()) vertices.add(c->edge()->end());
            }
        }
    }
    n.edges = edges.iteration_count();
    n.vertices = vertices.iteration_count();
    return n;
}

inline position vertex_at(const VERTEX* v) { return v->geometry()->coords(); }
