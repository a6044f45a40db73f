// The entities of element meshes (nodes, elements, the mesh surface and composite curve
// entities, and their link attributes): construction, saved records, copies and history
// copies, and the writers and readers of their equations. Layout in docs/element_mesh.md.
#include "solcore/element_mesh.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/save_restore.hxx"

#include <memory>

#include "record_references.hxx"
#include "save_errors.hxx"

namespace {

using record_references::copied;
using record_references::read_ref;

// A node keeps its elements as plain ENTITY pointers, because a surface node lists ELEM2D and a
// curve node lists ELEM1D. This test is what NODE::fix_common passes to accept either kind.
bool is_node_element(const ENTITY* e) { return is_ELEM2D(e) || is_ELEM1D(e); }

// Writes thirteen numbers: the three rows of the affine part, the scaling, then the translation.
// The scaling is stored apart from the rows, so read_placement must take the fields in this same
// order.
void write_placement(const transf& t) {
    for (int i = 0; i < 3; ++i) write_vector(t.affine().row(i));
    write_real(t.scaling());
    write_vector(t.translation());
}

transf read_placement() {
    // Declarators in one declaration are initialised left to right, so the rows are read in file
    // order. Reads placed directly in the matrix argument list would have no guaranteed order.
    const vector r0 = read_vector(), r1 = read_vector(), r2 = read_vector();
    const double scaling = read_real();
    const vector translation = read_vector();
    // The test comes after the whole placement has been read and before a transf is built from it,
    // so no placement with a scaling of exactly zero reaches an equation. Negative scalings pass.
    if (scaling == 0.0) raise_save_fault(save_fault::bad_value, "element mesh placement has zero scaling");
    return transf(matrix(r0, r1, r2), scaling, translation);
}

// The equations name their entity, which restores it into them (MESHSURF and com_cur below).
void save_compcurv(const curve& c) {
    // The cast is unchecked. It relies on this writer being registered for the compcurv kind
    // alone, as done at the registration below.
    const auto& cc = static_cast<const compcurv&>(c);
    // False is written as "forward" and true as "reversed". The reader passes the same two words
    // in the same order, so swapping them on one side would flip the sense of saved curves.
    write_logical(cc.reversed(), "forward", "reversed");
    write_placement(cc.placement());
}
// The equation is owned until every field is read: a record that fails half way frees it.
curve* restore_compcurv() {
    auto c = std::make_unique<compcurv>();
    c->set_reversed(read_logical("forward", "reversed"));
    c->set_placement(read_placement());
    return c.release();
}

void save_meshsurf(const surface& s) {
    const auto& m = static_cast<const meshsurf&>(s);
    write_logical(m.reversed(), "forward", "reversed");
    write_placement(m.placement());
}
// Same scheme as restore_compcurv: the fields are read in the order save_meshsurf wrote them. The
// result names no mesh entity until MESHSURF::own_equation runs in the fix step.
surface* restore_meshsurf() {
    auto m = std::make_unique<meshsurf>();
    m->set_reversed(read_logical("forward", "reversed"));
    m->set_placement(read_placement());
    return m.release();
}

// The initialiser runs for its side effect: it registers both equation kinds during static
// initialisation, and the bool only gives the lambda something to initialise. Each name ties a
// writer to the reader that understands its fields.
const bool element_mesh_kinds_registered = [] {
    register_curve_kind("compcurv", save_compcurv, restore_compcurv);
    register_surface_kind("meshsurf", save_meshsurf, restore_meshsurf);
    return true;
}();

}  // namespace

