// The indexed mesh, its vertices and polygons, its two text forms, and the manager that builds
// one per face from the indexed protocol.
#include "meshor/indexed_mesh.hxx"

#include <algorithm>

#include "meshor/faceter_attribs.hxx"
#include "meshor/vertex_template.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"

// polygon_vertex.
polygon_vertex::polygon_vertex(const position& pos, const unit_vector& normal, const par_pos& uv)
    : position_(pos), normal_(normal), uv_(uv) {}

polygon_vertex::polygon_vertex(const polygon_vertex& other)
    : position_(other.position_), normal_(other.normal_), uv_(other.uv_), data_(other.data_) {
    // The copy shares the per-vertex data, so it must count as one more user of it.
    if (data_ != nullptr) data_->use();
}

polygon_vertex& polygon_vertex::operator=(const polygon_vertex& other) {
    if (this == &other) return *this;
    // The new reference is taken before the old one is dropped, so an instance shared by both
    // vertices keeps its users throughout.
    if (other.data_ != nullptr) other.data_->use();
    if (data_ != nullptr) data_->lose();
    position_ = other.position_;
    normal_ = other.normal_;
    uv_ = other.uv_;
    data_ = other.data_;
    return *this;
}

polygon_vertex::~polygon_vertex() {
    if (data_ != nullptr) data_->lose();
}

void polygon_vertex::set_data(const position& p, const unit_vector& n, const par_pos& uv) {
    position_ = p;
    normal_ = n;
    uv_ = uv;
}

void polygon_vertex::reverse() { normal_ = unit_vector(-normal_.x(), -normal_.y(), -normal_.z()); }

// Position, normal and uv come from the vertex's own fields; other tokens are looked up in data_
// through the template's mapping and need both to exist. The caller provides room for the token's
// values: three doubles for position or normal, two for uv. Returns 0 when nothing was delivered.
int polygon_vertex::get_parameter_data(const VERTEX_TEMPLATE* vt, int token, double* out) const {
    if (out == nullptr) return 0;
    switch (token) {
    case POSITION_TOKEN: out[0] = position_.x(); out[1] = position_.y(); out[2] = position_.z(); return 1;
    case NORMAL_TOKEN: out[0] = normal_.x(); out[1] = normal_.y(); out[2] = normal_.z(); return 1;
    case UV_TOKENS: out[0] = uv_.u; out[1] = uv_.v; return 1;
    default:
        if (data_ == nullptr || vt == nullptr) return 0;
        return data_->get_parameter_data(vt->get_mapping(), token, out);
    }
}

void polygon_vertex::set_parameter_data(const VERTEX_TEMPLATE* vt, int token, const double* values) {
    if (values == nullptr) return;
    switch (token) {
    case POSITION_TOKEN: position_ = position(values[0], values[1], values[2]); return;
    case NORMAL_TOKEN: normal_ = unit_vector(values[0], values[1], values[2]); return;
    case UV_TOKENS: uv_ = par_pos(values[0], values[1]); return;
    default: break;
    }
    if (vt == nullptr) return;
    // Most vertices need no extra data, so the instance is created at the first token that isn't
    // one of the three built-in fields.
    if (data_ == nullptr) {
        data_ = vt->new_instance();
    } else if (data_->use_count() > 1) {
        // Copy-on-write: with a use count of 2, another vertex reads the same instance, so this
        // one moves to its own copy before writing and the other keeps its values.
        yf_node_instance* own = new yf_node_instance(*data_);
        data_->lose();
        data_ = own;
    }
    data_->set_parameter_data(vt->get_mapping(), token, values);
}

// indexed_polygon.
polygon_vertex* indexed_polygon::get_vertex(int i) const {
    if (vertices_ == nullptr || n_ <= 0) return nullptr;
    // An index out of range gives the first vertex, not null; null is returned just for a polygon
    // without vertices.
    return (i >= 0 && i < n_) ? vertices_[i] : vertices_[0];
}

// Reverses the pointers in place within the polygon's slice, so 0 1 2 becomes 2 1 0 and the
// winding flips.
void indexed_polygon::reverse_vertices() {
    if (vertices_ != nullptr) std::reverse(vertices_, vertices_ + n_);
}

// The polygon keeps the pointer and copies nothing; in a mesh it points to a slice of polynodes_,
// which the mesh owns. A null array leaves the polygon as it was.
void indexed_polygon::set_data(int n, polygon_vertex** vertices) {
    if (vertices == nullptr) return;
    n_ = n;
    vertices_ = vertices;
}

// Returns the index on success and -1 when the slot doesn't exist, which set_poly_vertex relies
// on.
int indexed_polygon::set_vertex(int i, polygon_vertex* vertex) {
    if (i < 0 || i >= n_ || vertices_ == nullptr) return -1;
    vertices_[i] = vertex;
    return i;
}

