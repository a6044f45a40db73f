// The indexed face mesh (shared vertices with position, normal and surface parameters, and
// polygons that refer to them) and INDEXED_MESH_MANAGER, which builds one per face and attaches
// it under INDEXED_MESH_KEY.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "meshor/mesh.hxx"
#include "meshor/mesh_manager.hxx"

// Stores a face's mesh as vertices, polygons and polygon corners, and fills it from the faceter's
// callbacks. The manager is told the polygon, node and corner counts first, which correspond to
// the three capacities of the INDEXED_MESH constructor. Nodes are announced next, each yielding a
// handle, and those handles come back as the corners of the polygons. Corners are pointers to
// vertices, so polygons that meet at a vertex share its position, normal and uv.
class VERTEX_TEMPLATE;
class yf_node_instance;

// The key under which indexed meshes are attached to faces (application and user identifier).
inline constexpr long INDEXED_MESH_KEY = 4801624;

class polygon_vertex;

// Abstract view of a polygon, which lets code walk or reverse corners without knowing how they are
// stored.
class MESHOR_API mesh_polygon {
public:
    mesh_polygon() = default;
    mesh_polygon(const mesh_polygon&) = default;
    mesh_polygon& operator=(const mesh_polygon&) = default;
    virtual ~mesh_polygon() = default;
    virtual int num_vertex() const = 0;
    virtual polygon_vertex* get_vertex(int i) const = 0;
    virtual void reverse_vertices() = 0;
};

// One vertex of an indexed mesh; its extra data is shared by use count.
class MESHOR_API polygon_vertex {
public:
    polygon_vertex() = default;
    polygon_vertex(const position& pos, const unit_vector& normal, const par_pos& uv);
    // Shares the source's data.
    polygon_vertex(const polygon_vertex& other);
    // Copying, assignment and destruction are written out because data_ is shared by use count; a
    // plain member copy would duplicate the pointer without counting the new use.
    polygon_vertex& operator=(const polygon_vertex& other);
    ~polygon_vertex();

    const position& get_position() const { return position_; }
    const unit_vector& get_normal() const { return normal_; }
    const par_pos& get_uv() const { return uv_; }
    void set_position(const position& p) { position_ = p; }
    void set_normal(const unit_vector& n) { normal_ = n; }
    void set_uv(const par_pos& uv) { uv_ = uv; }
    void set_uv(double u, double v) { uv_ = par_pos(u, v); }
    void set_data(const position& p, const unit_vector& n, const par_pos& uv);
    const yf_node_instance* data() const { return data_; }
    void reverse();
    // Tokens 0 (position), 1 (normal) and 5 (uv) read the fields; others the template's cells.
    int get_parameter_data(const VERTEX_TEMPLATE* vt, int token, double* out) const;
    void set_parameter_data(const VERTEX_TEMPLATE* vt, int token, const double* values);

private:
    position position_;
    unit_vector normal_;
    par_pos uv_;
    yf_node_instance* data_ = nullptr;
};

// Has no destructor of its own, so destroying a polygon frees neither the corner array, the
// vertices nor the template; their storage must be managed elsewhere and outlive the polygon's use
// of it.
class MESHOR_API indexed_polygon : public mesh_polygon {
public:
    indexed_polygon() = default;
    int num_vertex() const override { return n_; }
    // Vertex i, or the first vertex when i is out of range.
    polygon_vertex* get_vertex(int i) const override;
    void reverse_vertices() override;
    void set_data(int n, polygon_vertex** vertices);
    // i, or -1 when i is out of range.
    int set_vertex(int i, polygon_vertex* vertex);
    void set_vertex_template(VERTEX_TEMPLATE* vt) { template_ = vt; }
    VERTEX_TEMPLATE* get_vertex_template() const { return template_; }
    polygon_vertex** get_vertices() const { return vertices_; }

private:
    int n_ = 0;
    polygon_vertex** vertices_ = nullptr;
    VERTEX_TEMPLATE* template_ = nullptr;
};

class MESHOR_API INDEXED_MESH : public MESH {
public:
    INDEXED_MESH(int vertex_capacity, int polygon_capacity, int polygon_node_capacity);
    // A compact copy: capacities are the source's counts.
    INDEXED_MESH(const INDEXED_MESH& other);
    INDEXED_MESH& operator=(const INDEXED_MESH&) = delete;
    ~INDEXED_MESH() override;

    box get_box() const override;
    virtual void write(FILE* fp, const transf* t) const;
    virtual void write_raw(FILE* fp, const transf* t) const;

