// Bounded walks round vertices, along loops and partner rings (see bounded_walks.hxx).
#include "solcore/bounded_walks.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_internal.hxx"

namespace {

// Walks shorter than this never count their bound: no vertex, loop or ring of a model that a
// person builds has so many coedges, and counting the body's coedges on every short walk would
// make each walk as dear as the body is large.
constexpr int free_steps = 256;

BODY* body_of(const COEDGE* c) {
    ENTITY* top = get_owner(const_cast<COEDGE*>(c));
    return top != nullptr && top->identity(1) == BODY_TYPE ? static_cast<BODY*>(top) : nullptr;
}

} // namespace

void walk_bound::step() {
    if (steps_ >= limit_) sys_error(error_);
    ++steps_;
}

int coedge_walk_bound(const COEDGE* c) {
    if (c == nullptr) return 0;
    if (BODY* body = body_of(c)) {
        ENTITY_LIST coedges;
        get_coedges(body, coedges);
        // A coedge that its body's lists do not reach (a broken owner link) still counts.
        coedges.add(const_cast<COEDGE*>(c));
        return coedges.count();
    }
    return static_cast<int>(solcore_topology::connected_coedges(const_cast<COEDGE*>(c)).size());
}

void coedge_walk_bound_counter::step() {
    ++steps_;
    if (steps_ <= free_steps) return;
    if (limit_ < 0) limit_ = coedge_walk_bound(first_);
    if (steps_ > limit_) sys_error(error_);
}

COEDGE* step_round_vertex(COEDGE* x, const VERTEX* v, COEDGE*& neighbour) {
    neighbour = nullptr;
    if (x == nullptr) return nullptr;
    neighbour = x->end() == v ? x->next() : x->previous();
    return neighbour != nullptr ? neighbour->partner() : nullptr;
}

vertex_walk walk_round_vertex(COEDGE* first, const VERTEX* v, err_mess_type error,
                              const std::function<bool(COEDGE*)>& visit) {
    vertex_walk result;
    if (first == nullptr) {
        result.end = walk_end::open;
        return result;
    }
    coedge_walk_bound_counter bound(first, error);
    // A walk that starts from a coedge leaving v visits coedges leaving v: a coedge of an edge
    // that starts and ends at v leaves it too (a walk from one of them is a leaving walk), and
    // the walk steps on from it as from any leaving coedge (by its previous), rather than
    // turning back by its next. Such an edge has two coedges round v, so the walk closes on
    // coming back to its first coedge, not to its first coedge's edge.
    const bool leaving = first->start() == v;
    for (COEDGE* x = first;;) {
        bound.step();
        result.last = x;
        if (!visit(x)) {
            result.end = walk_end::stopped;
            return result;
        }
        COEDGE* neighbour = nullptr;
        COEDGE* next = nullptr;
        if (leaving && x->start() == v && x->end() == v) {
            neighbour = x->previous();
            next = neighbour != nullptr ? neighbour->partner() : nullptr;
        } else {
            next = step_round_vertex(x, v, neighbour);
        }
        if (next == nullptr) {
            result.end = walk_end::open;
            result.neighbour = neighbour;
            return result;
        }
        if (next == first) {
            result.end = walk_end::closed;
            return result;
        }
        x = next;
    }
}

namespace {

template <class Link>
walk_end walk_links(COEDGE* first, err_mess_type error, const std::function<bool(COEDGE*)>& visit, Link link) {
    if (first == nullptr) return walk_end::open;
    coedge_walk_bound_counter bound(first, error);
    for (COEDGE* x = first;;) {
        bound.step();
        if (!visit(x)) return walk_end::stopped;
        x = link(x);
        if (x == nullptr) return walk_end::open;
        if (x == first) return walk_end::closed;
    }
}

} // namespace

walk_end walk_loop(COEDGE* first, err_mess_type error, const std::function<bool(COEDGE*)>& visit, bool backward) {
    if (backward) return walk_links(first, error, visit, [](COEDGE* x) { return x->previous(); });
    return walk_links(first, error, visit, [](COEDGE* x) { return x->next(); });
}

walk_end walk_partner_ring(COEDGE* first, err_mess_type error, const std::function<bool(COEDGE*)>& visit) {
    return walk_links(first, error, visit, [](COEDGE* x) { return x->partner(); });
}
