// Priority subdivision of a triangulated domain, the parametric flip tests that follow each
// split, grading by aspect ratio, splitting by parameter length and area-weighted smoothing.
#include "mesh_engine/vu_subdivide.hxx"

#include <algorithm>

#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/vu_flip.hxx"

namespace {

constexpr int max_smoothing_sweeps = 5;
// Compared with the squared shift divided by the total weight, so a vertex with total weight 1
// counts as settled once it moves less than about 0.045.
constexpr double smoothing_settled = 0.002;
constexpr double max_grading_ratio = 0.8;

// Scratch list created by the first smoothing call and kept for later ones until
// yf_iter_free_storage. Calls share it, so two must not overlap.
YF_VU_ARRAY* smoothing_vertices = nullptr;

PAR_POS in_frame(YF_VU_SET* set, const PAR_POS& p, int frame) { return set->external_par_pos(p, frame); }

// Swaps the diagonal of the two triangles at p's edge when the other diagonal gives strictly
// better quality. On a tie the edge stays, so repeated passes cannot swap it back and forth. Fixed
// edges and edges next to a larger face are left alone.
int flip_if_better(YF_VU_NODE* p, YF_VU_SET* set, int frame) {
    if (!yf_both_faces_triangles(p)) return 0;
    YF_VU_NODE* m = p->edge_mate();
    if (p->get_fixed() || m->get_fixed()) return 0;
    YF_VU_NODE* p2 = p->fsucc()->fsucc();
    YF_VU_NODE* m2 = m->fsucc()->fsucc();
    // Without a set the quality is measured on raw parameters, otherwise on positions mapped into
    // the given frame.
    auto at = [&](YF_VU_NODE* n) { return set != nullptr ? in_frame(set, n->get_par_pos(), frame) : n->get_par_pos(); };
    double present = 0.0, other = 0.0;
    yf_quad_quality(at(p), at(m2), at(m), at(p2), &present, &other);
    if (!(other > present)) return 0;
    yf_flip_diagonal(p);
    return 1;
}

// The grading test: the edge is split when the better of its two triangles is worse than the
// ratio and the four triangles of the split (each flipped where that helps) would be better.
int aspect_ratio_test(YF_VU_NODE* p, void* data, double& value, PAR_POS& a, PAR_POS& b) {
    auto* d = static_cast<YF_TRANSFORMED_FLIP_DATA*>(data);
    if (!yf_both_faces_triangles(p)) return 0;
    YF_VU_SET* set = d->set;
    auto at = [&](const PAR_POS& x) { return in_frame(set, x, d->frame); };
    auto nat = [&](YF_VU_NODE* n) { return at(n->get_par_pos()); };
    YF_VU_NODE* p1 = p->fsucc();
    YF_VU_NODE* p2 = p1->fsucc();
    YF_VU_NODE* m = p1->vsucc();
    YF_VU_NODE* m1 = m->fsucc();
    YF_VU_NODE* m2 = m1->fsucc();
    const double qa = yf_triangle_quality(nat(p), nat(p1), nat(p2), nullptr);
    const double qb = yf_triangle_quality(nat(m), nat(m1), nat(m2), nullptr);
    // The lower quality decides: triangles of 0.9 and 0.3 give q = 0.3, so with a ratio of 0.5 the
    // edge remains a candidate.
    const double q = std::min(qa, qb);
    if (q > d->ratio) return 0;
    bool by_centroid = false;
    // The weighted mean of both centroids becomes one point for both sides. Weights 1 and 3 with u
    // = 0 and u = 4 give u = 3. Seam edges are excluded because their two sides lie at different
    // parameter positions.
    if (d->use_centroids && !p->get_seam()) {
        PAR_POS c1, c2;
        double w1 = 0.0, w2 = 0.0;
        centroid(p, c1, w1);
        centroid(m, c2, w2);
        if (w1 > 0.0 && w2 > 0.0) {
            a = PAR_POS((w1 * c1.u + w2 * c2.u) / (w1 + w2), (w1 * c1.v + w2 * c2.v) / (w1 + w2));
            b = a;
            by_centroid = true;
        }
    }
    // Each side takes the midpoint of its own use of the edge, so the two points may differ across
    // a seam.
    if (!by_centroid) {
        a = interpolate(p->get_par_pos(), p1->get_par_pos(), 0.5);
        b = interpolate(m->get_par_pos(), m1->get_par_pos(), 0.5);
    }
    const PAR_POS A = at(a), B = at(b);
    struct outer {
        YF_VU_NODE* o;
        PAR_POS apex;
    };
    double best = 1.0;
    // Each of the four outer edges forms one new triangle with the split point, and the worst of
    // the four sets best.
    for (const outer& side : {outer{p1, A}, outer{p2, A}, outer{m1, B}, outer{m2, B}}) {
        YF_VU_NODE* o = side.o;
        YF_VU_NODE* mate = o->edge_mate();
        double v = 0.0;
        // A fixed outer edge cannot be flipped after the split, so its triangle counts as it
        // stands.
        if (mate->get_fixed()) {
            v = yf_triangle_quality(side.apex, nat(o), nat(o->fsucc()), nullptr);
        } else {
            // The flip that follows a split can pick either diagonal, so the better one counts.
            YF_VU_NODE* w = mate->fsucc()->fsucc();
            double present = 0.0, flipped = 0.0;
            yf_quad_quality(side.apex, nat(o), nat(w), nat(mate), &present, &flipped);
            v = std::max(present, flipped);
        }
        best = std::min(best, v);
    }
    if (!(best > q)) return 0;
    // The gain is the urgency: q = 0.3 and best = 0.55 give 0.25.
    value = best - q;
    return 1;
}

// data points to the squared maximum length, which avoids a square root. With a maximum of 2 it
// holds 4; an edge of length 3 gives 9 and is split at its middle, while one of exactly 2 is left.
// The points a and b are meaningful only when the result is 1.
int edge_length_test(YF_VU_NODE* p, void* data, double& value, PAR_POS& a, PAR_POS& b) {
    const double max_sq = *static_cast<double*>(data);
    YF_VU_NODE* p1 = p->fsucc();
    const PAR_VEC d = p1->get_par_pos() - p->get_par_pos();
    a = p->get_par_pos() + d / 2.0;
    if (!(d % d > max_sq)) return 0;
    YF_VU_NODE* m = p->edge_mate();
    b = interpolate(m->get_par_pos(), m->fsucc()->get_par_pos(), 0.5);
    value = d % d;
    return 1;
}

}  // namespace

