// Boolean stage two: copies the intersection graph for the tool side, records where body edges
// must be split, imprints each side in turn and splits what relinking cut (docs/booleans.md,
// "Stage two").
#include "setrix/imprinting.hxx"

#include "bounded_walks.hxx"
#include "imprint_helpers.hxx"
#include "partner_ring.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

#include <memory>
#include <unordered_set>

using namespace imprint_detail;

namespace {

// Points imprint_split_list at a call's list for the length of the call.
class split_list_scope {
public:
    explicit split_list_scope(ENTITY_LIST& list) : saved_(imprint_split_list) { imprint_split_list = &list; }
    ~split_list_scope() { imprint_split_list = saved_; }
    split_list_scope(const split_list_scope&) = delete;
    split_list_scope& operator=(const split_list_scope&) = delete;

private:
    ENTITY_LIST* saved_;
};

// The coedges of a graph edge's ring from `first`; a ring that breaks (a null partner) or
// comes back elsewhere raises SINGLE_COEDGE.
std::vector<COEDGE*> closed_ring(COEDGE* first) {
    if (first == nullptr) raise_boolean(SINGLE_COEDGE);
    std::vector<COEDGE*> ring = partner_ring(first);
    if (ring.back()->partner() != first) raise_boolean(SINGLE_COEDGE);
    return ring;
}

ATTRIB_INTVERT* graph_vertex_attrib(VERTEX* v) {
    ATTRIB_INTVERT* a = intvert(v);
    if (a == nullptr) raise_boolean(BAD_INT_VERTEX);
    return a;
}

// The tool-side copy of a graph vertex, made on first use.
VERTEX* vertex_copy(VERTEX* graph_vertex, ENTITY_LIST& copied) {
    ATTRIB_INTVERT* a = graph_vertex_attrib(graph_vertex);
    if (a->partner() != nullptr) return a->partner();
    auto* copy = new VERTEX(graph_vertex->geometry());
    a->set_partner(copy);
    trace_pointer("\tcopy vertex ", graph_vertex);
    trace_pointer(" as ", copy, "\n");
    copied.add(graph_vertex);
    return copy;
}

// Moves graph edge E's tool-side ring onto its copy, sends its own ring's coedges out of the
// graph wire and queues the edges next to them.
EDGE* copy_graph_edge(EDGE* edge, ENTITY_LIST& edges, ENTITY_LIST& copied, ENTITY_LIST& result) {
    VERTEX* start = vertex_copy(edge->start(), copied);
    VERTEX* end = vertex_copy(edge->end(), copied);
    ATTRIB_INTEDGE* attrib = intedge(edge);
    if (attrib == nullptr) raise_boolean(BAD_INT_EDGE);
    COEDGE* tool_coedge = attrib->tool_coedge();
    std::vector<COEDGE*> tool_ring = closed_ring(tool_coedge);
    std::vector<COEDGE*> own_ring = closed_ring(edge->coedge());
    ATTRIB_INTCOED* first_attrib = intcoed(edge->coedge());
    if (first_attrib == nullptr) raise_boolean(NO_ATTRIB_INTCOED);

    auto* copy = new EDGE(start, end, edge->geometry(), edge->sense());
    interval range = edge->param_range();
    copy->set_param_range(&range);
    // The attribute would lose the ring it names: it is the copy's now.
    attrib->set_tool_coedge(nullptr);
    auto* mirror = new ATTRIB_INTEDGE(copy, attrib);
    if (tracing()) {
        trace_pointer("\tcopy edge ", edge);
        trace_pointer(" (attrib ", attrib);
        trace_pointer(") as ", copy);
        trace_pointer(" (attrib ", mirror, ")\n");
    }
    copy->set_coedge(tool_coedge);
    for (COEDGE* c : tool_ring) {
        if (tracing()) {
            trace_pointer("\tmove coedge ", c);
            trace_pointer(" (attrib ", intcoed(c));
            trace_pointer(") to edge ", copy, "\n");
        }
        c->set_edge(copy);
    }
    for (COEDGE* c : own_ring) {
        c->set_owner(nullptr);
        if (c->previous() != nullptr) edges.add(c->previous()->edge());
        if (c->next() != nullptr) edges.add(c->next()->edge());
    }
    if (first_attrib->type() != coedge_edge) {
        trace_pointer("Add intersection edge ", edge, " to list\n");
        result.add(edge);
    }
    return copy;
}

// Every face piece lies wholly inside or wholly outside the other body, so the intersection
// coedges round one face must not tell both: a face that holds both was not split where it
// had to be (a loop that rings a surface of non-zero genus without dividing it), and a verdict
// taken from either relation would be wrong for part of it. Fuzzy intersections tell nothing.
void check_face_relations(FACE* face) {
    bool inside = false;
    bool outside = false;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        for (COEDGE* c : next_chain(l->start())) {
            ATTRIB_INTEDGE* mark = intedge(c->edge());
            ATTRIB_INTCOED* a = intcoed(c);
            if (mark == nullptr || mark->fuzzy_int() || a == nullptr) continue;
            inside = inside || a->face_rel() == face_inside;
            outside = outside || a->face_rel() == face_outside;
        }
    }
    if (inside && outside) raise_boolean(INCONS_FACE);
}

// The faces on either side of every intersection edge of both bodies.
void check_intersection_faces(const ENTITY_LIST& result) {
    ENTITY_LIST faces;
    for (int i = 0; i < result.count(); ++i) {
        auto* e = static_cast<EDGE*>(list_entry(result, i));
        if (e == nullptr) continue;
        ATTRIB_INTEDGE* mark = intedge(e);
        EDGE* mirror = mark != nullptr && mark->partner() != nullptr && is_EDGE(mark->partner()->entity())
                           ? static_cast<EDGE*>(mark->partner()->entity())
                           : nullptr;
        for (EDGE* x : {e, mirror}) {
            if (x == nullptr) continue;
            for (COEDGE* c : partner_ring(x->coedge()))
                if (c->loop() != nullptr) faces.add(c->loop()->face());
        }
    }
    for (int i = 0; i < faces.count(); ++i) check_face_relations(static_cast<FACE*>(list_entry(faces, i)));
}

}  // namespace

