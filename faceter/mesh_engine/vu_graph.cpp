// Nodes, transforms, locks and edge edits of the vertex-use graph.
#include "mesh_engine/vu_graph.hxx"

#include <cmath>
#include <vector>

#include "meshor/mesh_engine_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {
// Source of the set ids; it only counts up, so an id is not reused when its set is destroyed.
int next_set_id = 0;

double dist_sq(const position& a, const position& b) {
    double dx = a.x() - b.x(), dy = a.y() - b.y(), dz = a.z() - b.z();
    return dx * dx + dy * dy + dz * dz;
}

position midpoint(const position& a, const position& b) {
    return position((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2);
}

double dot(const unit_vector& a, const unit_vector& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

// Both steps run mainly along u, or both mainly along v.
bool same_dominance(const PAR_VEC& a, const PAR_VEC& b) {
    // Both comparisons are strict: a diagonal step such as (1, 1) or a zero step is dominant in
    // neither direction, so the answer is false.
    bool u_dominant = std::fabs(a.dv) < std::fabs(a.du) && std::fabs(b.dv) < std::fabs(b.du);
    bool v_dominant = std::fabs(a.du) < std::fabs(a.dv) && std::fabs(b.du) < std::fabs(b.dv);
    return u_dominant || v_dominant;
}

// 1 for a straight corner (vertex at the chord's midpoint), falling as the corner sharpens.
double corner_quality(double chord_sq, double height_sq) {
    // With g = height_sq / chord_sq, g = 0 gives 1, g = 0.01 about 0.92 and g = 0.25 gives -0.28.
    // A squared chord of at most resabs counts as g = 0, which avoids the division and returns 1.
    double g = chord_sq > resabs ? height_sq / chord_sq : 0.0;
    return 2.0 * (1.0 - g) * (1.0 - g) / ((1.0 + g) * (1.0 + g)) - 1.0;
}
}  // namespace

// A new node is alone in its face loop and its vertex loop. The set is a ring entered through
// last_, whose next_ is the oldest node, so appending means linking in after last_ and becoming
// last_.
YF_VU_NODE::YF_VU_NODE(YF_VU_SET& set) : next_(this), fsucc_(this), vsucc_(this), set_(&set) {
    if (set.last_ != nullptr) {
        next_ = set.last_->next_;
        set.last_->next_ = this;
    }
    set.last_ = this;
    // The id keeps only the low 19 bits of the count, so it repeats from the 524289th node on;
    // serial_ holds the full count.
    flags_ = static_cast<std::uint32_t>(set.node_count_) & id_mask;
    serial_ = static_cast<std::uint32_t>(set.node_count_);
    ++set.node_count_;
}

void YF_VU_NODE::set_par_pos(double u, double v) {
    u_ = u;
    v_ = v;
    uv_changed_ = 1;
    normal_evaluated_ = 0;
    // Stamp 0 never matches, because the set's transform generation is never 0, so the next lookup
    // of either surface value misses.
    surface_pos_stamp_ = 0;
    surface_normal_stamp_ = 0;
}

void YF_VU_NODE::set_pos_and_normal(const position& pos, const unit_vector& normal) {
    pos_ = pos;
    normal_ = normal;
    uv_changed_ = 0;
    normal_evaluated_ = 1;
}

// The walk round a vertex loop is bounded by the loop itself: it stops on returning to the node.
int YF_VU_NODE::get_pos_from_vertex_loop() {
    // uv_changed_ is 0 while pos_ is current. Otherwise the first other use of this vertex with a
    // current position supplies it; 0 means no use has one and the caller must evaluate it.
    if (!uv_changed_) return 1;
    if (vsucc_ == nullptr) return 0;
    for (YF_VU_NODE* n = vsucc_; n != this; n = n->vsucc_) {
        if (!n->uv_changed_) {
            pos_ = n->pos_;
            uv_changed_ = 0;
            return 1;
        }
    }
    return 0;
}

int YF_VU_NODE::get_nor_from_vertex_loop() {
    if (normal_evaluated_) return 1;
    if (vsucc_ == nullptr) return 0;
    for (YF_VU_NODE* n = vsucc_; n != this; n = n->vsucc_) {
        if (n->normal_evaluated_) {
            normal_ = n->normal_;
            normal_evaluated_ = 1;
            return 1;
        }
    }
    return 0;
}

int YF_VU_NODE::get_pos_nor_from_vertex_loop() {
    // Position and normal must come from one and the same use. A use that has only one of them is
    // passed over, and a position this node already holds is overwritten along with the normal.
    if (!uv_changed_ && normal_evaluated_) return 1;
    if (vsucc_ == nullptr) return 0;
    for (YF_VU_NODE* n = vsucc_; n != this; n = n->vsucc_) {
        if (!n->uv_changed_ && n->normal_evaluated_) {
            pos_ = n->pos_;
            normal_ = n->normal_;
            uv_changed_ = 0;
            normal_evaluated_ = 1;
            return 1;
        }
    }
    return 0;
}

// The node moves to the source's vertex: a position or normal cached at its previous vertex
// would be the wrong point, so the cache becomes invalid (the vertex loop supplies it again).
void YF_VU_NODE::copy_data(const YF_VU_NODE* src) {
    set_par_pos(src->u_, src->v_);
    set_exterior(static_cast<unsigned>(src->get_exterior()));
    if (src->model_ptr_ != 0) model_ptr_ = src->model_ptr_;
}

void yf_vu_loop_not_closed() { sys_error(yf_mesh_error(YF_MESH_LOOP_INCONSISTENT)); }

void YF_VU_NODE::mark_face(unsigned flag) {
    // Writing the current generation marks the loop and writing 0 unmarks it, since a generation
    // is never 0.
    const std::uint32_t stamp = (flag & 1u) ? set_->mark_generation_[0] : 0;
    yf_vu_for_each_in_face_loop(this, [&](YF_VU_NODE* n) { n->mark_stamp_[0] = stamp; });
}

double YF_VU_NODE::lensq() const {
    double du = fsucc_->u_ - u_, dv = fsucc_->v_ - v_;
    return du * du + dv * dv;
}

double YF_VU_NODE::eval(double c, const PAR_VEC& a, double tol) const {
    double value = c + u_ * a.du + v_ * a.dv;
    // Values closer to zero than tol become exactly 0, so a caller can test the sign without noise
    // from points almost on the line.
    return std::fabs(value) < tol ? 0.0 : value;
}

double YF_VU_NODE::cross() const {
    // The :: is needed because the member function of the same name hides the free one.
    return ::cross(get_par_pos(), fsucc_->get_par_pos(), fsucc_->fsucc_->get_par_pos());
}

void vtwist(YF_VU_NODE* a, YF_VU_NODE* b) {
    // Both predecessors are read first, because fpred() goes through the very links changed below.
    // The face links must be swapped along with the vertex links, or fpred(), vpred() and
    // edge_mate() would give wrong nodes. The same call made twice restores the graph.
    YF_VU_NODE* a_pred = a->fpred();
    YF_VU_NODE* b_pred = b->fpred();
    YF_VU_NODE* t = a->vsucc_;
    a->vsucc_ = b->vsucc_;
    b->vsucc_ = t;
    t = a_pred->fsucc_;
    a_pred->fsucc_ = b_pred->fsucc_;
    b_pred->fsucc_ = t;
}

PAR_POS interpolate(const PAR_POS& a, const PAR_POS& b, double t) {
    // t = 0 gives a and t = 1 gives b; t is not clamped, so values outside that range extrapolate.
    return PAR_POS(a.u + t * (b.u - a.u), a.v + t * (b.v - a.v));
}

void unimplemented(YF_VU_NODE*, const char*) {}

YF_VU_SET::YF_VU_SET() : id_(next_set_id++) {}

YF_VU_SET::~YF_VU_SET() {
    for (YF_PAR_TRANS*& t : trans_) {
        delete t;
        t = nullptr;
    }
    if (last_ == nullptr) return;
    YF_VU_NODE* n = last_->next_;
    // Opening the ring gives the walk a null end. It frees nodes marked deleted as well, which
    // stay in the ring until now.
    last_->next_ = nullptr;
    while (n != nullptr) {
        YF_VU_NODE* next = n->next_;
        delete n;
        n = next;
    }
}

void YF_VU_SET::set_transform(YF_PAR_TRANS* t, int i) {
    // With an invalid index nothing is stored and t stays with the caller. Setting the pointer
    // already held does not delete it, but still advances the generation, so surface values cached
    // in the nodes no longer match.
    if (!valid_transform_id(i)) return;
    if (trans_[i] != t) delete trans_[i];
    trans_[i] = t;
    if (++transform_generation_ == 0) transform_generation_ = 1;
}

PAR_POS YF_VU_SET::external_par_pos(const PAR_POS& p, int i) const {
    const YF_PAR_TRANS* t = get_transform(i);
    // Goes from the mesh frame out through the inverse; mesh_par_pos is the opposite direction. A
    // slot without a transform acts as the identity.
    return t != nullptr ? t->invert(p) : p;
}

PAR_POS YF_VU_SET::mesh_par_pos(const PAR_POS& p, int i) const {
    const YF_PAR_TRANS* t = get_transform(i);
    return t != nullptr ? t->xform(p) : p;
}

int YF_VU_SET::grab_lock(int bits) {
    // All or nothing: if one requested bit is held, none is taken. With bit 1 held, asking for 3
    // returns 0 and leaves the locks as they were.
    if (locks_ & bits) return 0;
    locks_ |= bits;
    return 1;
}

// A new generation unmarks every node at once; when the counter wraps, the stamps are reset
// so that no old stamp can match a new generation.
void YF_VU_SET::clear_mark_kind(int kind) {
    // The kind indexes the stamps: 0 is mark, 1 is pmark, 2 is amark. The generation restarts at 1
    // because 0 means not marked.
    if (++mark_generation_[kind] != 0) return;
    mark_generation_[kind] = 1;
    YF_VU_NODE* n = last_;
    if (n == nullptr) return;
    do {
        n = n->next_;
        n->mark_stamp_[kind] = 0;
    } while (n != last_);
}
void YF_VU_SET::clear_pmark() { clear_mark_kind(1); }
void YF_VU_SET::clear_amark() { clear_mark_kind(2); }
void YF_VU_SET::clear_markers() { clear_mark_kind(0); }

void YF_VU_SET::make_edge(YF_VU_NODE*& p, YF_VU_NODE*& q) {
    p = new YF_VU_NODE(*this);
    q = new YF_VU_NODE(*this);
    // The two nodes form a face loop of two and are each other's mates; each is the only use of
    // its vertex until it is spliced in.
    p->fsucc_ = q;
    q->fsucc_ = p;
}

void YF_VU_SET::make_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, unsigned flags) {
    make_edge(p, q);
    // Bit 1 makes the edge null and bit 0 makes it a seam. Flags are kept per side, so both nodes
    // need them.
    if (flags & 2u) {
        p->set_null(1);
        q->set_null(1);
    }
    if (flags & 1u) {
        p->set_seam(1);
        q->set_seam(1);
    }
}