// INDEXED_MESH.
INDEXED_MESH::INDEXED_MESH(int vertex_capacity, int polygon_capacity, int polygon_node_capacity)
    : vertex_capacity_(std::max(1, vertex_capacity)),
      polygon_capacity_(std::max(1, polygon_capacity)),
      polynode_capacity_(std::max(1, polygon_node_capacity)),
      vertices_(new polygon_vertex[static_cast<std::size_t>(vertex_capacity_)]),
      polynodes_(new polygon_vertex*[static_cast<std::size_t>(polynode_capacity_)]),
      polygons_(new indexed_polygon[static_cast<std::size_t>(polygon_capacity_)]) {
    // Slots start at the first vertex, so one that isn't filled in later still points to a real
    // object. Capacities are raised to at least 1, so vertices_[0] exists even for a mesh
    // announced with zero nodes.
    for (int i = 0; i < polynode_capacity_; ++i) polynodes_[i] = &vertices_[0];
}

INDEXED_MESH::INDEXED_MESH(const INDEXED_MESH& other)
    : MESH(),
      uv_mapped_(other.uv_mapped_),
      vertex_capacity_(std::max(1, other.vertex_count_)),
      polygon_capacity_(std::max(1, other.polygon_count_)),
      polynode_capacity_(std::max(1, other.polynode_count_)),
      vertex_count_(other.vertex_count_),
      polygon_count_(other.polygon_count_),
      polynode_count_(other.polynode_count_),
      vertices_(new polygon_vertex[static_cast<std::size_t>(vertex_capacity_)]),
      polynodes_(new polygon_vertex*[static_cast<std::size_t>(polynode_capacity_)]),
      polygons_(new indexed_polygon[static_cast<std::size_t>(polygon_capacity_)]),
      u_min_(other.u_min_), u_max_(other.u_max_), v_min_(other.v_min_), v_max_(other.v_max_) {
    // Assignment shares the extra vertex data with the source mesh; a later write through
    // set_parameter_data separates them.
    for (int i = 0; i < vertex_count_; ++i) vertices_[i] = other.vertices_[i];
    for (int i = 0; i < polynode_capacity_; ++i) polynodes_[i] = &vertices_[0];
    // The source's pointers lead into its own vertex array, so they are carried over by index: a
    // slot at the source's vertex 5 becomes a pointer to this mesh's vertex 5.
    for (int i = 0; i < polynode_count_; ++i) polynodes_[i] = &vertices_[other.get_vertex_index(other.polynodes_[i])];
    // Polygons lie back to back in polynodes_, so the running sum gives the slices: sizes 3, 4 and
    // 3 start at 0, 3 and 7.
    int start = 0;
    for (int i = 0; i < polygon_count_; ++i) {
        const int n = other.polygons_[i].num_vertex();
        polygons_[i].set_data(n, polynodes_ + start);
        polygons_[i].set_vertex_template(other.polygons_[i].get_vertex_template());
        start += n;
    }
}

// The mesh owns the three arrays; polygons and slots merely point into them, so vertices handed
// out by add_vertex die with it.
INDEXED_MESH::~INDEXED_MESH() {
    delete[] vertices_;
    delete[] polygons_;
    delete[] polynodes_;
}

// A pointer outside the used part of the array, null included, gives index 0 and not an error.
int INDEXED_MESH::get_vertex_index(const polygon_vertex* v) const {
    if (v < vertices_ || v >= vertices_ + vertex_count_) return 0;
    return static_cast<int>(v - vertices_);
}

indexed_polygon* INDEXED_MESH::get_polygon(int i) const {
    return (i >= 0 && i < polygon_count_) ? &polygons_[i] : nullptr;
}

// Undoes the scaling of map_uv_into_01. With u entered over 2 to 6, a stored 0.25 gives 2 + 0.25 *
// 4 = 3.
par_pos INDEXED_MESH::get_uv_as_entered(int i) const {
    const par_pos& uv = vertex_at(i).get_uv();
    if (!uv_mapped_) return uv;
    return par_pos(u_min_ + uv.u * (u_max_ - u_min_), v_min_ + uv.v * (v_max_ - v_min_));
}

// A range of zero width maps to 0 in that direction.
par_pos INDEXED_MESH::get_uv_as_scaled(int i) const {
    // Gives the same scaled values before and after mapping: they are computed on the fly until
    // map_uv_into_01 has stored them.
    const par_pos& uv = vertex_at(i).get_uv();
    if (uv_mapped_) return uv;
    const double du = u_max_ - u_min_;
    const double dv = v_max_ - v_min_;
    return par_pos(du > 0.0 ? (uv.u - u_min_) / du : 0.0, dv > 0.0 ? (uv.v - v_min_) / dv : 0.0);
}

