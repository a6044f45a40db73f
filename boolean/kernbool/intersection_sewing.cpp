// Boolean stage four: joins the blank and tool copies of every intersection edge into one edge,
// finishes the joined edges and their point edges, tidies the vertices round the intersection
// and separates the body into shells and lumps.
#include "setrix/intersection_sewing.hxx"

#include "stage_attribs.hxx"

#include "setrix/face_verdicts.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/separation.hxx"

module_debug bool4_module_header("bool4");
option_header slow_bool4("slow_bool4", 0);

namespace {

bool trace(int level) { return bool4_module_header.on(level); }

void trace_pointer(const char* text, const void* p) {
    vorn_fprintf(debug_file_ptr, "%s%p", text, p);
}

// Two copies of one intersection vertex lie at one point: stage two makes the tool's copies on
// the blank's points. Farther apart than the intersectors' snapping distance, the copies do not
// belong together and joining them would make a wrong body.
void check_same_point(VERTEX* blank_vertex, VERTEX* tool_vertex) {
    if (blank_vertex == tool_vertex) return;
    const vector gap = blank_vertex->geometry()->coords() - tool_vertex->geometry()->coords();
    if (gap.len() > 10 * resabs) sys_error(boolean_error_code(INTERNAL_INCONS));
}

void link_at_ends(EDGE* edge) {
    if (!edge->start()->edge_linked(edge)) edge->start()->add_edge(edge);
    if (!edge->end()->edge_linked(edge)) edge->end()->add_edge(edge);
}

void lose_coedge_attribs(COEDGE* first) {
    for (COEDGE* c : partner_ring(first))
        if (ATTRIB_INTCOED* a = intcoed(c)) a->lose();
}

// Turns the tool copy round so that it runs the way the blank copy does.
void turn_over(EDGE* edge) {
    edge->set_sense(edge->sense() == FORWARD ? REVERSED : FORWARD);
    VERTEX* start = edge->start();
    edge->set_start(edge->end());
    edge->set_end(start);
    edge->set_param_range(nullptr);   // found again from the exchanged ends
    for (COEDGE* c : partner_ring(edge->coedge())) c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
}

void merge_end(VERTEX* blank_vertex, VERTEX* tool_vertex, ENTITY_LIST& vertices) {
    if (blank_vertex == tool_vertex) return;
    if (trace(30)) {
        trace_pointer("Combine tool vertex ", tool_vertex);
        trace_pointer(" with blank vertex ", blank_vertex);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    merge_attrib(blank_vertex, tool_vertex);
    combine_vertices(blank_vertex, tool_vertex);
    vertices.add(tool_vertex);
}

// An isolated intersection point: the vertices are merged, no edge is joined.
void join_isolated_point(EDGE* blank_edge, EDGE* tool_edge, ENTITY_LIST& finish, ENTITY_LIST& vertices) {
    if (trace(30)) {
        trace_pointer("\tisolated vertex: blank ", blank_edge->start());
        trace_pointer(" tool ", tool_edge->start());
        vorn_fprintf(debug_file_ptr, "\n");
    }
    merge_end(blank_edge->start(), tool_edge->start(), vertices);
    lose_coedge_attribs(blank_edge->coedge());
    lose_coedge_attribs(tool_edge->coedge());
    finish.add(tool_edge);
}

// Splices the tool copy's coedges into the kept edge's ring.
void splice_rings(EDGE* kept, COEDGE*& blank_coedge, COEDGE* tool_coedge) {
    if (blank_coedge == nullptr) {
        kept->set_coedge(tool_coedge);
        blank_coedge = tool_coedge;
        link_at_ends(kept);
    } else if (blank_coedge->partner() == nullptr && tool_coedge->partner() == nullptr) {
        blank_coedge->set_partner(tool_coedge);
        tool_coedge->set_partner(blank_coedge);
    } else {
        if (trace(30)) {
            trace_pointer("Non-manifold edge ", kept);
            vorn_fprintf(debug_file_ptr, "\n");
        }
        COEDGE* blank_next = blank_coedge->partner() != nullptr ? blank_coedge->partner() : blank_coedge;
        COEDGE* tool_next = tool_coedge->partner() != nullptr ? tool_coedge->partner() : tool_coedge;
        blank_coedge->set_partner(tool_next);
        tool_coedge->set_partner(blank_next);
    }
}

// The blank copy is the edge kept: the kernel's curves are all of one piece, so the tool copy's
// curve is never preferred, and the listed edge is the one that survives.
void join_edge_pair(EDGE* blank_edge, EDGE* tool_edge, ATTRIB_INTEDGE* blank_attrib, ENTITY_LIST& vertices) {
    COEDGE* blank_coedge = blank_edge->coedge();
    COEDGE* tool_coedge = tool_edge->coedge();
    if (blank_attrib->this_sense() != blank_attrib->partner()->this_sense()) turn_over(tool_edge);
    VERTEX* blank_start = blank_edge->start();
    VERTEX* blank_end = blank_edge->end();
    VERTEX* tool_start = tool_edge->start();
    VERTEX* tool_end = tool_edge->end();
    if (blank_start == nullptr || blank_end == nullptr || tool_start == nullptr || tool_end == nullptr)
        sys_error(boolean_error_code(NULL_VERTEX));
    check_same_point(blank_start, tool_start);
    check_same_point(blank_end, tool_end);
    merge_end(blank_start, tool_start, vertices);
    merge_end(blank_end, tool_end, vertices);

    EDGE* kept = blank_edge;
    EDGE* joined = tool_edge;
    merge_attrib(kept, joined);
    if (slow_bool4.on()) join_edges_slow(kept, joined);
    else join_edges_fast(kept, joined);

    if (tool_coedge != nullptr) {
        while (blank_coedge != nullptr && blank_coedge->wire() != nullptr) {
            delete_bool3_wire(blank_coedge->wire());
            blank_coedge = kept->coedge();
        }
        splice_rings(kept, blank_coedge, tool_coedge);
    }
    if (blank_coedge != nullptr) {
        for (COEDGE* c : partner_ring(blank_coedge)) {
            c->set_edge(kept);
            if (ATTRIB_INTCOED* a = intcoed(c)) a->lose();
        }
        link_at_ends(kept);
    }
    if (joined->start()->edge_linked(joined)) joined->start()->delete_edge(joined);
    if (joined->end()->edge_linked(joined)) joined->end()->delete_edge(joined);
    joined->set_coedge(nullptr);
    joined->lose();
}

void join_listed_edge(EDGE* blank_edge, ENTITY_LIST& finish, ENTITY_LIST& vertices) {
    finish.add(blank_edge);
    ATTRIB_INTEDGE* a = intedge(blank_edge);
    if (a == nullptr || a->partner() == nullptr || !is_EDGE(a->partner()->entity()))
        sys_error(boolean_error_code(INTERNAL_INCONS));
    auto* tool_edge = static_cast<EDGE*>(a->partner()->entity());
    if (trace(30)) {
        trace_pointer("Intersection edge ", blank_edge);
        trace_pointer("\tblank coedge ", blank_edge->coedge());
        trace_pointer(", tool coedge ", tool_edge->coedge());
        vorn_fprintf(debug_file_ptr, "\n");
    }
    Combine_shells(tool_edge->coedge(), blank_edge->coedge());
    if (blank_edge->geometry() == nullptr && blank_edge->start() == blank_edge->end() &&
        blank_edge->coedge() != nullptr && tool_edge->coedge() != nullptr) {
        join_isolated_point(blank_edge, tool_edge, finish, vertices);
        return;
    }
    join_edge_pair(blank_edge, tool_edge, a, vertices);
}

// ---- finishing the joined edges --------------------------------------------------------------

void lose_all_intverts(VERTEX* v) {
    while (ATTRIB_INTVERT* a = intvert(v)) a->lose();
}
void lose_all_intedges(EDGE* e) {
    while (ATTRIB_INTEDGE* a = intedge(e)) a->lose();
}

// One coedge of a point edge: redundant isolated points go, a coedge attached to a wire gives
// its place to the wire's next coedge, and one in a loop moves to a point edge of its own.
void fix_dummy_coedge(EDGE* x, VERTEX* v, COEDGE* c, COEDGE* following) {
    if (trace(30)) trace_pointer("\tcoedge ", c);
    if (WIRE* w = c->wire()) {
        if (c->next() == c) {
            if (x->coedge() != c || following != nullptr) {
                if (trace(30)) vorn_fprintf(debug_file_ptr, " redundant isolated point\n");
                if (x->coedge() == c) x->set_coedge(following);
                w->set_coedge(nullptr);
                remove_wire(w);
                c->lose();
            } else if (trace(30)) {
                vorn_fprintf(debug_file_ptr, " isolated point\n");
            }
            return;
        }
        if (trace(30)) trace_pointer(" attached to wire ", w);
        COEDGE* m = c->next();
        if (m->start() == v) m->set_previous(m);
        if (m->end() == v) m->set_next(m);
        v->add_edge(m->edge());
        if (x->coedge() == c) x->set_coedge(following);
        if (w->coedge() == c) w->set_coedge(m);
        c->lose();
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\n");
        return;
    }
    if (c->loop() == nullptr) return;
    if (x->coedge() == c) {
        if (trace(30)) trace_pointer(" left on edge ", x), vorn_fprintf(debug_file_ptr, "\n");
        return;
    }
    auto* own = new EDGE(v, v, nullptr, FORWARD);
    c->set_edge(own);
    own->set_coedge(c);
    v->add_edge(own);
    if (trace(30)) trace_pointer(" transferred to new edge ", own), vorn_fprintf(debug_file_ptr, "\n");
}

void fix_dummy_edge(EDGE* x) {
    if (trace(30)) trace_pointer("Fix dummy edge ", x), vorn_fprintf(debug_file_ptr, "\n");
    VERTEX* v = x->start();
    std::vector<COEDGE*> ring = partner_ring(x->coedge());
    for (COEDGE* c : ring) c->set_partner(nullptr);
    for (std::size_t i = 0; i < ring.size(); ++i)
        fix_dummy_coedge(x, v, ring[i], i + 1 < ring.size() ? ring[i + 1] : nullptr);
}

void finish_edge(EDGE* x, ENTITY_LIST const& int_edges, ENTITY_LIST& vertices) {
    if (x->start() == nullptr || x->end() == nullptr) sys_error(boolean_error_code(NULL_VERTEX));
    vertices.add(x->start());
    lose_all_intverts(x->start());
    vertices.add(x->end());
    lose_all_intverts(x->end());
    if (x->geometry() == nullptr && x->start() == x->end() && x->coedge() != nullptr) fix_dummy_edge(x);
    if (x->coedge() != nullptr) {
        lose_all_intedges(x);
        sort_coedges(x);
        return;
    }
    for (VERTEX* v : {x->start(), x->end()}) {
        if (v->edge_linked(x)) v->delete_edge(x);
        if (v->count_edges() == 0) vertices.add(v);
    }
    if (is_null_ref(int_edges) || int_edges.lookup(x) < 0) {
        // Unlinked above, so the kernel hands no vertex link on and loses no vertex with it.
        x->lose();
    }
}

void tidy_vertices(ENTITY_LIST const& vertices, ENTITY_LIST const& int_edges) {
    for (int i = 0; i < vertices.count(); ++i) {
        ENTITY* entry = vertices[i];
        if (entry == LIST_ENTRY_DELETED || entry == nullptr || entry->is_lost()) continue;
        auto* v = static_cast<VERTEX*>(entry);
        if (v->count_edges() > 0) {
            if (trace(30)) trace_pointer("Intersection vertex ", v), vorn_fprintf(debug_file_ptr, " points to edges\n");
            tidy_edge_pointers(v, 0, int_edges);
        } else {
            if (trace(30)) trace_pointer("Deleting spare vertex ", v), vorn_fprintf(debug_file_ptr, "\n");
            v->lose();
        }
    }
}

}  // namespace

BODY* bool_stage_four(ENTITY_LIST const& int_edges, BODY* body) {
    if (body == nullptr) sys_error(boolean_error_code(INTERNAL_INCONS));
    if (is_null_ref(int_edges)) {
        separate_body_lumps(body);
        return body;
    }
    if (trace(10)) vorn_fprintf(debug_file_ptr, "Boolean stage 4: recombine\n");
    ENTITY_LIST finish;
    ENTITY_LIST vertices;
    error_block(
        [&] {
            int_edges.init();
            for (ENTITY* e = int_edges.next(); e != nullptr; e = int_edges.next())
                join_listed_edge(static_cast<EDGE*>(e), finish, vertices);
            for (int i = 0; i < finish.count(); ++i) finish_edge(static_cast<EDGE*>(finish[i]), int_edges, vertices);
            tidy_vertices(vertices, int_edges);
        },
        [] {});
    remove_empty_shells_and_lumps(body);
    separate_body_shells(body);
    separate_body_lumps(body);
    return body;
}
