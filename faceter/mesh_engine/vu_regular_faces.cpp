// Triangulation of face loops: monotone (regular) faces chain by chain from their lowest node,
// with ear cutting for a loop that is not monotone in the frame, and the fan triangulators of
// small faces. Each cut is a join of two nodes of one loop; the loop left to triangulate keeps
// one of the two, the other being the new use at the joined vertex.
#include <cmath>
#include <vector>

#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_triangulate.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr int flip_passes_after_triangulation = 4;
constexpr int simple_face_limit = 10;

PAR_POS frame_pos(const YF_PAR_TRANS* frame, const YF_VU_NODE* n) {
    return frame != nullptr ? frame->xform(n->get_par_pos()) : n->get_par_pos();
}

double turn(const PAR_POS& a, const PAR_POS& b, const PAR_POS& c) { return cross(a, b, c); }

bool is_triangle(const YF_VU_NODE* n) { return n->fsucc()->fsucc()->fsucc() == n; }

// Joins two nodes of one loop. rep_a and rep_b are updated to the nodes standing for the two
// vertices in the loop that is not the triangle cut off (either one when both are triangles).
void cut(YF_VU_SET* set, YF_VU_NODE*& rep_a, YF_VU_NODE*& rep_b) {
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set->join(rep_a, rep_b, p, q);
    // The loop of rep_a now runs rep_a ... q; the loop of rep_b runs rep_b ... p.
    if (is_triangle(rep_a)) rep_a = p;
    else rep_b = q;
}

// A triangle (a, b, c) is an ear of its loop when it turns left and no other node of the loop
// lies in it or on it (nodes coinciding with a corner do not count).
bool is_ear(const std::vector<PAR_POS>& pos, const std::vector<int>& alive, std::size_t ia, std::size_t ib,
            std::size_t ic) {
    const PAR_POS &a = pos[static_cast<std::size_t>(alive[ia])], &b = pos[static_cast<std::size_t>(alive[ib])],
                  &c = pos[static_cast<std::size_t>(alive[ic])];
    if (turn(a, b, c) <= 0.0) return false;
    auto same = [](const PAR_POS& x, const PAR_POS& y) {
        return std::fabs(x.u - y.u) <= resabs && std::fabs(x.v - y.v) <= resabs;
    };
    for (std::size_t k = 0; k < alive.size(); ++k) {
        if (k == ia || k == ib || k == ic) continue;
        const PAR_POS& x = pos[static_cast<std::size_t>(alive[k])];
        if (same(x, a) || same(x, b) || same(x, c)) continue;
        if (turn(a, b, x) >= 0.0 && turn(b, c, x) >= 0.0 && turn(c, a, x) >= 0.0) return false;
    }
    return true;
}

// Ear cutting of any simple loop; a loop with no ear left (a degenerate one) stays as it is. A
// loop that does not enclose a positive area (a hole the sweep did not join) is left too: its
// left turns open onto the face around it.
void ear_cut(YF_VU_SET* set, YF_VU_NODE* start, const YF_PAR_TRANS* frame) {
    if (!(area(start) > 0.0)) return;
    std::vector<YF_VU_NODE*> rep = yf_vu_face_loop_nodes(start);
    std::vector<PAR_POS> pos;
    for (YF_VU_NODE* n : rep) pos.push_back(frame_pos(frame, n));
    std::vector<int> alive;
    for (std::size_t i = 0; i < rep.size(); ++i) alive.push_back(static_cast<int>(i));
    while (alive.size() > 3) {
        bool cut_one = false;
        const std::size_t m = alive.size();
        for (std::size_t i = 0; i < m && !cut_one; ++i) {
            const std::size_t ia = (i + m - 1) % m, ic = (i + 1) % m;
            if (!is_ear(pos, alive, ia, i, ic)) continue;
            YF_VU_NODE*& a = rep[static_cast<std::size_t>(alive[ia])];
            YF_VU_NODE*& c = rep[static_cast<std::size_t>(alive[ic])];
            cut(set, a, c);
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
            cut_one = true;
        }
        if (!cut_one) return;
    }
}

// The loop from its lowest node p as a right chain (face successors) and a left chain (face
// predecessors) that both rise strictly to one highest node; empty when it is not monotone.
bool monotone_chains(YF_VU_NODE* p, const YF_PAR_TRANS* frame, std::vector<YF_VU_NODE*>& merged,
                     std::vector<int>& side) {
    const std::vector<YF_VU_NODE*> nodes = yf_vu_face_loop_nodes(p);
    const std::size_t n = nodes.size();
    std::size_t top = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (yf_sweep_compare(frame_pos(frame, nodes[top]), frame_pos(frame, nodes[i])) < 0) top = i;
    for (std::size_t i = 0; i < top; ++i)
        if (yf_sweep_compare(frame_pos(frame, nodes[i]), frame_pos(frame, nodes[i + 1])) >= 0) return false;
    for (std::size_t i = top; i < n; ++i)
        if (yf_sweep_compare(frame_pos(frame, nodes[i]), frame_pos(frame, nodes[(i + 1) % n])) <= 0) return false;
    // Merge the chains upward: right chain nodes[1..top-1], left chain nodes[n-1 .. top+1].
    merged.push_back(nodes[0]);
    side.push_back(0);
    std::size_t r = 1, l = n - 1;
    while (r < top || l > top) {
        const bool take_left =
            r >= top || (l > top && yf_sweep_compare(frame_pos(frame, nodes[l]), frame_pos(frame, nodes[r])) <= 0);
        if (take_left) {
            merged.push_back(nodes[l--]);
            side.push_back(-1);
        } else {
            merged.push_back(nodes[r++]);
            side.push_back(1);
        }
    }
    merged.push_back(nodes[top]);
    side.push_back(0);
    return true;
}

