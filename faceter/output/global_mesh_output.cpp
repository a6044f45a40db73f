// Global mesh output: node handles of the run's edge points and vertices are kept in the
// points' user ids, and every face takes its boundary nodes from there, so the faces of a whole
// entity come out with shared nodes.
#include "output/global_mesh_output.hxx"

#include <cstdint>

#include "output/face_output.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/mesh_manager.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_edges.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// A point's user id is an unsigned 32-bit value; handles are kept in it as such.
unsigned long handle_to_id(void* h) {
    // The handle is cut to its low 32 bits, so the stored id and a full-width handle are
    // comparable once both have gone through this function.
    return static_cast<unsigned long>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
}
void* id_to_handle(unsigned long id) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(id)));
}

YF_POINT* vertex_point(VERTEX* v) {
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    // The lookup returns both ends of a point list; a vertex is represented by the first point
    // found, and null means that none is attached yet.
    return YF_POINT::find(v, 0, first, last) ? first : nullptr;
}

// A vertex without geometry yields a default-constructed position instead of a dereference of
// null.
position vertex_position(VERTEX* v) { return v->geometry() != nullptr ? v->geometry()->coords() : position(); }

// Scope guard over the vertex-use sets of a face set: the constructor takes the given lock bits on
// the faces and the destructor gives the same bits back, on early returns too. The face set must
// outlive the guard, which keeps a bare pointer to it.
class set_locks {
public:
    set_locks(YF_WORKING_FACE_SET* faces, int bits) : faces_(faces), bits_(bits) {
        faces_->for_each([&](YF_WORKING_FACE* f) { f->get_vu_set()->grab_lock(bits_); });
    }
    ~set_locks() {
        faces_->for_each([&](YF_WORKING_FACE* f) { f->get_vu_set()->free_lock(bits_); });
    }
    // A copy would free the same bits a second time from its own destructor.
    set_locks(const set_locks&) = delete;
    set_locks& operator=(const set_locks&) = delete;

private:
    YF_WORKING_FACE_SET* faces_;
    int bits_;
};

}  // namespace

void yf_reset_vertex_point(VERTEX* vertex, void* null_handle) {
    if (vertex == nullptr) return;
    // A point that already exists is reused and just its id is reset, so repeated runs don't pile
    // up points on the vertex.
    if (YF_POINT* p = vertex_point(vertex)) {
        p->set_user_id(handle_to_id(null_handle));
        return;
    }
    auto* p = new YF_POINT(handle_to_id(null_handle));
    p->set_position(vertex_position(vertex));
    p->attach(vertex);
}

// Numbers a vertex on first demand. While its id still equals the null handle, the node is
// announced and the handle stored; later callers, such as a neighbouring edge, get the stored
// handle and leave node_count alone. With no vertex or no point it returns null and leaves out
// unchanged. It relies on yf_reset_vertex_point having run first.
void* yf_global_vertex_node(VERTEX* vertex, MESH_MANAGER* manager, void* null_handle, int& node_count,
                            position& out) {
    YF_POINT* p = vertex != nullptr ? vertex_point(vertex) : nullptr;
    if (p == nullptr) return nullptr;
    out = vertex_position(vertex);
    void* h = id_to_handle(p->get_user_id());
    if (h == id_to_handle(handle_to_id(null_handle))) {
        h = manager->announce_global_node(node_count, vertex, out);
        ++node_count;
        p->set_user_id(handle_to_id(h));
    }
    return h;
}

// Works in two sweeps. The first puts the null handle on the end vertices of the edges, the second
// hands out nodes. Merged into one, an edge would wipe the handle that an earlier edge had just
// given to their shared vertex, and that vertex would be numbered twice.
void yf_label_edges_and_vertices(YF_WORKING_EDGE_SET* edges, MESH_MANAGER* manager, int& node_count) {
    void* n = manager->null_node_id();
    edges->reset_traversal();
    YF_WORKING_EDGE* w = nullptr;
    while (edges->read(w)) {
        EDGE* e = w->get_modeler_edge();
        yf_reset_vertex_point(e->start(), n);
        yf_reset_vertex_point(e->end(), n);
    }
    edges->reset_traversal();
    while (edges->read(w)) {
        EDGE* e = w->get_modeler_edge();
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        if (!YF_POINT::find(e, 0, first, last)) continue;
        // The walk covers the points strictly between the two ends, as the end points take their
        // handles from the vertices below.
        YF_POINT* p = first->next();
        // Coming back to first also ends the walk, which covers a ring of points, and the guard
        // stops a chain that reaches neither end.
        for (int guard = 0; p != last && p != first; ++guard) {
            if (guard == yf_walk_bound) {
                yf_report_walk_limit();
                break;
            }
            void* h = manager->announce_global_node(node_count, e, p->get_position(), p->get_parameter());
            ++node_count;
            p->set_user_id(handle_to_id(h));
            p = p->next();
        }
        position at;
        // Edges meeting at a vertex get the same handle here, and the end point is moved onto the
        // vertex so that its coordinates match the announced node.
        first->set_user_id(handle_to_id(yf_global_vertex_node(e->start(), manager, n, node_count, at)));
        if (e->start() != nullptr) first->set_position(vertex_position(e->start()));
        last->set_user_id(handle_to_id(yf_global_vertex_node(e->end(), manager, n, node_count, at)));
        if (e->end() != nullptr) last->set_position(vertex_position(e->end()));
    }
}

