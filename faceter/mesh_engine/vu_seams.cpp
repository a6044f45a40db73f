// Seam and pole cutting. Every node on a seam is recorded with the way the boundary passes it
// (which copy it comes from and goes on to); the records, sorted along the seam, are joined
// pairwise by new seam edges on the two copies, and pole sides get null edges. A crossing pair
// the cutting does not know is reported through unimplemented() and left as it is; the corner
// closings of a surface closed both ways, not built, fail the face (docs/faceting.md).
#include "mesh_engine/vu_seams.hxx"

#include <cmath>
#include <vector>

#include "mesh_engine/containers.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "solcore/tolerance.hxx"

namespace {

// How the boundary passes the seam at a node.
enum seam_kind { low_to_high = 0, high_to_low = 1, touch_low = 2, touch_high = 3, consumed = 4, unknown = 5 };

struct seam_record {
    YF_VU_NODE* node;
    int kind;
    double b;
};

// Record arrays kept between faces: one for a single seam, two for a double seam.
YF_STRUCT_ARRAY* record_arrays[3] = {nullptr, nullptr, nullptr};
constexpr int reserved_records = 4000;

YF_STRUCT_ARRAY* record_array(int i) {
    if (record_arrays[i] == nullptr) record_arrays[i] = new YF_STRUCT_ARRAY(sizeof(seam_record), reserved_records);
    return record_arrays[i];
}

seam_record* record(YF_STRUCT_ARRAY* records, int i) {
    return static_cast<seam_record*>(records->get_member_pointer(i));
}

int kind_of(int from, int to) {
    if (from < 0 && to > 0) return low_to_high;
    if (from > 0 && to < 0) return high_to_low;
    if (from < 0 && to < 0) return touch_low;
    if (from > 0 && to > 0) return touch_high;
    return unknown;
}

void add_record(YF_STRUCT_ARRAY* records, const YF_SEAM& seam, YF_VU_NODE* node, int kind) {
    if (kind == unknown) unimplemented(node, "unknown crossing id pair!!!");
    auto* r = static_cast<seam_record*>(records->add_member());
    r->node = node;
    r->kind = kind;
    r->b = seam.b_coord(node);
}

// By b, values within resabs counting as equal; at equal b a record of kind `first` comes
// before one of the other crossing kind.
template <int first>
int compare_records_by_b(const void* x, const void* y) {
    constexpr int second = first == high_to_low ? low_to_high : high_to_low;
    const auto* a = static_cast<const seam_record*>(x);
    const auto* b = static_cast<const seam_record*>(y);
    if (b->b - a->b > resabs) return -1;
    if (a->b - b->b > resabs) return 1;
    if (a->kind == first && b->kind == second) return -1;
    if (a->kind == second && b->kind == first) return 1;
    return 0;
}

// The single-seam order: at equal b a high-to-low record first.
int compare_records(const void* x, const void* y) { return compare_records_by_b<high_to_low>(x, y); }

int loop_size(YF_VU_NODE* n) { return yf_vu_face_loop_size(n); }

// A walk round a loop that keeps growing by splits is bounded by a multiple of its first size.
int walk_bound(YF_VU_NODE* n) { return 8 * loop_size(n) + 64; }

// Splits the loop from `start` (a node off the seam) at seam crossings and pole points.
// On a surface closed both ways (`other`, the second seam), b is periodic too: an edge that
// also crosses the other seam is measured the short way in b, and the crossing is taken back
// into the box.
void split_loop_at_seam_and_poles(YF_VU_SET* set, const YF_SEAM& seam, YF_VU_NODE* start, const YF_SEAM* other) {
    const int bound = walk_bound(start);
    YF_VU_NODE* n = start;
    for (int steps = 0; steps < bound; ++steps) {
        YF_VU_NODE* next = n->fsucc();
        const int pole = seam.pole_id(next);
        if (pole != 0 && seam.pole_id(n) == 0 && next != start) {
            seam.split_pole_point(set, n, next, pole);
            n = next;
        } else {
            double t = 0.0;
            PAR_POS x;
            YF_EDGE_SPLITTER splitter = set->get_edge_splitter();
            PAR_POS ahead = next->get_par_pos();
            if (other != nullptr) {
                const double b0 = seam.b_coord(n);
                ahead = seam.pos(seam.a_coord(ahead), b0 + other->regularize_step(seam.b_coord(ahead) - b0));
            }
            if (splitter != nullptr && seam.simple_crossing(n->get_par_pos(), ahead, t, x)) {
                if (other != nullptr) {
                    double b = seam.b_coord(x);
                    if (b > seam.b_hi()) b -= other->period();
                    else if (b < seam.b_lo()) b += other->period();
                    x = seam.pos(seam.a_coord(x), b);
                }
                YF_VU_NODE* q = nullptr;
                YF_VU_NODE* r = nullptr;
                splitter(set->get_app_ptr(), n, x, t, seam.transverse_vector(), q, r, 1, 1);
            }
            n = n->fsucc();
        }
        if (n == start) return;
    }
}

// A node of the loop off the seam, or null.
YF_VU_NODE* node_off_seam(const YF_SEAM& seam, YF_VU_NODE* loop) {
    const int size = loop_size(loop);
    YF_VU_NODE* n = loop;
    for (int i = 0; i < size; ++i, n = n->fsucc())
        if (seam.seam_id(n) == 0) return n;
    return nullptr;
}

YF_VU_NODE* node_on_pole(const YF_SEAM& seam, YF_VU_NODE* loop) {
    const int size = loop_size(loop);
    YF_VU_NODE* n = loop;
    for (int i = 0; i < size; ++i, n = n->fsucc())
        if (seam.pole_id(n) != 0) return n;
    return nullptr;
}

// Where the walk that splits a loop at the seam and the poles starts: a node off the seam and
// off the poles where the loop has one, else a node off the seam. The walk never splits the pole
// point at its own start, so a loop starting at a model vertex on a pole (a lemon torus's face
// bounded by two meridians, at one of its axis points) kept a chord across the whole box there
// instead of a pole side, and the cut closed the pole with a ring of its own: the face's mesh
// held two nodes at the axis point.
YF_VU_NODE* walk_start_off_seam(const YF_SEAM& seam, YF_VU_NODE* loop) {
    const int size = loop_size(loop);
    YF_VU_NODE* n = loop;
    for (int i = 0; i < size; ++i, n = n->fsucc())
        if (seam.seam_id(n) == 0 && seam.pole_id(n) == 0) return n;
    return node_off_seam(seam, loop);
}

// Records how every loop passes the seam; returns 1 when some loop runs along it.
int collect_records(YF_VU_SET* set, const YF_SEAM& seam, YF_STRUCT_ARRAY* records, const YF_SEAM* other,
                    YF_VU_ARRAY* loops) {
    records->clear();
    int along = 0;
    for (int li = 0; li < loops->count(); ++li) {
        void* item = nullptr;
        loops->read(li, item);
        auto* loop = static_cast<YF_VU_NODE*>(item);
        if (loop == nullptr) continue;
        if (loop->fsucc() == loop) {
            const int end = seam.edge_id(seam.b_coord(loop));
            if (end != 0 && seam.is_singular(end)) add_record(records, seam, loop, end < 0 ? high_to_low : low_to_high);
            continue;
        }
        YF_VU_NODE* start = walk_start_off_seam(seam, loop);
        if (start == nullptr) {
            YF_VU_NODE* pole_node = node_on_pole(seam, loop);
            if (pole_node == nullptr) continue;
            seam.split_pole_point(set, pole_node->fpred(), pole_node, seam.pole_id(pole_node));
            const int size = loop_size(pole_node);
            YF_VU_NODE* back = pole_node;
            for (int i = 0; i < size && seam.seam_id(back) != 0; ++i) back = back->fpred();
            if (seam.seam_id(back) != 0) continue;
            start = back;
        }
        split_loop_at_seam_and_poles(set, seam, start, other);

        const int bound = walk_bound(start);
        YF_VU_NODE* prev = start;
        YF_VU_NODE* mid = start->fsucc();
        for (int steps = 0; mid != start && steps < bound; ++steps) {
            YF_VU_NODE* next = mid->fsucc();
            if (seam.seam_id(mid) == 0 || seam.seam_id(prev) != 0) {
                prev = mid;
                mid = next;
                continue;
            }
            if (seam.seam_id(next) != 0) {
                // The loop runs along the seam from mid: the run goes onto the copy its
                // direction in b gives, its last node onto the side of the node after it.
                along = 1;
                double db = seam.b_coord(next) - seam.b_coord(mid);
                if (other != nullptr) db = other->regularize_step(db);
                const int e = db > 0 ? 1 : -1;
                const int from = seam.nearest_seam_id(prev);
                if (from != e) add_record(records, seam, mid, kind_of(from, e));
                YF_VU_NODE* last = mid;
                for (int i = 0; i < bound && last->fsucc() != start && seam.seam_id(last->fsucc()) != 0; ++i)
                    last = last->fsucc();
                for (YF_VU_NODE* k = mid; k != last; k = k->fsucc()) seam.install_coordinates(k, e);
                YF_VU_NODE* after = last->fsucc();
                const int f = seam.nearest_seam_id(after);
                seam.install_coordinates(last, f);
                if (e != f) add_record(records, seam, last, kind_of(e, f));
                prev = last;
                mid = after;
                continue;
            }
            // A touch or a crossing.
            const int from = seam.nearest_seam_id(prev);
            const int to = seam.nearest_seam_id(next);
            seam.install_coordinates(mid, to);
            if (other != nullptr && other->seam_id(mid) != 0) other->install_coordinates(mid, other->nearest_seam_id(next));
            const bool keep = other == nullptr || from != to ||
                              other->nearest_seam_id(prev) == other->nearest_seam_id(next);
            if (keep) add_record(records, seam, mid, kind_of(from, to));
            prev = mid;
            mid = next;
        }
    }
    return along;
}

// A new seam edge s-t spliced in at the vertices of a and b.
void splice_seam_edge(YF_VU_SET* set, YF_VU_NODE* a, YF_VU_NODE* b, YF_VU_NODE*& s, YF_VU_NODE*& t) {
    set->make_edge(s, t, 1);
    vtwist(a, s);
    vtwist(b, t);
    set->register_seam_edge(s);
}

// Closes a loop that reaches the seam at record q into the pole side `side` of the seam frame.
void close_at_pole(YF_VU_SET* set, const YF_SEAM& seam, seam_record& q, int side) {
    YF_VU_NODE* s = nullptr;
    YF_VU_NODE* t = nullptr;
    set->make_edge(s, t, 1);
    YF_VU_NODE* none = nullptr;
    YF_VU_NODE* d = nullptr;
    YF_VU_NODE* e = nullptr;
    set->split_edge(none, d, e);
    d->set_null(1);
    e->set_null(1);
    vtwist(q.node, s);
    vtwist(d, t);
    const double pole_b = side < 0 ? seam.b_lo() : seam.b_hi();
    const double here = side < 0 ? seam.a_hi() : seam.a_lo();
    const double there = side < 0 ? seam.a_lo() : seam.a_hi();
    seam.install_coordinates(q.node, here, q.b);
    seam.install_coordinates(s, there, q.b);
    s->set_model_ptr(q.node->get_model_ptr());
    seam.install_coordinates(t, here, pole_b);
    seam.install_coordinates(d, there, pole_b);
    set->split_edge(d, 3);
    e->set_vert(1);
}

// Cuts along one seam; returns 1 when the closing cut of a double seam was made.
int cut_along_seam(YF_VU_SET* set, const YF_SEAM& seam, YF_STRUCT_ARRAY* records, const YF_SEAM* other,
                   YF_STRUCT_ARRAY* other_records) {
    const int n = records->count();
    int cut = 0;
    if (other != nullptr && n >= 2 && record(records, 0)->kind == low_to_high &&
        record(records, n - 1)->kind == high_to_low) {
        seam_record* first = record(records, 0);
        seam_record* last = record(records, n - 1);
        YF_VU_NODE* s = nullptr;
        YF_VU_NODE* t = nullptr;
        splice_seam_edge(set, first->node, last->node, s, t);
        seam.install_coordinates(first->node, seam.a_hi(), first->b);
        seam.install_coordinates(s, seam.a_lo(), first->b);
        seam.install_coordinates(last->node, seam.a_lo(), last->b);
        seam.install_coordinates(t, seam.a_hi(), last->b);
        if (other_records != nullptr)
            for (int i = 0; i < other_records->count(); ++i) {
                seam_record* r = record(other_records, i);
                if (r->node == first->node) r->node = s;
                else if (r->node == last->node) r->node = t;
            }
        for (YF_VU_NODE* k : {first->node, s, last->node, t})
            if (other->seam_id(k) != 0) other->install_coordinates(k, other->nearest_seam_id(k->fsucc()));
        first->kind = consumed;
        last->kind = consumed;
        cut = 1;
    }
    for (int i = 0; i < n;) {
        seam_record* q = record(records, i);
        seam_record* r = i + 1 < n ? record(records, i + 1) : nullptr;
        const bool touch_q = q->kind == touch_low || q->kind == touch_high;
        if (q->kind == consumed) {
            ++i;
        } else if (i == 0 && seam.is_singular(-1) &&
                   (q->kind == low_to_high || touch_q)) {
            close_at_pole(set, seam, *q, -1);
            if (touch_q) q->kind = high_to_low;
            else ++i;
        } else if (r == nullptr && seam.is_singular(1) && (q->kind == high_to_low || touch_q)) {
            close_at_pole(set, seam, *q, 1);
            if (touch_q) q->kind = consumed;
            ++i;
        } else if (q->kind == high_to_low && r != nullptr &&
                   (r->kind == low_to_high || r->kind == touch_low || r->kind == touch_high)) {
            YF_VU_NODE* s = nullptr;
            YF_VU_NODE* t = nullptr;
            splice_seam_edge(set, q->node, r->node, s, t);
            seam.install_coordinates(q->node, seam.a_lo(), q->b);
            seam.install_coordinates(s, seam.a_hi(), q->b);
            seam.install_coordinates(t, seam.a_lo(), r->b);
            seam.install_coordinates(r->node, seam.a_hi(), r->b);
            s->set_model_ptr(q->node->get_model_ptr());
            t->set_model_ptr(r->node->get_model_ptr());
            if (other != nullptr) {
                const double fraction = other->a_fraction(q->node, t);
                if (fraction >= 0.9) set->split_edge(s, 3);
                else if (fraction >= 0.45) set->split_edge(s, 2);
            }
            if (r->kind == touch_low || r->kind == touch_high) {
                if (r->kind == touch_high) r->node = t;
                r->kind = high_to_low;
                i += 1;
            } else {
                i += 2;
            }
        } else {
            ++i;
        }
    }
    return cut;
}

// The outer boundary of a face that covers the whole band of a single seam: rings at the two
// b ends joined by a seam edge, built in the seam frame.
void build_seam_band(YF_VU_SET* set, const YF_SEAM& seam, int ring_edges, int seam_edges) {
    YF_VU_NODE* none = nullptr;
    YF_VU_NODE* h1 = nullptr;
    YF_VU_NODE* h2 = nullptr;
    set->split_edge(none, h1, h2);
    none = nullptr;
    YF_VU_NODE* l1 = nullptr;
    YF_VU_NODE* l2 = nullptr;
    set->split_edge(none, l1, l2);
    if (seam.is_singular(-1)) {
        h1->set_null(1);
        h2->set_null(1);
    }
    if (seam.is_singular(1)) {
        l1->set_null(1);
        l2->set_null(1);
    }
    YF_VU_NODE* f = nullptr;
    YF_VU_NODE* g = nullptr;
    set->make_edge(f, g, 1);
    h1->set_par_pos(seam.pos(seam.a_lo(), seam.b_lo()));
    h2->set_par_pos(h1->get_par_pos());
    f->set_par_pos(seam.pos(seam.a_hi(), seam.b_lo()));
    l1->set_par_pos(seam.pos(seam.a_hi(), seam.b_hi()));
    l2->set_par_pos(l1->get_par_pos());
    g->set_par_pos(seam.pos(seam.a_lo(), seam.b_hi()));
    vtwist(h1, f);
    vtwist(l1, g);
    if (ring_edges > 1) {
        set->split_edge(h1, ring_edges);
        set->split_edge(l1, ring_edges);
    }
    if (seam_edges > 1) set->split_edge(f, seam_edges);
}

// A loop lying wholly on one seam goes onto the copy its smallest step in b points to.
void move_loops_lying_on_seams(YF_VU_ARRAY* loops, const YF_SEAM& seam_u, const YF_SEAM& seam_v) {
    for (int li = 0; li < loops->count(); ++li) {
        void* item = nullptr;
        loops->read(li, item);
        auto* loop = static_cast<YF_VU_NODE*>(item);
        if (loop == nullptr) continue;
        for (const YF_SEAM* seam : {&seam_u, &seam_v}) {
            if (node_off_seam(*seam, loop) != nullptr) continue;
            const int size = loop_size(loop);
            double smallest = 0.0;
            YF_VU_NODE* n = loop;
            for (int i = 0; i < size; ++i, n = n->fsucc()) {
                const double db = seam->b_coord(n->fsucc()) - seam->b_coord(n);
                if (db != 0.0 && (smallest == 0.0 || std::fabs(db) < std::fabs(smallest))) smallest = db;
            }
            const int side = smallest > 0 ? 1 : -1;
            for (int i = 0; i < size; ++i, n = n->fsucc()) seam->install_coordinates(n, side);
            break;
        }
    }
}

// Moves the node of a lone record to the opposite copy and just inside the range, so that it no
// longer counts as on the seam; returns whether it moved one.
bool nudge_lone_record(const YF_SEAM& seam, YF_STRUCT_ARRAY* records) {
    if (records->count() != 1) return false;
    YF_VU_NODE* node = record(records, 0)->node;
    const double a = seam.seam_id(node) < 0 ? seam.a_hi() - 4 * resabs : seam.a_lo() + 4 * resabs;
    seam.install_coordinates(node, a);
    return true;
}

bool any_pole(const YF_SEAM& seam) { return seam.is_singular(-1) || seam.is_singular(1); }

// Records at equal b (within resabs) on a doubly periodic surface: a crossing from low to high
// before one from high to low. The two then pass one point of the seam with the region on both
// sides of it (a kind 0 crossing has the region below it, a kind 1 crossing above), so the arc
// of the seam below ends there and the arc above starts there.
int compare_records_pinched(const void* x, const void* y) { return compare_records_by_b<low_to_high>(x, y); }

// Moves a node that is a record of both seams (a boundary passing the corner where the seams
// meet) 4 resabs off both seams, towards the copies its face successor lies nearest, and
// collects again: its edges then cross the seams at nodes of their own, near the corner, and
// the corner itself is inside the face or outside it. Bounded by 8 rounds.
template <class Collect>
void nudge_corner_records(const YF_SEAM& seam_u, YF_STRUCT_ARRAY* records_u, const YF_SEAM& seam_v,
                          YF_STRUCT_ARRAY* records_v, Collect collect_both) {
    for (int round = 0; round < 8; ++round) {
        bool moved = false;
        for (YF_STRUCT_ARRAY* records : {records_u, records_v})
            for (int i = 0; i < records->count(); ++i) {
                YF_VU_NODE* n = record(records, i)->node;
                if (seam_u.seam_id(n) == 0 || seam_v.seam_id(n) == 0 || n->get_exterior()) continue;
                YF_VU_NODE* next = n->fsucc();
                for (const YF_SEAM* seam : {&seam_u, &seam_v})
                    seam->install_coordinates(n, seam->nearest_seam_id(next) < 0 ? seam->a_lo() + 4 * resabs
                                                                                  : seam->a_hi() - 4 * resabs);
                moved = true;
            }
        if (!moved) return;
        collect_both();
    }
    sys_warning(yf_mesh_error(YF_MESH_SEAM_SPLIT_LIMIT));
}

// The ends of the seam arcs that run into the corner where the two seams meet: the arc from
// b_lo leaves it on the high copy, the arc to b_hi reaches it on the low copy.
struct corner_ends {
    YF_VU_NODE* from_low = nullptr;
    YF_VU_NODE* to_high = nullptr;
};

// A seam edge to be divided once its ends are all joined: its first node and the pieces.
struct pending_split {
    YF_VU_NODE* node;
    int pieces;
    unsigned long model_from;
    YF_VU_NODE* mate;
    unsigned long model_to;
};

// The arcs of one seam circle that lie inside the face, taken round the circle from b_lo: a
// crossing from high to low starts an arc (the face lies above it), one from low to high ends
// it, a touch inside an arc divides it. Each arc becomes a seam edge joined to its records'
// nodes, its high-copy side running up from its start, its low-copy side down from its end; an
// arc through b_lo or b_hi runs into the corner, whose ends are left for the corner closing.
// `inside_at_corner` is whether the corner lies inside the face (-1: unknown, taken from the
// records). Returns false when the records do not alternate as a closed boundary's must.
bool cut_seam_arcs(YF_VU_SET* set, const YF_SEAM& seam, YF_STRUCT_ARRAY* records, int& inside_at_corner,
                   corner_ends& ends, std::vector<pending_split>& splits) {
    const int n = records->count();
    int first_crossing = -1;
    for (int i = 0; i < n && first_crossing < 0; ++i)
        if (record(records, i)->kind == low_to_high || record(records, i)->kind == high_to_low) first_crossing = i;
    if (first_crossing >= 0) {
        const int wraps = record(records, first_crossing)->kind == low_to_high ? 1 : 0;
        if (inside_at_corner >= 0 && inside_at_corner != wraps) return false;
        inside_at_corner = wraps;
    } else if (n > 0 || inside_at_corner < 0) {
        return n == 0;  // touches alone tell nothing; no record at all is decided by the other seam
    }
    const double b_span = seam.b_hi() - seam.b_lo();
    auto join = [&](YF_VU_NODE* from, double from_b, YF_VU_NODE* to, double to_b) {
        YF_VU_NODE* s = nullptr;
        YF_VU_NODE* t = nullptr;
        set->make_edge(s, t, 1);
        if (from != nullptr) {
            vtwist(from, s);
            seam.install_coordinates(from, seam.a_lo(), from_b);
        } else {
            ends.from_low = s;
        }
        seam.install_coordinates(s, seam.a_hi(), from_b);
        if (to != nullptr) {
            vtwist(to, t);
            seam.install_coordinates(to, seam.a_hi(), to_b);
        } else {
            ends.to_high = t;
        }
        seam.install_coordinates(t, seam.a_lo(), to_b);
        set->register_seam_edge(s);
        const double fraction = b_span > 0 ? (to_b - from_b) / b_span : 0.0;
        const int pieces = fraction >= 0.9 ? 3 : fraction >= 0.45 ? 2 : 1;
        splits.push_back({s, pieces, from != nullptr ? from->get_model_ptr() : 0, t,
                          to != nullptr ? to->get_model_ptr() : 0});
        return t;
    };
    bool inside = inside_at_corner == 1;
    YF_VU_NODE* open = nullptr;  // the start of the arc inside; null: the corner
    double open_b = seam.b_lo();
    for (int i = 0; i < n; ++i) {
        seam_record* r = record(records, i);
        switch (r->kind) {
        case high_to_low:
            if (inside) return false;
            open = r->node;
            open_b = r->b;
            inside = true;
            break;
        case low_to_high:
            if (!inside) return false;
            join(open, open_b, r->node, r->b);
            inside = false;
            break;
        case touch_low:
        case touch_high:
            if (inside) {
                YF_VU_NODE* t = join(open, open_b, r->node, r->b);
                open = r->kind == touch_high ? t : r->node;
                open_b = r->b;
            }
            break;
        default:
            return false;
        }
    }
    if (inside != (inside_at_corner == 1)) return false;
    if (inside) join(open, open_b, nullptr, seam.b_hi());
    return true;
}

// Cuts the loops of a face on a surface closed both ways and without poles along both seams.
// The corner where the seams meet, when inside the face, becomes one vertex with a use at each
// corner of the box joining the four seam arcs that reach it. Loops whose records do not
// alternate fail the face (YF_MESH_SEAM_CROSSINGS_INCONSISTENT).
void cut_double_seam(YF_VU_SET* set, const YF_SEAM& seam_u, YF_STRUCT_ARRAY* records_u, const YF_SEAM& seam_v,
                     YF_STRUCT_ARRAY* records_v) {
    // An edge of a loop that runs from a crossing of one seam straight to a crossing of the
    // other (one chord of a model edge passing the corner) is not meshed soundly yet: when the
    // mesher takes the two crossing nodes off the boundary again, it shifts the facets at each
    // across one seam only, and the healed chord spans the whole box.
    for (int i = 0; i < records_u->count(); ++i) {
        YF_VU_NODE* n = record(records_u, i)->node;
        for (int j = 0; j < records_v->count(); ++j) {
            YF_VU_NODE* m = record(records_v, j)->node;
            if (n->fsucc() == m || m->fsucc() == n) sys_error(yf_mesh_error(YF_MESH_SEAM_CORNERS_UNBUILT));
        }
    }
    records_u->sort(compare_records_pinched);
    records_v->sort(compare_records_pinched);
    int inside_at_corner = -1;
    corner_ends ends_u, ends_v;
    std::vector<pending_split> splits;
    // A seam with crossings decides whether the corner is inside the face; one without takes
    // the other's answer, so it is cut second.
    auto decides = [](YF_STRUCT_ARRAY* records) {
        for (int i = 0; i < records->count(); ++i) {
            const int kind = record(records, i)->kind;
            if (kind == low_to_high || kind == high_to_low) return true;
        }
        return false;
    };
    const bool u_first = decides(records_u);
    if (!u_first && !decides(records_v)) sys_error(yf_mesh_error(YF_MESH_SEAM_CROSSINGS_INCONSISTENT));
    const YF_SEAM& first = u_first ? seam_u : seam_v;
    const YF_SEAM& second = u_first ? seam_v : seam_u;
    if (!cut_seam_arcs(set, first, u_first ? records_u : records_v, inside_at_corner, u_first ? ends_u : ends_v,
                       splits) ||
        !cut_seam_arcs(set, second, u_first ? records_v : records_u, inside_at_corner, u_first ? ends_v : ends_u,
                       splits))
        sys_error(yf_mesh_error(YF_MESH_SEAM_CROSSINGS_INCONSISTENT));
    if (inside_at_corner == 1) {
        YF_VU_NODE* u_low = ends_u.from_low;   // at (u_hi, v_lo), running up the u_hi copy
        YF_VU_NODE* u_high = ends_u.to_high;   // at (u_lo, v_hi), running down the u_lo copy
        YF_VU_NODE* v_low = ends_v.from_low;   // at (u_hi, v_hi), running along the v_hi copy
        YF_VU_NODE* v_high = ends_v.to_high;   // at (u_lo, v_lo), running along the v_lo copy
        if (u_low == nullptr || u_high == nullptr || v_low == nullptr || v_high == nullptr)
            sys_error(yf_mesh_error(YF_MESH_SEAM_CROSSINGS_INCONSISTENT));
        vtwist(u_low, u_high);
        vtwist(u_low, v_low);
        vtwist(u_high, v_high);
    }
    // Seam edges are divided once every end is joined (a division follows the face loop), and
    // take their records' model points only then, so that the inner nodes have none.
    for (const pending_split& p : splits) {
        if (p.pieces > 1) set->split_edge(p.node, p.pieces);
        p.node->set_model_ptr(p.model_from);
        p.mate->set_model_ptr(p.model_to);
    }
}

}  // namespace

