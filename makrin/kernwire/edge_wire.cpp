// Edge wires: free edges joined end to end into one wire body, each edge turned so that the
// chain runs through, joined at shared vertices, closed when its ends meet.
#include <cmath>

#include "makrin/edges.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// kernel_api_errmod's WRONG_ENTITY_TYPE: an edge that is not free where a free one is needed.
constexpr int wrong_entity_type = 10;

[[noreturn]] void raise_ewire(makrin_ewire_error entry, int edge_index) {
    sys_error(makrin_ewire_errmod.message_code(entry), "edge " + std::to_string(edge_index));
}

position at(const VERTEX* v) { return v->geometry()->coords(); }

// The vertex where a coedge ends, following its sense.
VERTEX* end_of(const COEDGE* c) { return c->sense() == REVERSED ? c->edge()->start() : c->edge()->end(); }
VERTEX* start_of(const COEDGE* c) { return c->sense() == REVERSED ? c->edge()->end() : c->edge()->start(); }

// Whether the first edge must be reversed to run into the second.
bool first_edge_reversed(const EDGE* e0, const EDGE* e1) {
    position s0 = at(e0->start()), t0 = at(e0->end());
    position s1 = at(e1->start()), t1 = at(e1->end());
    if (same_point(s1, t0) || same_point(t1, t0)) return false;
    if (same_point(s1, s0) || same_point(t1, s0)) return true;
    raise_ewire(DISCONNECTED_WIRE, 1);
}

// Makes `edge` use `keep` in place of its vertex `old_vertex` at one end, and loses the old
// vertex when it is a different one.
void replace_end(EDGE* edge, bool at_end, VERTEX* keep) {
    VERTEX* old_vertex = at_end ? edge->end() : edge->start();
    if (old_vertex == keep) return;
    if (at_end) edge->set_end(keep);
    else edge->set_start(keep);
    old_vertex->lose();
}

}  // namespace

int classify_wire_edge(EDGE* e) {
    bool has_curve = e->geometry() != nullptr && e->geometry()->has_equation();
    if (e->start() != nullptr) {
        if (e->end() == nullptr) return 3;
        if (!has_curve) return 6;
        return e->start() != e->end() ? 1 : 5;
    }
    if (e->end() != nullptr) return 2;
    if (!has_curve) return 0;
    return e->geometry()->equation().param_period() == 0.0 ? 4 : 5;
}

void make_ewire(int n, EDGE* const* edges, BODY*& body) {
    body = nullptr;
    if (n <= 0) raise_ewire(EMPTY_EDGE_LIST, 0);
    WIRE* wire = new WIRE(nullptr, nullptr);
    COEDGE* first = nullptr;
    COEDGE* last = nullptr;
    for (int i = 0; i < n; ++i) {
        EDGE* e = edges[i];
        int kind = classify_wire_edge(e);
        if (kind == 5 && n > 1) raise_ewire(CLOSED_EDGE, i);
        if (kind != 1 && kind != 5) raise_ewire(UNBOUNDED_EDGE, i);
        bool reversed = false;
        if (i == 0) {
            if (n > 1) {
                // The second edge is read before it is classified: one without both vertices
                // is refused here as it would be on its own turn.
                if (edges[1]->start() == nullptr || edges[1]->end() == nullptr) raise_ewire(UNBOUNDED_EDGE, 1);
                reversed = first_edge_reversed(e, edges[1]);
            }
        } else {
            position join = at(end_of(last));
            if (same_point(at(e->start()), join)) reversed = false;
            else if (same_point(at(e->end()), join)) reversed = true;
            else raise_ewire(DISCONNECTED_WIRE, i);
        }
        e->backup();
        COEDGE* c = new COEDGE(e, reversed ? REVERSED : FORWARD, last, nullptr);
        c->set_owner(wire);
        if (i > 0) replace_end(e, /*at_end=*/reversed, end_of(last));
        if (first == nullptr) first = c;
        last = c;
    }
    VERTEX* chain_start = start_of(first);
    VERTEX* chain_end = end_of(last);
    bool joined = chain_start == chain_end;
    if (!joined && same_point(at(chain_start), at(chain_end))) {
        replace_end(last->edge(), /*at_end=*/last->sense() == FORWARD, chain_start);
        joined = true;
    }
    if (joined) {
        last->set_next(first);
        first->set_previous(last);
    } else {
        first->set_previous(first);
        last->set_next(last);
    }
    wire->set_coedge(first);
    option_header* dangling = find_option("new_dangling_wires");
    if (dangling != nullptr && !dangling->on()) {
        body = new BODY(wire);
    } else {
        SHELL* shell = new SHELL(wire, nullptr, nullptr);
        body = new BODY(new LUMP(shell, nullptr));
    }
}

outcome api_make_ewire(int n, EDGE* const* edges, BODY*& body) {
    return api_frame(
        "api_make_ewire",
        [&] {
            check_array_exists(edges, "edges");
            for (int i = 0; i < n; ++i) check_edge(edges[i]);
        },
        [&] {
            // The edges become the wire's own: each must be a free edge, and given once.
            // Refused whatever the checking switch says, since joining an edge that a body
            // already uses would corrupt that body.
            if (n > 0) check_array_exists(edges, "edges");
            for (int i = 0; i < n; ++i) {
                check_edge(edges[i], "edges");
                if (edges[i]->coedge() != nullptr)
                    sys_error(kernel_api_errmod.message_code(wrong_entity_type),
                              "edge " + std::to_string(i) + " already belongs to a wire or face (a free edge is required)");
                for (int j = 0; j < i; ++j)
                    if (edges[j] == edges[i])
                        sys_error(kernel_api_errmod.message_code(wrong_entity_type),
                                  "edge " + std::to_string(i) + " repeats edge " + std::to_string(j) +
                                      " (each edge is used once)");
            }
            make_ewire(n, edges, body);
        });
}
