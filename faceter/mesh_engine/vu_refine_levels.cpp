// Refinement of a finished mesh by whole levels: edges failing a state's test are bisected
// (recursively, to a bounded depth), faces that ask for it get their longest edge halved, and
// every face that received new nodes is triangulated again (in grid mode: every triangle, and
// the grid faces that asked).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "mesh_engine/face_mesher.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "meshor/refinement.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "solcore/tolerance.hxx"

int yf_max_refinement_nodes = 1 << 22;

namespace {

constexpr int level_lock = 1;
constexpr double straight_sine = 1e-9;
constexpr double ear_area_margin = 0.0001;
constexpr double coincident_par = 1e-12;

bool is_new(const YF_VU_NODE* n) { return n->get_pmark() != 0; }

// An interior edge seen from the first of its faces, with neither end made in this level. An
// edge on a null (pole) side is never halved: its ends are one point, whose normals can differ
// for ever (a cone's apex has none), so its halves would fail again at every depth.
bool eligible(YF_VU_NODE* f) {
    YF_VU_NODE* f1 = f->fsucc();
    YF_VU_NODE* mate = f1->vsucc();
    return !is_new(f) && !is_new(f1) && !f->get_null() && !mate->get_null() && !mate->marked() &&
           !mate->get_exterior();
}

// An edge whose two ends are one model point (a side of the parameter box that the surface
// collapses to a point without its nodes being flagged null, as where a lemon torus meets its
// axis) is never halved, for the reason a null side is not: its halves are that point again.
bool collapsed_edge(YF_VU_SET* set, YF_VU_NODE* f) {
    YF_MESH_ENGINE_FACE* face = YF_MESH_ENGINE_FACE::of(set);
    if (face == nullptr) return false;
    const position a = face->external_position(f), b = face->external_position(f->fsucc());
    return (b - a).len_sq() <= resabs * resabs;
}

// The face pass may also halve an edge towards a face visited before it: that face then holds
// a new node and is triangulated again like every face that does.
bool splittable_for_face(YF_VU_NODE* f) {
    YF_VU_NODE* f1 = f->fsucc();
    return !is_new(f) && !is_new(f1) && !f->get_null() && !f1->vsucc()->get_null() && !f1->vsucc()->get_exterior();
}

void split_in_level(YF_VU_SET* set, YF_VU_NODE* f, YF_VU_NODE*& x) {
    YF_VU_NODE *at = f, *y = nullptr;
    set->split_edge(at, x, y, 0.5);
    x->set_pmark(1);
    y->set_pmark(1);
    x->set_mark(1);
}

struct level_run {
    YF_VU_SET* set;
    YF_REFINEMENT_STATE* state;
    int depth_reached = 0;
    int node_limit_reached = 0;

    bool full() {
        if (set->node_count() < yf_max_refinement_nodes) return false;
        node_limit_reached = 1;
        return true;
    }