// YF_SEAM.
YF_SEAM::YF_SEAM(SURFACE* surface, const PAR_BOX& box, double tolerance, int along_v, int singular_low,
                 int singular_high)
    : tol_(tolerance), along_v_(along_v != 0 ? 1 : 0), surface_(surface) {
    const INTERVAL u = box.u_range();
    const INTERVAL v = box.v_range();
    if (along_v_ == 0) {
        a_lo_ = u.start_pt();
        a_hi_ = u.end_pt();
        b_lo_ = v.start_pt();
        b_hi_ = v.end_pt();
        singular_lo_ = singular_low;
        singular_hi_ = singular_high;
    } else {
        a_lo_ = v.start_pt();
        a_hi_ = v.end_pt();
        b_lo_ = -u.end_pt();
        b_hi_ = -u.start_pt();
        singular_lo_ = singular_high;
        singular_hi_ = singular_low;
    }
    period_ = a_hi_ - a_lo_;
    half_period_ = period_ / 2;
    a_mid_ = (a_lo_ + a_hi_) / 2;
}

int YF_SEAM::seam_id(double a) const {
    if (std::fabs(a - a_lo_) < tol_) return -1;
    if (std::fabs(a - a_hi_) < tol_) return 1;
    return 0;
}

int YF_SEAM::pole_id(const PAR_POS& p) const {
    const double b = b_coord(p);
    if (singular_hi_ && std::fabs(b - b_hi_) < tol_) return 1;
    if (singular_lo_ && std::fabs(b - b_lo_) < tol_) return -1;
    return 0;
}