// Queues a failing edge under value * factor. The heap gives out the smallest key first, so a
// factor of -1 puts the largest value first. The mark on both uses tells a live entry from a stale
// one.
void YF_SUBDIVIDER::consider(YF_VU_NODE* n) {
    double value = 0.0;
    PAR_POS a, b;
    if (test(n, data, value, a, b) == 0) return;
    add(value * factor, n);
    n->set_pmark(1);
    n->edge_mate()->set_pmark(1);
}

// The queue also holds entries of edges that were split, re-queued under a new key or passed
// their test after a neighbour's split (their mark is cleared, or their test now passes): only
// a marked edge that still fails means the bound cut the subdivision short. Used once the run
// stops, so the queue is emptied.
bool YF_SUBDIVIDER::edge_still_failing() {
    double key = 0.0;
    void* datum = nullptr;
    while (remove_min(key, datum)) {
        auto* n = static_cast<YF_VU_NODE*>(datum);
        double value = 0.0;
        PAR_POS a, b;
        if (n->get_pmark() && test(n, data, value, a, b) != 0) return true;
    }
    return false;
}

// Takes the most urgent edge, splits it, cuts both neighbouring triangles and queues the edges
// around the new vertex, until the queue is empty or the split limit is reached. Entries are never
// searched for and removed; they are checked when they come out.
int YF_SUBDIVIDER::run() {
    set->clear_pmark();
    // Each interior edge once, from the first of its two uses in set order (bmark: visited).
    set->for_each_live([](YF_VU_NODE* n) { n->set_bmark(0); });
    set->for_each_live([&](YF_VU_NODE* n) {
        n->set_bmark(1);
        YF_VU_NODE* m = n->edge_mate();
        if (m->get_bmark() || n->get_exterior() || m->get_exterior()) return;
        consider(n);
    });
    set->for_each_live([](YF_VU_NODE* n) { n->set_bmark(0); });
    for (;;) {
        double key = 0.0;
        void* datum = nullptr;
        // Tested before an entry is taken, so that edge_still_failing sees the whole remaining
        // queue.
        if (split_count >= yf_max_subdivision_splits) {
            limit_reached = edge_still_failing() ? 1 : 0;
            break;
        }
        if (!remove_min(key, datum)) break;
        auto* n = static_cast<YF_VU_NODE*>(datum);
        // The edge was split or found to pass since this entry was added, so the entry is stale.
        if (!n->get_pmark()) continue;
        double value = 0.0;
        PAR_POS a, b;
        YF_VU_NODE* m = n->edge_mate();
        if (test(n, data, value, a, b) == 0) {
            n->set_pmark(0);
            m->set_pmark(0);
            continue;
        }
        const double v = value * factor;
        // The edge has become less urgent since it was queued. With a factor of -1, an entry at -9
        // whose value is now 4 goes back in at -4 and waits its turn; its marks stay set.
        if (v > key) {
            add(v, n);
            continue;
        }
        n->set_pmark(0);
        m->set_pmark(0);
        // The outer corners are read now because splitting the edge changes the successors of n
        // and m.
        YF_VU_NODE* p1 = n->fsucc();
        YF_VU_NODE* p2 = p1->fsucc();
        YF_VU_NODE* m1 = m->fsucc();
        YF_VU_NODE* m2 = m1->fsucc();
        YF_VU_NODE *x = nullptr, *y = nullptr, *at = n;
        set->split_edge(at, x, y, a, b);
        ++split_count;
        YF_VU_NODE *j1 = nullptr, *j2 = nullptr;
        // Joining the split point to both opposite corners turns the two triangles back into
        // triangles, four in all, as the flip tests require.
        set->join(x, p2, j1, j2);
        set->join(y, m2, j1, j2);
        // Flips go first, so the edges queued below are those that remain around the new vertex.
        if (update != nullptr)
            for (YF_VU_NODE* o : {p1, p2, m1, m2}) update(o, data);
        yf_vu_for_each_in_vertex_loop(x, [&](YF_VU_NODE* u) {
            if (!u->get_exterior() && !u->edge_mate()->get_exterior()) consider(u);
        });
    }
    return split_count;
}

