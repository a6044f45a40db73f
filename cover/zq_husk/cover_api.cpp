// The covering library's public functions: argument checks, the operation, and the refusal of
// a cover that left a face without a surface (docs/covering.md).
#include <cmath>
#include <cstdio>
#include <string>

#include "skinor/covering.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The kernel's null reference stands for "no surface given".
const surface* given_surface(const surface& surf) { return is_null_ref(surf) ? nullptr : &surf; }

// A cover face without a surface is no valid model: the whole call fails and is rolled back.
void require_surfaces(const ENTITY_LIST& faces, int from) {
    for (int i = from; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (face != nullptr && face != LIST_ENTRY_DELETED && !face->is_lost() && face->geometry() == nullptr)
            sys_error(kernel_api_errmod.message_code(0), "no surface could be found for cover face " + std::to_string(i));
    }
}

// A given surface must carry the boundary: the ends and the middle of every boundary edge lie
// on it within resabs (OUT_OF_RANGE otherwise), and its feet are finite (NOT_A_NUMBER), so
// that no face is built on a surface it is not on or that cannot be saved (docs/covering.md).
void check_boundary_on_surface(const ENTITY_LIST& edges, const surface* surf) {
    if (surf == nullptr) return;
    for (int i = 0; i < edges.count(); ++i) {
        const auto* edge = static_cast<const EDGE*>(edges[i]);
        if (edge == nullptr || edge == LIST_ENTRY_DELETED || !is_EDGE(edge) || edge->geometry() == nullptr) continue;
        for (const position& p : {edge->start_pos(), edge->mid_pos(), edge->end_pos()}) {
            position foot;
            surf->point_perp(p, foot);
            const double distance = (p - foot).len();
            if (!std::isfinite(distance)) check_finite(distance, "surf");
            if (distance > resabs) {
                char detail[160];
                std::snprintf(detail, sizeof detail, "surf is %.17g from boundary edge %d (must be within %.17g)",
                              distance, i, resabs);
                sys_error(kernel_api_errmod.message_code(5), detail);
            }
        }
    }
}

ENTITY_LIST edges_of(ENTITY* owner) {
    ENTITY_LIST edges;
    if (owner != nullptr) get_edges(owner, edges);
    return edges;
}

ENTITY_LIST wire_edges_of(BODY* body) {
    ENTITY_LIST wires, edges;
    get_wires(body, wires);
    for (int i = 0; i < wires.count(); ++i) get_edges(wires[i], edges);
    return edges;
}

// The free edges of a sheet: those with a single coedge.
ENTITY_LIST free_edges_of(BODY* sheet) {
    ENTITY_LIST all = edges_of(sheet), free;
    for (int i = 0; i < all.count(); ++i) {
        auto* edge = static_cast<EDGE*>(all[i]);
        if (edge->coedge() != nullptr && edge->coedge()->partner() == nullptr) free.add(edge);
    }
    return free;
}

}  // namespace

outcome api_cover_circuits(int n, ENTITY_LIST* circuits[], const surface& surf, ENTITY_LIST& faces) {
    return api_frame(
        "api_cover_circuits",
        [&] {
            check_non_neg_value(n, "n", 0);
            if (n > 0) check_array_exists(circuits, "circuits");
            for (int i = 0; n > 0 && i < n; ++i) {
                std::string name = "circuits[" + std::to_string(i) + "]";
                check_array_exists(circuits[i], name.c_str());
                circuits[i]->init();
                for (ENTITY* e = circuits[i]->next(); e != nullptr; e = circuits[i]->next()) check_edge(e);
            }
        },
        [&] {
            ENTITY_LIST edges;
            for (int i = 0; circuits != nullptr && i < n; ++i)
                if (circuits[i] != nullptr) edges.add(*circuits[i]);
            check_boundary_on_surface(edges, given_surface(surf));
            int from = faces.count();
            cover_circuits(n, circuits, given_surface(surf), faces);
            require_surfaces(faces, from);
        });
}

outcome api_cover_sheet(BODY* sheet, const surface& surf, ENTITY_LIST& faces) {
    return api_frame("api_cover_sheet", [&] { check_body(sheet, "sheet"); },
                     [&] {
                         if (sheet == nullptr) check_body(sheet, "sheet");  // even with checks off
                         check_boundary_on_surface(free_edges_of(sheet), given_surface(surf));
                         int from = faces.count();
                         cover_sheet(sheet, given_surface(surf), faces);
                         require_surfaces(faces, from);
                     });
}

outcome api_cover_wires(BODY* body, const surface& surf, ENTITY_LIST& faces) {
    return api_frame("api_cover_wires", [&] { check_body(body); },
                     [&] {
                         if (body == nullptr) check_body(body);  // even with checks off
                         check_boundary_on_surface(wire_edges_of(body), given_surface(surf));
                         int from = faces.count();
                         cover_wires(body, given_surface(surf), faces);
                         require_surfaces(faces, from);
                     });
}

outcome api_cover_wire(WIRE* wire, const surface& surf, FACE*& face) {
    return api_frame("api_cover_wire", [&] { check_wire(wire); },
                     [&] {
                         if (wire == nullptr) check_wire(wire);  // even with checks off
                         check_boundary_on_surface(edges_of(wire), given_surface(surf));
                         FACE* made = nullptr;
                         cover_wire(wire, given_surface(surf), made);
                         if (made != nullptr && made->geometry() == nullptr)
                             sys_error(kernel_api_errmod.message_code(0), "no surface could be found for the cover face");
                         face = made;
                     });
}
