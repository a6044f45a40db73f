// Splitting two edges that share stretches, so that each shared stretch becomes a pair of
// coincident edges for the stitch; edges that only touch have their touching end vertices
// recorded as coincident. Record parameters are edge parameters (docs/booleans.md, "Stitching").
#include "setrix/stitching.hxx"
#include "stitch_state.hxx"

#include "crossor/edge_relations.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool trace_on() { return stitch_module_header.on(30); }

void trace_text(const char* text) { vorn_fprintf(debug_file_ptr, "%s", text); }

// One end of a shared stretch, copied from the relation's curve-curve record.
struct stitch_cci {
    position int_point;
    double param1 = 0.0;  // on the first edge
    double param2 = 0.0;  // on the second edge
    curve_curve_rel low_rel = cur_cur_unknown;
    curve_curve_rel high_rel = cur_cur_unknown;
    EDGE* piece1 = nullptr;  // the piece of the first edge covering the stretch
    EDGE* piece2 = nullptr;
};

bool same_point_within_resabs(const position& a, const position& b) { return same_point(a, b, resabs); }

position vertex_point(const VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position();
}

// The direction of the edge at an edge parameter, along the edge.
vector edge_direction(EDGE* e, double s) {
    const curve& k = e->geometry()->equation();
    const bool reversed = e->sense() == REVERSED;
    vector d = k.eval_deriv(reversed ? -s : s);
    return reversed ? -d : d;
}

// The intersector places a stretch's end within resabs of where it lies; at an end vertex of
// either edge the vertex's own point is taken, so that a split lands exactly on the other
// edge's vertex and the merged vertex keeps its place.
position snapped_to_vertices(const position& p, EDGE* e1, EDGE* e2) {
    for (VERTEX* v : {e1->start(), e1->end(), e2->start(), e2->end()})
        if (v != nullptr && same_point_within_resabs(p, vertex_point(v))) return vertex_point(v);
    return p;
}

std::vector<stitch_cci> copy_cci_list(const curve_curve_int* list, EDGE* e1, EDGE* e2) {
    std::vector<stitch_cci> records;
    int steps = 0;
    for (const curve_curve_int* r = list; r != nullptr; r = r->next) {
        check_stitch_walk(++steps);
        stitch_cci copy;
        copy.int_point = snapped_to_vertices(r->int_point, e1, e2);
        copy.param1 = r->param1;
        copy.param2 = r->param2;
        copy.low_rel = r->low_rel;
        copy.high_rel = r->high_rel;
        records.push_back(copy);
    }
    return records;
}

double cci_param(const stitch_cci& r, int which) { return which == 0 ? r.param1 : r.param2; }

void zq_sort_cci(std::vector<stitch_cci>& records, int which) {
    std::stable_sort(records.begin(), records.end(), [which](const stitch_cci& a, const stitch_cci& b) {
        return cci_param(a, which) < cci_param(b, which);
    });
}

// Where two records lie at one parameter of the walked edge, the one that opens a stretch
// along that edge must come after the one that closes the previous stretch; the other edge's
// parameters, read in the direction the two edges share, tell which is which.
void order_tied_cci(std::vector<stitch_cci>& records, int which, EDGE* e1, EDGE* e2) {
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        stitch_cci& r = records[i];
        stitch_cci& s = records[i + 1];
        if (std::fabs(cci_param(r, which) - cci_param(s, which)) >= resnor) continue;
        const vector d1 = edge_direction(e1, r.param1);
        const vector d2 = edge_direction(e2, r.param2);
        const int other = 1 - which;
        const bool swap = (d1 % d2) < 0 ? cci_param(r, other) > cci_param(s, other)
                                        : cci_param(r, other) < cci_param(s, other);
        if (swap) std::swap(r, s);
        return;
    }
}