int yf_subdivide_domain(YF_VU_SET* set, YF_SUBDIVIDE_TEST test, void* data, double factor,
                        YF_SUBDIVIDE_UPDATE update, int report_split_limit) {
    // A missing set or test, or a set without nodes, counts as zero splits.
    if (set == nullptr || test == nullptr || set->last_in_set() == nullptr) return 0;
    YF_SUBDIVIDER subdivider(set, test, data, factor, update);
    const int splits = subdivider.run();
    // A run stopped by the limit leaves marks on edges still queued, so they are removed here.
    set->clear_pmark();
    if (subdivider.limit_reached && report_split_limit) sys_warning(yf_mesh_error(YF_MESH_SPLIT_LIMIT));
    return splits;
}

// The subdivider hands its test data to the update as well. Here that may be a plain length, so it
// is ignored.
int yf_parametric_flip(YF_VU_NODE* node, void*) { return flip_if_better(node, nullptr, 0); }

int yf_transformed_parametric_flip(YF_VU_NODE* node, void* data) {
    auto* d = static_cast<YF_TRANSFORMED_FLIP_DATA*>(data);
    return flip_if_better(node, d->set, d->frame);
}

void yf_triangulate_by_parametric_edge_length(YF_VU_SET* set, double max_length) {
    // Lives on the stack, which is enough because the subdivision finishes before this function
    // returns.
    double max_sq = max_length * max_length;
    yf_subdivide_domain(set, edge_length_test, &max_sq, -1.0, yf_parametric_flip);
}

