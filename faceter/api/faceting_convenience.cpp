// Convenience functions over indexed meshes attached under INDEXED_MESH_KEY.
#include "meshor/faceting_convenience.hxx"

#include <cstdint>

#include "meshor/faceter_api.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/indexed_mesh.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The number serves as a label in the text dumps, printed with %lx, and is not turned back into a
// pointer.
unsigned long address_of(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// Calls fn on every face of the entity, in the kernel's order.
template <class Fn>
void for_each_face(ENTITY* entity, Fn fn) {
    // The list is complete before fn first runs, so fn may remove a face's mesh without disturbing
    // the walk.
    ENTITY_LIST faces;
    get_faces(entity, faces);
    faces.init();
    for (ENTITY* f = faces.next(); f != nullptr; f = faces.next()) fn(f);
}

}  // namespace

INDEXED_MESH* GetMesh(const ENTITY* entity) {
    MESH* mesh = nullptr;
    if (entity == nullptr || !yf_query(entity, INDEXED_MESH_KEY, INDEXED_MESH_KEY, mesh)) return nullptr;
    // A mesh of another class found under the key gives null, so IsFacetted reports such a face as
    // not faceted.
    return dynamic_cast<INDEXED_MESH*>(mesh);
}

int IsFacetted(const ENTITY* entity) { return GetMesh(entity) != nullptr ? 1 : 0; }

int FacetEntity(ENTITY* entity, int only_unfaceted) {
    // Stands in as the mesh manager for this call. The cleanup below runs after success and
    // failure alike and restores the saved one, since the environment must not keep the address of
    // a local.
    INDEXED_MESH_MANAGER local;
    MESH_MANAGER* saved = nullptr;
    int result = 0;
    error_block(
        [&] {
            check_outcome(api_get_mesh_manager(saved));
            check_outcome(api_set_mesh_manager(&local));
            if (only_unfaceted) {
                ENTITY_LIST faces, unfaceted;
                get_faces(entity, faces);
                faces.init();
                for (ENTITY* f = faces.next(); f != nullptr; f = faces.next())
                    if (!IsFacetted(f)) unfaceted.add(f);
                // When every face already has an indexed mesh no faceting is run and the result
                // stays 0.
                if (unfaceted.iteration_count() > 0) {
                    check_outcome(api_facet_entities(entity, &unfaceted));
                    // The local manager is new for this call, so meshes made earlier are not in
                    // its count; CountEntityFacets sums those too.
                    result = local.NumPolygon();
                }
            } else {
                check_outcome(api_facet_entity(entity));
                result = local.NumPolygon();
            }
        },
        [&] { api_set_mesh_manager(saved); }, /*always_cleanup=*/true);
    return result;
}

void DeleteEntityFacets(ENTITY* entity) {
    error_block(
        [&] {
            // A failed deletion is raised as an error and ends the walk, leaving later faces with
            // their meshes.
            for_each_face(entity, [](ENTITY* f) { check_outcome(api_delete_face_facets(static_cast<FACE*>(f))); });
        },
        [] {});
}

int CountEntityFacets(ENTITY* entity) {
    int count = 0;
    error_block(
        [&] {
            for_each_face(entity, [&](ENTITY* f) {
                // Faces without an indexed mesh add nothing.
                if (INDEXED_MESH* m = GetMesh(f)) count += m->get_num_polygon();
            });
        },
        [] {});
    return count;
}

void WriteEntityFacets(ENTITY* entity, FILE* fp) {
    const transf* t = get_owner_transf_ptr(entity);
    std::fprintf(fp, "Begin ENTITY %lx\n", address_of(entity));
    error_block(
        [&] {
            ENTITY_LIST faces;
            get_faces(entity, faces);
            std::fprintf(fp, "  Number of FACES = %d\n", faces.iteration_count());
            faces.init();
            int i = 0;
            // The index also advances past faces that are skipped, so it is the place in the face
            // list. Of three faces with the middle one unmeshed, 0 and 2 are written under a
            // header that says 3.
            for (ENTITY* f = faces.next(); f != nullptr; f = faces.next(), ++i) {
                INDEXED_MESH* m = GetMesh(f);
                if (m == nullptr) continue;
                std::fprintf(fp, "  Begin FACE %d (%lx)\n", i, address_of(f));
                m->write(fp, t);
                std::fprintf(fp, "  End FACE %d (%lx)\n", i, address_of(f));
            }
        },
        [] {});
    std::fprintf(fp, "End ENTITY %lx\n", address_of(entity));
}