// A closed edge lying on the other edge's curve: its vertex opens and closes the stretch, so
// two records at the vertex are added, one for each end of its range.
void add_closed_edge_coincidences(edge_entity_rel* relation, EDGE* edge, EDGE* other, int first) {
    if (edge->start() != edge->end() || other->geometry() == nullptr || !other->geometry()->has_equation()) return;
    const position point = vertex_point(edge->start());
    const curve& k = other->geometry()->equation();
    position foot;
    double t = 0.0;
    k.point_perp(point, foot, nullptr, &t);
    if (other->sense() == REVERSED) t = -t;
    if (!zq_same_point(foot, point)) return;
    const interval range = other->param_range();
    const double low = range.start_pt() - resnor, high = range.end_pt() + resnor;
    if (k.periodic()) {
        const double period = k.param_period();
        auto shift = [&](double& value) {
            for (int n = 0; value < low && n < 64; ++n) value += period;
            for (int n = 0; value > high && n < 64; ++n) value -= period;
        };
        for (curve_curve_int* r = relation->cci_list; r != nullptr; r = r->next) shift(first ? r->param2 : r->param1);
        shift(t);
        if (t < low || t > high) return;
    } else if (t < range.start_pt() || t > range.end_pt()) {
        return;
    }
    for (curve_curve_int* r = relation->cci_list; r != nullptr; r = r->next)
        if (same_point_within_resabs(r->int_point, point)) return;
    const double s0 = edge->start_param(), s1 = edge->end_param();
    if (first) {
        relation->cci_list = new curve_curve_int(relation->cci_list, point, s0, t);
        relation->cci_list = new curve_curve_int(relation->cci_list, point, s1, t);
    } else {
        relation->cci_list = new curve_curve_int(relation->cci_list, point, t, s0);
        relation->cci_list = new curve_curve_int(relation->cci_list, point, t, s1);
    }
}

// Links the new piece's coedge n beside c: after a forward c, before a reversed one (the piece
// lies at the old end of the edge). `ahead` is the link towards the piece's side, `back` the
// other; a free end (c linked to itself on that side of an open edge) stays free at n.
void link_piece_coedge(COEDGE* c, COEDGE* n, bool open) {
    const int reversed = c->sense() == REVERSED ? 1 : 0;
    auto set_ahead = [reversed](COEDGE* of, COEDGE* to) { reversed ? of->set_previous(to) : of->set_next(to); };
    auto set_back = [reversed](COEDGE* of, COEDGE* to) { reversed ? of->set_next(to) : of->set_previous(to); };
    set_back(n, c);
    COEDGE* after = c->next(reversed);
    if (after == nullptr || (open && after == c)) {
        set_ahead(n, after == nullptr ? nullptr : n);
    } else {
        set_ahead(n, after);
        set_back(after, n);
    }
    set_ahead(c, n);
}

// Cuts the edge at a vertex lying on it inside: the edge keeps its start and ends at the
// vertex; a new edge on the same curve runs on to the old end, with one coedge beside each old
// coedge (sharing its parameter curve), joined into a partner ring of their own.
EDGE* split_edge_at_vertex(EDGE* edge, VERTEX* vertex) {
    const bool open = edge->start() != edge->end();
    VERTEX* old_end = edge->end();
    auto* piece = new EDGE(vertex, old_end, edge->geometry(), edge->sense());
    split_attrib(edge, piece);
    if (old_end != nullptr && old_end->edge_linked(edge)) {
        old_end->delete_edge(edge);
        old_end->add_edge(piece);
    }
    edge->set_end(vertex);
    edge->set_param_range(nullptr);
    piece->set_param_range(nullptr);
    const std::vector<COEDGE*> ring = stitch_partner_ring(edge->coedge());
    std::vector<COEDGE*> made;
    for (COEDGE* c : ring) {
        auto* n = new COEDGE(piece, c->sense(), nullptr, nullptr);
        link_piece_coedge(c, n, open);
        if (c->geometry() != nullptr) n->set_geometry(c->geometry());
        if (c->owner() != nullptr) n->set_owner(c->owner());
        split_attrib(c, n);
        made.push_back(n);
    }
    for (std::size_t i = 0; i < made.size(); ++i)
        made[i]->set_partner(made.size() > 1 ? made[(i + 1) % made.size()] : nullptr);
    if (!made.empty()) piece->set_coedge(made.front());
    vertex->set_edge(piece);
    reset_boxes(edge);
    return piece;
}

