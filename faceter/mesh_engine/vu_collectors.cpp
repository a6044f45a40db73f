// Vertex and fringe collectors, grid-flag clearing near the boundary, polar-triangle removal and
// the initial strips of a box closed in one direction.
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_sections.hxx"

namespace {

constexpr int pmark_lock = 1;
constexpr int user_pointer_lock = 2;

template <class Fn>
void for_each_live(YF_VU_SET* set, Fn&& fn) {
    set->for_each_live(fn);
}

// The uses of n's vertex, bounded by the set's size so that a malformed ring cannot hang.
template <class Fn>
void for_each_use(YF_VU_NODE* n, Fn&& fn) {
    YF_VU_NODE* k = n;
    for (int i = 0; i < 1 << 20; ++i) {
        fn(k);
        k = k->vsucc();
        if (k == n) return;
    }
}

// fn runs before the successor is read, so it may change flags but must not relink k. The cap of 1
// << 20 steps ends the walk if the links never lead back to n.
template <class Fn>
void for_each_in_loop(YF_VU_NODE* n, Fn&& fn) {
    YF_VU_NODE* k = n;
    for (int i = 0; i < 1 << 20; ++i) {
        fn(k);
        k = k->fsucc();
        if (k == n) return;
    }
}

// The level is stored as the pointer value itself and is never dereferenced. Level 0 would read as
// null, which stands for an unclaimed face, so levels start at 1.
void* level_pointer(int level) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(level)); }
int pointer_level(const void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

// Clears the whole vertex of n, then steps along its edges with one less depth; depth 0 stops at
// the vertex itself. The uses are all marked before the first recursion, so a neighbour cannot
// lead straight back here. Edges with an exterior side are not followed.
void clear_grid_near(YF_VU_NODE* n, int depth) {
    std::vector<YF_VU_NODE*> uses;
    for_each_use(n, [&](YF_VU_NODE* k) {
        k->set_grid(0);
        k->set_mark(1);
        uses.push_back(k);
    });
    if (depth <= 0) return;
    for (YF_VU_NODE* k : uses)
        if (!k->get_exterior() && !k->edge_mate()->get_exterior() && !k->fsucc()->marked())
            clear_grid_near(k->fsucc(), depth - 1);
}

}  // namespace

void yf_vu_collect_vertices(YF_VU_SET* set, YF_VU_ARRAY* array, int interior, int exterior, int with_grid,
                            int fourth) {
    array->clear();
    if (interior == 0 && exterior == 0) return;
    set->clear_markers();
    // With all four flags the first use met is taken as it is. With fourth clear and the other
    // three set, each vertex still gives one entry, but it is the last exterior use if there is
    // one, otherwise the last interior use.
    const bool all = interior != 0 && exterior != 0 && with_grid != 0 && fourth != 0;
    for_each_live(set, [&](YF_VU_NODE* n) {
        if (n->marked()) return;
        YF_VU_NODE* last_interior = nullptr;
        YF_VU_NODE* last_exterior = nullptr;
        int grid_uses = 0;
        for_each_use(n, [&](YF_VU_NODE* k) {
            k->set_mark(1);
            if (k->get_exterior()) last_exterior = k;
            else last_interior = k;
            grid_uses += k->get_grid() + k->get_silh();
        });
        if (all) {
            array->add(n);
            return;
        }
        if (grid_uses > 0 && with_grid == 0) return;
        // A vertex with an exterior use does not count as interior: with interior alone it is left
        // out, even if it has interior uses too.
        if (interior != 0 && last_interior != nullptr && last_exterior == nullptr) array->add(last_interior);
        else if (exterior != 0 && last_exterior != nullptr) array->add(last_exterior);
    });
}

// The seeds are the interior uses at boundary vertices, so level 1 also takes faces that touch the
// boundary just at a corner; later levels cross edges. On a 5 by 5 grid of quads without free-edge
// seeds, depth 1 gives the outer 16 faces and depth 2 adds the next 8. If the lock is refused the
// array stays empty.
void yf_vu_collect_fringe_faces(YF_VU_SET* set, int depth, YF_VU_ARRAY* array, int poles_inside,
                                int from_free_edges) {
    if (depth < 0) {
        yf_vu_collect_faces(set, array, 1, 1, 1);
        return;
    }
    array->clear();
    if (depth == 0 || !set->grab_lock(user_pointer_lock)) return;
    for_each_live(set, [](YF_VU_NODE* n) { n->set_user_ptr(nullptr); });
    std::vector<YF_VU_NODE*> level_nodes;
    for_each_live(set, [&](YF_VU_NODE* n) {
        if (n->get_exterior()) {
            if (poles_inside != 0 && n->get_null()) return;
            for_each_use(n, [&](YF_VU_NODE* k) {
                if (!k->get_exterior()) level_nodes.push_back(k);
            });
        } else if (from_free_edges != 0 && !n->edge_mate()->get_exterior() && !n->get_grid()) {
            level_nodes.push_back(n);
        }
    });
    // Level by level: a face is claimed at the smallest level that reaches it.
    for (int level = 1; level <= depth && !level_nodes.empty(); ++level) {
        std::vector<YF_VU_NODE*> next_level;
        for (YF_VU_NODE* p : level_nodes) {
            if (p->get_exterior()) continue;
            // A null pointer means that no level has claimed the face yet. Stamping its nodes
            // below makes later arrivals over other edges skip it, so a face is added once.
            if (p->get_user_ptr() == nullptr) array->add(p);
            else if (pointer_level(p->get_user_ptr()) <= level) continue;
            for_each_in_loop(p, [&](YF_VU_NODE* k) {
                k->set_user_ptr(level_pointer(level));
                next_level.push_back(k->edge_mate());
            });
        }
        level_nodes.swap(next_level);
    }
    set->free_lock(user_pointer_lock);
}

