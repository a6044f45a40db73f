// The text, global and STL managers. Addresses print with %p so that they are whole on 64-bit
// systems. The STL manager raises an error on a node or polygon it cannot write, so that the
// faceting call fails rather than leave a solid with a facet missing.
#include "meshor/text_mesh_managers.hxx"

#include <string>

#include "meshor/refinement.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"

namespace {
// The managers make their handles from int node numbers, so narrowing back to int loses nothing
// for those handles.
int as_number(const void* handle) { return static_cast<int>(yf_handle_number(handle)); }

// Entries of kernel_api_errmod.
constexpr int out_of_range_entry = 5;
constexpr int too_few_sides_entry = 7;

// Callers index their arrays straight after their checks with no else branch, so this must not
// return.
[[noreturn]] void refuse_stl(int entry, const std::string& what) {
    sys_error(kernel_api_errmod.message_code(entry), "STL output: " + what);
}
}  // namespace

// INDEXED_MESH_MANAGER_PRINTER.
void INDEXED_MESH_MANAGER_PRINTER::open_file(const char* path) {
    // Closing first keeps an earlier file from being left open when the printer is pointed at a
    // new one.
    close_file();
    FILE* fp = path != nullptr ? std::fopen(path, "w") : nullptr;
    // A null path or a failed open falls back to stdout without an error, so the print methods
    // still have a stream to write to.
    file_ = fp != nullptr ? fp : stdout;
}

void INDEXED_MESH_MANAGER_PRINTER::close_file() {
    // The process shares stdout, so it is not closed here. Resetting file_ to stdout makes a
    // second close harmless and sends later output there.
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    file_ = stdout;
}

void INDEXED_MESH_MANAGER_PRINTER::announce_counts(int polygons, int nodes, int polygon_nodes) {
    std::fprintf(file_, "# INDEXED MESH\n");
    std::fprintf(file_, "nodes %d\n", nodes);
    std::fprintf(file_, "polygons %d\n", polygons);
    std::fprintf(file_, "polynodes %d\n", polygon_nodes);
}

void* INDEXED_MESH_MANAGER_PRINTER::announce_indexed_node(int node, const par_pos& uv, const position& pos,
                                                          const unit_vector& normal) {
    std::fprintf(file_, "node %d vertex xyz %lf %lf %lf\n", node, pos.x(), pos.y(), pos.z());
    std::fprintf(file_, "........uv xyz: %lf %lf \n", uv.u, uv.v);
    std::fprintf(file_, "........normal xyz: %lf %lf %lf \n", normal.x(), normal.y(), normal.z());
    // Nothing is stored: the handle carries the node number itself, which
    // announce_indexed_polynode reads back when a polygon names this node.
    return yf_number_handle(node);
}

// Leaves the line open for the corners, and end_indexed_polygon ends it. A triangle on nodes 0, 1
// and 2 prints as polygon 0 nnode 3 nodes, followed by the three numbers on the same line.
void INDEXED_MESH_MANAGER_PRINTER::start_indexed_polygon(int ipoly, int n) {
    std::fprintf(file_, "polygon %d nnode %d nodes", ipoly, n);
}

void INDEXED_MESH_MANAGER_PRINTER::announce_indexed_polynode(int, int, void* node) {
    std::fprintf(file_, " %d ", as_number(node));
}

void INDEXED_MESH_MANAGER_PRINTER::end_indexed_polygon(int) { std::fprintf(file_, "\n"); }

void INDEXED_MESH_MANAGER_PRINTER::announce_edge_indices(ENTITY* coedge, void* a, void* b, void* c, void* d) {
    // The coedge appears only as an address, so this line can differ between runs on the same
    // model.
    std::fprintf(file_, "edge %p %d (%d %d) %d\n", static_cast<void*>(coedge), as_number(a), as_number(b),
                 as_number(c), as_number(d));
}

// GLOBAL_MESH_MANAGER.
void GLOBAL_MESH_MANAGER::announce_counts(int polygons, int nodes, int polygon_nodes) {
    vorn_printf("polygons %d\n", polygons);
    vorn_printf("nodes %d\n", nodes);
    vorn_printf("polynodes %d\n", polygon_nodes);
}

// The polygon's line stays open here too, until end_indexed_polygon writes the newline.
void GLOBAL_MESH_MANAGER::start_indexed_polygon(int ipoly, int n) { vorn_printf("polygon %d %d ", ipoly, n); }

void GLOBAL_MESH_MANAGER::announce_indexed_polynode(int, int, void* node) { vorn_printf("%d ", as_number(node)); }

void GLOBAL_MESH_MANAGER::end_indexed_polygon(int) { vorn_printf("\n"); }

// The overloads tell by their printed tag whether a node lies on a vertex, an edge or a face. The
// edge form adds the curve parameter and the face form adds the surface parameters.
void* GLOBAL_MESH_MANAGER::announce_global_node(int node, VERTEX* vertex, const position& pos) {
    vorn_printf("node_at_vertex %d @%p %lf %lf %lf\n", node, static_cast<void*>(vertex), pos.x(), pos.y(), pos.z());
    return yf_number_handle(node);
}

void* GLOBAL_MESH_MANAGER::announce_global_node(int node, EDGE* edge, const position& pos, double t) {
    vorn_printf("node_at_edge %d @%p %lf %lf %lf %lf\n", node, static_cast<void*>(edge), pos.x(), pos.y(), pos.z(), t);
    return yf_number_handle(node);
}