// In each pair the second name is the direct base, and the restore definition hangs the class
// under that base's list of subclasses. The base given here has to match the one whose *_common
// methods the class calls, since records nest level by level along that chain.
ENTITY_IMPLEMENT(NODE, ENTITY, "node")
ENTITY_RESTORE_DEF(NODE, ENTITY_subclasses)
ENTITY_IMPLEMENT(P2NODE, NODE, "p2node")
ENTITY_RESTORE_DEF(P2NODE, NODE_subclasses)
ENTITY_IMPLEMENT(P1NODE, NODE, "p1node")
ENTITY_RESTORE_DEF(P1NODE, NODE_subclasses)
ENTITY_IMPLEMENT(ELEM2D, ENTITY, "elem2d")
ENTITY_RESTORE_DEF(ELEM2D, ENTITY_subclasses)
ENTITY_IMPLEMENT(ELEM1D, ENTITY, "elem1d")
ENTITY_RESTORE_DEF(ELEM1D, ENTITY_subclasses)
ENTITY_IMPLEMENT(MESHSURF, SURFACE, "meshsurf")
ENTITY_RESTORE_DEF(MESHSURF, SURFACE_subclasses)
ENTITY_IMPLEMENT(com_cur, CURVE, "com_cur")
ENTITY_RESTORE_DEF(com_cur, CURVE_subclasses)
ENTITY_IMPLEMENT(ATTRIB_MESH, ATTRIB, "mesh")
ENTITY_RESTORE_DEF(ATTRIB_MESH, ATTRIB_subclasses)
ENTITY_IMPLEMENT(ATTRIB_CURSURF, ATTRIB_MESH, "cursurf")
ENTITY_RESTORE_DEF(ATTRIB_CURSURF, ATTRIB_MESH_subclasses)
ENTITY_IMPLEMENT(ATTRIB_SURFBACK, ATTRIB_MESH, "surfback")
ENTITY_RESTORE_DEF(ATTRIB_SURFBACK, ATTRIB_MESH_subclasses)

// ---- NODE ------------------------------------------------------------------------------------

NODE::NODE() = default;
NODE::~NODE() { check_destroy(); }
// The backup comes before the change so that the history keeps the old coordinates. The same order
// holds in every method here that alters an entity already in use.
void NODE::set_coords(const position& p) {
    backup();
    coords_ = p;
}
// An index outside 0 to element_count() - 1 gives null, unlike ELEM2D::node, which wraps its
// index.
ENTITY* NODE::element(int i) const {
    return i >= 0 && i < element_count() ? elements_[static_cast<std::size_t>(i)] : nullptr;
}
// Appends without looking for duplicates, so an entity added twice is listed twice. The node only
// refers to its elements; the element's own link to the node is set by the add_element of MESHSURF
// or com_cur.
void NODE::add_element(ENTITY* e) {
    backup();
    elements_.push_back(e);
}
// Each level writes its own id first, then the base part, then its own fields. A P2NODE record
// therefore runs: p2node id, node id, the ENTITY part, coordinates, element count, element
// pointers, u, v. A new field must be added at the same place here and in restore_common.
void NODE::save_common(ENTITY_LIST& list) const {
    write_id_level(NODE::class_type_name(), NODE::class_level());
    ENTITY::save_common(list);
    write_position(coords_);
    write_long(static_cast<long>(elements_.size()));
    for (ENTITY* e : elements_) write_ptr(e, list);
}
void NODE::restore_common() {
    ENTITY::restore_common();
    coords_ = read_position();
    const long count = read_count(/*min_item_bytes=*/2);
    elements_.clear();
    // What is read here are references still to be resolved. They must not be followed until
    // fix_common has replaced them with entities from the array.
    for (long i = 0; i < count; ++i) elements_.push_back(read_ref<ENTITY>());
}
// Fields with plain values are taken over directly, while pointers go through copied(), which
// works against the list of entities being copied. As after a restore, fix_common turns the
// results into pointers to the new entities.
void NODE::copy_common(ENTITY_LIST& list, const NODE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    coords_ = from->coords_;
    elements_.clear();
    for (ENTITY* e : from->elements_) elements_.push_back(copied(e, list));
}
// Adding the elements pulls their neighbours in as well: an element adds its next element, its
// nodes and its surface or curve. Copying a single node can thus end up copying the whole mesh
// joined to it.
void NODE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (ENTITY* e : elements_) list.add(e);
}
void NODE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    // The loop variable is a reference to the pointer, so each slot of the vector is replaced in
    // place.
    for (ENTITY*& e : elements_) e = fix_ptr(array, e, is_node_element, "node element");
}
void NODE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
// A history copy stands for the same entity at another moment, so it takes the pointers unchanged
// instead of mapping them through copied() and fix_ptr.
void NODE::fixup_copy(NODE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->elements_ = elements_;
}

