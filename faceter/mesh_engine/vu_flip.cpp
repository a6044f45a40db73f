// Quality flips of triangle pairs. The work list is a stack of edges, each queued at most once
// at a time (pmark on both nodes, under lock bit 1); a pass takes at most four candidates per
// candidate found at its start, so it stays linear even when flips re-queue their neighbours.
#include "mesh_engine/vu_flip.hxx"

#include "mesh_engine/vu_array.hxx"

#include <unordered_map>

#include "solcore/tolerance.hxx"

double yf_flip_factor = 0.01;

namespace {

// Twice the area over the sum of squared sides of an equilateral triangle, 1 / (2 sqrt 3): the
// normaliser that gives an equilateral triangle the quality 1.
constexpr double equilateral_scale = 0.288675134;
constexpr int candidates_per_start_candidate = 4;
constexpr int pmark_lock = 1;

YF_FLIP_WORK_LIST* work_list = nullptr;

double lensq(const PAR_VEC& d) { return d % d; }

// Twice the signed area over the sum of squared sides; 0 for a triangle too small to judge.
double triangle_shape(const PAR_POS& a, const PAR_POS& b, const PAR_POS& c) {
    const double sides = lensq(b - a) + lensq(c - b) + lensq(a - c);
    if (sides < resnor) return 0.0;
    return cross(a, b, c) / sides;
}

PAR_POS frame_position(YF_VU_SET* set, const YF_VU_NODE* n, int frame_slot) {
    const PAR_POS p = n->get_par_pos();
    return frame_slot < 0 ? p : set->external_par_pos(p, frame_slot);
}

}  // namespace

bool yf_sides_apart(const YF_VU_NODE* n) {
    const YF_VU_NODE* mate = n->edge_mate();
    const PAR_VEC start = n->get_par_pos() - mate->fsucc()->get_par_pos();
    const PAR_VEC end = n->fsucc()->get_par_pos() - mate->get_par_pos();
    return start % start > resabs * resabs || end % end > resabs * resabs;
}

// The node's own flags are read before its mate is looked up: on a grid face most nodes are
// grid nodes and are passed over without touching another node.
void YF_FLIP_WORK_LIST::offer(YF_VU_NODE* n) {
    if (n->get_fixed() || (skip_grid != 0 && n->get_grid()) || n->get_pmark()) return;
    YF_VU_NODE* m = n->edge_mate();
    if (m->get_fixed() || (skip_grid != 0 && m->get_grid()) || m->get_pmark()) return;
    n->set_pmark(1);
    m->set_pmark(1);
    add(n, YF_ADD_END);
}

double yf_triangle_quality(const PAR_POS& p0, const PAR_POS& p1, const PAR_POS& p2, double* aspect) {
    const double l01 = lensq(p1 - p0);
    const double l12 = lensq(p2 - p1);
    const double l20 = lensq(p0 - p2);
    if (aspect != nullptr) {
        const double a = l01 / l12;
        const double b = l01 / l20;
        *aspect = a > b ? a : b;
    }
    return cross(p0, p1, p2) / (equilateral_scale * (l01 + l12 + l20));
}

void yf_quad_quality(const PAR_POS& p0, const PAR_POS& p1, const PAR_POS& p2, const PAR_POS& p3, double* with_02,
                     double* with_13) {
    const double a = triangle_shape(p0, p1, p2);
    const double b = triangle_shape(p0, p2, p3);
    const double c = triangle_shape(p3, p0, p1);
    const double d = triangle_shape(p1, p2, p3);
    if (with_02 != nullptr) *with_02 = (a < b ? a : b) / equilateral_scale;
    if (with_13 != nullptr) *with_13 = (c < d ? c : d) / equilateral_scale;
}

int yf_flip_quad_edge(YF_VU_SET* set, YF_VU_NODE* n, YF_FLIP_WORK_LIST* list, int requeue, int frame_slot) {
    if (set == nullptr || n == nullptr) return 0;
    YF_VU_NODE* f1 = n->fsucc();
    YF_VU_NODE* f2 = f1->fsucc();
    YF_VU_NODE* m = f1->vsucc();
    YF_VU_NODE* g1 = m->fsucc();
    YF_VU_NODE* g2 = g1->fsucc();
    if (f2->fsucc() != n || g2->fsucc() != m || n->get_fixed() || m->get_fixed()) return 0;
    // Two triangles on different copies of a periodic parameter plane (their edge's sides apart)
    // make no quadrilateral: the flip would join corners a period apart.
    if (yf_sides_apart(n)) return 0;
    double current = 0.0;
    double other = 0.0;
    yf_quad_quality(frame_position(set, n, frame_slot), frame_position(set, g2, frame_slot),
                    frame_position(set, m, frame_slot), frame_position(set, f2, frame_slot), &current, &other);
    if (!(other > current)) return 0;
    yf_flip_diagonal(n);
    if (requeue != 0 && list != nullptr)
        for (YF_VU_NODE* k : {f1, g1, f2, g2}) list->offer(k);
    return 1;
}

