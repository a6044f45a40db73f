// MESH_MANAGER: the receiver of everything the faceter produces. Every operation is virtual and
// has a default that keeps its output switched off or passes values through, so a manager
// overrides only what it needs. The order of calls is described in docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

#include <cstdint>

#include "meshor/refinement_modes.hxx"
#include "solcore/values.hxx"

class ENTITY;
class FACE;
class EDGE;
class VERTEX;
class REFINEMENT;

// How the faceter chains polygons into sequences that share edges (0 none, 1 strips, 2 fans
// about the first node, 3 fans about the second node, 4 any neighbour).
typedef int MESH_MANAGER_SEARCH_ORDER;
// 1 keeps an edge's existing discretisation; anything else discretises it anew.
typedef int YF_EDGE_DIRECTIVE;

class MESHOR_API MESH_MANAGER {
public:
    MESH_MANAGER() = default;
    MESH_MANAGER(const MESH_MANAGER&) = default;
    MESH_MANAGER& operator=(const MESH_MANAGER&) = default;
    // Managers are deleted through this base by their owners.
    virtual ~MESH_MANAGER() = default;

    virtual void begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format);
    virtual void end_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format);
    virtual void save_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format);
    virtual void abort_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format);
    virtual void announce_counts(int polygons, int nodes, int polygon_nodes);
    virtual int need_counts();
    virtual int need_indexed_polygons();
    virtual int need_duplicate_indexed_nodes_on_surface_seams();
    virtual void* announce_indexed_node(int node, const par_pos& uv, const position& pos, const unit_vector& normal);
    virtual void start_indexed_polygon(int ipoly, int n);
    virtual void start_shareable_indexed_polygon(int ipoly, int n, int share_index);
    virtual void end_indexed_polygon(int ipoly);
    virtual void announce_indexed_polynode(ENTITY* coedge, int ipoly, int k, void* node);
    virtual void announce_indexed_polynode(int ipoly, int k, void* node);
    virtual int need_coedge_pointers_on_polyedges();
    virtual int need_edge_indices();
    virtual void announce_edge_indices(ENTITY* coedge, void* end_node, void* next_to_end, void* next_to_other,
                                       void* other_end);
    virtual int need_coordinate_polygons();
    virtual void start_shareable_coordinate_polygon(int ipoly, int n, int share_index);
    virtual void start_coordinate_polygon(int ipoly, int n);
    virtual void announce_coordinate_polygon_node(int ipoly, int k, const par_pos& uv, const position& pos,
                                                  const unit_vector& normal);
    virtual void end_coordinate_polygon(int ipoly);
    virtual MESH_MANAGER_SEARCH_ORDER query_search_order();
    virtual int need_global_indexed_polygons();
    virtual void begin_global_mesh_output(ENTITY* entity);
    virtual int need_precount_of_global_indexed_polygons();
    virtual void* announce_global_node(int node, FACE* face, const position& pos, const par_pos& uv);
    virtual void* announce_global_node(int node, EDGE* edge, const position& pos, double t);
    virtual void* announce_global_node(int node, VERTEX* vertex, const position& pos);
    virtual void* null_node_id();
    virtual void announce_polygon_model_face(ENTITY* face);
    virtual void end_global_mesh_output(ENTITY* entity);
    virtual void save_global_mesh_output(ENTITY* entity);
    virtual void check_applicable_refinement(ENTITY* entity, YF_SURF_MODE mode, REFINEMENT*& refinement);
    virtual void check_applicable_format_entity(ENTITY* entity, ENTITY*& format);
    virtual YF_EDGE_DIRECTIVE check_edge_refinement(EDGE* edge, double& surface_tol, double& max_edge_length,
                                                    double& normal_tol, int uses, int coedges);
    virtual int need_edge_grading(double& ratio);
    virtual int need_edge_grading_on_face(FACE* face, REFINEMENT* refinement, double& ratio);
    virtual int need_indexed_polyedges();
    virtual void* announce_indexed_polyedge(int ipoly, int k, void* mate);
    virtual void* announce_indexed_polyedge(int ipoly, int k);
    virtual void* announce_indexed_polyedge(int ipoly, int k, ENTITY* coedge);
};

// A node handle that carries a node number, and back.
inline void* yf_number_handle(long number) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(number)); }
inline long yf_handle_number(const void* handle) { return static_cast<long>(reinterpret_cast<std::intptr_t>(handle)); }
