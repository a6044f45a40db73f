// Walks round a vertex, along a loop or a partner ring, and along any chain or list, bounded by
// the number of things they can visit: the coedges of the body walked in, or the length given.
// Reaching the bound raises the caller's error, so broken topology never loops for ever and
// never passes for a closed ring; a missing partner is an open fan, never a dereference.
#pragma once

#include "solcore/export.hxx"

#include <functional>
#include <unordered_set>

#include "solcore/errors.hxx"

class COEDGE;
class VERTEX;

// A count of steps with a limit: the step past the limit raises `error`.
class SOLCORE_API walk_bound {
  public:
    walk_bound(int limit, err_mess_type error) : limit_(limit), error_(error) {}
    void step();
    int steps() const { return steps_; }
    int limit() const { return limit_; }

  private:
    int limit_;
    err_mess_type error_;
    int steps_ = 0;
};

// The number of coedges a walk from c can visit: those of the body c lies in (its faces' loops
// and its wires), or, for a coedge outside any body, those connected to it. 0 for null.
SOLCORE_API int coedge_walk_bound(const COEDGE* c);

// A walk over coedges bounded by coedge_walk_bound of its first coedge. The bound is only
// counted once a walk has taken more steps than a ring of an ordinary model has, so a short
// walk costs nothing more than its steps.
class SOLCORE_API coedge_walk_bound_counter {
  public:
    coedge_walk_bound_counter(const COEDGE* first, err_mess_type error) : first_(first), error_(error) {}
    void step();
    int steps() const { return steps_; }

  private:
    const COEDGE* first_;
    err_mess_type error_;
    int steps_ = 0;
    int limit_ = -1; // counted on demand
};

// One step round vertex v: the neighbour of x in its loop at v (its previous coedge when x
// starts at v, its next when it ends there) is stored in `neighbour`, and the neighbour's
// partner, the next coedge round v, is returned; null when either is missing.
SOLCORE_API COEDGE* step_round_vertex(COEDGE* x, const VERTEX* v, COEDGE*& neighbour);

// How a walk ended.
enum class walk_end {
    closed,  // came back to the first coedge
    open,    // a missing partner or neighbour: the fan, loop or ring has a free end
    stopped, // the visitor asked to stop
};

struct SOLCORE_API vertex_walk {
    walk_end end = walk_end::closed;
    COEDGE* last = nullptr;      // the last coedge visited
    COEDGE* neighbour = nullptr; // at an open end: the neighbour whose partner is missing
};

// Walks round v from `first`, which is visited first; each later coedge is the partner of the
// previous one's neighbour at v. `visit` returns false to stop. The walk closes when it comes
// back to `first`. A walk from a coedge that starts at v visits coedges that start there (those
// of an edge that starts and ends at v included, both of them); from one that only ends there,
// coedges that end there.
SOLCORE_API vertex_walk walk_round_vertex(COEDGE* first, const VERTEX* v, err_mess_type error,
                                          const std::function<bool(COEDGE*)>& visit);

// Walks `first`'s loop through next (previous when `backward`) until it comes back to `first`
// or meets a missing link; every coedge is visited once, `first` first.
SOLCORE_API walk_end walk_loop(COEDGE* first, err_mess_type error, const std::function<bool(COEDGE*)>& visit,
                               bool backward = false);
// Walks the partner ring of `first` the same way.
SOLCORE_API walk_end walk_partner_ring(COEDGE* first, err_mess_type error, const std::function<bool(COEDGE*)>& visit);

// Walks a chain of records linked by `next` from `first` until null or back at `first`, at
// most `limit` of them (the chain's known length); one more raises `error`.
template <class T, class Next, class Visit>
SOLCORE_API walk_end walk_chain(T* first, Next next, int limit, err_mess_type error, Visit visit) {
    walk_bound bound(limit, error);
    for (T* item = first; item != nullptr;) {
        bound.step();
        if (!visit(item)) return walk_end::stopped;
        item = next(item);
        if (item == first) return walk_end::closed;
    }
    return walk_end::open;
}

// The number of distinct records of a chain from `first` (stopping at null or at a record met
// before): the bound of a chain whose length nothing records.
template <class T, class Next>
SOLCORE_API int distinct_chain_length(T* first, Next next) {
    std::unordered_set<const T*> seen;
    for (T* item = first; item != nullptr && seen.insert(item).second; item = next(item)) {
    }
    return static_cast<int>(seen.size());
}
