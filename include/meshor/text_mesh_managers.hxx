// Managers that write the faceter's output as text: a trace of the per-face indexed protocol,
// the global protocol with one node per model point, and an ASCII STL solid.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>
#include <vector>

#include "meshor/mesh_manager.hxx"

// Each printer holds a single stream, and the announcements of a face are traced in the order in
// which they arrive.
class MESHOR_API INDEXED_MESH_MANAGER_PRINTER : public MESH_MANAGER {
public:
    INDEXED_MESH_MANAGER_PRINTER() = default;
    // Copying is barred because two printers would hold the same stream, and each destructor calls
    // close_file on it.
    INDEXED_MESH_MANAGER_PRINTER(const INDEXED_MESH_MANAGER_PRINTER&) = delete;
    INDEXED_MESH_MANAGER_PRINTER& operator=(const INDEXED_MESH_MANAGER_PRINTER&) = delete;
    ~INDEXED_MESH_MANAGER_PRINTER() override { close_file(); }

    // Falls back to the standard output stream when the path cannot be opened.
    void open_file(const char* path);
    void close_file();
    FILE* file() const { return file_; }

    void announce_counts(int polygons, int nodes, int polygon_nodes) override;
    int need_indexed_polygons() override { return 1; }
    void* announce_indexed_node(int node, const par_pos& uv, const position& pos, const unit_vector& normal) override;
    void start_indexed_polygon(int ipoly, int n) override;
    using MESH_MANAGER::announce_indexed_polynode;
    // Declaring this overload alone would hide the base class's other overloads of the same name;
    // the using declaration keeps them callable.
    void announce_indexed_polynode(int ipoly, int k, void* node) override;
    void end_indexed_polygon(int ipoly) override;
    int need_edge_indices() override { return 1; }
    void announce_edge_indices(ENTITY* coedge, void* a, void* b, void* c, void* d) override;

private:
    // Starts as standard output, so a printer can be used without calling open_file first.
    FILE* file_ = stdout;
};

// Adds no data members, so nothing about earlier nodes is kept here, and a polygon can identify
// its nodes only through the handles passed in.
class MESHOR_API GLOBAL_MESH_MANAGER : public MESH_MANAGER {
public:
    void announce_counts(int polygons, int nodes, int polygon_nodes) override;
    void start_indexed_polygon(int ipoly, int n) override;
    using MESH_MANAGER::announce_indexed_polynode;
    void announce_indexed_polynode(int ipoly, int k, void* node) override;
    void end_indexed_polygon(int ipoly) override;
    int need_global_indexed_polygons() override { return 1; }
    int need_precount_of_global_indexed_polygons() override { return 1; }
    void* announce_global_node(int node, VERTEX* vertex, const position& pos) override;
    void* announce_global_node(int node, EDGE* edge, const position& pos, double t) override;
    void* announce_global_node(int node, FACE* face, const position& pos, const par_pos& uv) override;
    // Node -1 stands for "no node", a number that cannot be confused with node 0.
    void* null_node_id() override { return yf_number_handle(-1); }
};

// ASCII STL has no shared vertex table: every facet spells out its corner coordinates. Positions
// are therefore kept by node number until the polygons that refer to them arrive.
class MESHOR_API STL_MESH_MANAGER : public MESH_MANAGER {
public:
    // With a refinement, the manager keeps its own copy and imposes it on every face.
    explicit STL_MESH_MANAGER(REFINEMENT* refinement = nullptr);
    STL_MESH_MANAGER(const STL_MESH_MANAGER&) = delete;
    STL_MESH_MANAGER& operator=(const STL_MESH_MANAGER&) = delete;
    ~STL_MESH_MANAGER() override;

    // Only replaces the pointer. The previous stream is not closed here, and the new one must stay
    // open while output is being written.
    void set_output_file(FILE* fp) { output_ = fp; }
    REFINEMENT* refinement() const { return refinement_; }
    // The pointer comes in by reference, so the manager can substitute its own refinement for the
    // one already chosen.
    void check_applicable_refinement(ENTITY* entity, YF_SURF_MODE mode, REFINEMENT*& refinement) override;
    int need_global_indexed_polygons() override { return 1; }
    int need_precount_of_global_indexed_polygons() override { return 1; }
    void announce_counts(int polygons, int nodes, int polygon_nodes) override;
    void* announce_global_node(int node, VERTEX* vertex, const position& pos) override;
    void* announce_global_node(int node, EDGE* edge, const position& pos, double t) override;
    void* announce_global_node(int node, FACE* face, const position& pos, const par_pos& uv) override;
    void* null_node_id() override { return yf_number_handle(-1); }
    void start_indexed_polygon(int ipoly, int n) override;
    using MESH_MANAGER::announce_indexed_polynode;
    void announce_indexed_polynode(int ipoly, int k, void* node) override;
    // STL facets are triangles, so a larger polygon takes several: four corners need two facets,
    // five need three.
    void end_indexed_polygon(int ipoly) override;
    void end_global_mesh_output(ENTITY* entity) override;

private:
    void* store_node(int node, const position& pos);

    // Positions only; the vertex, edge or face a node came from is not kept.
    std::vector<position> nodes_;
    // Grows with the polygon, so polygons of any size are written whole.
    std::vector<int> polygon_;
    FILE* output_ = stdout;
    // Null means that no refinement is imposed.
    REFINEMENT* refinement_ = nullptr;
};