namespace {

// The flip pass over the edges the offer callback queues; before each flip, moved(n, m) is told
// the two uses the flip will move to other vertices.
template <class Offer, class Moved>
int flip_pass(YF_VU_SET* set, int skip_grid, int frame_slot, Offer offer_edges, Moved moved) {
    if (set == nullptr || set->last_in_set() == nullptr) return 0;
    if (work_list == nullptr) work_list = new YF_FLIP_WORK_LIST;
    const int slot = set->get_transform(frame_slot) != nullptr ? frame_slot : -1;
    if (!set->grab_lock(pmark_lock)) return 0;
    work_list->clear();
    work_list->set = set;
    work_list->skip_grid = skip_grid;
    set->clear_pmark();
    offer_edges(work_list);
    const int limit = candidates_per_start_candidate * work_list->count();
    int flips = 0;
    for (int taken = 0; taken < limit; ++taken) {
        void* item = nullptr;
        if (!work_list->choose_and_remove(item)) break;
        auto* candidate = static_cast<YF_VU_NODE*>(item);
        YF_VU_NODE* mate_side = candidate->fsucc()->vsucc();
        candidate->set_pmark(0);
        candidate->edge_mate()->set_pmark(0);
        YF_VU_NODE* candidate_stays = mate_side->fsucc();  // the uses left on the two old vertices
        YF_VU_NODE* mate_stays = candidate->fsucc();
        if (yf_flip_quad_edge(set, candidate, work_list, 1, slot) == 0) continue;
        ++flips;
        moved(candidate, candidate_stays, mate_side, mate_stays);
    }
    set->free_lock(pmark_lock);
    return flips;
}

}  // namespace

int yf_flip_quads(YF_VU_SET* set, int skip_grid, int frame_slot) {
    return flip_pass(
        set, skip_grid, frame_slot,
        [set](YF_FLIP_WORK_LIST* list) { set->for_each_live([list](YF_VU_NODE* n) { list->offer(n); }); },
        [](YF_VU_NODE*, YF_VU_NODE*, YF_VU_NODE*, YF_VU_NODE*) {});
}

int yf_flip_around_vertices(YF_VU_SET* set, YF_VU_ARRAY* vertices, int skip_grid, int frame_slot) {
    if (vertices == nullptr) return 0;
    std::unordered_map<YF_VU_NODE*, int> entry_of;
    for (int i = 0; i < vertices->count(); ++i) {
        void* item = nullptr;
        vertices->read(i, item);
        if (item != nullptr) entry_of.emplace(static_cast<YF_VU_NODE*>(item), i);
    }
    const auto offer_around = [vertices](YF_FLIP_WORK_LIST* list) {
        for (int i = 0; i < vertices->count(); ++i) {
            void* item = nullptr;
            vertices->read(i, item);
            auto* vertex = static_cast<YF_VU_NODE*>(item);
            if (vertex == nullptr) continue;
            yf_vu_for_each_in_vertex_loop(vertex, [&](YF_VU_NODE* a) {
                list->offer(a);
                list->offer(a->fsucc());
            });
        }
    };
    const auto keep_entry = [&](YF_VU_NODE* moved, YF_VU_NODE* stays) {
        const auto it = entry_of.find(moved);
        if (it == entry_of.end()) return;
        const int index = it->second;
        entry_of.erase(it);
        vertices->replace(index, stays);
        entry_of.emplace(stays, index);
    };
    return flip_pass(set, skip_grid, frame_slot, offer_around,
                     [&](YF_VU_NODE* candidate, YF_VU_NODE* candidate_stays, YF_VU_NODE* mate, YF_VU_NODE* mate_stays) {
                         keep_entry(candidate, candidate_stays);
                         keep_entry(mate, mate_stays);
                     });
}

int yf_both_faces_triangles(const YF_VU_NODE* p) {
    const YF_VU_NODE* m = p->edge_mate();
    return p->fsucc()->fsucc()->fsucc() == p && m->fsucc()->fsucc()->fsucc() == m ? 1 : 0;
}

void yf_flip_diagonal(YF_VU_NODE* p) {
    YF_VU_NODE* p1 = p->fsucc();
    YF_VU_NODE* p2 = p1->fsucc();
    YF_VU_NODE* m = p1->vsucc();
    YF_VU_NODE* m1 = m->fsucc();
    YF_VU_NODE* m2 = m1->fsucc();
    vtwist(m, p1);
    vtwist(m1, p);
    vtwist(p, p2);
    vtwist(m, m2);
    p->copy_data(p2);
    m->copy_data(m2);
}

void yf_flip_free_storage() {
    delete work_list;
    work_list = nullptr;
}