void yf_label_nodes_on_face(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& node_count) {
    YF_VU_SET* set = face->get_vu_set();
    // The bit is given back at the end only if this call reported taking it.
    const int held = set->grab_lock(1);
    // Marks from an earlier pass, such as the counting one, would otherwise make both loops skip
    // nodes.
    set->clear_pmark();
    set->for_each_live([&](YF_VU_NODE* v) {
        if (v->get_pmark() || !v->get_exterior()) return;
        YF_POINT* p = yf_model_point(v);
        // Points of the face itself carry no node of the run; they are numbered with the face.
        if (p == nullptr || face->owns_boundary_point(p)) return;
        // The handle was put into the point by yf_label_edges_and_vertices, so faces on both sides
        // of an edge reuse one node.
        yf_label_vertex_loop(v, id_to_handle(p->get_user_id()), 0);
    });
    const surface& eq = face->get_surface()->equation();
    // What is still unmarked gets a node of its own, announced with the face and its external
    // parameters.
    set->for_each_live([&](YF_VU_NODE* v) {
        if (v->get_pmark()) return;
        const PAR_POS uv = set->external_par_pos(v->get_par_pos());
        // The surface point the mesher evaluated at the node's parameters where it kept it (the
        // same value, evaluated once: a spline face's nodes cost one evaluation each here).
        position pos;
        if (v->get_pos_from_vertex_loop() || !v->cached_surface_pos(set->transform_generation(), pos))
            pos = eq.eval_position(par_pos(uv.u, uv.v));
        void* h = manager->announce_global_node(node_count, face->get_face(), pos, par_pos(uv.u, uv.v));
        ++node_count;
        yf_label_vertex_loop(v, h, 0);
    });
    if (held) set->free_lock(1);
}

void yf_output_global_mesh_pass(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges, MESH_MANAGER* manager,
                                int& node_count, int& polygon_count, int& polygon_node_count) {
    // Edges must be labelled before faces, which read their boundary handles from the edge points,
    // and the faces are labelled before polygons refer to the nodes.
    yf_label_edges_and_vertices(edges, manager, node_count);
    faces->for_each([&](YF_WORKING_FACE* f) { yf_label_nodes_on_face(f, manager, node_count); });
    const int mode = manager->need_coedge_pointers_on_polyedges() ? YF_OUTPUT_INDEXED_COEDGES : YF_OUTPUT_INDEXED;
    faces->for_each([&](YF_WORKING_FACE* f) {
        yf_output_face_polygons(f, manager, polygon_count, polygon_node_count, mode);
    });
}

void yf_output_global_mesh(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges, MESH_MANAGER* manager) {
    set_locks locks(faces, 2);
    if (!manager->need_global_indexed_polygons()) return;
    ENTITY* entity = faces->get_modeler_entity();
    manager->begin_global_mesh_output(entity);
    if (manager->need_precount_of_global_indexed_polygons()) {
        // A plain MESH_MANAGER swallows the protocol calls and returns node numbers as handles, so
        // this dry run yields the totals. The handles it leaves in the points are replaced in the
        // real pass, which resets the vertices to the real manager's null handle first.
        MESH_MANAGER counter;
        int nodes = 0, polygons = 0, polygon_nodes = 0;
        yf_output_global_mesh_pass(faces, edges, &counter, nodes, polygons, polygon_nodes);
        manager->announce_counts(polygons, nodes, polygon_nodes);
    }
    int nodes = 0, polygons = 0, polygon_nodes = 0;
    yf_output_global_mesh_pass(faces, edges, manager, nodes, polygons, polygon_nodes);
    manager->end_global_mesh_output(entity);
    manager->save_global_mesh_output(entity);
}