int YF_SEAM::edge_id(double b) const {
    if (std::fabs(b - b_lo_) < tol_) return -1;
    if (std::fabs(b - b_hi_) < tol_) return 1;
    return 0;
}

int YF_SEAM::is_singular(int side) const { return side < 0 ? singular_lo_ : side > 0 ? singular_hi_ : 0; }

double YF_SEAM::regularize_step(double d) const {
    if (d > half_period_) return d - period_;
    if (d < -half_period_) return d + period_;
    return d;
}

double YF_SEAM::a_fraction(const YF_VU_NODE* n1, const YF_VU_NODE* n2) const {
    return period_ != 0.0 ? std::fabs(a_coord(n1) - a_coord(n2)) / period_ : 0.0;
}

PAR_BOX YF_SEAM::get_par_box() const {
    PAR_BOX result(pos(a_hi_, b_hi_));
    result |= pos(a_lo_, b_lo_);
    return result;
}

int YF_SEAM::simple_crossing(const PAR_POS& p0, const PAR_POS& p1, double& t, PAR_POS& x) const {
    const double a0 = a_coord(p0);
    const double a1 = a_coord(p1);
    if (!(std::fabs(a1 - a0) > half_period_) || seam_id(a0) != 0 || seam_id(a1) != 0) return 0;
    double a_s = 0.0;
    double a0_moved = 0.0;
    if (a1 >= a0) {
        a_s = a_hi_;
        a0_moved = a0 - a_lo_ + a_hi_;
    } else {
        a_s = a_lo_;
        a0_moved = a_lo_ - (a_hi_ - a0);
    }
    t = (a_s - a0_moved) / (a1 - a0_moved);
    const double b0 = b_coord(p0);
    x = pos(a_s, b0 + t * (b_coord(p1) - b0));
    return 1;
}

