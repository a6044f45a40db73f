// Regularisation by a plane sweep and the triangulation of regular (monotone) faces.
// The sweep is lazy: active records stand on the lower end of the chain edge they follow and
// are advanced only when a minimum is located against them. See docs/faceting.md.
#include "mesh_engine/vu_triangulate.hxx"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// The sweep tolerance: resabs as the library loads.
const double sweep_tol = resabs;
// Turns between resabs and this size are too weak to classify a corner alone; classify_corner then
// looks at a second turn.
constexpr double corner_turn_limit = 0.01;

PAR_POS frame_pos(const YF_PAR_TRANS* frame, const YF_VU_NODE* n) {
    return frame != nullptr ? frame->xform(n->get_par_pos()) : n->get_par_pos();
}

double turn(const PAR_POS& a, const PAR_POS& b, const PAR_POS& c) { return cross(a, b, c); }

// A half turn about the origin: it makes a maximum a minimum and leaves the sign of turns
// unchanged, so one set of rules serves both.
PAR_POS negated(const PAR_POS& p) { return PAR_POS(-p.u, -p.v); }

// A loop of one node also passes, since three steps lead back to it as well.
int loop_is_triangle(const YF_VU_NODE* n) { return n->fsucc()->fsucc()->fsucc() == n ? 1 : 0; }

// The active records of one sweep, a doubly linked list across the sweep line.
struct active_record {
    // Null only in the two end records.
    YF_VU_NODE* node;
    // Neighbours are indices into the record vector, with -1 at the ends, because the vector may
    // move its elements as it grows.
    int previous;
    int next;
    int type;  // 0 follows fsucc (right boundary of a face gap), 1 follows fpred, 2 finished
};

// State of one sweep. Records 0 and 1 are fixed ends with types 0 and 1, so the space outside all
// faces looks like any other gap between a right and a left boundary. Once errors is nonzero, no
// further minimum is handled until reset.
struct sweep_state {
    std::vector<active_record> records;
    int left = 0;
    int right = 1;
    int errors = 0;
    int edges_added = 0;
    const YF_PAR_TRANS* frame = nullptr;
    PAR_POS position;
    YF_VU_SET* set = nullptr;

    void reset(const YF_PAR_TRANS* f, YF_VU_SET* s) {
        records.clear();
        records.push_back({nullptr, -1, 1, 0});
        records.push_back({nullptr, 0, -1, 1});
        left = 0;
        right = 1;
        errors = 0;
        edges_added = 0;
        frame = f;
        set = s;
    }
    // The new record is not in the list until link_four places it. References to records must not
    // be used after this call, since the vector may have moved.
    int add(YF_VU_NODE* n, int type) {
        records.push_back({n, -1, -1, type});
        return static_cast<int>(records.size()) - 1;
    }
    PAR_POS pos(const YF_VU_NODE* n) const { return frame_pos(frame, n); }
};

// Scratch data kept between calls so that the arrays are not allocated anew for each face;
// yf_vutri_free_storage releases it. Every sweep uses the same instance.
struct triangulation_statics {
    sweep_state sweep1;
    sweep_state sweep2;
    YF_STRUCT_ARRAY minima{static_cast<int>(sizeof(YF_EXTREME)), 4000};
    YF_STRUCT_ARRAY maxima{static_cast<int>(sizeof(YF_EXTREME)), 4000};
    YF_VU_ARRAY single_face{10};
};

triangulation_statics* statics = nullptr;

triangulation_statics& work() {
    if (statics == nullptr) statics = new triangulation_statics;
    return *statics;
}