EDGE* split_edge_for_stitch(EDGE* edge, VERTEX* vertex, ENTITY_LIST& candidates) {
    EDGE* piece = split_edge_at_vertex(edge, vertex);
    candidates.add(piece);
    return piece;
}

void trace_edge_ends(EDGE* e) {
    stitch_trace_position(e->start_pos());
    trace_text(" ... ");
    stitch_trace_position(e->end_pos());
    trace_text("\n");
}

// Walks one edge along the sorted records, splitting it at every record that lies inside the
// current piece; each record learns the piece that covers its stretch. Returns the last piece.
EDGE* split_along(std::vector<stitch_cci>& records, int which, EDGE* edge, ENTITY_LIST& candidates) {
    const char* label = which == 0 ? "1" : "2";
    EDGE* current = edge;
    bool closing = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        check_stitch_interrupt();
        stitch_cci& r = records[i];
        EDGE*& slot = which == 0 ? r.piece1 : r.piece2;
        if (trace_on()) {
            vorn_fprintf(debug_file_ptr, "Looking at curve_curve_int on edge %s\n\t", label);
            stitch_trace_position(r.int_point);
            vorn_fprintf(debug_file_ptr, "\n\tp1 = %f\n\tp2 = %f\n", r.param1, r.param2);
        }
        EDGE* before = current;
        if (same_point_within_resabs(r.int_point, current->start_pos()) ||
            same_point_within_resabs(r.int_point, current->end_pos())) {
            if (trace_on()) vorn_fprintf(debug_file_ptr, "\tDon't split edge %s...at vertex \n", label);
        } else {
            if (trace_on()) vorn_fprintf(debug_file_ptr, "\tDoing split point edge %s \n", label);
            if (stitch_module_header.on(40)) {
                trace_text("   Old start point: ");
                stitch_trace_position(current->start_pos());
                trace_text("\n   Old end point: ");
                stitch_trace_position(current->end_pos());
                trace_text("\n   New start point: ");
                stitch_trace_position(r.int_point);
                trace_text("\n");
            }
            auto* vertex = new VERTEX(new APOINT(r.int_point));
            current = split_edge_for_stitch(current, vertex, candidates);
            // The shortened edge goes to the end of the walk so that the search meets it again.
            candidates.remove(edge);
            candidates.add(edge);
            if (stitch_new_vertices != nullptr) stitch_new_vertices->add(vertex);
            if (stitch_module_header.on(40)) {
                trace_text("   Created vertex ");
                stitch_trace_pointer(vertex);
                trace_text(" and edge ");
                stitch_trace_pointer(current);
                trace_text("\n");
            }
            if (closing) {
                slot = before;
                (which == 0 ? records[i - 1].piece1 : records[i - 1].piece2) = before;
            }
        }
        if (!closing) {
            slot = current;
            if (i + 1 < records.size()) (which == 0 ? records[i + 1].piece1 : records[i + 1].piece2) = current;
        }
        closing = !closing;
    }
    return current;
}

// Compares only the end vertices of two edges that share no stretch.
void match_touching_ends(EDGE* e1, EDGE* e2, ENTITY_LIST& vertices) {
    const std::pair<VERTEX*, VERTEX*> pairs[] = {
        {e1->start(), e2->start()}, {e1->end(), e2->start()}, {e1->start(), e2->end()}, {e1->end(), e2->end()}};
    for (const auto& [a, b] : pairs)
        if (a != nullptr && b != nullptr && same_point_within_resabs(vertex_point(a), vertex_point(b)))
            zq_matching_vertices(a, b, vertices);
}

