// The defaults of the mesh-manager protocol.
#include "meshor/mesh_manager.hxx"

#include "meshor/refinement.hxx"

// The begin, end, save and abort calls do nothing by default, so a manager overrides just the
// stages it acts on.
void MESH_MANAGER::begin_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}
void MESH_MANAGER::end_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}
void MESH_MANAGER::save_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}
void MESH_MANAGER::abort_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}
void MESH_MANAGER::announce_counts(int, int, int) {}
// Counts are requested by default, while the polygon forms below are off until a manager asks for
// them.
int MESH_MANAGER::need_counts() { return 1; }
int MESH_MANAGER::need_indexed_polygons() { return 0; }
int MESH_MANAGER::need_duplicate_indexed_nodes_on_surface_seams() { return 0; }
void* MESH_MANAGER::announce_indexed_node(int, const par_pos&, const position&, const unit_vector&) { return nullptr; }
void MESH_MANAGER::start_indexed_polygon(int, int) {}
// Forwards to the plain start and drops the last argument, so a manager that overrides just
// start_indexed_polygon still receives shareable polygons.
void MESH_MANAGER::start_shareable_indexed_polygon(int ipoly, int n, int) { start_indexed_polygon(ipoly, n); }
void MESH_MANAGER::end_indexed_polygon(int) {}
// Unlike the shareable start, this form doesn't forward to the overload without an entity; a
// manager that wants both must override both.
void MESH_MANAGER::announce_indexed_polynode(ENTITY*, int, int, void*) {}
void MESH_MANAGER::announce_indexed_polynode(int, int, void*) {}
int MESH_MANAGER::need_coedge_pointers_on_polyedges() { return 0; }
int MESH_MANAGER::need_edge_indices() { return 0; }
void MESH_MANAGER::announce_edge_indices(ENTITY*, void*, void*, void*, void*) {}
int MESH_MANAGER::need_coordinate_polygons() { return 0; }
// Same forwarding as for indexed polygons.
void MESH_MANAGER::start_shareable_coordinate_polygon(int ipoly, int n, int) { start_coordinate_polygon(ipoly, n); }
void MESH_MANAGER::start_coordinate_polygon(int, int) {}
void MESH_MANAGER::announce_coordinate_polygon_node(int, int, const par_pos&, const position&, const unit_vector&) {}
void MESH_MANAGER::end_coordinate_polygon(int) {}
MESH_MANAGER_SEARCH_ORDER MESH_MANAGER::query_search_order() { return 4; }
int MESH_MANAGER::need_global_indexed_polygons() { return 0; }
void MESH_MANAGER::begin_global_mesh_output(ENTITY*) {}
int MESH_MANAGER::need_precount_of_global_indexed_polygons() { return 0; }
// The node's number itself serves as the handle. This lets a plain MESH_MANAGER act as the counter
// in yf_output_global_mesh.
void* MESH_MANAGER::announce_global_node(int node, FACE*, const position&, const par_pos&) {
    return yf_number_handle(node);
}
void* MESH_MANAGER::announce_global_node(int node, EDGE*, const position&, double) { return yf_number_handle(node); }
void* MESH_MANAGER::announce_global_node(int node, VERTEX*, const position&) { return yf_number_handle(node); }
// Node numbers count up from 0, so -1 can't clash with a handle made by the defaults above.
void* MESH_MANAGER::null_node_id() { return yf_number_handle(-1); }
void MESH_MANAGER::announce_polygon_model_face(ENTITY*) {}
void MESH_MANAGER::end_global_mesh_output(ENTITY*) {}
void MESH_MANAGER::save_global_mesh_output(ENTITY*) {}
void MESH_MANAGER::check_applicable_refinement(ENTITY*, YF_SURF_MODE, REFINEMENT*&) {}
void MESH_MANAGER::check_applicable_format_entity(ENTITY*, ENTITY*&) {}
YF_EDGE_DIRECTIVE MESH_MANAGER::check_edge_refinement(EDGE*, double&, double&, double&, int uses, int coedges) {
    // Gives 1 while fewer uses than coedges are reported: 1 of 2 gives 1, 2 of 2 gives 0. The
    // three reference arguments stay as the caller set them.
    return uses < coedges ? 1 : 0;
}
// Answers yes but leaves the ratio argument untouched, so the caller's value stands.
int MESH_MANAGER::need_edge_grading(double&) { return 1; }
int MESH_MANAGER::need_edge_grading_on_face(FACE*, REFINEMENT* refinement, double& ratio) {
    if (refinement == nullptr || refinement->get_grading_mode() == 0) return 0;
    // The caller's ratio is replaced only by a positive aspect ratio; at 0.0 grading is still on,
    // with the ratio passed in.
    if (refinement->get_grid_aspect_ratio() > 0.0) ratio = refinement->get_grid_aspect_ratio();
    return 1;
}
int MESH_MANAGER::need_indexed_polyedges() { return 1; }
// No polyedge is recorded by default, so the three overloads return the -1 handle.
void* MESH_MANAGER::announce_indexed_polyedge(int, int, void*) { return yf_number_handle(-1); }
void* MESH_MANAGER::announce_indexed_polyedge(int, int) { return yf_number_handle(-1); }
void* MESH_MANAGER::announce_indexed_polyedge(int, int, ENTITY*) { return yf_number_handle(-1); }