// ---- P2NODE, P1NODE --------------------------------------------------------------------------

P2NODE::P2NODE() = default;
// The coordinates belong to the NODE level, so they are set through set_coords once the base part
// has been built; only the surface parameters are initialised here.
P2NODE::P2NODE(const par_pos& uv, const position& coords) : uv_(uv) { set_coords(coords); }
P2NODE::~P2NODE() { check_destroy(); }
void P2NODE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    NODE::save_common(list);
    write_real(uv_.u);
    write_real(uv_.v);
}
// The base part is read first because save_common wrote it before u and v. The ids written by
// write_id_level are not read here.
void P2NODE::restore_common() {
    NODE::restore_common();
    uv_.u = read_real();
    uv_.v = read_real();
}
void P2NODE::copy_common(ENTITY_LIST& list, const P2NODE* from, SCAN_TYPE reason) {
    NODE::copy_common(list, from, reason);
    uv_ = from->uv_;
}
void P2NODE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { NODE::copy_scan_common(list, reason); }
void P2NODE::fix_common(ENTITY* array[], SCAN_TYPE reason) { NODE::fix_common(array, reason); }
void P2NODE::debug_common(FILE* fp) const { NODE::debug_common(fp); }
void P2NODE::fixup_copy(P2NODE* copy) const { NODE::fixup_copy(copy); }

P1NODE::P1NODE() = default;
P1NODE::P1NODE(double t, const position& coords) : t_(t) { set_coords(coords); }
P1NODE::~P1NODE() { check_destroy(); }
void P1NODE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    NODE::save_common(list);
    write_real(t_);
}
// Mirrors the writer: the whole NODE part comes first, then the single curve parameter.
void P1NODE::restore_common() {
    NODE::restore_common();
    t_ = read_real();
}
void P1NODE::copy_common(ENTITY_LIST& list, const P1NODE* from, SCAN_TYPE reason) {
    NODE::copy_common(list, from, reason);
    t_ = from->t_;
}
void P1NODE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { NODE::copy_scan_common(list, reason); }
void P1NODE::fix_common(ENTITY* array[], SCAN_TYPE reason) { NODE::fix_common(array, reason); }
void P1NODE::debug_common(FILE* fp) const { NODE::debug_common(fp); }
void P1NODE::fixup_copy(P1NODE* copy) const { NODE::fixup_copy(copy); }

// ---- ELEM2D ----------------------------------------------------------------------------------