WIRE* copy_graph_wire(WIRE* graph_wire, ENTITY_LIST& blank_list, ENTITY_LIST& tool_list, ENTITY_LIST& result) {
    if (graph_wire == nullptr || graph_wire->coedge() == nullptr) raise_boolean(BAD_INT_EDGE);
    auto* copy = new WIRE();
    bool touched_blank = false;
    bool touched_tool = false;
    EDGE* first_edge = graph_wire->coedge()->edge();
    ATTRIB_INTEDGE* first_attrib = intedge(first_edge);
    if (first_attrib == nullptr) raise_boolean(BAD_INT_EDGE);
    copy->set_coedge(first_attrib->tool_coedge());

    ENTITY_LIST edges;
    ENTITY_LIST copied;
    edges.add(first_edge);
    for (int i = 0; i < edges.count(); ++i) copy_graph_edge(static_cast<EDGE*>(edges[i]), edges, copied, result);

    trace("Copying vertex attributes:\n");
    for (int i = 0; i < copied.count(); ++i) {
        auto* v = static_cast<VERTEX*>(list_entry(copied, i));
        ATTRIB_INTVERT* a = graph_vertex_attrib(v);
        VERTEX* partner = a->partner();
        trace_pointer("\tvertex ", v);
        trace_pointer(", partner ", partner, "\n");
        if (a->this_entity() != nullptr) {
            blank_list.add(v);
            touched_blank = true;
            if (is_EDGE(a->this_entity())) add_edge_split(a->this_entity(), v, a->this_edge_param());
        }
        if (a->other_entity() != nullptr) {
            tool_list.add(partner);
            touched_tool = true;
            if (is_EDGE(a->other_entity())) add_edge_split(a->other_entity(), partner, a->other_edge_param());
        }
        new ATTRIB_INTVERT(a);
    }
    if (!touched_blank) blank_list.add(graph_wire);
    if (!touched_tool) tool_list.add(copy);
    return copy;
}

void add_edge_split(ENTITY* body_edge, VERTEX* graph_vertex, double param) {
    if (!is_EDGE(body_edge) || graph_vertex == nullptr) raise_boolean(BAD_INT_VERTEX);
    ATTRIB_SPLIT* split = split_of(body_edge);
    if (split == nullptr) {
        new ATTRIB_SPLIT(static_cast<EDGE*>(body_edge), new edge_split(nullptr, graph_vertex, param));
        return;
    }
    edge_split* head = split->split_list();
    if (head == nullptr || head->split_param >= param) {
        split->set_split_list(new edge_split(head, graph_vertex, param));
        return;
    }
    edge_split* before = head;
    while (before->next != nullptr && before->next->split_param < param) before = before->next;
    before->next = new edge_split(before->next, graph_vertex, param);
}

void imprint_graph_side(ENTITY_LIST& side, ENTITY_LIST* result) {
    split_body_edges_at_vertices(side);
    correct_coedge_pointers(side);
    if (result != nullptr) relink_edges(side, *result);
    else relink_edges(side, NULL_REF);
}

ENTITY_LIST* bool_stage_two(BODY* graph, bool faces_take_verdicts) {
    trace("Boolean stage 2: imprinting\n", 10);
    if (tracing(40)) {
        std::fprintf(debug_file_ptr, "\n\n!!!! Intersection graph before imprinting:");
        if (graph == nullptr) {
            std::fprintf(debug_file_ptr, " NULL\n");
        } else {
            std::fprintf(debug_file_ptr, "\n\n");
            debug_entity(graph, debug_file_ptr);
        }
        std::fprintf(debug_file_ptr, "\n!!!!\n\n");
    }
    if (graph == nullptr || graph->wire() == nullptr) return nullptr;

    auto* result = new ENTITY_LIST;
    ENTITY_LIST blank_list;
    ENTITY_LIST tool_list;
    ENTITY_LIST split_list;
    split_list_scope scope(split_list);
    WIRE* copies = nullptr;
    error_block(
        [&] {
            trace("Copying wires...\n", 20);
            for (WIRE* w = graph->wire(); w != nullptr; w = w->next()) {
                // A wire emptied while the graph was built carries nothing to imprint.
                if (w->coedge() == nullptr) continue;
                WIRE* copy = copy_graph_wire(w, blank_list, tool_list, *result);
                copy->set_next(copies);
                copies = copy;
            }
            trace("Imprinting on tool body\n", 20);
            imprint_graph_side(tool_list, nullptr);
            for (WIRE* w = copies; w != nullptr;) {
                WIRE* next = w->next();
                w->lose();
                w = next;
            }
            copies = nullptr;
            trace("Imprinting on blank body\n", 20);
            imprint_graph_side(blank_list, result);
            for (WIRE* w = graph->wire(); w != nullptr;) {
                WIRE* next = w->next();
                w->lose();
                w = next;
            }
            graph->set_wire(nullptr);
            for (int i = 0; i < split_list.count(); ++i) {
                ENTITY* e = list_entry(split_list, i);
                if (is_FACE(e)) split_face(static_cast<FACE*>(e));
                else if (is_WIRE(e)) split_wire(static_cast<WIRE*>(e));
            }
            if (faces_take_verdicts) check_intersection_faces(*result);
        },
        [&] { delete result; });
    return result;
}
