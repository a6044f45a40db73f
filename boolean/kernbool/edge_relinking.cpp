// Relinking one side of the intersection graph into its body: the driver over the side list
// and the handlers of the spokes at a graph vertex lying on a body vertex
// (docs/booleans.md, "Relinking graph edges into body loops").
#include "setrix/edge_relinking.hxx"

#include "edge_relinking_state.hxx"
#include "graph_spokes.hxx"
#include "coedge_sequencing.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"

#include <unordered_set>
#include <vector>

using namespace graph_spokes;

ENTITY_LIST* imprint_split_list = nullptr;
VERTEX* relink_body_vertex = nullptr;

namespace {

void trace_position(const VERTEX* v) {
    if (!tracing()) return;
    position p = v->geometry() != nullptr ? v->geometry()->coords() : position();
    std::fprintf(debug_file_ptr, "%g %g %g\n", p.x(), p.y(), p.z());
}

// The spokes at the vertices of the branch list that no run reached: closed chains hanging on
// the vertex become loops of their face.
void attach_loops_at_branch(VERTEX* v) {
    trace_pointer("Find spokes attached to vertex ", v, "\n");
    ENTITY_LIST spokes;
    for (int k = 0; k < v->count_edges(); ++k) spokes.add(v->edge(k));
    for (int i = 0; i < spokes.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(spokes[i]);
        if (e == nullptr || e == LIST_ENTRY_DELETED || e->is_lost()) continue;
        trace_pointer("Process spoke ", e, "\n");
        COEDGE* c = e->coedge();
        if (c == nullptr) continue;
        if (c->owner() != nullptr && is_SHELL(c->owner())) {
            trace("\tdangling wire\n");
            continue;
        }
        for (COEDGE* x : partner_ring(c)) {
            if (x->is_lost()) continue;
            if (x->start() == v) {
                if (x->owner() == nullptr) construct_attached_loops(x);
                if (!x->is_lost() && x->previous() != nullptr) spokes.add(x->previous()->edge());
            } else if (x->next() != nullptr) {
                spokes.add(x->next()->edge());
            }
        }
    }
}

// The first leaving coedge at the vertex: one with a previous coedge when there is one.
COEDGE* first_leaving_coedge(VERTEX* v) {
    EDGE* e = v->edge();
    if (e == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    COEDGE* c = find_in_partner_ring(e->coedge(), false,
                                     [v](COEDGE* x) { return x->start() == v && x->previous() != nullptr; });
    if (c == nullptr) c = find_in_partner_ring(e->coedge(), false, [v](COEDGE* x) { return x->start() == v; });
    if (c == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    return c;
}

}  // namespace

void relink_edges(ENTITY_LIST const& side, ENTITY_LIST& result) {
    std::vector<ENTITY*> entries;
    for (int i = 0; i < side.count(); ++i) {
        ENTITY* e = side[i];
        if (e == nullptr || e == LIST_ENTRY_DELETED) continue;
        // Checked before anything changes, so that a bad list leaves the body as it was.
        if (!is_VERTEX(e) && !is_WIRE(e)) sys_error(boolean_error_code(BAD_RELINK_ENTITY));
        entries.push_back(e);
    }
    ENTITY_LIST branches;
    error_block(
        [&] {
            for (ENTITY* e : entries) {
                if (is_VERTEX(e)) sequence_vertex(static_cast<VERTEX*>(e), branches);
                else relink_wire(static_cast<WIRE*>(e));
            }
            for (ENTITY* e : entries)
                if (is_VERTEX(e)) relink_vertex(static_cast<VERTEX*>(e), branches, result);
            for (ENTITY* e : entries)
                if (is_VERTEX(e)) e->lose();
            for (int i = 0; i < branches.count(); ++i) {
                ENTITY* v = branches[i];
                if (v == nullptr || v == LIST_ENTRY_DELETED || v->is_lost()) continue;
                error_block([&] { attach_loops_at_branch(static_cast<VERTEX*>(v)); }, [] {});
            }
        },
        [] {});
}

void relink_vertex(VERTEX* v, ENTITY_LIST& branches, ENTITY_LIST& result) {
    trace_pointer("Relink vertex ", v, " at ");
    trace_position(v);
    COEDGE* c = first_leaving_coedge(v);
    trace_pointer("\tfirst coedge ", c, "\n");
    if (c->previous() != nullptr) c->previous()->set_next(nullptr);
    // The cycle is open, so every spoke is handled once; meeting one again means the links
    // round the vertex are broken.
    std::unordered_set<const COEDGE*> handled;
    while (c != nullptr) {
        if (!handled.insert(c).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        ATTRIB_INTCOED* n = intcoed(c);
        trace_pointer("\tcoedge ", c, " attrib ");
        trace_pointer("", n);
        if (n == nullptr) c = discard_processed_spoke(c);
        else if (n->type() == coedge_edge) c = relink_edge_on_body_edge(c, result);
        else if (c->edge()->geometry() == nullptr) c = relink_isolated_vertex(c);
        else c = reconnect_batch(c, n, branches);
    }
    ATTRIB_INTVERT* a = intvert(v);
    if (a != nullptr && a->this_entity() != nullptr) a->move(a->this_entity());
}

namespace {

// A graph edge about to go lets go of its vertices first: the kernel would lose a vertex it
// leaves without edges, and the graph vertex being relinked still has its record to hand on.
void release_ends(EDGE* e) {
    for (VERTEX* v : {e->start(), e->end()})
        if (v != nullptr && v->edge_linked(e)) v->delete_edge(e);
    e->set_start(nullptr);
    e->set_end(nullptr);
}

}  // namespace

COEDGE* discard_processed_spoke(COEDGE* c) {
    trace(" already processed\n");
    COEDGE* next = next_spoke_or_null(c);
    std::vector<COEDGE*> ring = partner_ring(c);
    EDGE* e = c->edge();
    release_ends(e);
    e->lose();
    for (COEDGE* x : ring) x->lose();
    return next;
}

COEDGE* relink_edge_on_body_edge(COEDGE* c, ENTITY_LIST& result) {
    ATTRIB_INTEDGE* i = intedge(c->edge());
    if (i == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
    ENTITY* b = i->this_entity();
    trace_pointer(" on body edge ", b, "\n");
    if (!is_EDGE(b)) sys_error(boolean_error_code(INCONS_ATTRIB));
    i->move(b);
    for (COEDGE* x : partner_ring(c)) {
        ATTRIB_INTCOED* n = intcoed(x);
        if (n == nullptr) continue;
        COEDGE* k = n->body_coedge();
        n->set_body_coedge(nullptr);
        if (k != nullptr) n->move(k);
        else n->lose();
    }
    if (!is_null_ref(result)) result.add(b);
    return next_spoke_or_null(c);
}

namespace {

// Puts the chain from first to last into the loop just before the body coedge.
void insert_before(COEDGE* first, COEDGE* last, COEDGE* k) {
    COEDGE* before = k->previous();
    if (before == nullptr) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
    before->set_next(first);
    first->set_previous(before);
    last->set_next(k);
    k->set_previous(last);
}

// Replaces a point loop's coedge and edge at the body vertex by `c`, whose edge the vertex then
// lists. The vertex takes the new edge first: losing its only edge would lose the vertex.
void replace_point_coedge(COEDGE* k, COEDGE* c, VERTEX* b) {
    LOOP* l = k->loop();
    EDGE* old = k->edge();
    b->add_edge(c->edge());
    if (b->edge_linked(old)) b->delete_edge(old);
    l->set_start(c);
    k->lose();
    old->lose();
}

// A point coedge whose body entity is a face goes into the loop of its body coedge; returns
// the body vertex.
VERTEX* insert_point_coedge_in_loop(COEDGE* a, ATTRIB_INTCOED* n) {
    COEDGE* k = n->body_coedge();
    if (k == nullptr || k->loop() == nullptr) sys_error(boolean_error_code(BAD_BOUNDARY_COEDGE));
    VERTEX* b = k->start();
    LOOP* l = k->loop();
    trace_pointer("\tinsert coedge ", a, " in loop ");
    trace_pointer("", l, "\n");
    EDGE* ke = k->edge();
    if (ke->geometry() != nullptr || ke->start() != ke->end()) {
        insert_before(a, a, k);
    } else {
        a->set_next(a);
        a->set_previous(a);
        replace_point_coedge(k, a, b);
    }
    a->set_loop(l);
    return b;
}

// A point coedge whose body entity is a wire edge caps the wire at the edge's end; returns the
// body vertex.
VERTEX* cap_wire_edge(COEDGE* a, EDGE* d) {
    COEDGE* k = d->coedge();
    VERTEX* b = a->sense() == FORWARD ? d->start() : d->end();
    if (tracing()) {
        trace_pointer("\tcap edge ", d, "");
        std::fprintf(debug_file_ptr, " %s with coedge ", a->sense() == FORWARD ? "start" : "end");
        trace_pointer("", a, "\n");
    }
    if (a->sense() == k->sense()) k->set_previous(a);
    else k->set_next(a);
    a->set_previous(k);
    a->set_next(k);
    b->add_edge(d);
    a->set_wire(k->wire());
    if (imprint_split_list != nullptr && k->wire() != nullptr) imprint_split_list->add(k->wire());
    return b;
}

}  // namespace

COEDGE* relink_isolated_vertex(COEDGE* c) {
    trace(" isolated vertex\n");
    COEDGE* same = find_in_partner_ring(
        c, false, [c](COEDGE* x) { return x->sense() == c->sense() && x->next() != nullptr; });
    COEDGE* next = same != nullptr ? same->next() : nullptr;
    VERTEX* body_vertex = nullptr;
    std::vector<COEDGE*> removed;
    for (COEDGE* a : partner_ring(c)) {
        ATTRIB_INTCOED* n = intcoed(a);
        if (n != nullptr && n->face() != nullptr) body_vertex = insert_point_coedge_in_loop(a, n);
        else if (n != nullptr && n->edge() != nullptr) body_vertex = cap_wire_edge(a, n->edge());
        else removed.push_back(a);
        if (n != nullptr) n->set_body_coedge(nullptr);
    }
    EDGE* point = c->edge();
    std::vector<COEDGE*> ring = partner_ring(c);
    // With its last coedge the point edge goes too.
    if (removed.size() == ring.size()) release_ends(point);
    // The kernel's loss of a coedge takes it out of its ring: the member before it links past
    // it (to nothing when only two were left).
    for (COEDGE* x : removed) x->lose();
    if (body_vertex != nullptr && !point->is_lost()) {
        point->set_start(body_vertex);
        point->set_end(body_vertex);
    }
    return next;
}

COEDGE* reconnect_batch(COEDGE* c, ATTRIB_INTCOED* n, ENTITY_LIST& branches) {
    COEDGE* k = n->body_coedge();
    if (tracing()) {
        trace_pointer(" on face ", n->face(), " (coedge ");
        trace_pointer("", k, ")\n\tscan forward...\n");
    }
    if (k == nullptr || k->loop() == nullptr) sys_error(boolean_error_code(BAD_BOUNDARY_COEDGE));
    VERTEX* b = k->start();
    // The run: the spokes from c on that enter the face after it, up to the first that starts
    // another run (it carries a body coedge) or runs along an edge.
    COEDGE* p = nullptr;
    std::unordered_set<const COEDGE*> scanned;
    for (COEDGE* s = c;;) {
        if (!scanned.insert(s).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        p = s->partner();
        if (p == nullptr) sys_error(boolean_error_code(SINGLE_COEDGE));
        if (p->sense() == REVERSED) p->edge()->set_start(b);
        else p->edge()->set_end(b);
        COEDGE* after = p->next();
        if (after == nullptr || intcoed(after) == nullptr || is_edge_coedge(after) || body_coedge_of(after) != nullptr)
            break;
        s = after;
    }
    COEDGE* next = p->next();
    if (next != nullptr) next->set_previous(nullptr);
    trace_pointer("Reconnect batch: first ", c, " last ");
    trace_pointer("", p, "\n");
    LOOP* l = k->loop();
    if (k->edge()->geometry() != nullptr) {
        insert_before(c, p, k);
    } else {
        p->set_next(c);
        c->set_previous(p);
        replace_point_coedge(k, c, b);
    }
    n->set_body_coedge(nullptr);
    relink_body_vertex_scope scope(b);
    update_batch_loops(c, p, l, branches);
    return next;
}