// Classifies the corner of a minimum at b (+1 convex, -1 reflex, 0 undecided); for a maximum
// every position is negated and so is the result.
int classify_corner(const YF_PAR_TRANS* frame, YF_VU_NODE* a, YF_VU_NODE* b, YF_VU_NODE* e, int maximum) {
    PAR_POS p = frame_pos(frame, a->fpred()), q = frame_pos(frame, a), r = frame_pos(frame, b),
            s = frame_pos(frame, e), t = frame_pos(frame, e->fsucc());
    if (maximum) {
        p = negated(p);
        q = negated(q);
        r = negated(r);
        s = negated(s);
        t = negated(t);
    }
    const int sign = maximum ? -1 : 1;
    // Neighbours on opposite sides settle the corner without a turn: u values 0, 1, 2 for q, r, s
    // at a minimum give +1, and 2, 1, 0 give -1.
    if (q.u < r.u && r.u < s.u) return sign;
    if (q.u > r.u && r.u > s.u) return -sign;
    const double t_qrs = turn(q, r, s);
    // The second turn steps past the end of the shorter edge at b, where direction is least
    // reliable: to t if the outgoing edge is shorter, otherwise back to p.
    auto second_turn = [&] { return b->lensq() < a->lensq() ? turn(q, r, t) : turn(p, r, s); };
    if (t_qrs > resabs) {
        // A first turn of 0.004 is overruled by a second turn of -0.02, but stands with one of
        // -0.005, which is itself too weak.
        if (t_qrs > corner_turn_limit) return sign;
        const double g = second_turn();
        return (g > -resabs || std::fabs(g) < corner_turn_limit) ? sign : -sign;
    }
    if (t_qrs < -resabs) {
        if (t_qrs < -corner_turn_limit) return -sign;
        const double g = second_turn();
        return (g < resabs || std::fabs(g) < corner_turn_limit) ? -sign : sign;
    }
    // With no measurable turn, edges on partner coedges mean that the boundary runs out and back
    // along the same model edge.
    COEDGE* ca = yf_model_coedge(a);
    COEDGE* cb = yf_model_coedge(b);
    if (ca != nullptr && cb != nullptr && ca->partner() == cb) return -sign;
    // What is left is decided by the wider turn over p, s and t, then by the side on which both
    // neighbours lie. A corner that passes all tests stays 0, and the caller drops it.
    const double h = turn(p, s, t);
    if (h > resabs) return sign;
    if (h < -resabs) return -sign;
    if (q.v > r.v && s.v > r.v) return -sign;
    if (q.v < r.v && s.v < r.v) return sign;
    if (q.u > r.u && s.u > r.u) return -sign;
    if (q.u < r.u && s.u < r.u) return sign;
    return 0;
}

// Walks the loop once and records its strict minima and maxima in sweep order. Either array may be
// null, and extremes of that kind are then neither stored nor counted. Counters are added to, not
// reset.
void collect_extremes(YF_VU_NODE* n, const YF_PAR_TRANS* frame, YF_STRUCT_ARRAY* minima, YF_STRUCT_ARRAY* maxima,
                      int& reflex, int& convex, int& reflex_max, int& convex_max, int skip_triangles) {
    if (skip_triangles && loop_is_triangle(n)) return;
    const int size = yf_vu_face_loop_size(n);
    YF_VU_NODE* a = n;
    for (int i = 0; i < size; ++i, a = a->fsucc()) {
        YF_VU_NODE* b = a->fsucc();
        YF_VU_NODE* e = b->fsucc();
        const int s1 = yf_sweep_compare(frame_pos(frame, a), frame_pos(frame, b));
        const int s2 = yf_sweep_compare(frame_pos(frame, b), frame_pos(frame, e));
        // Both neighbours must differ from b by more than the sweep tolerance, so a corner with a
        // neighbour at its own position is not an extreme.
        const bool is_min = s1 > 0 && s2 < 0;
        const bool is_max = s1 < 0 && s2 > 0;
        YF_STRUCT_ARRAY* target = is_min ? minima : (is_max ? maxima : nullptr);
        if (target == nullptr) continue;
        const int kind = classify_corner(frame, a, b, e, is_max ? 1 : 0);
        if (kind == 0) continue;
        auto* record = static_cast<YF_EXTREME*>(target->add_member());
        record->node = b;
        record->type = kind < 0 ? 1 : 0;
        if (is_min) (kind < 0 ? reflex : convex)++;
        else (kind < 0 ? reflex_max : convex_max)++;
    }
}

