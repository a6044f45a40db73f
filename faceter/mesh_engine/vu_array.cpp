// Node arrays, loop measures and face collectors over the vertex-use graph.
#include "mesh_engine/vu_array.hxx"

namespace {

// Calls fn on every live node of the set in set order.
template <class Fn>
void each_live(YF_VU_SET* set, Fn fn) {
    set->for_each_live(fn);
}

void mark_loop(YF_VU_NODE* n) {
    yf_vu_for_each_in_face_loop(n, [](YF_VU_NODE* p) { p->set_mark(1); });
}

}  // namespace

int YF_VU_ARRAY::read(YF_VU_NODE*& n) {
    void* p = nullptr;
    const int ok = read_traversal(p);
    n = static_cast<YF_VU_NODE*>(p);
    return ok;
}

// Each edge a to b adds (va + vb)(ub - ua), twice the signed area between it and the u axis.
// Counterclockwise loops sum negative, hence the -0.5 at the end. For the unit square (0,0),
// (1,0), (1,1), (0,1) only the top edge contributes, with (1 + 1)(0 - 1) = -2, so the area is 1.
double area(YF_VU_NODE* n) {
    if (n == nullptr) return 0.0;
    double sum = 0.0;
    yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* a) {
        YF_VU_NODE* b = a->fsucc();
        sum += (a->v() + b->v()) * (b->u() - a->u());
    });
    return -0.5 * sum;
}

double area(YF_VU_ARRAY* loops) {
    double total = 0.0;
    for (int i = 0; i < loops->count(); ++i) {
        void* p = nullptr;
        loops->read(i, p);
        if (p != nullptr) total += area(static_cast<YF_VU_NODE*>(p));
    }
    return total;
}

// Splits the loop into triangles n, k, k->fsucc() and weights the centroid of each by w, twice its
// signed area. With n as origin a triangle's centroid is (q + r) / 3. For the unit square from
// (0,0) both triangles have w = 1, su = 2/3 + 1/3 and sv = 1/3 + 2/3, a2 = 2, so c = (0.5, 0.5). n
// must not be null.
void centroid(YF_VU_NODE* n, PAR_POS& c, double& a2) {
    a2 = 0.0;
    const PAR_POS o = n->get_par_pos();
    double su = 0.0, sv = 0.0;
    yf_vu_loop_guard guard(n);
    for (YF_VU_NODE* k = n->fsucc(); k != n && k->fsucc() != n; k = k->fsucc()) {
        guard.step();
        const PAR_POS pk = k->get_par_pos(), pk1 = k->fsucc()->get_par_pos();
        const double qu = pk.u - o.u, qv = pk.v - o.v;
        const double ru = pk1.u - o.u, rv = pk1.v - o.v;
        const double w = qu * (rv - qv) - qv * (ru - qu);
        a2 += w;
        su += w * (qu + ru) / 3.0;
        sv += w * (qv + rv) / 3.0;
    }
    // Loops of one or two nodes have no triangle and leave a2 at 0; the test keeps that case out
    // of the division.
    c = a2 == 0.0 ? o : PAR_POS(o.u + su / a2, o.v + sv / a2);
}

int yf_vu_face_loop_size(YF_VU_NODE* n) {
    if (n == nullptr) return 0;
    int count = 0;
    yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE*) { ++count; });
    return count;
}

int yf_vu_count_interior(YF_VU_SET* set) {
    int count = 0;
    each_live(set, [&](YF_VU_NODE* n) { count += n->get_exterior() ? 0 : 1; });
    return count;
}

YF_VU_NODE* search(YF_VU_SET* set, int id) {
    YF_VU_NODE* found = nullptr;
    each_live(set, [&](YF_VU_NODE* n) {
        // The walk goes on after a match, so the null test is what keeps the first hit when ids
        // repeat.
        if (found == nullptr && n->get_id() == id) found = n;
    });
    return found;
}

// The first unmarked node met stands for its loop, and its flags alone decide whether the loop is
// taken. skip_back matters only when interior is set. Without clear_first the loops are appended,
// and because the markers are reset on each call, a loop already in the array can be entered
// again.
void yf_vu_collect_faces(YF_VU_SET* set, YF_VU_ARRAY* array, int interior, int clear_first,
                         int skip_back) {
    if (clear_first) array->clear();
    set->clear_markers();
    each_live(set, [&](YF_VU_NODE* n) {
        if (n->marked()) return;
        mark_loop(n);
        const bool exterior = n->get_exterior() != 0;
        if (interior) {
            if (!exterior && !(skip_back && n->get_back())) array->add(n);
        } else if (exterior) {
            array->add(n);
        }
    });
}

void yf_vu_loop_on_faces(YF_VU_ARRAY* array, void (*fn)(YF_VU_NODE*, void*), void* data) {
    for (int i = 0; i < array->count(); ++i) {
        void* p = nullptr;
        array->read(i, p);
        if (p == nullptr) continue;
        yf_vu_for_each_in_face_loop(static_cast<YF_VU_NODE*>(p), [&](YF_VU_NODE* k) { fn(k, data); });
    }
}

