// The search of a stitch: which edges of two bodies coincide (whole, or in part when splitting
// is allowed) and which vertices lie on one point. Lump boxes, then edge boxes, keep the
// geometric tests to pairs that can meet.
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/stitching.hxx"
#include "stitch_state.hxx"

#include "crossor/edge_relations.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <memory>

// Finds the edge pairs along which two bodies can be stitched and links the vertices that
// coincide. Control narrows from lump pairs to candidate edges to edge pairs, with a box test at
// each level before geometry is compared. A surviving pair goes to ed_ed_split when splitting is
// asked for, otherwise to a whole-edge comparison that fills the caller's two edge lists.
// Coincident vertices met on the way are joined through rings of ATTRIB_COINVERT marks. The global
// lists hold the state of one running stitch, and a stitch_lists_scope governs their lifetime.
ENTITY_LIST* stitch_used_vertices = nullptr;
ENTITY_LIST* stitch_new_vertices = nullptr;
ENTITY_LIST* stitch_join_vertices = nullptr;

stitch_lists_scope::stitch_lists_scope() {
    // A list left from before is deleted so that the assignment does not leak it; deleting null
    // does nothing.
    delete stitch_new_vertices;
    stitch_new_vertices = new ENTITY_LIST;
}

stitch_lists_scope::~stitch_lists_scope() {
    delete stitch_used_vertices;
    stitch_used_vertices = nullptr;
    delete stitch_new_vertices;
    stitch_new_vertices = nullptr;
    // The scope does not own the join list, so it drops the pointer without deleting the list.
    stitch_join_vertices = nullptr;
}

void stitch_trace_pointer(const void* pointer) { debug_pointer(pointer, debug_file_ptr); }

void stitch_trace_position(const position& p) {
    vorn_fprintf(debug_file_ptr, "(%g, %g, %g)", p.x(), p.y(), p.z());
}

void check_stitch_walk(int steps) {
    // A count of exactly 1,000,000 still passes; 1,000,001 raises the error.
    if (steps > stitch_walk_limit) sys_error(stitch_error_code(STITCH_WALK_UNBOUNDED));
}

void check_stitch_interrupt() { raise_if_interrupted(); }

namespace {

bool trace_on() { return stitch_module_header.on(30); }

position vertex_point(const VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position();
}

bool coincident_vertices(VERTEX* a, VERTEX* b) {
    // Two null vertices do not count as coincident, although the pointers compare equal.
    if (a == nullptr || b == nullptr) return false;
    return a == b || zq_same_point(vertex_point(a), vertex_point(b));
}

// Records a coincidence of two distinct vertices and reports whether the two coincide.
bool note_coincidence(VERTEX* a, VERTEX* b, ENTITY_LIST& vertices) {
    if (!coincident_vertices(a, b)) return false;
    // A vertex shared by both edges is a match, but there is no second vertex to link, so nothing
    // is recorded.
    if (a != b) zq_matching_vertices(a, b, vertices);
    return true;
}

// The whole-edge test: both ends coincide with ends of the other edge and the curves agree.
bool vert_and_curve_geom_compare(EDGE* e1, EDGE* e2, ENTITY_LIST& vertices) {
    if (trace_on()) {
        vorn_fprintf(debug_file_ptr, "...calling the vert and curve geom compare, edges ");
        stitch_trace_pointer(e1);
        vorn_fprintf(debug_file_ptr, " ");
        stitch_trace_pointer(e2);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    int start1 = 0, end1 = 0, start2 = 0, end2 = 0;
    // Coincidences are recorded here before the curves are looked at, so a false result can still
    // have added vertices to the list.
    match_edge_vertices(e1, e2, vertices, start1, end1, start2, end2);
    if (!start1 || !end1) return false;
    CURVE* k1 = e1->geometry();
    CURVE* k2 = e2->geometry();
    if (k1 == nullptr || k2 == nullptr) return false;
    const bool straight1 = is_STRAIGHT(k1), straight2 = is_STRAIGHT(k2);
    // Both ends already coincide and two points fix a straight line, so no curve comparison is
    // needed.
    if (straight1 && straight2) return true;
    // A line and an ellipse cannot share a stretch of curve, so the pair is rejected without
    // building a relation.
    if ((straight1 && is_ELLIPSE(k2)) || (straight2 && is_ELLIPSE(k1))) return false;
    edge_entity_rel* relation = new edge_entity_rel(e1, e2);
    // The codes must be read before lose() gives up the relation.
    const bool same = relation->first_code == 0 && relation->second_code == 0;
    relation->lose();
    return same;
}

// The edges of the lump whose boxes overlap the other lump's box, in collection order.
ENTITY_LIST candidate_edges(LUMP* lump, const box& other_box) {
    ENTITY_LIST all;
    ENTITY_LIST candidates;
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next())
        traverse_shell(s, [&](ENTITY* e) { all.add(e); }, EDGE_TYPE);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (get_edge_box(e) && other_box) candidates.add(e);
    }
    return candidates;
}