// Where the record stands against q: 0 right of q, 1 left of q, 2 finished.
int classify_record(sweep_state& s, int index, YF_VU_NODE* q, const PAR_POS& qpos) {
    active_record& r = s.records[static_cast<std::size_t>(index)];
    // The end records have no node and stand on fixed sides of every point.
    if (index == s.left) return 1;
    if (index == s.right) return 0;
    if (r.type == 2) return 2;
    // The record climbs its chain up to the edge that spans the height of q and stores its
    // progress, so later minima continue from there. This relies on minima arriving from lowest to
    // highest.
    YF_VU_NODE* k = r.node;
    PAR_POS c = s.pos(k);
    // The chain rises at most once round its loop.
    const int bound = s.set != nullptr ? s.set->node_count() + 1 : 1 << 20;
    for (int step = 0; step < bound; ++step) {
        YF_VU_NODE* next = r.type == 0 ? k->fsucc() : k->fpred();
        const PAR_POS npos = s.pos(next);
        // The next node is not higher, so the chain has reached its top. The record stays there as
        // a possible target for a downward minimum.
        if (yf_sweep_compare(c, npos) >= 0) {
            r.type = 2;
            r.node = k;
            return 2;
        }
        const int below = yf_sweep_compare(qpos, npos);
        if (below > 0) {
            k = next;
            r.node = k;
            c = npos;
            continue;
        }
        // q lies at the upper end of this edge, so the type of the chain decides the side.
        if (below == 0) return r.type == 0 ? 1 : 0;
        // q and k are neighbouring uses at one position, where a turn says nothing; their order
        // around the vertex decides.
        if (q->vsucc() == k && yf_sweep_compare(qpos, s.pos(k)) == 0) return 1;
        if (k->vsucc() == q && yf_sweep_compare(qpos, s.pos(k)) == 0) return 0;
        // When q coincides with the lower end, the direction in which its loop leaves is tested
        // instead. With c at (0,0), npos at (0,2) and q at (-1,1) the turn is positive and the
        // result 0: the record is to the right of q.
        const PAR_POS o = yf_sweep_compare(c, qpos) == 0 ? s.pos(q->fsucc()) : qpos;
        return turn(c, npos, o) > 0 ? 0 : 1;
    }
    // Running out of steps counts as an error, which stops the sweep.
    ++s.errors;
    return 2;
}

// Finds the records on either side of q: the last one classified as left and the first one
// classified as right. Finished records in between are passed over but stay linked. For a list 0,
// 2, 3, 1 with q between 2 and 3, the result is left = 2 and right = 3.
void locate(sweep_state& s, YF_VU_NODE* q, int& left, int& right) {
    const PAR_POS qpos = s.pos(q);
    left = s.left;
    right = s.right;
    for (int i = s.left; i != -1 && s.errors == 0; i = s.records[static_cast<std::size_t>(i)].next) {
        const int c = classify_record(s, i, q, qpos);
        if (c == 0) {
            right = i;
            break;
        }
        if (c == 1) left = i;
        if (i == s.right) break;
    }
    s.position = qpos;
}

// Records that stood between l and r drop out of the list but keep their slots in the vector, so
// other indices stay valid.
void link_four(sweep_state& s, int l, int a, int b, int r) {
    s.records[static_cast<std::size_t>(l)].next = a;
    s.records[static_cast<std::size_t>(a)].previous = l;
    s.records[static_cast<std::size_t>(a)].next = b;
    s.records[static_cast<std::size_t>(b)].previous = a;
    s.records[static_cast<std::size_t>(b)].next = r;
    s.records[static_cast<std::size_t>(r)].previous = b;
}

// Joins q to n by a new edge; x is the new use at q's vertex, y at n's.
void join_nodes(YF_VU_SET* set, YF_VU_NODE* q, YF_VU_NODE* n, YF_VU_NODE*& x, YF_VU_NODE*& y) {
    set->make_edge(x, y);
    x->copy_data(q);
    y->copy_data(n);
    vtwist(q, x);
    vtwist(n, y);
}

// Opens a new stretch of face above q. The gap must have a right boundary on its left and a left
// boundary on its right, so q is outside the stretches already open. A first minimum between end
// records 0 and 1 gives the list 0, 2, 3, 1.
void handle_upward_minimum(sweep_state& s, YF_VU_NODE* q) {
    int l = 0, r = 0;
    locate(s, q, l, r);
    if (s.errors != 0) return;
    if (s.records[static_cast<std::size_t>(l)].type != 0 || s.records[static_cast<std::size_t>(r)].type != 1) {
        ++s.errors;  // "Unexpected directions around upward min"
        return;
    }
    const int a = s.add(q, 1);
    const int b = s.add(q, 0);
    link_four(s, l, a, b, r);
}