void yf_vu_collect_interior_trianglulated_vertices(YF_VU_SET* set, YF_VU_ARRAY* array) {
    array->clear();
    if (!set->grab_lock(pmark_lock)) return;
    set->clear_pmark();
    for_each_live(set, [&](YF_VU_NODE* n) {
        if (n->get_pmark()) return;
        bool keep = true;
        for_each_use(n, [&](YF_VU_NODE* k) {
            k->set_pmark(1);
            // A one-node loop also returns to k after three steps, hence the separate test. The
            // walk goes on after a failure so that the other uses of the vertex still get their
            // pmark.
            if (k->get_exterior() || k->fsucc() == k || k->fsucc()->fsucc()->fsucc() != k) keep = false;
        });
        if (keep) array->add(n);
    });
    set->free_lock(pmark_lock);
}

void yf_vu_remove_grid_flags(YF_VU_SET* set, int depth) {
    set->clear_markers();
    if (depth < 0) {
        for_each_live(set, [](YF_VU_NODE* n) { n->set_grid(0); });
        return;
    }
    // A boundary vertex starts at full depth even if an earlier call has marked it.
    for_each_live(set, [&](YF_VU_NODE* n) {
        if (n->get_exterior()) clear_grid_near(n, depth);
    });
}

void yf_vu_remove_polar_triangles(YF_VU_SET* set) {
    for_each_live(set, [&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || !n->get_null() || n->get_exterior()) return;
        YF_VU_NODE* f1 = n->fsucc();
        YF_VU_NODE* f2 = f1->fsucc();
        // Only triangles go on; f1 == n drops the one-node loop, which passes the first test too.
        if (f2->fsucc() != n || f1 == n) return;
        const PAR_VEC e1 = f1->get_par_pos() - n->get_par_pos();
        const PAR_VEC e2 = f2->get_par_pos() - f1->get_par_pos();
        const PAR_VEC e3 = n->get_par_pos() - f2->get_par_pos();
        const double x = std::abs(e2 % e1);
        const double y = std::abs(e3 % e1);
        // These neighbours are read before any vtwist, since twisting changes the rings they come
        // from.
        YF_VU_NODE* m = n->vsucc();
        YF_VU_NODE* a = f1->vpred();
        YF_VU_NODE* b = f2->vsucc();
        YF_VU_NODE* c = f2->vpred();
        // Neither branch merges the triangle into an exterior loop. If m is exterior and b is
        // exterior or a seam, the triangle stays.
        if (!m->get_exterior() && (x > y || b->get_exterior() || b->get_seam())) {
            vtwist(n, m);
            vtwist(c, f2);
            set->delete_cc(m);
        } else if (!b->get_exterior() && !b->get_seam()) {
            vtwist(f1, a);
            vtwist(b, f2);
            set->delete_cc(f1);
        }
    });
}

// The rings are grown from free points; the cross edges join them strip by strip. The first
// cross edge is the seam: its two uses bound the first and the last strip, so each goes on the
// copy of the seam that its strip touches (v_hi for the last strip's use at u_hi, v_lo for the
// first strip's use at u_lo), and every strip is a proper rectangle of the plane.
void yf_vu_build_cylinder(YF_VU_SET* set, const PAR_BOX& box, int n, int, int null_low, int null_high) {
    if (n < 1) return;
    const double u_lo = box.low().u, u_hi = box.high().u;
    const double v_lo = box.low().v, v_hi = box.high().v;
    YF_VU_NODE* high = nullptr;
    YF_VU_NODE* low = nullptr;
    for (int i = 0; i < n; ++i) {
        // t stops short of 1, because on the closed ring that point is the first one again. With n
        // = 4 and v from 0 to 1 the high ring gets 0, 0.25, 0.5, 0.75 and the low ring, running
        // the other way, 1, 0.75, 0.5, 0.25.
        const double t = static_cast<double>(i) / n;
        YF_VU_NODE* q = nullptr;
        YF_VU_NODE* r = nullptr;
        set->split_edge(high, q, r);
        for (YF_VU_NODE* k : {q, r}) {
            k->set_par_pos(u_hi, v_lo + t * (v_hi - v_lo));
            if (null_high != 0) k->set_null(1);
        }
        high = q;
        set->split_edge(low, q, r);
        for (YF_VU_NODE* k : {q, r}) {
            k->set_par_pos(u_lo, v_hi - t * (v_hi - v_lo));
            if (null_low != 0) k->set_null(1);
        }
        low = q;
    }
    high = high->fsucc();
    low = low->fsucc();
    for (int i = 0; i < n; ++i) {
        YF_VU_NODE* e1 = nullptr;
        YF_VU_NODE* e2 = nullptr;
        set->make_edge(e1, e2, i == 0 ? 1u : 0u);
        e1->set_par_pos(u_hi, i == 0 ? v_hi : high->get_v());
        e2->set_par_pos(u_lo, i == 0 ? v_lo : low->get_v());
        vtwist(low, e2);
        vtwist(high, e1);
        // The next pair is read after both twists, because they change the links; low goes on
        // through e2, the new edge's use on that ring.
        high = high->fsucc();
        low = e2->fpred();
    }
}