ELEM2D::ELEM2D() = default;
ELEM2D::~ELEM2D() { check_destroy(); }
P2NODE* ELEM2D::node(int i) const {
    if (nodes_.empty()) return nullptr;
    const int n = node_count();
    // The index wraps round the element in both directions, so callers can ask for the neighbour
    // of a corner without range checks. With 4 nodes, node(4) is node 0, and node(-1) gives ((-1 %
    // 4) + 4) % 4 = 3. The inner + n is needed because % keeps the sign of a negative index. The
    // empty test above prevents a division by zero.
    return nodes_[static_cast<std::size_t>(((i % n) + n) % n)];
}
// Compares by identity, not by coordinates, and returns the first match, or -1 when the node is
// not in this element. Test for -1 before passing the result to node(), which would wrap it to the
// last node.
int ELEM2D::node_index(const NODE* n) const {
    for (int i = 0; i < node_count(); ++i)
        if (nodes_[static_cast<std::size_t>(i)] == n) return i;
    return -1;
}
void ELEM2D::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(surface_, list);
    write_ptr(next_, list);
    // The count precedes the pointers because elements may differ in their number of nodes; a
    // four-node element stores 4 and then four pointers.
    write_long(static_cast<long>(nodes_.size()));
    for (P2NODE* n : nodes_) write_ptr(n, list);
}
void ELEM2D::restore_common() {
    ENTITY::restore_common();
    surface_ = read_ref<MESHSURF>();
    next_ = read_ref<ELEM2D>();
    // The old list is cleared after the count has been read, and the pointers are then appended in
    // saved order. That order matters, since node() and the side numbers kept by links depend on
    // it.
    const long count = read_count(/*min_item_bytes=*/2);
    nodes_.clear();
    for (long i = 0; i < count; ++i) nodes_.push_back(read_ref<P2NODE>());
}
void ELEM2D::copy_common(ENTITY_LIST& list, const ELEM2D* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    surface_ = copied(from->surface_, list);
    next_ = copied(from->next_, list);
    nodes_.clear();
    for (P2NODE* n : from->nodes_) nodes_.push_back(copied(n, list));
}
// The surface and the next element are added too, so a copy started from one element takes in its
// surface, and through that surface's own scan the full chain of elements.
void ELEM2D::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    list.add(surface_);
    list.add(next_);
    for (P2NODE* n : nodes_) list.add(n);
}
void ELEM2D::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    // Each pointer is resolved with a test for the kind its field is declared to hold, and a label
    // that says which link is concerned.
    surface_ = fix_ptr(array, surface_, is_MESHSURF, "element surface");
    next_ = fix_ptr(array, next_, is_ELEM2D, "element next");
    for (P2NODE*& n : nodes_) n = fix_ptr(array, n, is_P2NODE, "element node");
}
void ELEM2D::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void ELEM2D::fixup_copy(ELEM2D* copy) const {
    ENTITY::fixup_copy(copy);
    copy->surface_ = surface_;
    copy->next_ = next_;
    copy->nodes_ = nodes_;
}

// ---- ELEM1D ----------------------------------------------------------------------------------

ELEM1D::ELEM1D() = default;
ELEM1D::~ELEM1D() { check_destroy(); }
// Gives null when the element has no curve or the curve has no equation, so the caller needs one
// test for both. The equation belongs to the com_cur and is shared by all its elements.
const compcurv* ELEM1D::equation() const {
    return curve_ != nullptr && curve_->has_equation() ? &curve_->curve_equation() : nullptr;
}
void ELEM1D::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(curve_, list);
    write_ptr(start_, list);
    write_ptr(end_, list);
    write_ptr(next_, list);
    write_ptr(previous_, list);
}
// Five pointers in exactly the order written by save_common. Several of them have the same type,
// so exchanging start and end, or next and previous, on one side would still pass the type tests
// in fix_common.
void ELEM1D::restore_common() {
    ENTITY::restore_common();
    curve_ = read_ref<com_cur>();
    start_ = read_ref<P1NODE>();
    end_ = read_ref<P1NODE>();
    next_ = read_ref<ELEM1D>();
    previous_ = read_ref<ELEM1D>();
}
void ELEM1D::copy_common(ENTITY_LIST& list, const ELEM1D* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    curve_ = copied(from->curve_, list);
    start_ = copied(from->start_, list);
    end_ = copied(from->end_, list);
    next_ = copied(from->next_, list);
    previous_ = copied(from->previous_, list);
}
// Both directions of the chain are added, so a copy started at a middle element reaches its
// predecessors as well as its successors.
void ELEM1D::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    list.add(curve_);
    list.add(start_);
    list.add(end_);
    list.add(next_);
    list.add(previous_);
}
void ELEM1D::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    curve_ = fix_ptr(array, curve_, is_com_cur, "element curve");
    start_ = fix_ptr(array, start_, is_P1NODE, "element start");
    end_ = fix_ptr(array, end_, is_P1NODE, "element end");
    next_ = fix_ptr(array, next_, is_ELEM1D, "element next");
    previous_ = fix_ptr(array, previous_, is_ELEM1D, "element previous");
}
void ELEM1D::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void ELEM1D::fixup_copy(ELEM1D* copy) const {
    ENTITY::fixup_copy(copy);
    copy->curve_ = curve_;
    copy->start_ = start_;
    copy->end_ = end_;
    copy->next_ = next_;
    copy->previous_ = previous_;
}