void YF_SEAM::install_coordinates(YF_VU_NODE* n, int side_a_id, int side_b_id) const {
    if (n != nullptr && !n->get_exterior()) n->set_par_pos(pos(side_a(side_a_id), side_b(side_b_id)));
}
void YF_SEAM::install_coordinates(YF_VU_NODE* n, int side_a_id) const {
    if (n != nullptr && !n->get_exterior()) n->set_par_pos(pos(side_a(side_a_id), b_coord(n)));
}
void YF_SEAM::install_coordinates(YF_VU_NODE* n, double a, double b) const {
    if (n != nullptr && !n->get_exterior()) n->set_par_pos(pos(a, b));
}
void YF_SEAM::install_coordinates(YF_VU_NODE* n, double a) const {
    if (n != nullptr && !n->get_exterior()) n->set_par_pos(pos(a, b_coord(n)));
}
void YF_SEAM::install_coordinates(const YF_VU_NODE* n, YF_VU_NODE* low, YF_VU_NODE* high) const {
    const double b = b_coord(n);
    install_coordinates(low, a_lo_, b);
    install_coordinates(high, a_hi_, b);
}

void YF_SEAM::split_pole_point(YF_VU_SET* set, YF_VU_NODE* n_in, YF_VU_NODE* n_pole, int pole) const {
    const double a_in = a_coord(n_in);
    const double a_out = a_coord(n_pole->fsucc());
    const double x_copy = pole > 0 ? a_hi_ : a_lo_;
    const double y_copy = pole > 0 ? a_lo_ : a_hi_;
    const double b_pole = pole > 0 ? b_hi_ : b_lo_;
    YF_VU_NODE* at = n_in;
    YF_VU_NODE* r = nullptr;
    YF_VU_NODE* s = nullptr;
    set->split_edge(at, r, s);
    install_coordinates(r, a_in, b_pole);
    r->set_model_ptr(n_in->get_model_ptr());
    r->set_null(1);
    n_pole->vpred()->set_null(1);
    s->set_null(0);
    install_coordinates(n_pole, a_out, b_pole);

    const int h = seam_id(a_in);
    const int l = seam_id(a_out);
    const int bound = walk_bound(n_pole);
    if (h != 0 && l == 0) {
        install_coordinates(r, x_copy);
        YF_VU_NODE* k = n_in;
        for (int i = 0; i < bound && k != n_pole->fsucc() && seam_id(k) != 0; ++i, k = k->fpred())
            install_coordinates(k, x_copy);
    } else if (h != 0 && l != 0) {
        install_coordinates(n_in, x_copy);
        install_coordinates(r, x_copy);
        install_coordinates(n_pole, y_copy);
        install_coordinates(n_pole->fsucc(), y_copy);
        set->split_edge(r, 3);
        return;
    } else if (h == 0 && l == 0) {
        if (!((a_out - a_in) * pole > 0)) return;
        YF_VU_NODE* s2 = nullptr;
        YF_VU_NODE* s2_mate = nullptr;
        set->split_edge(r, s2, s2_mate);
        s2->set_null(1);
        install_coordinates(s2, y_copy, b_pole);
        s2->set_model_ptr(r->get_model_ptr());
        set->split_edge(r, static_cast<int>(3 * a_fraction(r, s2) + 0.5));
        install_coordinates(s2, x_copy, b_pole);
        r = s2;
    } else {
        YF_VU_NODE* k = n_pole;
        for (int i = 0; i < bound && k != n_in && seam_id(k) != 0; ++i, k = k->fsucc()) install_coordinates(k, y_copy);
    }
    set->split_edge(r, static_cast<int>(3 * a_fraction(r, n_pole) + 0.5));
}

