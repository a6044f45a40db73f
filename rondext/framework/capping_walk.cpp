// Where an end cap that starts from a side-cap segment should end: the spring segment across
// the blend whose capping position an edge walk over the blended body reaches before it reaches
// the side cap's own far end. Also the first and last interferences of a support's run.
#include <cmath>
#include <deque>

#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

namespace {

// The search starts with this depth; a node one edge step further has one less, and a node of
// depth 0 is dropped unexamined: nothing more than five steps away is reached.
constexpr int walk_depth = 6;
// Bounds the walk round one vertex (the fan of a manifold vertex is far smaller).
constexpr int fan_bound = 100000;

struct walk_node {
    COEDGE* coedge;
    double t;
    position at;
    double walked;
    int depth;
};

double edge_param_at(const COEDGE* c, bool at_start_vertex) {
    const EDGE* e = c->edge();
    const bool edge_start = (c->sense() == FORWARD) == at_start_vertex;
    return edge_start ? e->start_param() : e->end_param();
}

}  // namespace

int capping_edge_walk(COEDGE* c0, double t0, const position& p0, const capping_goal& a, const capping_goal& b,
                      int use_start) {
    std::deque<walk_node> queue;
    queue.push_back({c0, t0, p0, 0.0, walk_depth});
    int reached = -1;
    double reached_at = 0.0;
    while (!queue.empty()) {
        const walk_node n = queue.front();
        queue.pop_front();
        if (n.depth == 0 || (reached >= 0 && n.walked > reached_at)) continue;
        if (n.coedge == a.coedge && n.t == a.t) {
            reached = 1;
            reached_at = n.walked;
            continue;
        }
        if (n.coedge == b.coedge && n.t == b.t) {
            reached = 0;
            reached_at = n.walked;
            continue;
        }
        const bool increasing = (n.coedge->sense() == FORWARD) == (use_start != 0);
        auto ahead = [&](double t) { return increasing ? t > n.t : t < n.t; };
        bool to_goal = false;
        for (const capping_goal* g : {&a, &b}) {
            if (n.coedge == g->coedge && ahead(g->t)) {
                queue.push_back({g->coedge, g->t, g->point, n.walked + (g->point - n.at).len(), n.depth - 1});
                to_goal = true;
                break;
            }
        }
        if (to_goal) continue;
        VERTEX* v = use_start ? n.coedge->end() : n.coedge->start();
        const position pv = v->geometry()->coords();
        const double walked = n.walked + (pv - n.at).len();
        COEDGE* x = use_start ? n.coedge->next() : n.coedge->previous();
        for (int steps = 0; x != nullptr && x != n.coedge->partner() && steps < fan_bound; ++steps) {
            queue.push_back({x, edge_param_at(x, use_start != 0), pv, walked, n.depth - 1});
            COEDGE* across = x->partner();
            if (across == nullptr) break;
            x = use_start ? across->next() : across->previous();
        }
    }
    return reached;
}

blend_seg* bl_segment::find_endcap(blend_seg* seg, int use_start) const {
    if (seg == nullptr || !seg->sidecap()) return nullptr;
    blend_int* i = use_start ? seg->start() : seg->end();
    blend_int* j = use_start ? seg->end() : seg->start();
    if (i == nullptr || j == nullptr) return nullptr;
    // The containment on the side of an interference away from its segment.
    auto outer = [&](const blend_int* x, bool near_end) {
        const bool f = x->support()->fwd() != 0;
        const bool before = near_end ? (use_start != 0) == f : (use_start != 0) != f;
        return before ? x->global_before() : x->global_after();
    };
    if (outer(i, true).out() || outer(j, false).out()) return nullptr;
    blend_seg* best = nullptr;
    blend_int* best_k = nullptr;
    double best_distance = 0.0;
    int chain_steps = 0;
    for (bl_seg_chain* c = seg_chain_; c != nullptr && chain_steps < ring_walk_bound; c = c->next(), ++chain_steps)
        for_each_in_ring(c->seg(), [&](blend_seg* s) {
            if (!s->spring() || s->support() == seg->support()) return;
            blend_int* k = use_start ? s->start() : s->end();
            if (k == nullptr || !outer(k, true).out()) return;
            const double d = (k->point() - i->point()).len();
            if (best == nullptr || d < best_distance) {
                best = s;
                best_k = k;
                best_distance = d;
            }
        });
    if (best == nullptr) return nullptr;
    double t0 = 0.0, ta = 0.0, tb = 0.0;
    COEDGE* c0 = i->capping_coed(use_start, t0);
    COEDGE* ca = best_k->capping_coed(!use_start, ta);
    COEDGE* cb = j->capping_coed(!use_start, tb);
    if (c0 == nullptr || ca == nullptr) return nullptr;
    const capping_goal goal_a{ca, ta, best_k->point()};
    const capping_goal goal_b{cb, tb, j->point()};
    return capping_edge_walk(c0, t0, i->point(), goal_a, goal_b, use_start) == 1 ? best : nullptr;
}

namespace {

// The first segment, in ring order, of the first ring holding one along the support.
blend_seg* first_along(bl_seg_chain* chains, const support_entity* s) {
    int chain_steps = 0;
    for (bl_seg_chain* c = chains; c != nullptr && chain_steps < ring_walk_bound; c = c->next(), ++chain_steps) {
        blend_seg* found = nullptr;
        for_each_in_ring(c->seg(), [&](blend_seg* x) {
            if (found == nullptr && x->support() == s) found = x;
        });
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

blend_int* bl_segment::first_int(support_entity* s) const {
    blend_seg* from = first_along(seg_chain_, s);
    if (from == nullptr) return nullptr;
    blend_seg* x = from->prev();
    for (int steps = 0; x != nullptr && x != from && steps < ring_walk_bound; ++steps, x = x->prev())
        if (x->support() != s) return x->end();
    return s->reversed() ? s->last_int() : s->interferences();
}

blend_int* bl_segment::last_int(support_entity* s) const {
    blend_seg* from = first_along(seg_chain_, s);
    if (from == nullptr) return nullptr;
    blend_seg* x = from->next();
    for (int steps = 0; x != nullptr && x != from && steps < ring_walk_bound; ++steps, x = x->next())
        if (x->support() != s) return x->start();
    return s->reversed() ? s->interferences() : s->last_int();
}