// ---- MESHSURF --------------------------------------------------------------------------------

MESHSURF::MESHSURF() : SURFACE(new meshsurf(this)) {}
MESHSURF::~MESHSURF() { check_destroy(); }
// The cast is unchecked and rests on the equation being a meshsurf. The constructor, own_equation
// and the test in restore_common keep that true.
const meshsurf& MESHSURF::mesh_equation() const { return static_cast<const meshsurf&>(equation()); }

// A copy or a restored entity shares or holds an equation naming another entity (or none);
// it takes its own, naming itself.
void MESHSURF::own_equation() {
    // The new equation is built while def_ still holds the old one, because it is copied from it;
    // reset comes last. Reversal and placement come along in the copy, and set_mesh then replaces
    // the entity named in it. If the current equation is of another kind or absent, a fresh one is
    // made.
    auto* current = dynamic_cast<meshsurf*>(def_.get());
    auto* mine = current != nullptr ? new meshsurf(*current) : new meshsurf(this);
    mine->set_mesh(this);
    def_.reset(mine);
}

// Appends the element to the end of the chain and keeps both directions of the links: the element
// names its nodes and surface, and each node lists the element. The nodes must be non-null. The
// order of the vector is kept and fixes the numbering used by ELEM2D::node.
ELEM2D* MESHSURF::add_element(const std::vector<P2NODE*>& nodes) {
    backup();
    auto* e = new ELEM2D;
    e->nodes_ = nodes;
    e->surface_ = this;
    if (last_ != nullptr) {
        // The previous last element is changed as well, so it needs its own backup; the backup of
        // the surface does not cover it.
        last_->backup();
        last_->next_ = e;
    } else {
        first_ = e;
    }
    last_ = e;
    for (P2NODE* n : nodes) n->add_element(e);
    return e;
}

void MESHSURF::lose() {
    // The nodes are gathered before any element is lost, since they are reached only through the
    // elements. Neighbouring elements share nodes, so this relies on the list holding each entity
    // once; otherwise a shared node would be lost twice.
    ENTITY_LIST nodes;
    for (ELEM2D* e = first_; e != nullptr; e = e->next())
        for (int i = 0; i < e->node_count(); ++i) nodes.add(e->node(i));
    for (ELEM2D* e = first_; e != nullptr;) {
        // The successor is read before the element is lost, because the element must not be used
        // afterwards.
        ELEM2D* next = e->next();
        e->lose();
        e = next;
    }
    for (int i = 0; i < nodes.count(); ++i) nodes[i]->lose();
    SURFACE::lose();
}

void MESHSURF::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    SURFACE::save_common(list);
    write_ptr(first_, list);
    write_ptr(last_, list);
}
void MESHSURF::restore_common() {
    SURFACE::restore_common();
    first_ = read_ref<ELEM2D>();
    last_ = read_ref<ELEM2D>();
    // Refusing any other equation here is what lets mesh_equation cast without a test of its own.
    if (!is_meshsurf_equation()) raise_save_fault(save_fault::bad_value, "mesh surface without a mesh equation");
}
void MESHSURF::copy_common(ENTITY_LIST& list, const MESHSURF* from, SCAN_TYPE reason) {
    SURFACE::copy_common(list, from, reason);
    first_ = copied(from->first_, list);
    last_ = copied(from->last_, list);
}
void MESHSURF::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    SURFACE::copy_scan_common(list, reason);
    // The elements are added by walking the chain, which keeps their order in the list and needs
    // no separate entry for last_, as it is the end of that chain.
    for (ELEM2D* e = first_; e != nullptr; e = e->next()) list.add(e);
}
void MESHSURF::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    SURFACE::fix_common(array, reason);
    first_ = fix_ptr(array, first_, is_ELEM2D, "mesh first element");
    last_ = fix_ptr(array, last_, is_ELEM2D, "mesh last element");
    // This comes after the base fix and is the step that separates the equation from the one it
    // was copied from, for restored and copied entities alike. Without it the equation would go on
    // naming another mesh, or none.
    own_equation();
}
void MESHSURF::debug_common(FILE* fp) const { SURFACE::debug_common(fp); }
void MESHSURF::fixup_copy(MESHSURF* copy) const {
    SURFACE::fixup_copy(copy);
    copy->first_ = first_;
    copy->last_ = last_;
}
bool MESHSURF::is_meshsurf_equation() const { return has_equation() && equation().type() == meshsurf_type; }