void WriteRAWEntityFacets(ENTITY_LIST& entities, FILE* fp) {
    error_block(
        [&] {
            entities.init();
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next()) {
                // Fetched per entity, as the entities in the list can have different owners.
                const transf* t = get_owner_transf_ptr(e);
                for_each_face(e, [&](ENTITY* f) {
                    INDEXED_MESH* m = GetMesh(f);
                    // Leaves the lambda only; the walk goes on with the next face.
                    if (m == nullptr) return;
                    std::fprintf(fp, "FACE:%lx\n", address_of(f));
                    m->write_raw(fp, t);
                });
            }
        },
        [] {});
}

outcome initialize_facetter() { return api_initialise_faceter(yf_default_manager_request); }

outcome facet_unfaceted_faces(ENTITY_LIST& entities) {
    entities.init();
    // The 1 keeps existing meshes, and the polygon count is dropped.
    for (ENTITY* e = entities.next(); e != nullptr; e = entities.next()) FacetEntity(e, 1);
    return outcome();
}

// Builds a grid of nu by nv cells, two triangles per cell. For nu = 2 and nv = 1 that is 6
// vertices, 4 triangles and 12 triangle sides. The caller owns the mesh; null comes back for
// unusable arguments or after an error.
INDEXED_MESH* CreateMeshFromSurface(surface* surf, double us, double ue, double vs, double ve, int nu, int nv) {
    if (surf == nullptr || nu < 1 || nv < 1) return nullptr;
    auto* mesh = new INDEXED_MESH((nu + 1) * (nv + 1), 2 * nu * nv, 6 * nu * nv);
    error_block(
        [&] {
            const double du = (ue - us) / nu, dv = (ve - vs) / nv;
            for (int i = 0; i <= nv; ++i)
                for (int j = 0; j <= nu; ++j) {
                    // u runs fastest, so the vertex at row i, column j has index (nu + 1) * i + j,
                    // which the triangles below rely on.
                    const par_pos uv(us + j * du, vs + i * dv);
                    mesh->add_vertex(surf->eval_position(uv), surf->eval_normal(uv), uv);
                }
            // The polygons must exist before get_polygon can fill in their corners.
            for (int k = 0; k < 2 * nu * nv; ++k) mesh->add_polygon(k, 3, nullptr);
            int next = 0;
            auto triangle = [&](int a, int b, int c) {
                indexed_polygon* p = mesh->get_polygon(next++);
                p->set_vertex(0, mesh->get_vertex_for_edit(a));
                p->set_vertex(1, mesh->get_vertex_for_edit(b));
                p->set_vertex(2, mesh->get_vertex_for_edit(c));
            };
            for (int i = 0; i < nv; ++i)
                for (int k = 0; k < nu; ++k) {
                    // The corners go round the cell. With nu = 2, i = 0 and k = 1 they are a = 1,
                    // b = 2, c = 5, d = 4, and both triangles share the diagonal from b to d.
                    const int a = (nu + 1) * i + k, b = a + 1, c = a + nu + 2, d = c - 1;
                    triangle(a, b, d);
                    triangle(b, c, d);
                }
            mesh->map_uv_into_01();
        },
        [&] {
            // Discards the half-built mesh and clears the pointer, so the return below gives null.
            delete mesh;
            mesh = nullptr;
        });
    return mesh;
}

void UpdateMeshFromSurface(surface* surf, INDEXED_MESH* mesh) {
    if (surf == nullptr || mesh == nullptr) return;
    for (int i = 0; i < mesh->get_num_vertex(); ++i) {
        // Uses the surface parameters as first entered, not those mapped into 0 to 1. Positions
        // and normals follow the new surface while the triangles stay, so surf must cover the same
        // parameter range.
        const par_pos uv = mesh->get_uv_as_entered(i);
        polygon_vertex* v = mesh->get_vertex_for_edit(i);
        v->set_position(surf->eval_position(uv));
        v->set_normal(surf->eval_normal(uv));
    }
}
