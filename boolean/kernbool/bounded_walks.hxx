// Walks of coedge cycles (a partner ring, a loop, the coedges round a wire vertex) that cannot
// run forever: a walk that comes back to a coedge other than its start raises the caller's
// error instead of going round again.
#pragma once

#include "setrix/tidy_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"

#include <unordered_set>
#include <vector>

// The first coedge of the cycle from `start` (itself included unless skip_start) for which
// `match` holds, or null. `step` gives the next coedge; the cycle ends at null or back at
// `start`; meeting another coedge twice raises `broken`.
template <class Step, class Match>
COEDGE* find_in_cycle(COEDGE* start, bool skip_start, Step&& step, Match&& match, err_mess_type broken) {
    if (start == nullptr) return nullptr;
    if (!skip_start && match(start)) return start;
    std::unordered_set<const COEDGE*> seen{start};
    for (COEDGE* c = step(start); c != nullptr && c != start; c = step(c)) {
        if (!seen.insert(c).second) sys_error(broken);
        if (match(c)) return c;
    }
    return nullptr;
}

// Every coedge of the cycle from `start`, in walk order.
template <class Step>
std::vector<COEDGE*> cycle_of(COEDGE* start, Step&& step, err_mess_type broken) {
    std::vector<COEDGE*> cycle;
    find_in_cycle(
        start, false, step,
        [&cycle](COEDGE* c) {
            cycle.push_back(c);
            return false;
        },
        broken);
    return cycle;
}

// The coedges from `start` along next links, to a null link or back at `start` (a loop's ring);
// links that come back elsewhere raise BROKEN_LOOP_RING.
inline std::vector<COEDGE*> next_chain(COEDGE* start) {
    return cycle_of(start, [](COEDGE* c) { return c->next(); }, tidy_error_code(BROKEN_LOOP_RING));
}