// ---- com_cur ---------------------------------------------------------------------------------

com_cur::com_cur() : CURVE(new compcurv(this)) {}
com_cur::~com_cur() { check_destroy(); }
const compcurv& com_cur::curve_equation() const { return static_cast<const compcurv&>(equation()); }

// Works as MESHSURF::own_equation does: copy the current equation, name this curve in it, and only
// then let go of the old one.
void com_cur::own_equation() {
    auto* current = dynamic_cast<compcurv*>(def_.get());
    auto* mine = current != nullptr ? new compcurv(*current) : new compcurv(this);
    mine->set_com_cur(this);
    def_.reset(mine);
}

// Finds the element for a parameter by walking the chain from the start, so the cost grows with
// the number of elements. It expects parameters to increase along the chain. Values outside the
// range are clamped to the first or last element, and null is returned only for a curve without
// elements.
ELEM1D* com_cur::get_element(double t) const {
    if (first_ == nullptr) return nullptr;
    ELEM1D* e = first_;
    if (t <= e->start()->t()) return e;
    for (; e != nullptr; e = e->next()) {
        // The upper end is included, so a parameter at a shared node belongs to the earlier
        // element. With nodes at 0, 1, 2 and 3, t = 1 gives the first element, t = 1.5 the second
        // and t = 5 the third. The test against first_ stops the walk when the last element links
        // back to the first.
        if (t <= e->end()->t() || e->next() == nullptr || e->next() == first_) return e;
    }
    return last_;
}

ELEM1D* com_cur::add_element(P1NODE* start, P1NODE* end) {
    backup();
    auto* e = new ELEM1D;
    // Once the curve has an element, the new one starts at the end node of the last, and the start
    // argument is ignored. This keeps the chain joined through shared nodes; the argument counts
    // only for the first element.
    e->start_ = last_ != nullptr ? last_->end_ : start;
    e->end_ = end;
    e->curve_ = this;
    e->previous_ = last_;
    if (last_ != nullptr) {
        last_->backup();
        last_->next_ = e;
    } else {
        first_ = e;
    }
    last_ = e;
    // It is the node actually used, e->start_, that gets the element, not the argument. A joining
    // node thus lists both elements that meet in it, which linked_surface_node depends on.
    e->start_->add_element(e);
    e->end_->add_element(e);
    return e;
}

void com_cur::lose() {
    // Same order as in MESHSURF::lose: gather the nodes, lose the elements, then the nodes, and
    // the curve itself last. Each inner node is met twice, as the end of one element and the start
    // of the next.
    ENTITY_LIST nodes;
    for (ELEM1D* e = first_; e != nullptr; e = e->next()) {
        nodes.add(e->start());
        nodes.add(e->end());
    }
    for (ELEM1D* e = first_; e != nullptr;) {
        ELEM1D* next = e->next();
        e->lose();
        e = next;
    }
    for (int i = 0; i < nodes.count(); ++i) nodes[i]->lose();
    CURVE::lose();
}