// Here the face surrounds q from below, so q must lie between a left and a right boundary. An edge
// down to the highest node already reached between them removes the minimum, and the stretch then
// continues as two, one on each side of q.
void handle_downward_minimum(sweep_state& s, YF_VU_NODE* q) {
    int l = 0, r = 0;
    locate(s, q, l, r);
    if (s.errors != 0) return;
    if (s.records[static_cast<std::size_t>(l)].type != 1 || s.records[static_cast<std::size_t>(r)].type != 0) {
        ++s.errors;  // "Unexpected directions around downward min"
        return;
    }
    // The search covers both boundaries and the finished peaks between them. Nodes at v = 1 on the
    // left, 3 on a peak and 2 on the right lead to the peak. On a tie the earlier choice stays.
    int best = r;
    for (int i = l; i != r && i != -1; i = s.records[static_cast<std::size_t>(i)].next) {
        const active_record& rec = s.records[static_cast<std::size_t>(i)];
        const active_record& b = s.records[static_cast<std::size_t>(best)];
        if (rec.node != nullptr &&
            (b.node == nullptr || yf_sweep_compare(s.pos(b.node), s.pos(rec.node)) < 0))
            best = i;
    }
    YF_VU_NODE* target = s.records[static_cast<std::size_t>(best)].node;
    if (target == nullptr) {
        ++s.errors;
        return;
    }
    YF_VU_NODE *x = nullptr, *y = nullptr;
    join_nodes(s.set, q, target, x, y);
    ++s.edges_added;
    active_record& chosen = s.records[static_cast<std::size_t>(best)];
    // After an upward minimum two neighbouring records stand on the same node. The one that
    // follows fpred is the one to adjust.
    if (chosen.type == 0) {
        const int before = chosen.previous;
        if (before >= 0 && s.records[static_cast<std::size_t>(before)].node == chosen.node) best = before;
    }
    // The new edge takes over the fpred side of the target, so a record following fpred has to
    // continue from y. Records following fsucc can keep their node.
    if (s.records[static_cast<std::size_t>(best)].type == 1) s.records[static_cast<std::size_t>(best)].node = y;
    // In the same way q keeps the fsucc side of its vertex and x receives the fpred side.
    const int a = s.add(q, 0);
    const int b = s.add(x, 1);
    link_four(s, l, a, b, r);
}

// Works on copies, so sorting leaves the order of the source array unchanged.
std::vector<YF_EXTREME> records_of(YF_STRUCT_ARRAY* array) {
    std::vector<YF_EXTREME> out;
    for (int i = 0; i < array->count(); ++i) out.push_back(*static_cast<YF_EXTREME*>(array->get_member_pointer(i)));
    return out;
}

}  // namespace

// Order of the sweep: by v first, then by u when v agrees within the tolerance. (0,1) comes before
// (5,1), and (0,2) after it. A level bottom edge therefore has one lowest end, its left one.
int yf_sweep_compare(const PAR_POS& p, const PAR_POS& q) {
    const double dv = q.v - p.v, du = q.u - p.u;
    if (dv > sweep_tol) return -1;
    if (dv < -sweep_tol) return 1;
    if (du > sweep_tol) return -1;
    if (du < -sweep_tol) return 1;
    return 0;
}

// Appends to minima and adds to both counts, so the caller must clear them first. Null entries are
// skipped.
void yf_vu_collect_minima(YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame, YF_STRUCT_ARRAY* minima, int& reflex_count,
                          int& convex_count, int skip_triangles) {
    int unused_reflex = 0, unused_convex = 0;
    for (int i = 0; i < faces->count(); ++i) {
        void* p = nullptr;
        faces->read(i, p);
        if (p == nullptr) continue;
        collect_extremes(static_cast<YF_VU_NODE*>(p), frame, minima, nullptr, reflex_count, convex_count,
                         unused_reflex, unused_convex, skip_triangles);
    }
}

