// A compact indexed face mesh of flat arrays (node numbers, positions, normals), the manager
// that fills one per face and checks the announced order and counts, and a list keyed by owner.
#pragma once

#include "meshor/export.hxx"

#include <vector>

#include "meshor/mesh.hxx"
#include "meshor/mesh_manager.hxx"

class MESHOR_API SIMPLE_INDEXED_MESH : public MESH {
public:
    SIMPLE_INDEXED_MESH(int polygons, int nodes, int polygon_nodes);

    int get_npoly() const { return polygon_count_; }
    int get_nnode() const { return node_count_; }
    int get_sum_polynodes() const { return polynode_total_; }
    SIMPLE_INDEXED_MESH* get_next() const { return next_; }
    ENTITY* get_owner() const { return owner_; }
    int get_npolynode(int i) const;
    const position& get_position(int i) const { return positions_[valid_node(i) ? i : 0]; }
    const unit_vector& get_normal(int i) const { return normals_[valid_node(i) ? i : 0]; }
    int get_polynode(int i, int k) const;
    void get_polynode_array(int i, const int*& array, int& n) const;
    box get_box() const override;

private:
    friend class SIMPLE_INDEXED_MESH_MANAGER;
    friend SIMPLE_INDEXED_MESH* replace_in_list(SIMPLE_INDEXED_MESH*, SIMPLE_INDEXED_MESH*&, void*);
    bool valid_node(int i) const { return i >= 0 && i < node_count_; }
    bool valid_polygon(int i) const { return i >= 0 && i < polygon_count_; }

    SIMPLE_INDEXED_MESH* next_ = nullptr;
    ENTITY* owner_ = nullptr;
    int polygon_capacity_;
    int node_capacity_;
    int polynode_capacity_;
    int polygon_count_ = 0;
    int node_count_ = 0;
    int polynode_total_ = 0;
    std::vector<position> positions_;
    std::vector<unit_vector> normals_;
    std::vector<int> starts_;  // polygon i's nodes are polynodes_[starts_[i] .. starts_[i + 1])
    std::vector<int> polynodes_;
};

// Fills one mesh per face; the mesh of the previous face is left to the application, which
// takes it from mesh() after each face.
class MESHOR_API SIMPLE_INDEXED_MESH_MANAGER : public MESH_MANAGER {
public:
    SIMPLE_INDEXED_MESH_MANAGER() = default;
    SIMPLE_INDEXED_MESH_MANAGER(const SIMPLE_INDEXED_MESH_MANAGER&) = delete;
    SIMPLE_INDEXED_MESH_MANAGER& operator=(const SIMPLE_INDEXED_MESH_MANAGER&) = delete;

    SIMPLE_INDEXED_MESH* mesh() const { return mesh_; }
    void begin_mesh_output(ENTITY*, ENTITY*, ENTITY*) override {}
    void end_mesh_output(ENTITY*, ENTITY*, ENTITY*) override {}
    void announce_counts(int polygons, int nodes, int polygon_nodes) override;
    int need_indexed_polygons() override { return 1; }
    void* announce_indexed_node(int node, const par_pos& uv, const position& pos, const unit_vector& normal) override;
    void start_indexed_polygon(int ipoly, int n) override;
    using MESH_MANAGER::announce_indexed_polynode;
    void announce_indexed_polynode(int ipoly, int k, void* node) override;

protected:
    SIMPLE_INDEXED_MESH* mesh_ = nullptr;

private:
    void sequence_error(const char* operation) const;
};

// Puts the mesh at the front of the list under the key; returns the older mesh of the same key
// (unlinked) for the caller to delete, or null.
MESHOR_API SIMPLE_INDEXED_MESH* replace_in_list(SIMPLE_INDEXED_MESH* mesh, SIMPLE_INDEXED_MESH*& head, void* key);
// A debugging walk that looks up each owner's attached mesh; writes nothing.
MESHOR_API void checklist(SIMPLE_INDEXED_MESH* head);
