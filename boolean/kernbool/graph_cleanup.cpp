// Clean-up of the intersection graph after the traversal: gathering each wire's connected
// coedges, closing open wire ends, deleting wires that lie outside, the face-seen check and the
// tidying of isolated touching points.
#include "setrix/body_intersection.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/errors.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"

#include "partner_ring.hxx"

#include <algorithm>
#include <vector>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

// Null when the coedge carries no such attribute. The callers test for that and treat such a
// coedge as one with no body entity or face.
ATTRIB_INTCOED* intcoed_of(const COEDGE* c) {
    return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
}
ATTRIB_INTEDGE* intedge_of(const EDGE* e) {
    return static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
}
ATTRIB_INTVERT* intvert_of(const VERTEX* v) {
    return static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1));
}

// Null items are dropped here, so callers can pass links and partners unchecked. New items go to
// the end, which lets the walks below run over a list by index while it grows.
template <class T>
void add_unique(std::vector<T*>& list, T* item) {
    if (item != nullptr && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A graph edge's own coedge belongs to the blank side. The tool side's ring is reached only
// through the edge's attribute, so an edge without one gives null.
COEDGE* tool_coedge_of(const COEDGE* c) {
    ATTRIB_INTEDGE* a = c->edge() != nullptr ? intedge_of(c->edge()) : nullptr;
    return a != nullptr ? a->tool_coedge() : nullptr;
}

// The link of the coedge at its edge's start (1) or end (0).
COEDGE* link_at(const COEDGE* c, bool at_start) {
    bool forward = c->sense() == FORWARD;
    return at_start == forward ? c->previous() : c->next();
}

void print_coedge(const char* leader, const COEDGE* c) {
    vorn_printf("%s", leader);
    debug_pointer(c);
    ATTRIB_INTCOED* a = intcoed_of(c);
    if (a == nullptr) vorn_printf(" no attribute");
    else if (a->body_entity() == nullptr) vorn_printf(" no body entity");
    else {
        vorn_printf(" %s ", a->body_entity()->type_name());
        debug_pointer(a->body_entity());
    }
    vorn_printf("\n");
}

// One connected piece of the graph. A flag stays true while no vertex of the piece has been found
// on an entity of that body, and only then is the piece tested for containment in it.
struct component {
    std::vector<COEDGE*> coedges;
    bool test_tool = true;
    bool test_blank = true;
};

// Gathers everything reachable from the wire's coedge by previous, next and partner links, making
// this wire the owner. Open ends are closed on the way. The wire must have a coedge, since the
// first one is used without a test.
component walk_component(WIRE* w) {
    component comp;
    comp.coedges.push_back(w->coedge());
    // The list grows inside the loop, so it is walked by index and the pointer is copied out
    // first. An iterator or reference would not survive a reallocation.
    for (size_t i = 0; i < comp.coedges.size(); ++i) {
        COEDGE* c = comp.coedges[i];
        if (c->owner() != w) {
            // The former wire is read before the owner changes. Left without a coedge, it counts
            // as empty when clean_up_graph_wires comes to it and is removed there, so two wires
            // never hold the same piece.
            if (WIRE* old = c->wire()) old->set_coedge(nullptr);
            c->set_owner(w);
        }
        if (trace(30)) {
            vorn_printf("\tCoedge ");
            debug_pointer(c);
            vorn_printf(", edge ");
            debug_pointer(c->edge());
            vorn_printf(", owner ");
            debug_pointer(c->owner());
            vorn_printf("\n");
        }
        add_unique(comp.coedges, c->previous());
        add_unique(comp.coedges, c->next());
        // The tool side is closed only after the blank side has reported success. New links join
        // coedges of one partner ring, so the partner step gathers them and the piece does not
        // grow beyond what it would reach anyway.
        if ((c->previous() == nullptr || c->next() == nullptr) && close_graph_coedge_ends(c)) {
            if (COEDGE* t = tool_coedge_of(c)) close_graph_coedge_ends(t);
        }
        add_unique(comp.coedges, c->partner());
        for (VERTEX* v : {c->edge()->start(), c->edge()->end()}) {
            ATTRIB_INTVERT* a = v != nullptr ? intvert_of(v) : nullptr;
            if (a == nullptr) continue;
            // This entity is the blank's and the other entity the tool's. A vertex on either one
            // shows that the piece meets that body, so no containment test against it is wanted.
            if (a->this_entity() != nullptr) comp.test_blank = false;
            if (a->other_entity() != nullptr) comp.test_tool = false;
            a->kill_this_ef_int();
            a->kill_other_ef_int();
        }
    }
    return comp;
}

// Edges and vertices are collected first because they are reached through the coedges about to be
// lost. Several coedges share them, and the unique lists make each one be deleted once.
void delete_component(const component& comp) {
    std::vector<EDGE*> edges;
    std::vector<VERTEX*> vertices;
    for (COEDGE* c : comp.coedges) {
        add_unique(edges, c->edge());
        add_unique(vertices, c->edge()->start());
        add_unique(vertices, c->edge()->end());
    }
    // Unlink first so that losing one coedge passes nothing on to another being lost. A lost
    // edge and vertex stay readable until the operation ends, so their records are cleared
    // after the coedges have gone.
    for (COEDGE* c : comp.coedges) {
        c->set_previous(nullptr);
        c->set_next(nullptr);
    }
    for (COEDGE* c : comp.coedges)
        if (!c->is_lost()) c->lose();
    for (EDGE* e : edges) delete_graph_edge(e);
    for (VERTEX* v : vertices) delete_graph_vertex(v);
}

}  // namespace

// Returns 1 when both ends of the ring are closed, 0 when they are not or cannot be. It counts the
// links at the edge's start and end over the whole ring, then joins the coedge to a partner of
// opposite sense at an end that has none.
int close_graph_coedge_ends(COEDGE* c) {
    std::vector<COEDGE*> ring = partner_ring(c);
    int s = 0, e = 0;
    for (COEDGE* x : ring) {
        if (link_at(x, true) != nullptr) ++s;
        if (link_at(x, false) != nullptr) ++e;
    }
    // One link at an end is half a connection and more than two is a branching, and neither can be
    // closed by pairing two coedges. Past the next line each count is 0 or 2, with at least one of
    // them 0.
    if (s == 1 || e == 1 || s > 2 || e > 2) return 0;
    if (s == 2 && e == 2) return 1;
    bool forward = c->sense() == FORWARD;
    // Counts belong to the edge's ends, links to the coedge's direction. With s = 0 and e = 2, a
    // forward coedge needs a previous, while a reversed one needs a next, because its next lies at
    // the edge's start.
    bool needs_previous = (forward ? s : e) == 0;
    bool needs_next = (forward ? e : s) == 0;
    auto other_sense = [&](auto&& free_link) {
        return find_in_partner_ring(c, true, [&](COEDGE* p) { return p->sense() != c->sense() && free_link(p); });
    };
    if (needs_previous && c->previous() == nullptr) {
        // The partner runs the other way, so its next is at the same end of the edge as this
        // coedge's previous. For two unlinked opposite coedges both steps run, each becomes the
        // other's previous and next, and the counts become 2 and 2.
        COEDGE* p = other_sense([](COEDGE* x) { return x->next() == nullptr; });
        if (p == nullptr) return 0;
        c->set_previous(p);
        p->set_next(c);
    }
    if (needs_next && c->next() == nullptr) {
        COEDGE* p = other_sense([](COEDGE* x) { return x->previous() == nullptr; });
        if (p == nullptr) return 0;
        c->set_next(p);
        p->set_previous(c);
    }
    return 1;
}

// Tests the start of the coedge's edge against the face recorded in its attribute, with t handed
// on to the point test. A missing edge, vertex or face gives 1, so a wire is not deleted for want
// of something to test. A point on the face's boundary also gives 1.
int graph_coedge_in_face(COEDGE* c, const transf* t) {
    EDGE* e = c->edge();
    if (e == nullptr || e->start() == nullptr) return 1;
    ATTRIB_INTCOED* a = intcoed_of(c);
    FACE* face = a != nullptr ? a->face() : nullptr;
    if (face == nullptr) return 1;
    position p = e->start()->geometry()->coords();
    par_pos guess;
    const par_pos* guess_ptr = nullptr;
    if (c->geometry() != nullptr && c->geometry()->has_equation()) {
        // A reversed coedge's parameter curve runs against the edge, so the edge parameter changes
        // sign: a start at 2 is evaluated at -2. The result is only a starting guess for the point
        // test.
        double at = c->sense() == REVERSED ? -e->start_param() : e->start_param();
        guess = c->geometry()->equation().eval_position(at);
        guess_ptr = &guess;
    }
    return point_in_face(p, face, t, guess_ptr) == point_outside ? 0 : 1;
}

// Intersection records on the body edges point back at the graph edge. They are cleared before it
// is lost, so that no later reader follows them to it.
void delete_graph_edge(EDGE* g) {
    if (ATTRIB_INTEDGE* a = intedge_of(g)) {
        for (ENTITY* body_entity : {a->this_entity(), a->other_entity()}) {
            if (!is_EDGE(body_entity)) continue;
            for (ATTRIB* x = find_attrib(body_entity, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); x != nullptr;
                 x = find_next_attrib(x, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1))
                for (edge_face_int* r = static_cast<ATTRIB_EFINT*>(x)->int_list(); r != nullptr; r = r->next)
                    if (r->graph_edge == g) r->graph_edge = nullptr;
        }
    }
    if (!g->is_lost()) g->lose();
}

// As for graph edges, the records on the body entities let go of the vertex before it is lost.
// Both the blank's and the tool's entity are searched.
void delete_graph_vertex(VERTEX* v) {
    if (trace(35)) {
        vorn_printf("Deleting graph vertex ");
        debug_pointer(v);
        vorn_printf("\n");
    }
    if (ATTRIB_INTVERT* a = intvert_of(v)) {
        bool edge_met = false;
        for (ENTITY* body_entity : {a->this_entity(), a->other_entity()}) {
            if (body_entity == nullptr) continue;
            bool is_edge = is_EDGE(body_entity);
            edge_met = edge_met || is_edge;
            if (trace(35))
                vorn_printf(is_edge ? "\tclearing body edge  EFINT attributes\n" : "\tclearing body vertex  EFINT attributes\n");
            for (ATTRIB* x = find_attrib(body_entity, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); x != nullptr;
                 x = find_next_attrib(x, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1)) {
                for (edge_face_int* r = static_cast<ATTRIB_EFINT*>(x)->int_list(); r != nullptr; r = r->next) {
                    if (r->graph_vertex == v) r->graph_vertex = nullptr;
                    // While no body edge has been met, only the first record of each attribute is
                    // examined. Once an edge is met the lists are walked in full, and that holds
                    // for the entity after it too.
                    if (!edge_met) break;
                }
            }
        }
    }
    if (!v->is_lost()) v->lose();
}

// Each wire's piece is gathered, tested against the bodies it does not touch, and deleted if it
// lies outside either one. Wires left without coedges are then unlinked from the graph and lost.
void clean_up_graph_wires(BODY* graph, const transf* t) {
    WIRE* previous = nullptr;
    for (WIRE* w = graph->wire(); w != nullptr;) {
        // Read before the wire can be lost. The walk may empty a following wire but does not
        // remove it from the chain, so this pointer stays good.
        WIRE* next = w->next();
        if (trace(30)) {
            vorn_printf("Clean up wire ");
            debug_pointer(w);
            vorn_printf("\n");
        }
        if (w->coedge() != nullptr) {
            component comp;
            error_block([&] { comp = walk_component(w); }, [] {});
            bool outside = false;
            // One point stands for the whole piece, since no vertex of it was found on this body.
            // The tool's coedge is tested with the transform, the blank's below without one, and a
            // piece already outside the tool is not tested again.
            if (comp.test_tool) {
                COEDGE* tc = tool_coedge_of(w->coedge());
                outside = tc != nullptr && !graph_coedge_in_face(tc, t);
                if (trace(30)) vorn_printf("Containment: wire %s tool body\n", outside ? "outside" : "inside");
            }
            if (!outside && comp.test_blank) {
                outside = !graph_coedge_in_face(w->coedge(), nullptr);
                if (trace(30)) vorn_printf("Containment: wire %s blank body\n", outside ? "outside" : "inside");
            }
            if (outside) {
                if (trace(30)) {
                    vorn_printf("Deleting incomplete wire ");
                    debug_pointer(w);
                    vorn_printf("\n");
                }
                error_block([&] { delete_component(comp); }, [] {});
                // The coedges have gone, so the wire is marked empty and the step below unlinks
                // it.
                w->set_coedge(nullptr);
            }
        }
        // Catches wires emptied by the deletion above as well as those whose coedges an earlier
        // wire took over. For wires A, B, C with B empty, A stays the previous one and its next
        // becomes C. If A is empty, B becomes the graph's first wire.
        if (w->coedge() != nullptr) {
            previous = w;
        } else {
            if (previous != nullptr) previous->set_next(next);
            else graph->set_wire(next);
            w->set_next(nullptr);
            w->lose();
        }
        w = next;
    }
}

namespace {

// A coedge with no attribute or no face has nothing left to be looked at, so it counts as seen and
// cannot cause a reset.
bool face_seen(const COEDGE* c) {
    ATTRIB_INTCOED* a = intcoed_of(c);
    return a == nullptr || a->face() == nullptr || a->face_seen();
}

void reset_rel(COEDGE* c) {
    if (ATTRIB_INTCOED* a = intcoed_of(c)) a->set_face_rel(face_unknown, conf_unconfirmed);
}

// The two sides are checked crosswise: an unseen blank face resets the relations of the tool
// coedges, and an unseen tool face those of the blank coedges, because a relation is held against
// the other body.
void check_edge_seen(EDGE* g) {
    if (trace(30)) {
        vorn_printf("Graph edge ");
        debug_pointer(g);
        vorn_printf("\n");
    }
    std::vector<COEDGE*> blank_ring = partner_ring(g->coedge());
    ATTRIB_INTEDGE* a = intedge_of(g);
    std::vector<COEDGE*> tool_ring = partner_ring(a != nullptr ? a->tool_coedge() : nullptr);
    bool blank_seen = std::all_of(blank_ring.begin(), blank_ring.end(), face_seen);
    bool tool_seen = true;
    for (COEDGE* c : tool_ring) {
        if (!face_seen(c)) tool_seen = false;
        if (!blank_seen) reset_rel(c);
    }
    if (trace(30)) {
        vorn_printf("\tblank face %sseen\n", blank_seen ? "" : "not ");
        vorn_printf("\ttool face %sseen\n", tool_seen ? "" : "not ");
    }
    if (!tool_seen)
        for (COEDGE* c : blank_ring) reset_rel(c);
    // Comes after the resets, since the tidying copies relations between coedges of a ring and
    // would otherwise spread ones that no longer hold.
    cleanup_isolated_vertex(g);
}

}  // namespace

// Visits each edge connected to a wire's first coedge once, finding neighbours through the links
// of the blank ring.
void check_faces_seen(BODY* graph) {
    if (trace(30)) vorn_printf("check_faces_seen:\n");
    for (WIRE* w = graph->wire(); w != nullptr; w = w->next()) {
        if (w->coedge() == nullptr) continue;
        std::vector<EDGE*> edges{w->coedge()->edge()};
        error_block(
            [&] {
                for (size_t i = 0; i < edges.size(); ++i) {
                    EDGE* g = edges[i];
                    // Neighbours are noted before the edge is checked, because the check may tidy
                    // an isolated point, which moves links and loses coedges.
                    for (COEDGE* c : partner_ring(g->coedge())) {
                        if (c->previous() != nullptr) add_unique(edges, c->previous()->edge());
                        if (c->next() != nullptr) add_unique(edges, c->next()->edge());
                    }
                    check_edge_seen(g);
                }
            },
            [] {});
    }
}

namespace {

// The isolated point's vertex and one side's ring and body entity.
struct isolated_side {
    // Null when this body has no coedges at the point, and the side is then passed over.
    COEDGE* ring;
    // Matters when it is a vertex with several edges: relations are then shared only among faces
    // connected round it.
    ENTITY* body_entity;
};

void unknown_unconfirmed(COEDGE* z) {
    if (ATTRIB_INTCOED* a = intcoed_of(z)) a->set_face_rel(face_unknown, conf_unconfirmed);
}

// Relations of ring coedges on the body entities of spoke edges (graph edges with a curve
// leaving the point) are reset: the spokes decide them.
void reset_spoke_relations(const std::vector<COEDGE*>& ring, VERTEX* v) {
    std::vector<COEDGE*> spokes_seen;
    COEDGE* cur = ring.front();
    // Each turn moves to another coedge at v; more turns than the graph has coedges there would
    // repeat, so the walk is bounded by a full turn of every ring met.
    for (int guard = 0;; ++guard) {
        if (guard > 100000) sys_error(boolean_error_code(BAD_COEDGE_RING));
        COEDGE* from = cur;
        // A coedge ending at the point and its next, which leaves it, form one step of the turn.
        // The search then goes on in the ring of the leaving coedge until one already met comes up
        // again.
        COEDGE* y = find_in_partner_ring(from, false, [v](COEDGE* c) { return c->end() == v && c->next() != nullptr; });
        // A ring with no coedge ending here with a link cannot be walked round the point.
        if (y == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
        COEDGE* x = y->next();
        if (std::find(spokes_seen.begin(), spokes_seen.end(), x) != spokes_seen.end()) return;
        spokes_seen.push_back(x);
        cur = x;
        // The isolated point's own edge has no curve. The walk passes through it without resetting
        // anything, as the move to the next coedge has already been made.
        if (x->edge()->geometry() == nullptr) continue;
        if (trace(30)) {
            vorn_printf("\tspoke edge ");
            debug_pointer(x->edge());
            vorn_printf("\n");
        }
        for (COEDGE* yc : partner_ring(x)) {
            ATTRIB_INTCOED* ya = intcoed_of(yc);
            ENTITY* n = ya != nullptr ? ya->body_entity() : nullptr;
            if (n == nullptr) continue;
            ATTRIB_INTEDGE* ea = intedge_of(yc->edge());
            for (COEDGE* z : ring) {
                ATTRIB_INTCOED* za = intcoed_of(z);
                if (za == nullptr || za->body_entity() != n) continue;
                // On a face or vertex, all ring coedges with the same entity are reset. A body
                // edge passes through the point in two directions, so there only the coedge for
                // the spoke's direction may be reset.
                if (!is_EDGE(n)) {
                    unknown_unconfirmed(z);
                    continue;
                }
                int sense = 0;
                if (ea != nullptr && ea->this_entity() == n) sense = ea->this_sense();
                else if (ea != nullptr && ea->other_entity() == n) sense = ea->other_sense();
                else continue;
                // Tells whether the spoke's coedge runs along the body edge. The forward ring
                // coedge matches a spoke lying ahead of the point, the reversed one a spoke behind
                // it. A reversed coedge with sense 0 runs against the edge, so if it starts at the
                // point it lies behind, and the reversed ring coedge is reset.
                bool same = (yc->sense() == REVERSED) == (sense != 0);
                bool starts = yc->start() == v;
                bool matches = z->sense() == FORWARD ? (same ? starts : !starts) : (same ? !starts : starts);
                if (matches) {
                    unknown_unconfirmed(z);
                    break;
                }
            }
        }
    }
}

// The faces of the body coedges reached from a coedge round the body vertex.
std::vector<FACE*> faces_round_vertex(COEDGE* body_coedge, VERTEX* b) {
    std::vector<COEDGE*> reached;
    std::vector<FACE*> faces;
    add_unique(reached, body_coedge);
    for (size_t i = 0; i < reached.size(); ++i) {
        COEDGE* c = reached[i];
        if (c->loop() != nullptr) add_unique(faces, c->loop()->face());
        if (c->start() == b) add_unique(reached, c->previous());
        if (c->end() == b) add_unique(reached, c->next());
        add_unique(reached, c->partner());
    }
    return faces;
}

// What one sense of the ring offers: the last coedges having a previous and a next, the coedge
// that is to keep the links, and the first with a body entity as a fallback for it.
struct sense_links {
    COEDGE* with_previous = nullptr;
    COEDGE* with_next = nullptr;
    COEDGE* keeper = nullptr;
    COEDGE* first_with_entity = nullptr;
};

// Gathers what is known about the point onto the earliest coedge of each group and notes, by
// sense, who holds the links. Index 0 is for forward coedges and 1 for reversed ones.
void propagate_relations(const std::vector<COEDGE*>& ring, ENTITY* b, sense_links links[2]) {
    // At a body vertex with several edges the faces may belong to separate sheets with different
    // relations, so coedges are merged only within one sheet.
    bool pooled = is_VERTEX(b) && static_cast<VERTEX*>(b)->count_edges() > 1;
    for (size_t i = 0; i < ring.size(); ++i) {
        COEDGE* z = ring[i];
        sense_links& l = links[z->sense() == REVERSED];
        ATTRIB_INTCOED* za = intcoed_of(z);
        bool has_entity = za != nullptr && za->body_entity() != nullptr;
        if (z->previous() != nullptr) l.with_previous = z;
        if (z->next() != nullptr) l.with_next = z;
        // A coedge with both an entity and a link is preferred. Later coedges merged into an
        // earlier one have lost their entity by their turn, so they do not qualify.
        if (has_entity && (z->previous() != nullptr || z->next() != nullptr)) l.keeper = z;
        if (has_entity && l.first_with_entity == nullptr) l.first_with_entity = z;
        if (za == nullptr || za->face() == nullptr) continue;
        std::vector<FACE*> pool;
        if (pooled && za->body_coedge() != nullptr) pool = faces_round_vertex(za->body_coedge(), static_cast<VERTEX*>(b));
        for (size_t j = i + 1; j < ring.size(); ++j) {
            ATTRIB_INTCOED* wa = intcoed_of(ring[j]);
            if (wa == nullptr || wa->face() == nullptr) continue;
            if (pooled && std::find(pool.begin(), pool.end(), wa->face()) == pool.end()) {
                if (trace(30)) vorn_printf("\t\t\tnot in current pool\n");
                continue;
            }
            if (wa->face_rel() != face_unknown) {
                // With relations unknown, inside, unknown, the first coedge becomes inside and the
                // other two give up their entity. Had the third been outside, the two known
                // relations would contradict each other and an error is raised.
                if (za->face_rel() == face_unknown) za->set_face_rel(wa->face_rel(), conf_unconfirmed);
                else if (za->face_rel() != wa->face_rel()) sys_error(boolean_error_code(BAD_ISO_VERT_REL));
            }
            wa->set_body_entity(nullptr);
        }
    }
    for (int k = 0; k < 2; ++k)
        if (links[k].keeper == nullptr) links[k].keeper = links[k].first_with_entity;
}

// The keeper of each sense takes over the ring's previous and next links.
void move_links(sense_links& l) {
    if (l.keeper == nullptr) l.keeper = l.with_previous;
    if (l.keeper == nullptr) return;
    if (l.with_previous != nullptr && l.with_previous != l.keeper) {
        COEDGE* p = l.with_previous->previous();
        l.keeper->set_previous(p);
        if (p != nullptr) p->set_next(l.keeper);
        l.with_previous->set_previous(nullptr);
    }
    if (l.with_next != nullptr && l.with_next != l.keeper) {
        COEDGE* n = l.with_next->next();
        l.keeper->set_next(n);
        if (n != nullptr) n->set_previous(l.keeper);
        l.with_next->set_next(nullptr);
    }
}

// Coedges after the ring's first that have no next and no body entity are taken out and lost.
void remove_dummy_coedges(COEDGE* first) {
    std::vector<COEDGE*> ring = partner_ring(first);
    COEDGE* before = first;
    for (size_t i = 1; i < ring.size(); ++i) {
        COEDGE* c = ring[i];
        ATTRIB_INTCOED* a = intcoed_of(c);
        if (c->next() == nullptr && (a == nullptr || a->body_entity() == nullptr)) {
            if (trace(30)) {
                vorn_printf("\t\tremove dummy coedge ");
                debug_pointer(c);
                vorn_printf("\n");
            }
            // The ring is closed over the coedge before it is lost. With A, B, C and B removed,
            // A's partner becomes C. The neighbour's next is cleared too, so that it does not lead
            // to a lost coedge.
            before->set_partner(c->partner());
            c->set_partner(nullptr);
            if (c->previous() != nullptr) c->previous()->set_next(nullptr);
            c->set_previous(nullptr);
            c->lose();
        } else {
            before = c;
        }
    }
}

// The order matters: relations left to the spokes are reset before relations are merged, merging
// picks the keepers that take the links, and only then can the coedges left over be recognised and
// removed.
void tidy_side(const isolated_side& side, VERTEX* v) {
    if (side.ring == nullptr) return;
    std::vector<COEDGE*> ring = partner_ring(side.ring);
    if (ring.empty()) return;
    if (trace(30)) for (COEDGE* c : ring) print_coedge("\t\ttest coedge ", c);
    reset_spoke_relations(ring, v);
    sense_links links[2];
    error_block([&] { propagate_relations(ring, side.body_entity, links); }, [] {});
    move_links(links[0]);
    move_links(links[1]);
    remove_dummy_coedges(side.ring);
}

}  // namespace

// Acts only on an edge without a curve that starts and ends at the same vertex, which is how the
// graph holds an isolated touching point. Other edges are left alone, so it can be called for each
// graph edge.
void cleanup_isolated_vertex(EDGE* g) {
    if (g->geometry() != nullptr || g->start() != g->end() || g->start() == nullptr) return;
    VERTEX* v = g->start();
    if (trace(30)) {
        vorn_printf("cleanup_isolated_vertex: vertex ");
        debug_pointer(v);
        vorn_printf("\n");
    }
    ATTRIB_INTVERT* va = intvert_of(v);
    ATTRIB_INTEDGE* ea = intedge_of(g);
    COEDGE* tool_ring = ea != nullptr ? ea->tool_coedge() : nullptr;
    if (trace(30)) vorn_printf("\ttool body coedges:\n");
    tidy_side({tool_ring, va != nullptr ? va->other_entity() : nullptr}, v);
    // When both sides are reached through the same coedge, that ring has just been tidied and is
    // not worked on again.
    if (g->coedge() == tool_ring) return;
    if (trace(30)) vorn_printf("\tblank body coedges:\n");
    tidy_side({g->coedge(), va != nullptr ? va->this_entity() : nullptr}, v);
}