int yf_triangulate_by_parametric_aspect_ratio(YF_VU_SET* set, double ratio, int frame, int smooth, int flip) {
    // One record serves both the test and the flips, so both measure in the same frame. A
    // requested ratio of 0.95 is lowered to 0.8, and centroid split points are switched on.
    YF_TRANSFORMED_FLIP_DATA record{std::min(ratio, max_grading_ratio), 1, frame, set};
    const int n = yf_subdivide_domain(set, aspect_ratio_test, &record, -1.0, yf_transformed_parametric_flip);
    if (n > 0 && smooth) yf_smooth(set, 1, frame);
    if (n > 0 && flip) yf_flip_quads(set, 0, frame);
    return n;
}

void yf_smooth(YF_VU_SET* set, int all, int frame, int flips_settled) {
    if (set == nullptr) return;
    if (smoothing_vertices == nullptr) smoothing_vertices = new YF_VU_ARRAY;
    yf_vu_collect_vertices(set, smoothing_vertices, 1, 0, all, 0);
    // With no vertex to move, the flips are skipped too.
    if (smoothing_vertices->count() == 0) return;
    const int skip_grid = all ? 0 : 1;
    // Starts above the threshold so that the first sweep takes place.
    double measure = smoothing_settled + 1.0;
    for (int sweep = 0; sweep < max_smoothing_sweeps && measure > smoothing_settled; ++sweep) {
        measure = yf_smooth(set, smoothing_vertices);
        if (sweep == 0 && !flips_settled) {
            if (yf_flip_quads(set, skip_grid, frame) > 0) yf_vu_collect_vertices(set, smoothing_vertices, 1, 0, all, 0);
        } else {
            yf_flip_around_vertices(set, smoothing_vertices, skip_grid, frame);
        }
    }
}

// Moves each vertex to the weighted mean of its triangles' centroids and returns the largest
// relative shift. Vertices move one after another, so later ones already see the new places of
// earlier ones.
double yf_smooth(YF_VU_SET*, YF_VU_ARRAY* vertices) {
    double largest = 0.0;
    for (int i = 0; i < vertices->count(); ++i) {
        void* item = nullptr;
        vertices->read(i, item);
        auto* vertex = static_cast<YF_VU_NODE*>(item);
        if (vertex == nullptr) continue;
        double total = 0.0;
        double weighted_u = 0.0, weighted_v = 0.0;
        yf_vu_for_each_in_vertex_loop(vertex, [&](YF_VU_NODE* a) {
            PAR_POS c;
            double w = 0.0;
            centroid(a, c, w);
            total += w;
            // Offsets are taken from each use's own position, so the uses of a seam vertex, which
            // lie at different parameters, still combine into one shift.
            weighted_u += w * (c.u - a->u());
            weighted_v += w * (c.v - a->v());
        });
        // Without positive weight there is no mean to divide by, and the vertex stays.
        if (!(total > 0.0)) continue;
        const PAR_VEC shift(weighted_u / total, weighted_v / total);
        // A shift of 0.5 with total weight 2 gives 0.125. This is recorded before the fold test,
        // so a shift that is taken back still counts.
        largest = std::max(largest, (shift % shift) / total);
        yf_vu_for_each_in_vertex_loop(vertex, [&](YF_VU_NODE* a) { a->set_par_pos(a->get_par_pos() + shift); });
        bool folded = false;
        // A triangle whose area is no longer positive has collapsed or turned over, and then all
        // uses move back together.
        yf_vu_for_each_in_vertex_loop(vertex, [&](YF_VU_NODE* a) { folded = folded || !(area(a) > 0.0); });
        if (!folded) continue;
        yf_vu_for_each_in_vertex_loop(vertex, [&](YF_VU_NODE* a) { a->set_par_pos(a->get_par_pos() - shift); });
    }
    return largest;
}

// The pointer is reset so that the next smoothing call allocates a new list.
void yf_iter_free_storage() {
    delete smoothing_vertices;
    smoothing_vertices = nullptr;
}
