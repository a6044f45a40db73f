// The polygon-point mesh: a list of polygons, each a list of vertices carrying copy-on-write
// data records in the layout of a vertex template, and the managers that build one per face
// from the coordinate-polygon protocol (PPM_ON_FACE_MESH_MANAGER attaches it to the face).
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "meshor/mesh.hxx"
#include "meshor/mesh_manager.hxx"

class FACE;
class VERTEX_TEMPLATE;
class yf_node_instance;

class MESHOR_API POLYGON_VERTEX {
public:
    // New data made by the template (data with no cells for no template).
    explicit POLYGON_VERTEX(VERTEX_TEMPLATE* vt);
    // Shares the source's data.
    explicit POLYGON_VERTEX(POLYGON_VERTEX* source);
    POLYGON_VERTEX(const POLYGON_VERTEX&) = delete;
    POLYGON_VERTEX& operator=(const POLYGON_VERTEX&) = delete;

    // Deletes the vertex (null is ignored).
    static void destroy(POLYGON_VERTEX* vertex, VERTEX_TEMPLATE* vt = nullptr);
    void destroy(VERTEX_TEMPLATE* vt) { destroy(this, vt); }

    POLYGON_VERTEX* next() const { return next_; }
    yf_node_instance* data() const { return data_; }
    int point(position& p) const;
    void set_point(const position& p);
    int normal(const VERTEX_TEMPLATE* vt, unit_vector& n) const;
    void set_normal(const VERTEX_TEMPLATE* vt, const unit_vector& n);
    int get_parameter_data(const VERTEX_TEMPLATE* vt, int token, double* out) const;
    void set_parameter_data(const VERTEX_TEMPLATE* vt, int token, const double* values);
    void print(const VERTEX_TEMPLATE* vt, FILE* fp) const;

private:
    friend class POLYGON;
    POLYGON_VERTEX() = default;
    ~POLYGON_VERTEX();
    void set_data(yf_node_instance* data);
    // Copies the data first when another vertex shares it.
    void make_data_private();

    POLYGON_VERTEX* next_ = nullptr;
    yf_node_instance* data_ = nullptr;
};

class MESHOR_API POLYGON {
public:
    explicit POLYGON(VERTEX_TEMPLATE* vt = nullptr);
    POLYGON(const POLYGON&) = delete;
    POLYGON& operator=(const POLYGON&) = delete;
    ~POLYGON();

    // A new polygon with the same template whose vertices share this one's data.
    POLYGON* copy() const;
    POLYGON* next() const { return next_; }
    POLYGON_VERTEX* first() const { return head_; }
    POLYGON_VERTEX* last() const { return tail_; }
    VERTEX_TEMPLATE* vertex_template() const { return template_; }
    void set_vertex_template(VERTEX_TEMPLATE* vt);
    int size() const { return static_cast<int>(sizeof(POLYGON)); }

    void prepend(POLYGON_VERTEX* v);
    void append(POLYGON_VERTEX* v);
    POLYGON_VERTEX* remove();
    int search(const POLYGON_VERTEX* v) const;
    void insert(POLYGON_VERTEX* v, POLYGON_VERTEX* after, int check);
    int count() const;
    void print(FILE* fp) const;
    void transform(const transf& t);

private:
    friend class POLYGON_POINT_MESH;
    POLYGON* next_ = nullptr;
    POLYGON_VERTEX* head_ = nullptr;
    POLYGON_VERTEX* tail_ = nullptr;
    VERTEX_TEMPLATE* template_ = nullptr;
};

class MESHOR_API POLYGON_POINT_MESH : public MESH {
public:
    POLYGON_POINT_MESH() = default;
    ~POLYGON_POINT_MESH() override;

    POLYGON* first() const { return first_; }
    POLYGON* last() const { return last_; }
    int size() const { return static_cast<int>(sizeof(POLYGON_POINT_MESH)); }
    void prepend(POLYGON* p);
    void append(POLYGON* p);
    POLYGON* remove();
    int search(const POLYGON* p) const;
    void insert(POLYGON* p, POLYGON* after, int check);
    int count() const;
    void apply(void (*fn)(POLYGON*, void*, int), void* data, int i);
    // With take, moves the other's polygons here and deletes it (other becomes null); without,
    // appends copies that share the vertex data.
    void concatenate(POLYGON_POINT_MESH*& other, int take);
    void print(FILE* fp) const;
    int transform(const transf& t) override;
    box get_box() const override;

private:
    POLYGON* first_ = nullptr;
    POLYGON* last_ = nullptr;
};

class MESHOR_API POLYGON_POINT_MESH_MANAGER : public MESH_MANAGER {
public:
    POLYGON_POINT_MESH_MANAGER() = default;
    POLYGON_POINT_MESH_MANAGER(const POLYGON_POINT_MESH_MANAGER&) = delete;
    POLYGON_POINT_MESH_MANAGER& operator=(const POLYGON_POINT_MESH_MANAGER&) = delete;

    void begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;
    void end_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;
    int need_coordinate_polygons() override { return 1; }
    void start_coordinate_polygon(int ipoly, int n) override;
    void announce_coordinate_polygon_node(int ipoly, int k, const par_pos& uv, const position& pos,
                                          const unit_vector& normal) override;

protected:
    FACE* face_ = nullptr;
    POLYGON_POINT_MESH* mesh_ = nullptr;
    POLYGON* polygon_ = nullptr;
    POLYGON_VERTEX* vertex_ = nullptr;
    VERTEX_TEMPLATE* template_ = nullptr;
    ENTITY* refinement_ = nullptr;
};

// Attaches each new mesh to its face under (face address, 0) as soon as it is made.
class MESHOR_API PPM_ON_FACE_MESH_MANAGER : public POLYGON_POINT_MESH_MANAGER {
public:
    void begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) override;
};
