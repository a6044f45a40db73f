// The simple indexed mesh, its manager's checked filling, and the owner-keyed mesh list.
#include "meshor/simple_indexed_mesh.hxx"

#include <algorithm>
#include <string>

#include "meshor/faceter_attribs.hxx"
#include "solcore/kernel_errors.hxx"

// Stores a faceted mesh in flat arrays: positions and normals by node number, and polygon corners
// packed end to end, with starts_[i] marking where polygon i begins. The manager sizes the mesh
// from the announced counts, then accepts nodes and polygons in ascending number; a polygon's
// corners can be set only after it is started and the nodes they name are stored. Capacities are
// at least 1, so element 0 exists even in an empty mesh. Finished meshes can be linked through
// next_ into a list keyed by owner_.
SIMPLE_INDEXED_MESH::SIMPLE_INDEXED_MESH(int polygons, int nodes, int polygon_nodes)
    : polygon_capacity_(std::max(1, polygons)),
      node_capacity_(std::max(1, nodes)),
      polynode_capacity_(std::max(1, polygon_nodes)),
      positions_(static_cast<std::size_t>(node_capacity_), position(0, 0, 0)),
      normals_(static_cast<std::size_t>(node_capacity_), unit_vector(1, 0, 0)),
      starts_(static_cast<std::size_t>(polygon_capacity_) + 1, 0),
      polynodes_(static_cast<std::size_t>(polynode_capacity_) + 1, 0) {}

int SIMPLE_INDEXED_MESH::get_npolynode(int i) const { return valid_polygon(i) ? starts_[i + 1] - starts_[i] : 0; }

// A bad index gives 0, which is also a valid node number, so callers must bound k by
// get_npolynode.
int SIMPLE_INDEXED_MESH::get_polynode(int i, int k) const {
    if (!valid_polygon(i) || k < 0 || k >= get_npolynode(i)) return 0;
    return polynodes_[starts_[i] + k];
}

void SIMPLE_INDEXED_MESH::get_polynode_array(int i, const int*& array, int& n) const {
    if (!valid_polygon(i)) {
        array = polynodes_.data();
        n = 0;
        return;
    }
    array = polynodes_.data() + starts_[i];
    n = get_npolynode(i);
}

box SIMPLE_INDEXED_MESH::get_box() const {
    // An empty mesh gives a box at the origin, the initial value of positions_[0]. The loop stops
    // at node_count_ so that unfilled slots do not stretch the box.
    box result(positions_[0]);
    for (int i = 1; i < node_count_; ++i) result |= positions_[i];
    return result;
}

// A call out of sequence raises OUT_OF_RANGE of kernel_api_errmod (entry 5), so that the
// faceting call fails rather than hand out a mesh with a node or polygon missing.
void SIMPLE_INDEXED_MESH_MANAGER::sequence_error(const char* operation) const {
    sys_error(kernel_api_errmod.message_code(5),
              std::string("simple indexed mesh output: ") + operation + " out of sequence");
}

void SIMPLE_INDEXED_MESH_MANAGER::announce_counts(int polygons, int nodes, int polygon_nodes) {
    mesh_ = new SIMPLE_INDEXED_MESH(polygons, nodes, polygon_nodes);
}

void* SIMPLE_INDEXED_MESH_MANAGER::announce_indexed_node(int node, const par_pos&, const position& pos,
                                                        const unit_vector& normal) {
    if (mesh_ == nullptr || node != mesh_->node_count_ || mesh_->node_count_ >= mesh_->node_capacity_) {
        sequence_error("announce_indexed_node");
        return yf_number_handle(0);
    }
    mesh_->positions_[node] = pos;
    mesh_->normals_[node] = normal;
    ++mesh_->node_count_;
    return yf_number_handle(node);
}

void SIMPLE_INDEXED_MESH_MANAGER::start_indexed_polygon(int ipoly, int n) {
    if (mesh_ == nullptr || ipoly != mesh_->polygon_count_ || mesh_->polygon_count_ >= mesh_->polygon_capacity_ ||
        n < 0 || mesh_->polynode_total_ + n > mesh_->polynode_capacity_) {
        sequence_error("start_indexed_polygon");
        return;
    }
    // With starts_[0] at 0, polygons of 3 and 4 corners give starts_[1] = 3 and starts_[2] = 7.
    mesh_->starts_[ipoly + 1] = mesh_->starts_[ipoly] + n;
    mesh_->polynode_total_ += n;
    ++mesh_->polygon_count_;
}

void SIMPLE_INDEXED_MESH_MANAGER::announce_indexed_polynode(int ipoly, int k, void* node) {
    const long number = yf_handle_number(node);
    if (mesh_ == nullptr || number < 0 || number >= mesh_->node_count_ || !mesh_->valid_polygon(ipoly) || k < 0 ||
        k >= mesh_->get_npolynode(ipoly)) {
        sequence_error("announce_indexed_polynode");
        return;
    }
    // The corners of a polygon may come in any order; a slot not yet set holds node 0.
    mesh_->polynodes_[mesh_->starts_[ipoly] + k] = static_cast<int>(number);
}

// The mesh must not already be in the list, since its next_ is overwritten. A displaced mesh of
// the same owner is returned unlinked but not deleted, so the caller must deal with it.
SIMPLE_INDEXED_MESH* replace_in_list(SIMPLE_INDEXED_MESH* mesh, SIMPLE_INDEXED_MESH*& head, void* key) {
    if (mesh == nullptr) return nullptr;
    mesh->owner_ = static_cast<ENTITY*>(key);
    mesh->next_ = head;
    head = mesh;
    // The search starts behind the new head, so the mesh cannot match itself.
    for (SIMPLE_INDEXED_MESH* previous = mesh; previous->next_ != nullptr; previous = previous->next_) {
        SIMPLE_INDEXED_MESH* candidate = previous->next_;
        if (candidate->owner_ == mesh->owner_) {
            previous->next_ = candidate->next_;
            candidate->next_ = nullptr;
            return candidate;
        }
    }
    return nullptr;
}

void checklist(SIMPLE_INDEXED_MESH* head) {
    for (SIMPLE_INDEXED_MESH* m = head; m != nullptr; m = m->get_next()) {
        MESH* attached = nullptr;
        (void)yf_query(m->get_owner(), 0, 0, attached);
    }
}