void com_cur::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    CURVE::save_common(list);
    write_ptr(first_, list);
    write_ptr(last_, list);
}
void com_cur::restore_common() {
    CURVE::restore_common();
    first_ = read_ref<ELEM1D>();
    last_ = read_ref<ELEM1D>();
    // Guards the unchecked cast in curve_equation. The presence of an equation is tested first,
    // since its type can be asked only when there is one.
    if (!has_equation() || equation().type() != compcurv_type)
        raise_save_fault(save_fault::bad_value, "composite curve without a composite equation");
}
void com_cur::copy_common(ENTITY_LIST& list, const com_cur* from, SCAN_TYPE reason) {
    CURVE::copy_common(list, from, reason);
    first_ = copied(from->first_, list);
    last_ = copied(from->last_, list);
}
void com_cur::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    CURVE::copy_scan_common(list, reason);
    for (ELEM1D* e = first_; e != nullptr; e = e->next()) list.add(e);
}
void com_cur::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    CURVE::fix_common(array, reason);
    first_ = fix_ptr(array, first_, is_ELEM1D, "curve first element");
    last_ = fix_ptr(array, last_, is_ELEM1D, "curve last element");
    // As for the mesh surface, the curve must end up with an equation of its own that names it,
    // whether it came from a copy or from a record.
    own_equation();
}
void com_cur::debug_common(FILE* fp) const { CURVE::debug_common(fp); }
void com_cur::fixup_copy(com_cur* copy) const {
    CURVE::fixup_copy(copy);
    copy->first_ = first_;
    copy->last_ = last_;
}

// ---- attributes ------------------------------------------------------------------------------

ATTRIB_MESH::ATTRIB_MESH(ENTITY* owner) : ATTRIB(owner) {}
ATTRIB_MESH::~ATTRIB_MESH() { check_destroy(); }
ENTITY_IDENTIFIER_ONLY_HELPERS(ATTRIB_MESH, ATTRIB)

ATTRIB_CURSURF::ATTRIB_CURSURF(ENTITY* owner, MESHSURF* surf, P2NODE* start, P2NODE* end, int start_side,
                               int end_side, ATTRIB_SURFBACK* surf_attrib)
    : ATTRIB_MESH(owner),
      surf_(surf),
      start_(start),
      end_(end),
      start_side_(start_side),
      end_side_(end_side),
      surf_attrib_(surf_attrib) {}
ATTRIB_CURSURF::~ATTRIB_CURSURF() { check_destroy(); }
void ATTRIB_CURSURF::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_MESH::save_common(list);
    write_ptr(surf_, list);
    write_ptr(start_, list);
    write_ptr(end_, list);
    write_int(start_side_);
    write_int(end_side_);
    write_ptr(surf_attrib_, list);
}
// The two side numbers sit between the end node and the surface attribute in the record, and must
// be read at that point.
void ATTRIB_CURSURF::restore_common() {
    ATTRIB_MESH::restore_common();
    surf_ = read_ref<MESHSURF>();
    start_ = read_ref<P2NODE>();
    end_ = read_ref<P2NODE>();
    start_side_ = read_int();
    end_side_ = read_int();
    surf_attrib_ = read_ref<ATTRIB_SURFBACK>();
}
void ATTRIB_CURSURF::copy_common(ENTITY_LIST& list, const ATTRIB_CURSURF* from, SCAN_TYPE reason) {
    ATTRIB_MESH::copy_common(list, from, reason);
    surf_ = copied(from->surf_, list);
    start_ = copied(from->start_, list);
    end_ = copied(from->end_, list);
    start_side_ = from->start_side_;
    end_side_ = from->end_side_;
    surf_attrib_ = copied(from->surf_attrib_, list);
}
// The surface, the nodes and the opposite attribute are all added, so copying a link takes the
// linked mesh along and the copy does not point into the original.
void ATTRIB_CURSURF::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_MESH::copy_scan_common(list, reason);
    list.add(surf_);
    list.add(start_);
    list.add(end_);
    list.add(surf_attrib_);
}
void ATTRIB_CURSURF::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_MESH::fix_common(array, reason);
    surf_ = fix_ptr(array, surf_, is_MESHSURF, "link surface");
    start_ = fix_ptr(array, start_, is_P2NODE, "link start node");
    end_ = fix_ptr(array, end_, is_P2NODE, "link end node");
    surf_attrib_ = fix_ptr(array, surf_attrib_, is_ATTRIB_SURFBACK, "link surface attribute");
}
void ATTRIB_CURSURF::debug_common(FILE* fp) const { ATTRIB_MESH::debug_common(fp); }
void ATTRIB_CURSURF::fixup_copy(ATTRIB_CURSURF* copy) const {
    ATTRIB_MESH::fixup_copy(copy);
    copy->surf_ = surf_;
    copy->start_ = start_;
    copy->end_ = end_;
    copy->surf_attrib_ = surf_attrib_;
}