// Splits both edges along the shared stretches and lists the pairs; 1 when e1's last piece was
// paired.
int split_and_pair(edge_entity_rel* relation, EDGE* e1, EDGE* e2, ENTITY_LIST& c1, ENTITY_LIST& c2,
                   ENTITY_LIST& edges1, ENTITY_LIST& edges2, ENTITY_LIST& vertices) {
    add_closed_edge_coincidences(relation, e1, e2, 1);
    add_closed_edge_coincidences(relation, e2, e1, 0);
    std::vector<stitch_cci> records = copy_cci_list(relation->cci_list, e1, e2);
    // Stretches come as start-end pairs; an odd count cannot be split into pairs, and is
    // refused before either edge is touched.
    if (records.size() % 2 != 0) sys_error(stitch_error_code(STITCH_UNPAIRED_OVERLAP));
    zq_sort_cci(records, 0);
    order_tied_cci(records, 0, e1, e2);
    EDGE* last1 = split_along(records, 0, e1, c1);
    zq_sort_cci(records, 1);
    order_tied_cci(records, 1, last1, e2);
    split_along(records, 1, e2, c2);
    int result = 0;
    for (const stitch_cci& r : records) {
        if (trace_on()) {
            trace_text("Adding edges to match lists ");
            stitch_trace_pointer(r.piece1);
            trace_text(" ");
            stitch_trace_pointer(r.piece2);
            trace_text("\n");
        }
        if (r.piece1 == nullptr || r.piece2 == nullptr) continue;
        // A pair is listed once; lists that already hold one of its edges keep their pairing.
        if (edges1.lookup(r.piece1) < 0 && edges2.lookup(r.piece2) < 0 && edges1.lookup(r.piece2) < 0) {
            edges1.add(r.piece1);
            edges2.add(r.piece2);
        }
        c1.remove(r.piece1);
        c2.remove(r.piece2);
        int s1 = 0, n1 = 0, s2 = 0, n2 = 0;
        match_edge_vertices(r.piece1, r.piece2, vertices, s1, n1, s2, n2);
        if (r.piece1 == last1) result = 1;
    }
    return result;
}

}  // namespace

int ed_ed_split(EDGE* e1, EDGE* e2, ENTITY_LIST& c1, ENTITY_LIST& c2, ENTITY_LIST& edges1, ENTITY_LIST& edges2,
                ENTITY_LIST& vertices) {
    if (trace_on()) {
        trace_text("check edges ");
        stitch_trace_pointer(e1);
        trace_text(" ");
        stitch_trace_pointer(e2);
        trace_text(" for overlap\n");
        trace_edge_ends(e1);
        trace_edge_ends(e2);
    }
    if (e1 == e2 || e1 == nullptr || e2 == nullptr || !(get_edge_box(e1) && get_edge_box(e2))) return 0;
    std::unique_ptr<edge_entity_rel, void (*)(edge_entity_rel*)> relation(new edge_entity_rel(e1, e2),
                                                                          [](edge_entity_rel* r) { r->lose(); });
    if (relation->first_code == 1 || (relation->second_code != 0 && relation->second_code != 2)) {
        match_touching_ends(e1, e2, vertices);
        return 0;
    }
    if (trace_on()) {
        trace_text("Found cur/cur coincidences in ed_ed_split\n\t");
        stitch_trace_pointer(e1);
        trace_text(" ");
        stitch_trace_pointer(e2);
        trace_text("\n");
        relation->debug("", debug_file_ptr);
        trace_text("\n");
    }
    const int result = split_and_pair(relation.get(), e1, e2, c1, c2, edges1, edges2, vertices);
    check_stitch_interrupt();
    return result;
}