void YF_VU_SET::make_vortex(YF_VU_NODE*& p, YF_VU_NODE*& q) {
    p = new YF_VU_NODE(*this);
    q = new YF_VU_NODE(*this);
    // An isolated point: two uses of one vertex, each its own face loop.
    p->vsucc_ = q;
    q->vsucc_ = p;
}

void YF_VU_SET::join(YF_VU_NODE* a, YF_VU_NODE* b, YF_VU_NODE*& p, YF_VU_NODE*& q) {
    make_edge(p, q);
    p->copy_data(a);
    q->copy_data(b);
    // After both twists p lies at a's vertex and leads to b, and q lies at b's vertex and leads to
    // a. If a and b were in one face loop, it is now two: p, b and on round to a's old
    // predecessor, and q, a and on round to b's.
    vtwist(a, p);
    vtwist(b, q);
}

namespace {
// The flags a new node takes over from the side of the edge it is inserted into.
void copy_side_flags(YF_VU_NODE* to, const YF_VU_NODE* from) {
    // The vert, bmark, settled and delete bits are not carried over, nor are the traversal marks
    // and the model pointer.
    to->set_exterior(static_cast<unsigned>(from->get_exterior()));
    to->set_grid(static_cast<unsigned>(from->get_grid()));
    to->set_null(static_cast<unsigned>(from->get_null()));
    to->set_seam(static_cast<unsigned>(from->get_seam()));
    to->set_silh(static_cast<unsigned>(from->get_silh()));
    to->set_back(static_cast<unsigned>(from->get_back()));
    to->set_lattice(static_cast<unsigned>(from->get_lattice()));
}
}  // namespace