    void bisect(YF_VU_NODE* f, int depth) {
        if (collapsed_edge(set, f)) return;
        if (full()) {
            state->unresolved = 1;
            return;
        }
        if (state->test_edge(f) == 0) return;
        if (depth >= yf_max_bisection_depth) {
            depth_reached = 1;
            state->unresolved = 1;
            return;
        }
        YF_VU_NODE* x = nullptr;
        split_in_level(set, f, x);
        bisect(f, depth + 1);
        bisect(x, depth + 1);
    }
};

double half_turn(const PAR_POS& a, const PAR_POS& b, const PAR_POS& c) { return 0.5 * cross(a, b, c); }

bool same_par_pos(const PAR_POS& a, const PAR_POS& b) {
    return std::fabs(a.u - b.u) <= coincident_par && std::fabs(a.v - b.v) <= coincident_par;
}

// Whether another node of the loop lies in the ear a, a+1, a+2 or on its cut: a new node on
// the edge the cut would close (an obtuse corner opposite a halved long edge) would otherwise
// let the cut rebuild the triangle that was split and leave a sliver along the halved edge.
bool ear_holds_node(YF_VU_NODE* a) {
    YF_VU_NODE* b = a->fsucc();
    YF_VU_NODE* c = b->fsucc();
    const PAR_POS &pa = a->get_par_pos(), &pb = b->get_par_pos(), &pc = c->get_par_pos();
    const double slack = -1e-9 * std::fabs(cross(pa, pb, pc));
    yf_vu_loop_guard guard(a);
    for (YF_VU_NODE* k = c->fsucc(); k != a; k = k->fsucc(), guard.step()) {
        const PAR_POS& pk = k->get_par_pos();
        if (same_par_pos(pk, pa) || same_par_pos(pk, pb) || same_par_pos(pk, pc)) continue;
        if (cross(pa, pb, pk) >= slack && cross(pb, pc, pk) >= slack && cross(pc, pa, pk) >= slack) return true;
    }
    return false;
}

// Cuts a face that received new nodes into triangles, ear by ear; returns the cuts made.
int ear_cut_face(YF_VU_SET* set, YF_VU_NODE* start) {
    std::vector<YF_VU_NODE*> old_nodes;
    for (YF_VU_NODE* n : yf_vu_face_loop_nodes(start))
        if (!is_new(n)) old_nodes.push_back(n);
    double remaining = old_nodes.size() == 3
                           ? half_turn(old_nodes[0]->get_par_pos(), old_nodes[1]->get_par_pos(),
                                       old_nodes[2]->get_par_pos())
                           : 0.0;
    int cuts = 0;
    YF_VU_NODE* walk_start = start;
    const int bound = 4 * yf_vu_face_loop_size(start);
    // The corner to cut at: the first acute ear that is not all the area left, else the least
    // obtuse ear; ears holding another node are passed over while any other ear is left.
    const auto choose_ear = [&](bool clear_only) -> YF_VU_NODE* {
        YF_VU_NODE* best = nullptr;
        double best_cos = -2.0;
        YF_VU_NODE* a = walk_start;
        yf_vu_loop_guard guard(walk_start);
        do {
            guard.step();
            YF_VU_NODE* b = a->fsucc();
            YF_VU_NODE* c = b->fsucc();
            const PAR_VEC ab = a->get_par_pos() - b->get_par_pos();
            const PAR_VEC cb = c->get_par_pos() - b->get_par_pos();
            const double lengths = std::sqrt((ab % ab) * (cb % cb));
            const double cosine = lengths > 0.0 ? (ab % cb) / lengths : 1.0;
            // A corner turning left by a sine above the straight bound; a sharp corner of a
            // facet long and thin in the parameter plane (next to a pole) is an ear like any.
            if (lengths > 0.0 &&
                cross(a->get_par_pos(), b->get_par_pos(), c->get_par_pos()) > straight_sine * lengths &&
                !(clear_only && ear_holds_node(a))) {
                const double ear = half_turn(a->get_par_pos(), b->get_par_pos(), c->get_par_pos());
                if (cosine >= 0.0) {
                    if (std::fabs(ear - remaining) > ear_area_margin * std::fabs(remaining)) return a;
                } else if (cosine > best_cos) {
                    best_cos = cosine;
                    best = a;
                }
            }
            a = b;
        } while (a != walk_start);
        return best;
    };
    for (int round = 0; round < bound && walk_start->fsucc()->fsucc()->fsucc() != walk_start; ++round) {
        YF_VU_NODE* cut_at = choose_ear(true);
        if (cut_at == nullptr) cut_at = choose_ear(false);
        if (cut_at == nullptr) break;
        YF_VU_NODE* b = cut_at->fsucc();
        YF_VU_NODE* c = b->fsucc();
        remaining -= half_turn(cut_at->get_par_pos(), b->get_par_pos(), c->get_par_pos());
        YF_VU_NODE *p = nullptr, *q = nullptr;
        set->join(cut_at, c, p, q);
        ++cuts;
        walk_start = p;
    }
    return cuts;
}

}  // namespace