// The candidate at index i, null for a removed slot or a lost edge.
EDGE* live_candidate(const ENTITY_LIST& candidates, int i) {
    ENTITY* e = candidates[i];
    // A removed entry leaves a marker in its slot, and a loop up to count() meets it, so it must
    // be sorted out before is_lost() is called.
    if (e == nullptr || e == LIST_ENTRY_DELETED || e->is_lost()) return nullptr;
    return static_cast<EDGE*>(e);
}

// Pairs up the candidate edges of one lump pair.
void match_lump_edges(ENTITY_LIST& c1, ENTITY_LIST& c2, ENTITY_LIST& edges1, ENTITY_LIST& edges2,
                      ENTITY_LIST& vertices, int split) {
    // Counts the pairs that pass the box test over the whole lump pair; it does not restart for
    // each e1.
    int tests = 0;
    // count() is read again on each pass, so candidates that a split appends to c1 or c2 are
    // visited too.
    for (int i = 0; i < c1.count(); ++i) {
        check_stitch_interrupt();
        EDGE* e1 = live_candidate(c1, i);
        if (e1 == nullptr) continue;
        for (int j = 0; j < c2.count(); ++j) {
            EDGE* e2 = live_candidate(c2, j);
            if (e2 == nullptr || e2 == e1) continue;
            // edges1 carries over between lump pairs, so an edge matched earlier is not paired
            // again. The test on e1 sits in the inner loop because ed_ed_split also receives
            // edges1.
            if (edges1.lookup(e2) >= 0 || edges1.lookup(e1) >= 0) continue;
            // e1's box is taken afresh: a split may have shortened it.
            if (!(get_edge_box(e2) && get_edge_box(e1))) continue;
            // Splitting adds candidates as it goes; the bound stops a walk that never ends.
            check_stitch_walk(++tests);
            if (split) {
                // True ends the work on this e1; on false the next e2 is tried.
                if (ed_ed_split(e1, e2, c1, c2, edges1, edges2, vertices)) break;
                continue;
            }
            // The comparison runs before the lookup, so coincident vertices are noted even when e2
            // already has a partner.
            if (vert_and_curve_geom_compare(e1, e2, vertices) && edges2.lookup(e2) < 0) {
                // Neither edge is in its list yet, so both lists grow by one together, which keeps
                // partners at matching positions.
                edges1.add(e1);
                edges2.add(e2);
                if (trace_on()) vorn_fprintf(debug_file_ptr, "    (they match)\n");
                // Later candidates keep their index, because removal leaves a marker instead of
                // closing the gap.
                c2.remove(e2);
                break;
            }
        }
    }
}

}  // namespace

