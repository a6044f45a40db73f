// The covering library's public functions: argument checks, the operation, and the refusal of
// a cover that left a face without a surface (docs/covering.md).
#include <string>

#include "skinor/covering.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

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
            int from = faces.count();
            cover_circuits(n, circuits, given_surface(surf), faces);
            require_surfaces(faces, from);
        });
}

outcome api_cover_sheet(BODY* sheet, const surface& surf, ENTITY_LIST& faces) {
    return api_frame("api_cover_sheet", [&] { check_body(sheet, "sheet"); },
                     [&] {
                         if (sheet == nullptr) check_body(sheet, "sheet");  // even with checks off
                         int from = faces.count();
                         cover_sheet(sheet, given_surface(surf), faces);
                         require_surfaces(faces, from);
                     });
}

outcome api_cover_wires(BODY* body, const surface& surf, ENTITY_LIST& faces) {
    return api_frame("api_cover_wires", [&] { check_body(body); },
                     [&] {
                         if (body == nullptr) check_body(body);  // even with checks off
                         int from = faces.count();
                         cover_wires(body, given_surface(surf), faces);
                         require_surfaces(faces, from);
                     });
}

outcome api_cover_wire(WIRE* wire, const surface& surf, FACE*& face) {
    return api_frame("api_cover_wire", [&] { check_wire(wire); },
                     [&] {
                         if (wire == nullptr) check_wire(wire);  // even with checks off
                         FACE* made = nullptr;
                         cover_wire(wire, given_surface(surf), made);
                         if (made != nullptr && made->geometry() == nullptr)
                             sys_error(kernel_api_errmod.message_code(0), "no surface could be found for the cover face");
                         face = made;
                     });
}