// Splits a face with new nodes once by a diagonal from the start of its longest edge. Each clear
// test walks the loop (its size and the two arcs), so the search is charged the loop's size per
// test and raises YF_MESH_DIAGONAL_SEARCH_LIMIT past yf_max_diagonal_search_steps: a loop with
// no clear diagonal costs the cube of its size (a loop of a million nodes ran for hours).
int yf_split_face_by_diagonal(YF_VU_SET* set, YF_VU_NODE* start) {
    std::vector<YF_VU_NODE*> nodes = yf_vu_face_loop_nodes(start);
    const std::size_t count = nodes.size();
    if (count <= 3) return 0;
    long long steps = 0;
    const auto charge = [&] {
        steps += static_cast<long long>(count);
        if (steps > yf_max_diagonal_search_steps) sys_error(yf_mesh_error(YF_MESH_DIAGONAL_SEARCH_LIMIT));
    };
    std::size_t first = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (nodes[i]->lensq() > nodes[first]->lensq()) first = i;
    for (std::size_t shift = 0; shift < count; ++shift) {
        const std::size_t ip = (first + shift) % count;
        YF_VU_NODE* p = nodes[ip];
        const std::size_t io = (ip + count / 2) % count;
        std::deque<std::size_t> pending{io};
        std::vector<char> listed(count, 0);
        listed[io] = 1;
        const std::size_t before = (ip + count - 1) % count, after = (ip + 1) % count;
        while (!pending.empty()) {
            const std::size_t iq = pending.front();
            pending.pop_front();
            if (iq != ip && iq != before && iq != after) {
                charge();
                if (yf_vu_clear_diagonal(p, nodes[iq])) {
                    YF_VU_NODE *x = nullptr, *y = nullptr;
                    set->join(p, nodes[iq], x, y);
                    return 1;
                }
            }
            for (const std::size_t next : {(iq + 1) % count, (iq + count - 1) % count}) {
                if (next == ip || next == before || next == after || listed[next]) continue;
                listed[next] = 1;
                pending.push_back(next);
            }
        }
    }
    return 0;
}