void YF_VU_SET::split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r) {
    if (p == nullptr) {
        // A free point: its first use is interior, its second exterior.
        make_vortex(q, r);
        p = q;
        q->set_exterior(0);
        r->set_exterior(1);
        return;
    }
    // The edge runs p to n on one side and m to k on the other. Afterwards the sides are p, q, n
    // and m, r, k, with q and r the two uses of the new vertex. On an isolated edge m is n and k
    // is p, and the same steps hold.
    YF_VU_NODE* n = p->fsucc_;
    YF_VU_NODE* m = n->vsucc_;
    YF_VU_NODE* k = m->fsucc_;
    q = new YF_VU_NODE(*this);
    r = new YF_VU_NODE(*this);
    p->fsucc_ = q;
    q->fsucc_ = n;
    m->fsucc_ = r;
    r->fsucc_ = k;
    q->vsucc_ = r;
    r->vsucc_ = q;
    copy_side_flags(q, p);
    copy_side_flags(r, m);
}

void YF_VU_SET::split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r, double t) {
    // Must be read before the split, which replaces a null p by the new free point; that point has
    // no edge to interpolate along.
    bool had_edge = p != nullptr;
    split_edge(p, q, r);
    if (!had_edge) return;
    YF_VU_NODE* n = q->fsucc_;
    YF_VU_NODE* m = n->vsucc_;
    YF_VU_NODE* k = r->fsucc_;
    // Each side is interpolated in its own parameters, which can differ, and t runs from p's
    // vertex on both. With t = 0.25, p to n from u = 0 to 4 puts q at 1, and k to m from 10 to 14
    // puts r at 11.
    q->set_par_pos(interpolate(p->get_par_pos(), n->get_par_pos(), t));
    r->set_par_pos(interpolate(k->get_par_pos(), m->get_par_pos(), t));
}