void zq_find_potential_partners(BODY* body1, BODY* body2, ENTITY_LIST& edges1, ENTITY_LIST& edges2,
                                ENTITY_LIST& vertices, int split) {
    ENTITY_LIST lumps1, lumps2;
    traverse_body(body1, [&](ENTITY* e) { lumps1.add(e); }, LUMP_TYPE);
    traverse_body(body2, [&](ENTITY* e) { lumps2.add(e); }, LUMP_TYPE);
    for (int i = 0; i < lumps1.count(); ++i) {
        auto* l1 = static_cast<LUMP*>(lumps1[i]);
        const box b1 = get_lump_box(l1);
        for (int j = 0; j < lumps2.count(); ++j) {
            auto* l2 = static_cast<LUMP*>(lumps2[j]);
            const box b2 = get_lump_box(l2);
            if (!(b1 && b2)) continue;
            // The boxes are crossed: edges of l1 are tested against the box of l2, and the
            // reverse. The lists are rebuilt for each lump pair, so they reflect the edges the
            // lumps have by then.
            ENTITY_LIST c1 = candidate_edges(l1, b2);
            ENTITY_LIST c2 = candidate_edges(l2, b1);
            match_lump_edges(c1, c2, edges1, edges2, vertices, split);
        }
    }
    if (trace_on()) {
        vorn_fprintf(debug_file_ptr, "zq_find_potential_partners returning ...\n");
        vorn_fprintf(debug_file_ptr, "  %d edges and %d vertices match\n", edges1.iteration_count(),
                     vertices.iteration_count());
    }
}

void match_edge_vertices(EDGE* e1, EDGE* e2, ENTITY_LIST& vertices, int& start1, int& end1, int& start2,
                         int& end2) {
    start1 = end1 = start2 = end2 = 0;
    // The opposed direction is tried first. With e1 from A to B and e2 from B' to A', both tests
    // succeed, the four flags become 1 and the remaining tests are skipped.
    if (note_coincidence(e1->start(), e2->end(), vertices)) start1 = end2 = 1;
    if (note_coincidence(e1->end(), e2->start(), vertices)) end1 = start2 = 1;
    if (start1 && end1) return;  // the edges run opposite ways
    // Reached with at most one opposed match. For e1 from A to B and e2 from A' to C, just start1
    // and start2 are set.
    if (note_coincidence(e1->start(), e2->start(), vertices)) start1 = start2 = 1;
    if (note_coincidence(e1->end(), e2->end(), vertices)) end1 = end2 = 1;
}

void zq_matching_vertices(VERTEX* v1, VERTEX* v2, ENTITY_LIST& vertices) {
    if (trace_on()) {
        vorn_fprintf(debug_file_ptr, " zq_matching_vertices  v1 ");
        stitch_trace_pointer(v1);
        vorn_fprintf(debug_file_ptr, " v2 ");
        stitch_trace_pointer(v2);
        vorn_fprintf(debug_file_ptr, " \n");
    }
    if (v1 == v2 || v1 == nullptr || v2 == nullptr) return;
    ATTRIB_COINVERT* a1 = find_coinvert(v1);
    ATTRIB_COINVERT* a2 = find_coinvert(v2);
    if (a1 != nullptr && a2 != nullptr) {
        bool in_ring = false;
        int steps = 0;
        // Looks for v1 in the ring of a2, so that marks already in one ring are not merged again.
        // After A was matched with B and B with C, a match of A with C finds A here and skips the
        // merge.
        for (ATTRIB_COINVERT* m = a2->next_coinvert(); m != a2 && m != nullptr; m = m->next_coinvert()) {
            check_stitch_walk(++steps);
            if (m->entity() == v1) {
                in_ring = true;
                break;
            }
        }
        if (!in_ring) a1->merge_coinvert(a2);
    } else {
        // At least one mark is new in this branch, so the two cannot share a ring yet and no
        // search is needed.
        if (a1 == nullptr) a1 = new ATTRIB_COINVERT(v1);
        if (a2 == nullptr) a2 = new ATTRIB_COINVERT(v2);
        a1->merge_coinvert(a2);
    }
    vertices.add(v1);
    vertices.add(v2);
}
