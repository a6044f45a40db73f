// The blend's check of the edges it made (see blend_result_edges.hxx).
#include "blend_result_edges.hxx"

#include <string>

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