namespace {

bool ear_cutting_for(const YF_VU_SET* set) {
    const YF_MESH_ENGINE_FACE* face = YF_MESH_ENGINE_FACE::of(set);
    const REFINEMENT* refinement = face != nullptr ? face->refinement() : nullptr;
    return refinement == nullptr || refinement->get_triang_mode() == YF_TRIANG_ALL;
}

// The first stage of a level at one face, reached at its first node made before the level:
// the face's own test (unless settled), then the bisection of its edges seen from it (unless
// both faces at the edge are settled). Returns whether the face asked to be refined.
template <class SettledFace>
bool test_face_and_edges(level_run& run, YF_VU_NODE* n, SettledFace settled_face) {
    const bool settled = settled_face(n);
    bool asked = false;
    if (!settled && run.state->test_face(n) == 1) {
        asked = true;
        for (YF_VU_NODE* k : yf_vu_face_loop_nodes(n)) k->set_amark(1);
    }
    n->mark_face(1);
    for (YF_VU_NODE* f : yf_vu_face_loop_nodes(n))
        if (eligible(f) && !(settled && settled_face(f->fsucc()->vsucc()))) run.bisect(f, 0);
    return asked;
}

// The second stage at one face: a face that asked and received no new node has its longest
// edge (in model space) halved.
void split_asked_face(level_run& run, YF_VU_NODE* n) {
    n->mark_face(1);
    const std::vector<YF_VU_NODE*> nodes = yf_vu_face_loop_nodes(n);
    bool any_new = false, any_asked = false;
    for (YF_VU_NODE* k : nodes) {
        any_new = any_new || is_new(k);
        any_asked = any_asked || k->get_amark();
    }
    if (any_new || !any_asked) return;
    YF_MESH_ENGINE_FACE* face = YF_MESH_ENGINE_FACE::of(run.set);
    YF_VU_NODE* longest = nullptr;
    double longest_sq = -1.0;
    for (YF_VU_NODE* f : nodes) {
        if (!splittable_for_face(f) || collapsed_edge(run.set, f)) continue;
        position a, b;
        if (face != nullptr) {
            face->apply_modeling_transform(face->external_position(f), a);
            face->apply_modeling_transform(face->external_position(f->fsucc()), b);
        }
        const double d = face != nullptr ? (b - a).len_sq() : f->lensq();
        if (d > longest_sq) {
            longest_sq = d;
            longest = f;
        }
    }
    if (longest != nullptr && !run.full()) {
        YF_VU_NODE* x = nullptr;
        split_in_level(run.set, longest, x);
    } else {
        run.state->unresolved = 1;
    }
}

// The squared model-space distance between two nodes (the parameter plane's without a face).
double model_distance_sq(YF_VU_SET* set, YF_VU_NODE* p, YF_VU_NODE* q) {
    YF_MESH_ENGINE_FACE* face = YF_MESH_ENGINE_FACE::of(set);
    if (face == nullptr) {
        const PAR_VEC d = q->get_par_pos() - p->get_par_pos();
        return d % d;
    }
    position a, b;
    face->apply_modeling_transform(face->external_position(p), a);
    face->apply_modeling_transform(face->external_position(q), b);
    return (b - a).len_sq();
}

// A triangle with nodes on its sides (every corner of its loop but three straight in the
// parameter plane) is cut into triangles at those nodes: from the node nearest the middle of
// its longest side (in model space) that holds nodes to the opposite corner, and the two halves
// the same way. A triangle that asked has its longest side halved first when that side holds
// no node and may be split (an interior edge made before the level), so that the cut bisects it
// there. Returns the cuts made (0 when the face is no such triangle, or its corners enclose no
// area). The halves of a triangle that asked are cut the same way. Only a thin triangle is
// halved so (`thin_triangle`): a fat one is cut well at the nodes on its sides.
//
// In grid mode a triangle that did not ask was once left with the nodes that an edge's
// bisection or a neighbour's refinement put on its sides: it was never cut, and a level that
// only halved edges ended the levels with them untested ("unresolved"). A triangle that asked
// was cut once, from the new node nearest the middle of its longest old side in the parameter
// plane, even where the bisection had put nodes on another side only; a needle along a long
// edge was then cut into thinner needles level after level, down to faces of no area, and
// the five-sided patch of a vertex blend was refused below 5e-3.
// A triangle of a model-space quality below 0.5 (1 for an equilateral one, 0.6 for corners of
// 30, 30 and 120 degrees) is halved on its longest side when it asks. Halving every
// triangle that asks so added triangles where the nodes on its sides cut it well: the torus
// cut by a block at 0.1 took 644 triangles, 612 so (608 when such triangles were left).
constexpr double thin_triangle_quality = 0.5;

bool thin_triangle(YF_VU_SET* set, YF_VU_NODE* a, YF_VU_NODE* b, YF_VU_NODE* c) {
    YF_MESH_ENGINE_FACE* face = YF_MESH_ENGINE_FACE::of(set);
    if (face == nullptr) return true;
    return yf_model_triangle_quality(face->external_position(a), face->external_position(b), face->external_position(c),
                                     nullptr) < thin_triangle_quality;
}

int cut_sided_triangle(YF_VU_SET* set, YF_VU_NODE* n, bool halve_longest) {
    const std::vector<YF_VU_NODE*> nodes = yf_vu_face_loop_nodes(n);
    const std::size_t count = nodes.size();
    if (count <= 3) return 0;
    std::vector<std::size_t> corners;
    for (std::size_t i = 0; i < count && corners.size() <= 3; ++i)
        if (!yf_vu_straight_corner(nodes[i])) corners.push_back(i);
    if (corners.size() != 3) return 0;
    {
        const PAR_POS a = nodes[corners[0]]->get_par_pos(), b = nodes[corners[1]]->get_par_pos(),
                      c = nodes[corners[2]]->get_par_pos();
        const PAR_VEC ab = b - a, ac = c - a;
        if (!(cross(a, b, c) > straight_sine * std::sqrt((ab % ab) * (ac % ac)))) return 0;
    }
    std::size_t longest_side = 0;
    double longest_sq = -1.0;
    double side_sq[3];
    for (std::size_t c = 0; c < 3; ++c) {
        side_sq[c] = model_distance_sq(set, nodes[corners[c]], nodes[corners[(c + 1) % 3]]);
        if (side_sq[c] > longest_sq) {
            longest_sq = side_sq[c];
            longest_side = c;
        }
    }
    if (halve_longest && !thin_triangle(set, nodes[corners[0]], nodes[corners[1]], nodes[corners[2]])) halve_longest = false;
    if (halve_longest) {
        YF_VU_NODE* f = nodes[corners[longest_side]];
        if (f->fsucc() == nodes[corners[(longest_side + 1) % 3]] && splittable_for_face(f) && !collapsed_edge(set, f) &&
            set->node_count() < yf_max_refinement_nodes) {
            YF_VU_NODE* x = nullptr;
            split_in_level(set, f, x);
            return cut_sided_triangle(set, n, halve_longest);
        }
    }
    YF_VU_NODE *best = nullptr, *opposite = nullptr;
    double longest = -1.0;
    for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t from = corners[c], to = corners[(c + 1) % 3];
        if ((from + 1) % count == to || !(side_sq[c] > longest)) continue;  // no node on this side, or shorter
        const PAR_POS middle = interpolate(nodes[from]->get_par_pos(), nodes[to]->get_par_pos(), 0.5);
        YF_VU_NODE* nearest = nullptr;
        double nearest_sq = 0.0;
        for (std::size_t i = (from + 1) % count; i != to; i = (i + 1) % count) {
            const PAR_VEC d = nodes[i]->get_par_pos() - middle;
            if (nearest == nullptr || d % d < nearest_sq) {
                nearest = nodes[i];
                nearest_sq = d % d;
            }
        }
        longest = side_sq[c];
        best = nearest;
        opposite = nodes[corners[(c + 2) % 3]];
    }
    YF_VU_NODE *x = nullptr, *y = nullptr;
    set->join(best, opposite, x, y);
    // best and x are uses of one vertex, one in each half.
    return 1 + cut_sided_triangle(set, best, halve_longest) + cut_sided_triangle(set, x, halve_longest);
}

