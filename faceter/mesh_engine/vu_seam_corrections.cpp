// Seam and pole parameter corrections. See docs/faceting.md, "Model links and boundary geometry".
#include "mesh_engine/vu_seam_corrections.hxx"

#include <cmath>

#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

constexpr double half_turn = rounded_half_turn;

// One pass over one closed direction: coord is the parameter that closes, other the one running
// along the seam, and low and high both stand for the same seam line.
struct seam_pass {
    bool along_u;
    double low, high, mid;

    double coord(const YF_VU_NODE* n) const { return along_u ? n->u() : n->v(); }
    double other(const YF_VU_NODE* n) const { return along_u ? n->v() : n->u(); }
    bool on_seam(const YF_VU_NODE* n) const {
        const double x = coord(n);
        return std::fabs(x - low) < resabs || std::fabs(x - high) < resabs;
    }
    // Along the seam the loop's direction tells the side: in the u pass a loop rising in v
    // has its face at lower u, so the node goes to the high end; the v pass is the mirror.
    int side_from_run(const YF_VU_NODE* from, const YF_VU_NODE* to) const {
        // Equal values count as falling, which gives the low end in the u pass and the high end in
        // the v pass.
        const bool rising = other(to) > other(from);
        return along_u == rising ? 1 : -1;
    }
    int side_of(const YF_VU_NODE* n) const { return coord(n) > mid ? 1 : -1; }

    // Chooses the end from a neighbour in the loop: inside an edge the predecessor, at a model
    // vertex the successor unless that is at a vertex too. A neighbour off the seam decides by its
    // half of the range: at 5 in a range of 0 to 6, mid is 3 and the node goes to 6.
    int side(const YF_VU_NODE* n) const {
        const YF_VU_NODE* prev = n->fpred();
        const YF_VU_NODE* succ = n->fsucc();
        if (!n->vpred()->get_vert())  // inside an edge
            return on_seam(prev) ? side_from_run(prev, n) : side_of(prev);
        if (succ->vpred()->get_vert())  // both ends at model vertices
            return side_of(prev);
        return on_seam(succ) ? side_from_run(n, succ) : side_of(succ);
    }
    void place(YF_VU_NODE* n, int side) const {
        const double x = side > 0 ? high : low;
        if (along_u)
            n->set_par_pos(x, n->v());
        else
            n->set_par_pos(n->u(), x);
    }
};

}  // namespace

void yf_vu_correct_pinched_torus_poles(YF_VU_SET* set, const surface& surf) {
    if (set == nullptr || surf.type() != torus_type || !static_cast<const torus&>(surf).vortex())
        return;
    set->for_each_live([](YF_VU_NODE* e) {
        if (!e->get_exterior() || !e->get_vert()) return;
        YF_VU_NODE* m = e->vsucc();
        const YF_VU_NODE* w = m->fsucc();
        // With m at u = 3 and w at u = -3 the jump is 6, more than half a turn, so m moves to u =
        // -3 and takes w's v.
        if (std::fabs(m->u()) - half_turn < resabs && std::fabs(m->u() - w->u()) > half_turn)
            m->set_par_pos(-m->u(), w->v());
    });
}

int yf_vu_correct_closed_surface_parameters(YF_VU_SET* set, const surface& surf, const PAR_BOX& range) {
    if (set == nullptr || range.empty()) return 1;
    int whole = 1;
    // A walk that takes more steps than the set has nodes cannot be following a sound loop.
    const int bound = set->node_count() + 1;
    // The v pass runs second, so it judges runs along its seam by the u values the first pass has
    // set.
    for (const bool along_u : {true, false}) {
        if (along_u ? !surf.closed_u() : !surf.closed_v()) continue;
        const double low = along_u ? range.low().u : range.low().v;
        const double high = along_u ? range.high().u : range.high().v;
        const seam_pass pass{along_u, low, high, 0.5 * (low + high)};
        set->for_each_live([&](YF_VU_NODE* v) {
            if (!v->get_vert()) return;
            YF_VU_NODE* n = v->vsucc();
            if (n->get_null() || !pass.on_seam(n)) return;
            for (int step = 0;; ++step) {
                if (step == bound) {
                    whole = 0;
                    return;
                }
                if (pass.on_seam(n)) pass.place(n, pass.side(n));
                n = n->fsucc();
                // A walk covers the start vertex and the inner nodes of one edge; the next model
                // vertex is left to its own walk.
                if (n->vpred()->get_vert() || n->get_null()) return;
            }
        });
    }
    return whole;
}