    int get_num_vertex() const { return vertex_count_; }
    int get_num_polygon() const { return polygon_count_; }
    int get_num_polynode() const { return polynode_count_; }
    const position& get_position(int i) const { return vertex_at(i).get_position(); }
    const unit_vector& get_normal(int i) const { return vertex_at(i).get_normal(); }
    const polygon_vertex* get_vertex(int i) const { return &vertex_at(i); }
    // Writable access with the same fallback to vertex 0 as the read functions. An edit shows in
    // every polygon that has this vertex as a corner.
    polygon_vertex* get_vertex_for_edit(int i) { return &vertices_[index_or_zero(i)]; }
    int get_vertex_index(const polygon_vertex* v) const;
    indexed_polygon* get_polygon(int i) const;
    par_pos get_uv_as_entered(int i) const;
    par_pos get_uv_as_scaled(int i) const;
    int uv_mapped() const { return uv_mapped_; }

    polygon_vertex* add_vertex(const position& pos, const unit_vector& normal, const par_pos& uv);
    int add_polygon(int index, int n, VERTEX_TEMPLATE* vt);
    int set_poly_vertex(int ipoly, int k, polygon_vertex* vertex);
    void map_uv_into_01();
    void reverse();

private:
    // Turns an index out of range into 0 instead of failing: with 4 vertices, 3 stays 3, while 4
    // and -1 both give 0. An empty mesh also gives 0, so check get_num_vertex before reading.
    int index_or_zero(int i) const { return (i >= 0 && i < vertex_count_) ? i : 0; }
    const polygon_vertex& vertex_at(int i) const { return vertices_[index_or_zero(i)]; }

    int uv_mapped_ = 0;
    // The capacities and the three array pointers have no initialisers, so every constructor must
    // set them.
    int vertex_capacity_;
    int polygon_capacity_;
    int polynode_capacity_;
    int vertex_count_ = 0;
    int polygon_count_ = 0;
    int polynode_count_ = 0;
    // Corners hold addresses inside this array, so moving it would leave them dangling.
    polygon_vertex* vertices_;
    // One slot per polygon corner, not per vertex: two triangles sharing an edge have 4 vertices
    // but 6 corners.
    polygon_vertex** polynodes_;
    indexed_polygon* polygons_;
    // The ranges start inverted so that the first value folded in becomes both ends: u = 2 gives
    // min(1e30, 2) = 2 and max(-1e30, 2) = 2.
    double u_min_ = 1e30;
    double u_max_ = -1e30;
    double v_min_ = 1e30;
    double v_max_ = -1e30;
};

class MESHOR_API INDEXED_MESH_MANAGER : public MESH_MANAGER {
public:
    INDEXED_MESH_MANAGER() = default;
    // The manager owns the mesh under construction: copying would free it twice.
    INDEXED_MESH_MANAGER(const INDEXED_MESH_MANAGER&) = delete;
    INDEXED_MESH_MANAGER& operator=(const INDEXED_MESH_MANAGER&) = delete;
    ~INDEXED_MESH_MANAGER() override;

    // Keeps the pointer, not a copy, so the transform must stay alive for as long as the manager
    // may use it.
    void SetTransform(const transf* t) { transform_ = t; }
    INDEXED_MESH* mesh() const { return mesh_; }
    int NumPolygon() const { return polygon_total_; }

    // 2 asks for polygons chained in fans about their first node.
    MESH_MANAGER_SEARCH_ORDER query_search_order() override { return 2; }
    void begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;
    void announce_counts(int polygons, int nodes, int polygon_nodes) override;
    // The base class leaves outputs switched off by default, so this 1 is what requests the
    // indexed polygon calls below.
    int need_indexed_polygons() override { return 1; }
    int need_duplicate_indexed_nodes_on_surface_seams() override { return 0; }
    // The returned handle is what the faceter later passes as node to announce_indexed_polynode,
    // so both functions must agree on what it points to.
    void* announce_indexed_node(int node, const par_pos& uv, const position& pos, const unit_vector& normal) override;
    void start_indexed_polygon(int ipoly, int n) override;
    using MESH_MANAGER::announce_indexed_polynode;
    // Declaring this overload alone would hide the base class's coedge form; the using declaration
    // above keeps both visible.
    void announce_indexed_polynode(int ipoly, int k, void* node) override;
    void end_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;
    void save_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;

private:
    void sequence_error(const char* operation) const;

    // The mesh under construction, owned by the manager; null before one is made.
    INDEXED_MESH* mesh_ = nullptr;
    int polygon_total_ = 0;
    const transf* transform_ = nullptr;
    VERTEX_TEMPLATE* format_ = nullptr;
};