void yf_vu_build_cylinder_edge(YF_VU_SET* set, const PAR_BOX& box, int nv, int nu, int null_low, int null_high) {
    const YF_SEAM frame(nullptr, box, resabs, /*along_v=*/1, null_low, null_high);
    build_seam_band(set, frame, nv, nu);
}

void split_single_seam(YF_VU_SET* set, YF_VU_ARRAY* loops, const YF_SEAM& seam) {
    YF_STRUCT_ARRAY* records = record_array(0);
    collect_records(set, seam, records, nullptr, loops);
    if (records->count() == 0) {
        // Only holes: the face covers the whole band and needs its outer boundary.
        if (area(loops) >= 0) return;
        const int seam_edges = seam.is_singular(-1) && seam.is_singular(1) ? 3 : 1;
        build_seam_band(set, seam, 3, seam_edges);
        return;
    }
    records->sort(compare_records);
    cut_along_seam(set, seam, records, nullptr, nullptr);
}

namespace {

// The side (-1 low, +1 high) of b's range that a node off the poles lies nearer.
int pole_side_of(const YF_SEAM& seam, const YF_VU_NODE* n) {
    return seam.b_coord(n) > 0.5 * (seam.b_lo() + seam.b_hi()) ? 1 : -1;
}

// The nearest node of the loop off the seam's poles before n (`forward` false) or after it.
YF_VU_NODE* off_pole_neighbour(const YF_SEAM& seam, YF_VU_NODE* n, bool forward) {
    const int size = loop_size(n);
    YF_VU_NODE* k = forward ? n->fsucc() : n->fpred();
    for (int i = 0; i < size && k != n && seam.pole_id(k) != 0; ++i) k = forward ? k->fsucc() : k->fpred();
    return k != n && seam.pole_id(k) == 0 ? k : nullptr;
}

// On a surface closed both ways whose lines at both ends of b (the seam's frame) collapse to one
// point, the other seam is that point: a loop passes it only through the point, coming back on
// the side of b it left (the equators of a torus pinched to a point at one meridian, from the
// point round the axis to it). Each node of a loop at the point goes onto the pole side its
// neighbours off the point lie on, so that the loops no longer cross the other seam and the face
// is cut along this seam alone, closed at its poles. Returns whether a loop reaches the point;
// a loop that passes it from one side to the other is not cut so (YF_MESH_SEAM_CORNERS_UNBUILT).
bool place_nodes_on_their_pole_sides(YF_VU_ARRAY* loops, const YF_SEAM& seam) {
    bool reaches = false;
    for (int li = 0; li < loops->count(); ++li) {
        void* item = nullptr;
        loops->read(li, item);
        auto* loop = static_cast<YF_VU_NODE*>(item);
        if (loop == nullptr || loop->fsucc() == loop) continue;
        const int size = loop_size(loop);
        YF_VU_NODE* n = loop;
        for (int i = 0; i < size; ++i, n = n->fsucc()) {
            if (seam.pole_id(n) == 0) continue;
            const YF_VU_NODE* before = off_pole_neighbour(seam, n, /*forward=*/false);
            const YF_VU_NODE* after = off_pole_neighbour(seam, n, /*forward=*/true);
            if (before == nullptr || after == nullptr) continue;
            const int side = pole_side_of(seam, before);
            if (pole_side_of(seam, after) != side) sys_error(yf_mesh_error(YF_MESH_SEAM_CORNERS_UNBUILT));
            seam.install_coordinates(n, seam.a_coord(n), side < 0 ? seam.b_lo() : seam.b_hi());
            reaches = true;
        }
    }
    return reaches;
}

}  // namespace

