// Node triples and boundary sections.
#include "mesh_engine/vu_sections.hxx"

#include <cmath>

#include "mesh_engine/vu_array.hxx"

namespace {

// A null t means the raw parameter positions, which is how the overloads without a transform work.
PAR_POS mapped(YF_VU_NODE* n, YF_PAR_TRANS* t) {
    return t != nullptr ? t->xform(n->get_par_pos()) : n->get_par_pos();
}

// Direction of the step a -> b in v: near-level steps count as level unless mostly vertical.
int step_direction(const PAR_POS& a, const PAR_POS& b) {
    // A rise of 5e-7 in v gives 0 when u changes by 1e-3, but 1 when u changes by only 1e-8.
    const double dv = b.v - a.v;
    if (dv < -1e-6) return -1;
    if (dv > 1e-6) return 1;
    if (std::fabs(dv) <= std::fabs(b.u - a.u)) return 0;
    return dv > 0 ? 1 : (dv < 0 ? -1 : 0);
}

// +1 at a minimum, -1 at a maximum of the middle node of the triple, else 0.
int turning(const PAR_POS& p0, const PAR_POS& p1, const PAR_POS& p2) {
    // A level step may come before the turn but not after it, so the last node of a flat bottom is
    // the turning one. The far end of a ledge inside a rise also gives 1, and a second rising
    // section starts there.
    const int in = step_direction(p0, p1), out = step_direction(p1, p2);
    if (in <= 0 && out == 1) return 1;
    if (in >= 0 && out == -1) return -1;
    return 0;
}

// The list holds untyped pointers, so each section is deleted through its real type before the
// list is cleared.
void delete_sections(YF_LIST_HEADER* sections) {
    void* p = nullptr;
    sections->reset_traversal();
    while (sections->read_traversal(p)) delete static_cast<YF_EDGE_SECTION*>(p);
    sections->clear();
}

}  // namespace

void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1,
                               PAR_POS& p1, YF_VU_NODE*& n2, PAR_POS& p2, YF_PAR_TRANS* t) {
    yf_initialize_node_triple(n, n0, n1, n2);
    p0 = mapped(n0, t);
    p1 = mapped(n1, t);
    p2 = mapped(n2, t);
}

void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1,
                               PAR_POS& p1, YF_VU_NODE*& n2, PAR_POS& p2) {
    yf_initialize_node_triple(n, n0, p0, n1, p1, n2, p2, nullptr);
}

void yf_initialize_node_triple(YF_VU_NODE* n, YF_VU_NODE*& n0, YF_VU_NODE*& n1,
                               YF_VU_NODE*& n2) {
    n0 = n;
    n1 = n0->fsucc();
    n2 = n1->fsucc();
}

// Only the new third node is mapped, because p1 and p2 are carried over. The same t must therefore
// be passed for the whole walk.
void yf_advance_node_triple(YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1,
                            YF_VU_NODE*& n2, PAR_POS& p2, YF_PAR_TRANS* t) {
    yf_advance_node_triple(n0, n1, n2);
    p0 = p1;
    p1 = p2;
    p2 = mapped(n2, t);
}

void yf_advance_node_triple(YF_VU_NODE*& n0, PAR_POS& p0, YF_VU_NODE*& n1, PAR_POS& p1,
                            YF_VU_NODE*& n2, PAR_POS& p2) {
    yf_advance_node_triple(n0, p0, n1, p1, n2, p2, nullptr);
}

// The copies run from the oldest node to the newest; in another order a node would be lost before
// it was passed on.
void yf_advance_node_triple(YF_VU_NODE*& n0, YF_VU_NODE*& n1, YF_VU_NODE*& n2) {
    n0 = n1;
    n1 = n2;
    n2 = n2->fsucc();
}

int find_boundary_sections(YF_PTR_ARRAY* loops, YF_PAR_TRANS* frame, YF_LIST_HEADER* sections) {
    delete_sections(sections);
    double total = 0.0;
    for (int i = 0; i < loops->count(); ++i) {
        void* entry = nullptr;
        loops->read(i, entry);
        auto* loop = static_cast<YF_VU_NODE*>(entry);
        if (loop == nullptr) continue;
        // The area is added before the level-loop test below, so a loop that yields no section
        // still affects the returned sign.
        total += area(loop);
        YF_VU_NODE *n0, *n1, *n2;
        PAR_POS p0, p1, p2;
        yf_initialize_node_triple(loop, n0, p0, n1, p1, n2, p2, frame);
        // Every step of the walk is bounded by the loop size so a malformed loop cannot hang.
        const int size = yf_vu_face_loop_size(loop);
        // One budget serves all sections of a loop: 4 nodes allow 10 steps.
        int budget = 2 * size + 2;
        int k = 0;
        while (k < size && turning(p0, p1, p2) == 0) {
            yf_advance_node_triple(n0, p0, n1, p1, n2, p2, frame);
            ++k;
        }
        if (k == size) continue;  // no turning node: every step is level
        // The walk ends when the middle node is back here. For the box (0,0), (1,0), (1,1), (0,1)
        // entered at its first node, first is (1,0); the sections are (1,0) to (1,1) and (0,1) to
        // (0,0), and the two level sides belong to neither.
        YF_VU_NODE* first = n1;
        for (;;) {
            const int c = turning(p0, p1, p2);
            YF_VU_NODE* start = n1;
            // cross() of a node is the turn at its successor, so n0's is the turn at n1.
            const double turn = n0->cross();
            const double start_v = p1.v;
            do {
                yf_advance_node_triple(n0, p0, n1, p1, n2, p2, frame);
            } while (--budget > 0 && step_direction(p1, p2) == c);
            sections->add(new YF_EDGE_SECTION(start, turn < 0 ? 1 : 0, start_v, n1,
                                              n0->cross() < 0 ? 1 : 0, p1.v));
            // Level steps after a run are passed over until the next turning node, which may be
            // the node where the run ended.
            while (n1 != first && budget > 0 && turning(p0, p1, p2) == 0) {
                yf_advance_node_triple(n0, p0, n1, p1, n2, p2, frame);
                --budget;
            }
            if (n1 == first || budget <= 0) break;
        }
    }
    return total >= 0.0 ? 1 : 0;
}

// The two edges have four ends, and the three twists merge these into one vertex. Each of its uses
// keeps a different corner of the box as its position.
void yf_vu_build_torus(YF_VU_SET* set, const PAR_BOX& box, int nu, int nv) {
    const double u_lo = box.low().u, u_hi = box.high().u;
    const double v_lo = box.low().v, v_hi = box.high().v;
    YF_VU_NODE *n1, *n2, *n3, *n4;
    set->make_edge(n1, n2, 1u);
    set->make_edge(n3, n4, 1u);
    n1->set_par_pos(u_hi, v_hi);
    n4->set_par_pos(u_lo, v_hi);
    n2->set_par_pos(u_lo, v_lo);
    n3->set_par_pos(u_hi, v_lo);
    vtwist(n1, n2);
    vtwist(n2, n3);
    vtwist(n4, n1);
    set->split_edge(n1, nu);
    set->split_edge(n3, nv);
}