void YF_VU_SET::split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r, const PAR_POS& at_q,
                           const PAR_POS& at_r) {
    split_edge(p, q, r);
    q->set_par_pos(at_q);
    r->set_par_pos(at_r);
}

void YF_VU_SET::split_edge(YF_VU_NODE* p, int count) {
    YF_VU_NODE* current = p;
    for (int i = 1; i < count; ++i) {
        YF_VU_NODE *q = nullptr, *r = nullptr;
        // Each cut takes its share of what remains, so the pieces are equal: for a count of 4 the
        // fractions 1/4, 1/3 and 1/2 cut at 0.25, 0.5 and 0.75. A count of 1 or less does nothing.
        split_edge(current, q, r, 1.0 / static_cast<double>(count - i + 1));
        q->set_model_ptr(current->get_model_ptr());
        current = q;
    }
}

// The component is walked with an explicit stack; it holds at most the set's node count.
void YF_VU_SET::delete_cc(YF_VU_NODE* p) {
    if (p == nullptr) return;
    std::vector<YF_VU_NODE*> pending{p};
    // A node is marked when it is pushed, so it enters the stack once. Following successors is
    // enough because both kinds of loop are closed. Nodes are only marked here, so pointers to
    // them stay valid until the set is destroyed.
    p->set_delete_mark(1);
    while (!pending.empty()) {
        YF_VU_NODE* n = pending.back();
        pending.pop_back();
        for (YF_VU_NODE* neighbour : {n->fsucc_, n->vsucc_}) {
            if (!neighbour->get_delete_mark()) {
                neighbour->set_delete_mark(1);
                pending.push_back(neighbour);
            }
        }
    }
}