// The opposite half of the link. Its owner is the surface element, which linked_element_side reads
// back through owner(), and user_ is the curve element lying along it.
ATTRIB_SURFBACK::ATTRIB_SURFBACK(ENTITY* owner, ELEM1D* user) : ATTRIB_MESH(owner), user_(user) {}
ATTRIB_SURFBACK::~ATTRIB_SURFBACK() { check_destroy(); }
void ATTRIB_SURFBACK::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_MESH::save_common(list);
    write_ptr(user_, list);
}
void ATTRIB_SURFBACK::restore_common() {
    ATTRIB_MESH::restore_common();
    user_ = read_ref<ELEM1D>();
}
void ATTRIB_SURFBACK::copy_common(ENTITY_LIST& list, const ATTRIB_SURFBACK* from, SCAN_TYPE reason) {
    ATTRIB_MESH::copy_common(list, from, reason);
    user_ = copied(from->user_, list);
}
void ATTRIB_SURFBACK::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_MESH::copy_scan_common(list, reason);
    list.add(user_);
}
void ATTRIB_SURFBACK::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_MESH::fix_common(array, reason);
    user_ = fix_ptr(array, user_, is_ELEM1D, "surface link user");
}
void ATTRIB_SURFBACK::debug_common(FILE* fp) const { ATTRIB_MESH::debug_common(fp); }
void ATTRIB_SURFBACK::fixup_copy(ATTRIB_SURFBACK* copy) const {
    ATTRIB_MESH::fixup_copy(copy);
    copy->user_ = user_;
}

// Returns the first link on the element that leads to the given surface; a null surface accepts
// the first link of any. Null means that no link matches.
ATTRIB_CURSURF* find_cursurf(const ELEM1D* element, const MESHSURF* surf) {
    for (ATTRIB* a = find_leaf_attrib(element, ATTRIB_CURSURF_TYPE); a != nullptr;
         a = find_next_leaf_attrib(a, ATTRIB_CURSURF_TYPE)) {
        auto* link = static_cast<ATTRIB_CURSURF*>(a);
        if (surf == nullptr || link->surf() == surf) return link;
    }
    return nullptr;
}

// Finds the surface node that lies under a curve node by trying each curve element at that node.
// Elements without a matching link, or whose link has no node for this end, are passed over, so
// the neighbour across a joint can still supply the answer.
P2NODE* linked_surface_node(const P1NODE* node, const MESHSURF* surf) {
    if (node == nullptr) return nullptr;
    for (int i = 0; i < node->element_count(); ++i) {
        // The cast gives null for an ELEM2D, so surface elements in the node's list are skipped.
        auto* e = dynamic_cast<ELEM1D*>(node->element(i));
        ATTRIB_CURSURF* link = e != nullptr ? find_cursurf(e, surf) : nullptr;
        if (link == nullptr) continue;
        if (e->start() == node && link->start() != nullptr) return link->start();
        if (e->end() == node && link->end() != nullptr) return link->end();
    }
    return nullptr;
}

// Finds the surface element beside a curve element and the number of the side at the given node.
// On success side is zero or more; on every failure the result is null and side is -1, because it
// is set first and changed only just before the return.
const ELEM2D* linked_element_side(const ELEM1D* element, const P1NODE* node, const MESHSURF* surf, int& side) {
    side = -1;
    const ATTRIB_CURSURF* link = element != nullptr ? find_cursurf(element, surf) : nullptr;
    if (link == nullptr || link->surf_attrib() == nullptr) return nullptr;
    const auto* owner = dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner());
    // Only a match with the end node selects the end side. Any other node, null included, gets the
    // start side, so the caller must pass a node of this element for the answer to mean anything.
    const int at = element->end() == node ? link->end_side() : link->start_side();
    // A negative side number counts as no side, and the owner must be an ELEM2D, since the
    // attribute could be attached to another kind of entity.
    if (owner == nullptr || at < 0) return nullptr;
    side = at;
    return owner;
}
