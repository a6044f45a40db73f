// The triangles of the copies' faces: each face is faceted once per check with a refinement of
// its own made from the resolution, its triangles are copied out and its mesh removed again.
#include <algorithm>
#include <memory>

#include "clearance_state.hxx"
#include "meshor/faceter_api.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/polygon_point_mesh.hxx"
#include "meshor/refinement.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

// The face refinement: grid aspect ratio 4, surface tolerance the resolution (or a 32nd of the
// face's box diagonal when it is 0), every polygon triangulated, no adjustment.
constexpr double clearance_grid_aspect_ratio = 4.0;
constexpr double resolution_zero_box_fraction = 1.0 / 32.0;

void wvk_set_face_refinement(FACE* face) {
    double tol = wvk_state().resolution;
    if (tol == 0.0) {
        const box b = get_face_box(face);
        tol = (b.high() - b.low()).len() * resolution_zero_box_fraction;
    }
    // Always a refinement of our own, for the face's own surface mode: a refinement the copy
    // shares with the caller's body must not be edited, and an application default for the
    // surface mode must not win over this one.
    auto* refinement = new REFINEMENT;
    refinement->set_grid_aspect_ratio(clearance_grid_aspect_ratio);
    refinement->set_surface_tol(tol);
    refinement->set_triang_mode(YF_TRIANG_ALL);
    refinement->set_adjust_mode(YF_ADJUST_NONE);
    refinement->set_surf_mode(yf_face_surf_mode(face));
    const outcome attached = api_set_face_refinement(face, refinement);
    refinement->remove(1);  // the face's attribute holds the only use from here on
    wvk_check_step(attached, "setting face refinement");
}

std::unique_ptr<POLYGON_POINT_MESH> wvk_facet_face(FACE* face) {
    wvk_set_face_refinement(face);
    wvk_check_step(api_facet_face(face), "faceting face");
    POLYGON_POINT_MESH* mesh = nullptr;
    const outcome got = api_get_face_facets(face, mesh, 1);
    std::unique_ptr<POLYGON_POINT_MESH> owned(mesh);
    wvk_check_step(got, "getting facets");
    return owned;
}

void copy_triangles(const POLYGON_POINT_MESH& mesh, Face_facet_info& record) {
    for (POLYGON* polygon = mesh.first(); polygon != nullptr; polygon = polygon->next()) {
        position corners[3];
        int with_point = 0;
        for (POLYGON_VERTEX* v = polygon->first(); v != nullptr; v = v->next()) {
            position p;
            if (!v->point(p)) continue;
            if (with_point < 3) corners[with_point] = p;
            ++with_point;
        }
        if (with_point != 3) continue;
        if (record.count >= record.capacity) {
            vorn_printf("ERROR: facet box overflow\n");
            continue;
        }
        const Triangle triangle(corners);
        record.info.push_back({triangle, triangle.make_box(transf())});
        record.bounds |= record.info.back().bounds;
        ++record.count;
    }
}

}  // namespace

Face_facet_info* wvk_face_facets(FACE* face) {
    clearance_state& state = wvk_state();
    const auto known = std::find(state.face_list.begin(), state.face_list.end(), face);
    if (known != state.face_list.end()) {
        const auto index = static_cast<std::size_t>(known - state.face_list.begin());
        return index < state.facet_list.size() ? state.facet_list[index].get() : nullptr;
    }
    // The face and its record enter the lists together, so that they stay parallel when
    // faceting fails.
    std::unique_ptr<POLYGON_POINT_MESH> mesh = wvk_facet_face(face);
    auto record = std::make_unique<Face_facet_info>();
    record->capacity = mesh->count();
    record->info.reserve(static_cast<std::size_t>(record->capacity));
    copy_triangles(*mesh, *record);
    wvk_check_step(api_delete_face_facets(face), "removing face facets");
    state.face_list.push_back(face);
    state.facet_list.push_back(std::move(record));
    return state.facet_list.back().get();
}