void* GLOBAL_MESH_MANAGER::announce_global_node(int node, FACE* face, const position& pos, const par_pos& uv) {
    // The line is written by two calls; the first has no newline, so nothing else may print
    // between them.
    vorn_printf("node_at_face %d @%p", node, static_cast<void*>(face));
    vorn_printf(" %lf %lf %lf %lf %lf\n", pos.x(), pos.y(), pos.z(), uv.u, uv.v);
    return yf_number_handle(node);
}

// STL_MESH_MANAGER.
STL_MESH_MANAGER::STL_MESH_MANAGER(REFINEMENT* refinement) {
    if (refinement != nullptr) {
        // The manager fills a REFINEMENT of its own, so the caller keeps ownership of the one
        // passed in.
        refinement_ = new REFINEMENT;
        refinement->copy_to(refinement_);
    }
}

STL_MESH_MANAGER::~STL_MESH_MANAGER() {
    // Releases the object made in the constructor; the caller's refinement is not touched.
    if (refinement_ != nullptr) refinement_->lose();
}

void STL_MESH_MANAGER::check_applicable_refinement(ENTITY*, YF_SURF_MODE, REFINEMENT*& refinement) {
    // The manager's refinement replaces whatever was chosen for the entity, but the manager still
    // owns it. Without one, the caller's choice stands.
    if (refinement_ != nullptr) refinement = refinement_;
}

void STL_MESH_MANAGER::announce_counts(int, int nodes, int) {
    // Sizing the table up front lets nodes arrive in any order, and assign also discards those of
    // an earlier output. A negative count is taken as zero, so any node is then refused.
    nodes_.assign(static_cast<std::size_t>(nodes > 0 ? nodes : 0), position());
    polygon_.clear();
    std::fprintf(output_, "solid ascii\n");
}

void* STL_MESH_MANAGER::store_node(int node, const position& pos) {
    // The sign is tested before the cast, because a negative number would become a huge unsigned
    // one. A node announced twice keeps its last position.
    if (node < 0 || static_cast<std::size_t>(node) >= nodes_.size())
        refuse_stl(out_of_range_entry, "node " + std::to_string(node) + " is not among the " +
                                           std::to_string(nodes_.size()) + " nodes announced");
    nodes_[static_cast<std::size_t>(node)] = pos;
    return yf_number_handle(node);
}

void* STL_MESH_MANAGER::announce_global_node(int node, VERTEX*, const position& pos) { return store_node(node, pos); }
void* STL_MESH_MANAGER::announce_global_node(int node, EDGE*, const position& pos, double) {
    return store_node(node, pos);
}
void* STL_MESH_MANAGER::announce_global_node(int node, FACE*, const position& pos, const par_pos&) {
    return store_node(node, pos);
}

void STL_MESH_MANAGER::start_indexed_polygon(int, int) { polygon_.clear(); }

void STL_MESH_MANAGER::announce_indexed_polynode(int ipoly, int k, void* node) {
    const long number = yf_handle_number(node);
    // Corners are appended, so they must come in order: after two corners only k = 2 is accepted.
    if (k < 0 || static_cast<std::size_t>(k) != polygon_.size())
        refuse_stl(out_of_range_entry, "polygon " + std::to_string(ipoly) + " gets its node " + std::to_string(k) +
                                           " where node " + std::to_string(polygon_.size()) + " is due");
    // Checking here lets end_indexed_polygon index nodes_ without checks of its own.
    if (number < 0 || static_cast<std::size_t>(number) >= nodes_.size())
        refuse_stl(out_of_range_entry, "polygon " + std::to_string(ipoly) + " names node " + std::to_string(number) +
                                           ", not among the " + std::to_string(nodes_.size()) + " nodes announced");
    polygon_.push_back(static_cast<int>(number));
}

// The facet normal of a polygon whose first three points are collinear or coincide is zero.
void STL_MESH_MANAGER::end_indexed_polygon(int ipoly) {
    // The normal needs three corners. The refusal comes before anything of this facet is written,
    // though earlier facets are already in the output.
    if (polygon_.size() <= 2)
        refuse_stl(too_few_sides_entry, "polygon " + std::to_string(ipoly) + " has " +
                                            std::to_string(polygon_.size()) + " nodes");
    const position& p0 = nodes_[static_cast<std::size_t>(polygon_[0])];
    const position& p1 = nodes_[static_cast<std::size_t>(polygon_[1])];
    const position& p2 = nodes_[static_cast<std::size_t>(polygon_[2])];
    // The cross product of the first two sides follows the corner order. For (0,0,0), (1,0,0),
    // (0,1,0) the sides are (1,0,0) and (-1,1,0), giving (0,0,1), so corners that run
    // counterclockwise face the viewer.
    vector normal = (p1 - p0) * (p2 - p1);
    const double length = normal.len();
    if (length > 0.0) normal = normal / length;
    std::fprintf(output_, "  facet normal %le %le %le\n", normal.x(), normal.y(), normal.z());
    std::fprintf(output_, "    outer loop\n");
    // Every corner goes into one loop, so a polygon of four corners gives four vertex lines under
    // the normal of its first three.
    for (int node : polygon_) {
        const position& p = nodes_[static_cast<std::size_t>(node)];
        std::fprintf(output_, "      vertex   %le %le %le\n", p.x(), p.y(), p.z());
    }
    std::fprintf(output_, "    endloop\n");
    std::fprintf(output_, "  endfacet\n");
}

void STL_MESH_MANAGER::end_global_mesh_output(ENTITY*) {
    std::fprintf(output_, "end solid\n");
    nodes_.clear();
    // Clearing alone keeps the capacity, so shrinking asks for the memory back. The next
    // announce_counts sizes the table again.
    nodes_.shrink_to_fit();
    polygon_.clear();
    polygon_.shrink_to_fit();
}