// Returns null when the capacity is used up. The array doesn't grow, because polynodes_ and the
// handles given to callers are addresses inside it. The uv range is widened along the way and
// later drives the scaling, so vertices belong in the mesh before map_uv_into_01 runs.
polygon_vertex* INDEXED_MESH::add_vertex(const position& pos, const unit_vector& normal, const par_pos& uv) {
    if (vertex_count_ >= vertex_capacity_) return nullptr;
    polygon_vertex* v = &vertices_[vertex_count_++];
    v->set_data(pos, normal, uv);
    if (uv.u < u_min_) u_min_ = uv.u;
    if (uv.u > u_max_) u_max_ = uv.u;
    if (uv.v < v_min_) v_min_ = uv.v;
    if (uv.v > v_max_) v_max_ = uv.v;
    return v;
}

// Polygons must arrive in order, index 0 first, and fit both capacities. With room for 8 polygon
// nodes and 6 taken, a triangle is refused with -1, since 6 + 3 exceeds 8. A refusal changes
// nothing.
int INDEXED_MESH::add_polygon(int index, int n, VERTEX_TEMPLATE* vt) {
    if (index != polygon_count_ || polygon_count_ >= polygon_capacity_ || n < 0 ||
        polynode_count_ + n > polynode_capacity_)
        return -1;
    indexed_polygon& polygon = polygons_[polygon_count_];
    polygon.set_data(n, polynodes_ + polynode_count_);
    polygon.set_vertex_template(vt);
    // The new slice points to the first vertex until set_poly_vertex fills it.
    for (int k = 0; k < n; ++k) polynodes_[polynode_count_ + k] = &vertices_[0];
    polynode_count_ += n;
    ++polygon_count_;
    return index;
}

// Returns the polygon's index, not the slot's; the manager compares it with the one it passed.
int INDEXED_MESH::set_poly_vertex(int ipoly, int k, polygon_vertex* vertex) {
    indexed_polygon* polygon = get_polygon(ipoly);
    if (polygon == nullptr || polygon->set_vertex(k, vertex) < 0) return -1;
    return ipoly;
}

// Scales both directions or neither: if u or v has no width, the values stay as entered and
// uv_mapped_ stays unset, so the getters keep treating them so. A second call does nothing, as
// scaling twice would spoil the values.
void INDEXED_MESH::map_uv_into_01() {
    if (!(u_max_ > u_min_) || !(v_max_ > v_min_) || uv_mapped_) return;
    for (int i = 0; i < vertex_count_; ++i) {
        const par_pos& uv = vertices_[i].get_uv();
        vertices_[i].set_uv((uv.u - u_min_) / (u_max_ - u_min_), (uv.v - v_min_) / (v_max_ - v_min_));
    }
    uv_mapped_ = 1;
}

// Normals and vertex order are turned together, so that winding and normals keep agreeing.
void INDEXED_MESH::reverse() {
    for (int i = 0; i < vertex_count_; ++i) vertices_[i].reverse();
    for (int i = 0; i < polygon_count_; ++i) polygons_[i].reverse_vertices();
}

box INDEXED_MESH::get_box() const {
    // The box starts from vertex 0, not from an empty box, so a mesh without vertices gives the
    // box of the default vertex kept in that slot.
    box result(vertices_[0].get_position());
    for (int i = 1; i < vertex_count_; ++i) result |= vertices_[i].get_position();
    return result;
}

void INDEXED_MESH::write(FILE* fp, const transf* t) const {
    vorn_fprintf(fp, "    Number of vertices = %d\n", vertex_count_);
    for (int i = 0; i < vertex_count_; ++i) {
        const position p = vertices_[i].get_position() * t;
        const unit_vector n = vertices_[i].get_normal() * t;
        // Parameters are printed in the range they were entered in, even after mapping, while
        // points and normals are printed transformed.
        const par_pos uv = get_uv_as_entered(i);
        vorn_fprintf(fp, "      %d: (%g %g) (%g %g %g) (%g, %g, %g)\n", i, uv.u, uv.v, p.x(), p.y(), p.z(), n.x(),
                     n.y(), n.z());
    }
    vorn_fprintf(fp, "    Number of polygons = %d\n", polygon_count_);
    for (int i = 0; i < polygon_count_; ++i) {
        const indexed_polygon& polygon = polygons_[i];
        vorn_fprintf(fp, "      %d: %d:", i, polygon.num_vertex());
        for (int k = 0; k < polygon.num_vertex(); ++k) vorn_fprintf(fp, " %d", get_vertex_index(polygon.get_vertex(k)));
        vorn_fprintf(fp, "\n");
    }
}