// Adds edges until no reflex minimum is left, sweeping once from bottom to top. A caller that
// passes minima must pass the matching counts too, because reflex_count decides whether the sweep
// runs. With null minima both are gathered here and the passed counts are ignored.
int yf_vu_half_regularize_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame, int,
                                YF_STRUCT_ARRAY* minima, int reflex_count, int convex_count) {
    triangulation_statics& w = work();
    const int no_common = yf_common_facet_edge_option() ? 0 : 1;
    w.sweep1.reset(frame, set);
    if (minima == nullptr) {
        minima = &w.minima;
        minima->clear();
        reflex_count = convex_count = 0;
        yf_vu_collect_minima(faces, frame, minima, reflex_count, convex_count, 0);
    }
    int reflex_max = 0, convex_max = 0;
    // Maxima are gathered before the sweep adds edges, so they describe the loops as they were
    // passed in.
    if (no_common) {
        w.sweep2.reset(frame, set);
        w.maxima.clear();
        int unused_reflex = 0, unused_convex = 0;
        for (int i = 0; i < faces->count(); ++i) {
            void* p = nullptr;
            faces->read(i, p);
            if (p != nullptr)
                collect_extremes(static_cast<YF_VU_NODE*>(p), frame, nullptr, &w.maxima, unused_reflex,
                                 unused_convex, reflex_max, convex_max, 0);
        }
    }
    // Without a reflex minimum there is nothing to remove, and the maxima are not joined either.
    if (reflex_count == 0) return 0;
    std::vector<YF_EXTREME> order = records_of(minima);
    // Lowest first; at one position the downward (type 1) minima before the upward ones.
    std::stable_sort(order.begin(), order.end(), [&](const YF_EXTREME& a, const YF_EXTREME& b) {
        const int c = yf_sweep_compare(frame_pos(frame, a.node), frame_pos(frame, b.node));
        if (c != 0) return c < 0;
        return a.type > b.type;
    });
    // After the first error the handlers return without adding anything; edges already made remain
    // and are counted.
    for (const YF_EXTREME& e : order) {
        if (e.type == 0) handle_upward_minimum(w.sweep1, e.node);
        else if (e.type == 1) handle_downward_minimum(w.sweep1, e.node);
        else ++w.sweep1.errors;  // "Unexpected extreme type"
    }
    if (no_common && convex_max > 0) {
        std::vector<YF_EXTREME> highest = records_of(&w.maxima);
        std::stable_sort(highest.begin(), highest.end(), [&](const YF_EXTREME& a, const YF_EXTREME& b) {
            const int c = yf_sweep_compare(frame_pos(frame, a.node), frame_pos(frame, b.node));
            if (c != 0) return c < 0;
            return a.type > b.type;
        });
        // The two highest maxima are joined only where the segment runs inside their face: the
        // boundary between two peaks can rise above the line that joins them.
        YF_VU_NODE* first = highest.size() >= 2 ? highest[highest.size() - 1].node : nullptr;
        YF_VU_NODE* second = highest.size() >= 2 ? highest[highest.size() - 2].node : nullptr;
        // Peaks that follow each other in the loop already share an edge, so a join would only
        // double it.
        if (first != nullptr && first->fsucc() != second && second->fsucc() != first &&
            yf_vu_clear_diagonal(first, second)) {
            YF_VU_NODE *x = nullptr, *y = nullptr;
            join_nodes(set, first, second, x, y);
            ++w.sweep2.edges_added;
        }
        w.maxima.clear();
    }
    // The join of two maxima is tallied in sweep2 and is not part of this count.
    return w.sweep1.edges_added;
}

// Sweeps one loop at a time, so a minimum can only be joined to a node of its own loop.
int yf_vu_half_regularize_individual_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame) {
    triangulation_statics& w = work();
    int total = 0;
    std::vector<YF_VU_NODE*> loops;
    for (int i = 0; i < faces->count(); ++i) {
        void* p = nullptr;
        faces->read(i, p);
        if (p != nullptr) loops.push_back(static_cast<YF_VU_NODE*>(p));
    }
    for (YF_VU_NODE* loop : loops) {
        if (loop_is_triangle(loop)) continue;
        w.sweep1.reset(frame, set);
        w.minima.clear();
        w.single_face.clear();
        w.single_face.add(loop);
        int reflex = 0, convex = 0;
        yf_vu_collect_minima(&w.single_face, frame, &w.minima, reflex, convex, 0);
        // A loop with a single convex minimum and no reflex one is already regular from below.
        if (convex == 1 && reflex == 0) continue;
        // The minima just collected are passed on with their counts, which saves a second walk
        // round the loop.
        total += yf_vu_half_regularize_faces(set, &w.single_face, frame, 0, &w.minima, reflex, convex);
    }
    return total;
}

// The next call of work() builds new storage, so sweeps can still be run afterwards.
void yf_vutri_free_storage() {
    delete statics;
    statics = nullptr;
}
