// Model links of the vertex-use graph and coordinate resolution. See docs/faceting.md,
// "Model links and boundary geometry".
#include "mesh_engine/vu_model_links.hxx"

#include <cstdint>

#include "meshor/faceter_attribs.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// A vertex loop longer than this is taken to be malformed.
constexpr int vertex_loop_bound = 1 << 20;

unsigned long as_model_ptr(const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

// A node has one model slot for either kind of pointer and nothing in it tells which. Readers go
// by the node's exterior flag, so a coedge belongs on a node that is not exterior.
void yf_install_model_ptr(YF_VU_NODE* node, COEDGE* coedge) {
    if (node != nullptr) node->set_model_ptr(as_model_ptr(coedge));
}

// A point belongs on an exterior node; yf_model_point gives null for any other.
void yf_install_model_ptr(YF_VU_NODE* node, YF_POINT* point) {
    if (node != nullptr) node->set_model_ptr(as_model_ptr(point));
}

COEDGE* yf_model_coedge(const YF_VU_NODE* node) {
    if (node == nullptr || node->get_exterior()) return nullptr;
    return reinterpret_cast<COEDGE*>(static_cast<std::uintptr_t>(node->get_model_ptr()));
}

YF_POINT* yf_model_point(const YF_VU_NODE* node) {
    if (node == nullptr || !node->get_exterior()) return nullptr;
    return reinterpret_cast<YF_POINT*>(static_cast<std::uintptr_t>(node->get_model_ptr()));
}

// Starts at the successor, so the node itself is looked at last. It is therefore the interior
// result only when no other interior use exists, while an exterior node returns itself as
// exterior. The result is 0 when the loop is broken or does not close within the bound, but uses
// found by then stay set.
int yf_search_vertex_loop_pointers(YF_VU_NODE* node, YF_VU_NODE*& exterior,
                                   YF_VU_NODE*& interior) {
    exterior = nullptr;
    interior = nullptr;
    if (node == nullptr) return 0;
    YF_VU_NODE* n = node;
    for (int i = 0; i < vertex_loop_bound; ++i) {
        n = n->vsucc();
        if (n == nullptr) return 0;
        if (n->get_exterior())
            exterior = n;
        else if (interior == nullptr)
            interior = n;
        if (n == node) return 1;
    }
    return 0;
}

int yf_resolve_coordinates(YF_VU_SET* set, SURFACE* surface_entity, int sense, YF_VU_NODE* node,
                           PAR_POS& surface_params, position& pos, unit_vector& normal) {
    if (set == nullptr || node == nullptr || surface_entity == nullptr ||
        !surface_entity->has_equation())
        return 0;
    const surface& surf = surface_entity->equation();
    YF_VU_NODE* exterior = nullptr;
    YF_VU_NODE* interior = nullptr;
    yf_search_vertex_loop_pointers(node, exterior, interior);
    // An interior use is preferred as the holder of the vertex's position; the node stands in when
    // none is found.
    YF_VU_NODE* representative = interior != nullptr ? interior : node;

    bool have_pos = false;
    // A position already held in the vertex loop comes first, then that of the model point. With
    // neither, the surface is evaluated at the parameters further down.
    if (representative->get_pos_nor_from_vertex_loop()) {
        pos = representative->get_pos();
        have_pos = true;
    } else if (exterior != nullptr && exterior->get_model_ptr() != 0) {
        pos = yf_model_point(exterior)->get_position();
        have_pos = true;
    }

    // An exterior use holds only (0, t): the parameters are those of an interior use.
    const YF_VU_NODE* par_node = node->get_exterior() && interior != nullptr ? interior : node;
    surface_params = set->external_par_pos(par_node->get_par_pos());
    const par_pos uv(surface_params.u, surface_params.v);

    ENTITY* mesh_entity = node->mesh_ent();
    if (is_VERTEX(mesh_entity) && static_cast<VERTEX*>(mesh_entity)->geometry() != nullptr) {
        // An element-mesh vertex fixes the position whatever the graph holds.
        pos = static_cast<VERTEX*>(mesh_entity)->geometry()->coords();
        normal = surf.eval_outdir(uv);
    } else if (is_NODE(mesh_entity) && surf.type() == meshsurf_type) {
        // An element-mesh node likewise: the mesh keeps its nodes where they are.
        pos = static_cast<const meshsurf&>(surf).node_position(static_cast<NODE*>(mesh_entity));
        normal = surf.eval_outdir(uv);
    } else if (surf.type() == meshsurf_type) {
        // With a known position the normal is taken at that position, and the parameters are
        // passed along with it; otherwise both come from the parameters.
        normal = have_pos ? surf.point_outdir(pos, &uv) : surf.eval_outdir(uv);
        if (!have_pos) pos = surf.eval_position(uv);
    } else {
        normal = surf.eval_outdir(uv);
        // This reversal and the one for a negative sense are independent, so on a left-handed
        // surface with negative sense they cancel.
        if (surf.left_handed_uv()) normal = unit_vector(-normal);
        if (!have_pos) pos = surf.eval_position(uv);
    }
    if (sense < 0) normal = unit_vector(-normal);
    // The result is stored on both nodes, which are one and the same when no other interior use
    // was found.
    representative->set_pos_and_normal(pos, normal);
    node->set_pos_and_normal(pos, normal);
    return 1;
}

void yf_convert_ids(YF_VU_SET*, int) {}