// The last stage at one face, reached at its first node: a face holding new nodes is cut into
// triangles. In grid mode a triangle with nodes on its sides is cut at them, whether or not it
// asked; any other face (a grid face) is split once by a diagonal when it asked, or else keeps
// the nodes on its sides (its neighbours were refined; the grid stays conforming).
int retriangulate_face(YF_VU_SET* set, YF_VU_NODE* n, bool ear_cutting) {
    n->mark_face(1);
    bool any_new = false, any_asked = false;
    for (YF_VU_NODE* k : yf_vu_face_loop_nodes(n)) {
        any_new = any_new || is_new(k);
        any_asked = any_asked || k->get_amark();
    }
    if (ear_cutting) return any_new ? ear_cut_face(set, n) : 0;
    if (!any_new) return 0;
    const int cuts = cut_sided_triangle(set, n, any_asked);
    if (cuts > 0 || !any_asked) return cuts;
    return yf_split_face_by_diagonal(set, n);
}

// The faces of the nodes after `after` (to the end of the set) not yet marked, in set order.
template <class Fn>
void for_each_later_unmarked_face(YF_VU_SET* set, YF_VU_NODE* after, Fn fn) {
    if (after == nullptr || set->last_in_set() == after) return;
    YF_VU_NODE* n = after;
    int steps = 0;  // the set's ring holds every node once, those fn adds too
    do {
        if (++steps > set->node_count()) yf_vu_loop_not_closed();
        n = n->next();
        if (!n->get_delete_mark() && !n->get_exterior() && !n->marked()) fn(n);
    } while (n != set->last_in_set());
}