namespace {
template <class Fn>
void each_loop_node(YF_VU_ARRAY* loops, Fn fn) {
    for (int i = 0; i < loops->count(); ++i) {
        void* p = nullptr;
        loops->read(i, p);
        if (p == nullptr) continue;
        yf_vu_for_each_in_face_loop(static_cast<YF_VU_NODE*>(p), fn);
    }
}
}  // namespace

PAR_BOX yf_uv_bounds(YF_VU_ARRAY* loops) {
    PAR_BOX box;
    each_loop_node(loops, [&](YF_VU_NODE* k) { box |= k->get_par_pos(); });
    return box;
}

int yf_uv_bounds(YF_VU_SET* set, PAR_BOX& box) {
    box = PAR_BOX();
    int live = 0;
    // Exterior nodes count towards the result but leave the box alone, so a nonzero result does
    // not mean that the box was widened.
    each_live(set, [&](YF_VU_NODE* n) {
        ++live;
        if (!n->get_exterior()) box |= n->get_par_pos();
    });
    return live;
}

int yf_vu_singular_loops_only(YF_VU_ARRAY* loops) {
    int all = 1;
    each_loop_node(loops, [&](YF_VU_NODE* k) { all &= k->get_null() ? 1 : 0; });
    return all;
}

void yf_vu_collect_non_grid_faces(YF_VU_SET* set, YF_VU_ARRAY* array, int skip_seams) {
    array->clear();
    set->clear_markers();
    each_live(set, [&](YF_VU_NODE* n) {
        if (n->marked() || n->get_exterior()) return;
        bool free_node = false;
        // The walk does not stop at the first free node: the remaining nodes still need their
        // mark, or the loop could be added again from one of them.
        yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* k) {
            k->set_mark(1);
            if (!k->get_grid() && !(skip_seams && k->get_seam())) free_node = true;
        });
        if (free_node) array->add(n);
    });
}

void yf_vu_clear_grid_markers_around_vertices(YF_VU_ARRAY* array) {
    for (int i = 0; i < array->count(); ++i) {
        void* p = nullptr;
        array->read(i, p);
        if (p == nullptr) continue;
        yf_vu_for_each_in_vertex_loop(static_cast<YF_VU_NODE*>(p), [](YF_VU_NODE* k) { k->set_grid(0); });
    }
}

namespace {
constexpr std::size_t face_loop_reserve = 8;
}  // namespace

YF_VU_NODE* yf_vu_polygon_start(YF_VU_NODE* n) {
    YF_VU_NODE* best = nullptr;
    double best_turn = 0.0;
    yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* e) {
        if (e->get_null() || e->fsucc()->get_null()) return;
        const double turn = e->cross();
        // The strict comparison keeps the first of equal turns counted from n, so on a symmetric
        // loop the start depends on the node passed in.
        if (turn > 0.0 && (best == nullptr || turn > best_turn)) {
            best = e;
            best_turn = turn;
        }
    });
    return best != nullptr ? best : n;
}

std::vector<YF_VU_NODE*> yf_vu_face_loop_nodes(YF_VU_NODE* start) {
    std::vector<YF_VU_NODE*> out;
    out.reserve(face_loop_reserve);  // most loops are triangles or quads: one allocation
    yf_vu_for_each_in_face_loop(start, [&](YF_VU_NODE* n) { out.push_back(n); });
    return out;
}

namespace {
constexpr double clear_margin = 0.00001;

// Every node strictly between from and to along the loop lies strictly right of from -> to.
bool arc_right_of(YF_VU_NODE* from, YF_VU_NODE* to) {
    yf_vu_loop_guard guard(from);
    // Written as a negated >= so that a NaN also counts as not clear. When to directly follows
    // from, there is nothing to test and the arc passes.
    for (YF_VU_NODE* n = from->fsucc(); n != to; n = n->fsucc(), guard.step())
        if (!(-cross(from->get_par_pos(), to->get_par_pos(), n->get_par_pos()) >= clear_margin)) return false;
    return true;
}
}  // namespace

int yf_vu_straight_corner(const YF_VU_NODE* b) {
    constexpr double straight_sine = 1e-9;
    const PAR_POS p = b->fpred()->get_par_pos(), q = b->get_par_pos(), r = b->fsucc()->get_par_pos();
    const PAR_VEC in = q - p, out = r - q;
    const double lengths = std::sqrt((in % in) * (out % out));
    // The cross product is the product of the side lengths times the sine of the turn, so scaling
    // the limit by lengths makes the test independent of size. The positive dot product rejects a
    // path that doubles back: (0,0), (1,0), (0.5,0) has cross 0 but dot -0.5. Coinciding nodes
    // give length 0 and the result 0.
    return lengths > 0.0 && in % out > 0.0 && std::fabs(cross(p, q, r)) <= straight_sine * lengths ? 1 : 0;
}

int yf_vu_clear_diagonal(YF_VU_NODE* p, YF_VU_NODE* q) {
    const int size = yf_vu_face_loop_size(p);
    int steps = 0;
    YF_VU_NODE* n = p;
    // Goes round the loop of p at most once: if q has not been met by then, it lies on another
    // loop.
    while (n != q && steps < size) {
        n = n->fsucc();
        ++steps;
    }
    if (n != q || p == q) return 0;
    if (p->fsucc() == q || q->fsucc() == p) return 1;
    return arc_right_of(p, q) && arc_right_of(q, p) ? 1 : 0;
}
