// The blend's check of the edges it made (see blend_result_edges.hxx).
#include "blend_result_edges.hxx"

#include <string>

#include "crossor/face_loops.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

blend_result_edges::blend_result_edges(BODY* body) {
    if (body == nullptr) return;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) before_.insert(static_cast<const EDGE*>(edges[i]));
}

void blend_result_edges::check_new_edges(BODY* body) const {
    if (body == nullptr) return;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (before_.count(e) != 0) continue;
        if (std::string why = intcurve_edge_fault(e); !why.empty())
            sys_error(kernel_api_errmod.message_code(0), "blend result: " + why);
    }
}

namespace {

// Whether a loop of the face has an edge that is not among `before`.
bool has_new_edge(FACE* face, const std::unordered_set<const EDGE*>& before) {
    bool found = false;
    for (LOOP* l = face->loop(); l != nullptr && !found; l = l->next())
        if (l->start() != nullptr)
            walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
                found = c->edge() != nullptr && before.count(c->edge()) == 0;
                return !found;
            });
    return found;
}

}  // namespace

void blend_result_edges::check_changed_faces(BODY* body) const {
    if (body == nullptr) return;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (!has_new_edge(face, before_)) continue;
        if (const face_loops_fault_kind fault = face_loops_fault(face).fault; fault != face_loops_sound)
            sys_error(kernel_api_errmod.message_code(0), std::string("blend result: ") + face_loops_fault_text(fault));
    }
}