int retriangulate(YF_VU_SET* set) {
    const bool ear_cutting = ear_cutting_for(set);
    int added = 0;
    set->clear_markers();
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior() || n->marked()) return;
        added += retriangulate_face(set, n, ear_cutting);
    });
    return added;
}

void report_level_bounds(const level_run& run) {
    if (run.depth_reached) sys_warning(yf_mesh_error(YF_MESH_BISECTION_LIMIT));
    if (run.node_limit_reached) sys_warning(yf_mesh_error(YF_MESH_NODE_LIMIT));
}

// The node of the face of n that comes first in the set, among those for which `counts` holds.
template <class Counts>
YF_VU_NODE* first_in_set(YF_VU_NODE* n, Counts counts) {
    YF_VU_NODE* first = nullptr;
    yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* k) {
        if (counts(k) && (first == nullptr || k->serial() < first->serial())) first = k;
    });
    return first;
}

void sort_by_serial(std::vector<YF_VU_NODE*>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const YF_VU_NODE* a, const YF_VU_NODE* b) { return a->serial() < b->serial(); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// One level of a run that visits only the faces whose answer can have changed: those holding a
// node made since `previous_start` (the last node before the level before began, null for the
// first level) and the settled faces across their edges, in the set's order, as a pass over the
// whole set would reach them; so the mesh is the one that pass gives. Returns the edges and
// diagonals added, 0 when nothing was split or the node limit was reached.
int refine_level_from_changes(YF_VU_SET* set, YF_REFINEMENT_STATE* state, YF_VU_NODE* previous_start,
                              std::uint32_t settled_below) {
    YF_VU_NODE* level_start = set->last_in_set();
    const std::uint32_t old_below = level_start->serial() + 1;
    set->clear_markers();
    set->clear_pmark();
    set->clear_amark();
    level_run run{set, state};
    const int nodes_before = set->node_count();
    const auto old = [&](const YF_VU_NODE* k) { return k->serial() < old_below; };
    const auto settled_face = [&](YF_VU_NODE* n) {
        bool settled = true;
        yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* k) { settled = settled && k->serial() < settled_below; });
        return settled;
    };
    // The faces to visit, each at its first node in the set.
    std::vector<YF_VU_NODE*> visits;
    if (previous_start == nullptr) {
        set->for_each_live([&](YF_VU_NODE* n) {
            if (n->get_exterior() || n->marked()) return;
            n->mark_face(1);
            visits.push_back(first_in_set(n, old));
        });
    } else {
        for_each_later_unmarked_face(set, previous_start, [&](YF_VU_NODE* n) {
            if (n->serial() >= old_below) return;
            n->mark_face(1);
            visits.push_back(first_in_set(n, old));
            for (YF_VU_NODE* f : yf_vu_face_loop_nodes(n)) {
                YF_VU_NODE* across = f->fsucc()->vsucc();
                if (across->get_exterior() || across->marked() || !settled_face(across)) continue;
                across->mark_face(1);
                visits.push_back(first_in_set(across, old));
            }
        });
    }
    sort_by_serial(visits);
    set->clear_markers();
    std::vector<YF_VU_NODE*> asked;
    for (YF_VU_NODE* n : visits)
        if (!n->marked() && test_face_and_edges(run, n, settled_face)) asked.push_back(n);
    set->clear_markers();
    for (YF_VU_NODE* n : asked)
        if (!n->marked()) split_asked_face(run, n);
    // Every face holding a node made in this level, at its first node in the set.
    std::vector<YF_VU_NODE*> changed;
    set->clear_markers();
    for_each_later_unmarked_face(set, level_start, [&](YF_VU_NODE* n) {
        n->mark_face(1);
        changed.push_back(first_in_set(n, [](const YF_VU_NODE*) { return true; }));
    });
    sort_by_serial(changed);
    set->clear_markers();
    const int split_in = set->node_count() - nodes_before;
    const bool ear_cutting = ear_cutting_for(set);
    YF_VU_NODE* cuts_start = set->last_in_set();
    int added = 0;
    for (YF_VU_NODE* n : changed)
        if (!n->marked()) added += retriangulate_face(set, n, ear_cutting);
    // The faces the cuts made come last in the set, as a pass over the whole set meets them.
    for_each_later_unmarked_face(set, cuts_start,
                                 [&](YF_VU_NODE* n) { added += retriangulate_face(set, n, ear_cutting); });
    set->clear_amark();
    set->clear_pmark();
    set->clear_markers();
    report_level_bounds(run);
    return run.node_limit_reached ? 0 : added + split_in;
}

}  // namespace