// A left turn in loop order at the middle node: for the right chain the loop runs upward.
bool convex_in_loop_order(const YF_PAR_TRANS* frame, int chain, YF_VU_NODE* lower, YF_VU_NODE* middle,
                          YF_VU_NODE* upper) {
    const PAR_POS a = frame_pos(frame, lower), b = frame_pos(frame, middle), c = frame_pos(frame, upper);
    return chain > 0 ? turn(a, b, c) > 0.0 : turn(c, b, a) > 0.0;
}

void triangulate_monotone(YF_VU_SET* set, const std::vector<YF_VU_NODE*>& merged, const std::vector<int>& side,
                          const YF_PAR_TRANS* frame) {
    std::vector<YF_VU_NODE*> rep = merged;
    const std::size_t n = rep.size();
    std::vector<std::size_t> stack{0, 1};
    for (std::size_t j = 2; j + 1 < n; ++j) {
        const std::size_t top = stack.back();
        if (side[j] != side[top]) {
            // Fan from j over the whole stack, bottom up: each join cuts one triangle.
            for (std::size_t k = 1; k < stack.size(); ++k) cut(set, rep[j], rep[stack[k]]);
            stack = {top, j};
            continue;
        }
        std::size_t last = stack.back();
        stack.pop_back();
        while (!stack.empty() && convex_in_loop_order(frame, side[j], rep[stack.back()], rep[last], rep[j])) {
            cut(set, rep[j], rep[stack.back()]);
            last = stack.back();
            stack.pop_back();
        }
        stack.push_back(last);
        stack.push_back(j);
    }
    const std::size_t high = n - 1;
    for (std::size_t k = stack.size() - 1; k >= 2; --k) cut(set, rep[high], rep[stack[k - 1]]);
}

void triangulate_from(YF_VU_SET* set, YF_VU_NODE* p, const YF_PAR_TRANS* frame) {
    if (is_triangle(p) || yf_vu_face_loop_size(p) < 3) return;
    std::vector<YF_VU_NODE*> merged;
    std::vector<int> side;
    if (monotone_chains(p, frame, merged, side))
        triangulate_monotone(set, merged, side, frame);
    else
        ear_cut(set, p, frame);
}

}  // namespace

int yf_triangulate_regular_faces(YF_VU_SET* set, YF_VU_ARRAY* faces, const YF_PAR_TRANS* frame, int skip_grid,
                                 int frame_slot) {
    YF_STRUCT_ARRAY minima(static_cast<int>(sizeof(YF_EXTREME)), 4000);
    int reflex = 0, convex = 0;
    yf_vu_collect_minima(faces, frame, &minima, reflex, convex, 1);
    for (int i = 0; i < minima.count(); ++i) {
        auto* e = static_cast<YF_EXTREME*>(minima.get_member_pointer(i));
        if (e->type == 0) triangulate_from(set, e->node, frame);
    }
    for (int i = 0; i < minima.count(); ++i) {
        auto* e = static_cast<YF_EXTREME*>(minima.get_member_pointer(i));
        if (!is_triangle(e->node)) triangulate_from(set, e->node, frame);
    }
    // A loop with no minimum the sweep can name (every corner level) is cut into ears.
    for (int i = 0; i < faces->count(); ++i) {
        void* p = nullptr;
        faces->read(i, p);
        auto* n = static_cast<YF_VU_NODE*>(p);
        if (n != nullptr && !n->get_delete_mark() && !n->get_exterior() && !is_triangle(n)) ear_cut(set, n, frame);
    }
    for (int pass = 0; pass < flip_passes_after_triangulation; ++pass)
        if (yf_flip_quads(set, skip_grid, frame_slot) == 0) break;
    return 1;
}

void yf_vu_star_triangulate(YF_VU_SET* set, YF_VU_NODE* node) {
    if (yf_vu_face_loop_size(node) < 3) return;
    YF_VU_NODE* last = node->fpred();
    YF_VU_NODE* f = node->fsucc()->fsucc();
    YF_VU_NODE* from = node;
    while (f != last) {
        YF_VU_NODE* next = f->fsucc();
        YF_VU_NODE *p = nullptr, *q = nullptr;
        // The loop from `from` to f is the triangle; the rest goes on from p at node's vertex.
        set->join(from, f, p, q);
        from = p;
        f = next;
    }
}

int yf_vu_triangulate_simple_face(YF_VU_SET* set, YF_VU_NODE* node) {
    int count = 0, reflex = 0;
    YF_VU_NODE* reflex_corner = node;
    YF_VU_NODE* n = node;
    do {
        if (++count > simple_face_limit) return 0;
        if (n->cross() < 0.0) {
            ++reflex;
            reflex_corner = n->fsucc();
        }
        n = n->fsucc();
    } while (n != node);
    if (count < 4) return 1;
    if (reflex > 1) return 0;
    yf_vu_star_triangulate(set, reflex_corner);
    return 1;
}