// Writes triangles, one per line as nine coordinates, without indices or normals. Polygons with
// other than three or four vertices are left out.
void INDEXED_MESH::write_raw(FILE* fp, const transf* t) const {
    auto put_point = [&](const polygon_vertex* v) {
        const position p = v->get_position() * t;
        vorn_fprintf(fp, "%f %f %f ", p.x(), p.y(), p.z());
    };
    for (int i = 0; i < polygon_count_; ++i) {
        const indexed_polygon& polygon = polygons_[i];
        if (polygon.num_vertex() == 3) {
            for (int k = 0; k < 3; ++k) put_point(polygon.get_vertex(k));
            vorn_fprintf(fp, "\n");
        } else if (polygon.num_vertex() == 4) {
            // A quad is split along the diagonal from its vertex 0 to vertex 2, and both halves
            // keep its winding.
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& triangle : triangles) {
                for (int k : triangle) put_point(polygon.get_vertex(k));
                vorn_fprintf(fp, "\n");
            }
        }
    }
}

// INDEXED_MESH_MANAGER.
INDEXED_MESH_MANAGER::~INDEXED_MESH_MANAGER() { delete mesh_; }

// A call out of sequence raises OUT_OF_RANGE of kernel_api_errmod (entry 5), so that the
// faceting call fails rather than attach a mesh with a node or polygon missing.
void INDEXED_MESH_MANAGER::sequence_error(const char* operation) const {
    sys_error(kernel_api_errmod.message_code(5), std::string("indexed mesh output: ") + operation + " out of sequence");
}

// Drops a mesh still held from an earlier face that was not handed over. A format that isn't a
// vertex template counts as none.
void INDEXED_MESH_MANAGER::begin_mesh_output(ENTITY*, ENTITY*, ENTITY* format) {
    delete mesh_;
    mesh_ = nullptr;
    format_ = is_VERTEX_TEMPLATE(format) ? static_cast<VERTEX_TEMPLATE*>(format) : nullptr;
}

void INDEXED_MESH_MANAGER::announce_counts(int polygons, int nodes, int polygon_nodes) {
    delete mesh_;
    // The counts fix the capacities for good, so they must come before the first node and must not
    // be too low. The constructor takes nodes before polygons, the reverse of the call's order.
    mesh_ = new INDEXED_MESH(nodes, polygons, polygon_nodes);
}

void* INDEXED_MESH_MANAGER::announce_indexed_node(int, const par_pos& uv, const position& pos,
                                                  const unit_vector& normal) {
    // The returned address is the node's handle, which the caller passes back in
    // announce_indexed_polynode. The announced number is ignored; a vertex's index follows from
    // the order of the calls.
    polygon_vertex* v = mesh_ != nullptr ? mesh_->add_vertex(pos * transform_, normal * transform_, uv) : nullptr;
    if (v == nullptr) sequence_error("announce_indexed_node");
    return v;
}

void INDEXED_MESH_MANAGER::start_indexed_polygon(int ipoly, int n) {
    // Without announce_counts there is no mesh, and a polygon number that skips ahead or repeats
    // is refused by add_polygon; both end in sequence_error.
    if (mesh_ == nullptr || mesh_->add_polygon(ipoly, n, format_) < 0) sequence_error("start_indexed_polygon");
}

void INDEXED_MESH_MANAGER::announce_indexed_polynode(int ipoly, int k, void* node) {
    // The node must be a handle returned by announce_indexed_node for the current mesh, as it is
    // cast back unchecked and stored.
    if (mesh_ == nullptr || mesh_->set_poly_vertex(ipoly, k, static_cast<polygon_vertex*>(node)) != ipoly)
        sequence_error("announce_indexed_polynode");
}

void INDEXED_MESH_MANAGER::end_mesh_output(ENTITY*, ENTITY*, ENTITY*) {
    if (mesh_ == nullptr) return;
    polygon_total_ += mesh_->get_num_polygon();
    // Scaling waits until here because the uv range is final only once the last node is in.
    mesh_->map_uv_into_01();
}

void INDEXED_MESH_MANAGER::save_mesh_output(ENTITY* face, ENTITY*, ENTITY*) {
    if (mesh_ == nullptr) return;
    if (face != nullptr) {
        // The mesh passes to the face's attribute, so the pointer is cleared to keep the
        // destructor and the next begin_mesh_output from deleting it. With no face, the manager
        // keeps the mesh and deletes it later.
        yf_update(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, mesh_, 1);
        mesh_ = nullptr;
    }
}