int yf_vu_refine_triangles_once(YF_VU_SET* set, YF_REFINEMENT_STATE* state, int skip_settled) {
    if (set == nullptr || state == nullptr || set->last_in_set() == nullptr) return 0;
    if (!set->grab_lock(level_lock)) return 0;
    // Nodes are appended to the set: those up to this one existed when the level began.
    YF_VU_NODE* newest_old = set->last_in_set();
    const int nodes_before = set->node_count();
    set->clear_markers();
    set->clear_pmark();
    set->clear_amark();
    level_run run{set, state};
    // A settled face existed, with the same loop, through the whole level before and was tested
    // there (or settled there too); it passed, or it had no edge to split. Its tests and those of
    // edges it shares with another settled face give what they gave then.
    const auto settled_face = [&](YF_VU_NODE* n) {
        if (!skip_settled) return false;
        bool settled = true;
        yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* k) { settled = settled && k->get_settled(); });
        return settled;
    };
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior() || n->marked() || is_new(n)) return;
        test_face_and_edges(run, n, settled_face);
    });
    set->clear_markers();
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior() || n->marked() || is_new(n)) return;
        split_asked_face(run, n);
    });
    const int split_in = set->node_count() - nodes_before;
    const int added = retriangulate(set);
    set->clear_amark();
    set->clear_pmark();
    set->clear_markers();
    if (skip_settled)
        for (YF_VU_NODE* n = set->last_in_set()->next(); ; n = n->next()) {  // from the first node
            n->set_settled(1);
            if (n == newest_old) break;
        }
    set->free_lock(level_lock);
    report_level_bounds(run);
    return run.node_limit_reached ? 0 : added + split_in;
}

int yf_vu_refine_levels(YF_VU_SET* set, YF_REFINEMENT_STATE* state, int max_levels) {
    if (set == nullptr || state == nullptr || set->last_in_set() == nullptr) return 1;
    if (!set->grab_lock(level_lock)) return 1;
    YF_VU_NODE* previous_start = nullptr;
    std::uint32_t settled_below = 0;
    int finished = 0;
    for (int level = 0; level < max_levels && !finished; ++level) {
        YF_VU_NODE* start = set->last_in_set();
        // A level that only split edges (grid faces that did not ask keep the nodes) changed
        // faces no test has judged since: the next level judges them.
        finished = refine_level_from_changes(set, state, previous_start, settled_below) == 0 ? 1 : 0;
        // The nodes that existed when this level began are settled in the next one.
        settled_below = start->serial() + 1;
        previous_start = start;
    }
    set->free_lock(level_lock);
    if (!finished) state->unresolved = 1;
    return finished;
}