void split_double_seam(YF_VU_SET* set, YF_VU_ARRAY* loops, const YF_SEAM& seam_u, const YF_SEAM& seam_v) {
    // The seam lines of a pinched direction are one point: the face is cut along the other seam.
    for (const YF_SEAM* seam : {&seam_u, &seam_v})
        if (seam->is_singular(-1) && seam->is_singular(1) && place_nodes_on_their_pole_sides(loops, *seam)) {
            split_single_seam(set, loops, *seam);
            return;
        }
    YF_STRUCT_ARRAY* records_u = record_array(1);
    YF_STRUCT_ARRAY* records_v = record_array(2);
    move_loops_lying_on_seams(loops, seam_u, seam_v);
    auto collect_both = [&] {
        const int along_u = collect_records(set, seam_u, records_u, &seam_v, loops);
        const int along_v = collect_records(set, seam_v, records_v, &seam_u, loops);
        return along_u != 0 || along_v != 0;
    };
    if (collect_both()) collect_both();
    // A lone record on a seam without poles is a loop that only grazes it; moving its node off
    // the seam removes it. Each move takes the node out of the seam's tolerance, so a few
    // rounds suffice; the bound keeps a malformed loop from cycling.
    // Reaching the bound with the record still alone is reported; the cut goes on as it is.
    constexpr int nudge_rounds = 8;
    const bool no_poles = !any_pole(seam_u) && !any_pole(seam_v);
    auto nudge = [&](const YF_SEAM& seam, YF_STRUCT_ARRAY* lone, YF_STRUCT_ARRAY* other) {
        if (!no_poles) return;
        int round = 0;
        for (; round < nudge_rounds && lone->count() == 1 && other->count() <= 1; ++round) {
            nudge_lone_record(seam, lone);
            collect_both();
        }
        if (round == nudge_rounds && lone->count() == 1 && other->count() <= 1)
            sys_warning(yf_mesh_error(YF_MESH_SEAM_SPLIT_LIMIT));
    };
    nudge(seam_u, records_u, records_v);
    nudge(seam_v, records_v, records_u);
    if (no_poles) nudge_corner_records(seam_u, records_u, seam_v, records_v, collect_both);
    const int nu = records_u->count();
    const int nv = records_v->count();
    if (nu == 0 && nv == 0) {
        if (area(loops) >= 0) return;
        yf_vu_build_torus(set, seam_u.get_par_box(), 6, 6);
        return;
    }
    // Seams with poles (a surface closed both ways that also collapses a side) keep the refusal:
    // their corner closing is not built.
    if (!no_poles) {
        if (nu != 0 && nv != 0) sys_error(yf_mesh_error(YF_MESH_SEAM_CORNERS_UNBUILT));
        const YF_SEAM& seam = nu != 0 ? seam_u : seam_v;
        YF_STRUCT_ARRAY* records = nu != 0 ? records_u : records_v;
        records->sort(compare_records);
        if (record(records, 0)->kind == low_to_high && record(records, records->count() - 1)->kind == high_to_low)
            sys_error(yf_mesh_error(YF_MESH_SEAM_CORNERS_UNBUILT));
        cut_along_seam(set, seam, records, nullptr, nullptr);
        return;
    }
    cut_double_seam(set, seam_u, records_u, seam_v, records_v);
}

void yf_wrap_free_storage() {
    for (YF_STRUCT_ARRAY*& records : record_arrays) {
        delete records;
        records = nullptr;
    }
}