// Only a vertex with exactly two uses is healed; a vertex with a single use is the free end of
// an edge, and removing it would leave an edge from a vertex back to itself.
void YF_VU_SET::heal_edge(YF_VU_NODE* n) {
    YF_VU_NODE* m = n->vsucc_;
    if (m == n || m->vsucc_ != n) return;
    // Both predecessors are needed before any link changes. Each face loop then bypasses the
    // vertex, which turns its two edges into one, and n and m are left as an isolated edge so that
    // delete_cc reaches nothing else.
    YF_VU_NODE* n_pred = n->fpred();
    YF_VU_NODE* m_pred = m->fpred();
    n_pred->fsucc_ = n->fsucc_;
    m_pred->fsucc_ = m->fsucc_;
    n->fsucc_ = m;
    m->fsucc_ = n;
    n->vsucc_ = n;
    m->vsucc_ = m;
    delete_cc(n);
}

void YF_VU_SET::delete_edge(YF_VU_NODE* p) {
    // All neighbours are read before the first change. On one side a leads through p to n1, on the
    // other c leads through q, p's mate, to b; b and n1 are the uses that stay at the two ends.
    YF_VU_NODE* n1 = p->fsucc_;
    YF_VU_NODE* a = p->fpred();
    YF_VU_NODE* b = p->vpred();
    YF_VU_NODE* q = b->fpred();
    YF_VU_NODE* c = q->fpred();
    // Joining a to b and c to n1 closes the faces over the gap, and the vsucc_ changes take p and
    // q out of their vertex loops. If the edge separated two faces, they become one.
    a->fsucc_ = b;
    b->vsucc_ = p->vsucc_;
    c->fsucc_ = n1;
    n1->vsucc_ = q->vsucc_;
    // p and q must be cut off as an isolated edge first, or delete_cc would mark the whole
    // component.
    p->fsucc_ = q;
    q->fsucc_ = p;
    p->vsucc_ = p;
    q->vsucc_ = q;
    delete_cc(p);
    // An end left with exactly two uses no longer has a reason to split its edge, so it is healed
    // away.
    heal_edge(b);
    heal_edge(n1);
}

int YF_VU_SET::test_edge_for_deletion(YF_VU_NODE* p, const EDGE_ERROR_CACHE* cache) const {
    // p and b are at one end of the edge, f1 and q at the other. Without the edge, the boundary
    // runs y, p, z at the first end and w, q, x at the second. Cached positions and normals are
    // read as they are, so they must be current.
    YF_VU_NODE* f1 = p->fsucc();
    YF_VU_NODE* x = f1->fsucc();
    YF_VU_NODE* y = p->fpred();
    YF_VU_NODE* b = p->vpred();
    YF_VU_NODE* q = b->fpred();
    YF_VU_NODE* w = q->fpred();
    YF_VU_NODE* z = b->fsucc();

    if (!same_dominance(q->get_par_pos() - w->get_par_pos(),
                        x->get_par_pos() - q->get_par_pos()) ||
        !same_dominance(b->get_par_pos() - z->get_par_pos(),
                        y->get_par_pos() - b->get_par_pos()))
        return 0;

    double chord_b = dist_sq(w->get_pos(), x->get_pos());
    // The height is the squared distance from the end vertex to the midpoint of its neighbours,
    // not to the line through them.
    double height_b = dist_sq(f1->get_pos(), midpoint(x->get_pos(), w->get_pos()));
    double chord_a = dist_sq(z->get_pos(), y->get_pos());
    double height_a = dist_sq(p->get_pos(), midpoint(y->get_pos(), z->get_pos()));
    double quality_b = corner_quality(chord_b, height_b);
    double quality_a = corner_quality(chord_a, height_a);

    int result = 1;
    // Without a cache the direction test above decides alone.
    if (cache == nullptr) return result;
    const double cosine = cache->normal_cos;
    // Each limit needs only one end to pass, and different limits may be met by different ends.
    // Here the same end must pass both parts: with a cosine of 0.9, a squared height of 0.01 of
    // the squared chord gives 0.92 and passes, while 0.04 gives 0.70 and fails.
    if (cosine > 0.0)
        result = (dot(x->get_normal(), w->get_normal()) > cosine && quality_b > cosine) ||
                 (dot(y->get_normal(), z->get_normal()) > cosine && quality_a > cosine);
    if (result && cache->surface_tol_sq > 0.0)
        result = height_a < cache->surface_tol_sq || height_b < cache->surface_tol_sq;
    if (result && cache->max_length_sq > 0.0)
        result = chord_b < cache->max_length_sq || chord_a < cache->max_length_sq;
    return result;
}
