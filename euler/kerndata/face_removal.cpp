// kf: kills a face. Edges shared with other faces lose the face's coedge; unshared edges
// become wires (or are deleted on request); vertices that only the face held together get the
// edge links that keep them reachable, and the body's shells and lumps are separated again
// when the removal may have disconnected them.

#include <unordered_set>
#include <vector>

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"
#include "toplix/separation.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// The coedges of an edge's partner ring, starting at the edge's coedge.
std::vector<COEDGE*> edge_coedges(EDGE* edge) {
    // The set ends the walk both when the ring closes and when it runs into a smaller cycle. An
    // edge whose single coedge has no partner gives one element.
    std::vector<COEDGE*> ring;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = edge->coedge(); c != nullptr && seen.insert(c).second; c = c->partner())
        ring.push_back(c);
    return ring;
}

// Keeps c's start vertex reachable from both edges meeting there once the loop is gone: when
// the fans of the vertex's links, walked through coedges outside the loop, no longer reach
// both c's edge and the previous coedge's edge, a link to the one missing is added.
void fixup_vertex(COEDGE* c, LOOP* loop) {
    // The coedge needs a start vertex, since its links are read without a test. Without a previous
    // coedge the adjacent edge is c's own, and one hit then settles both questions.
    VERTEX* vertex = c->start();
    EDGE* this_edge = c->edge();
    EDGE* adjacent_edge = c->previous() != nullptr ? c->previous()->edge() : this_edge;
    trace_entity(euler_module_header, 30, "fixup_vertex called for vertex ", vertex);
    bool reached_this = false;
    bool reached_adjacent = false;
    // Shared by the walks from the different links, so an edge reached from one link is not
    // expanded again from the next.
    std::unordered_set<EDGE*> visited;
    for (int i = 0; i < vertex->count_edges() && !(reached_this && reached_adjacent); ++i) {
        std::vector<EDGE*> pending{vertex->edge(i)};
        trace_entity(euler_module_header, 30, "fixup_vertex: link edge ", vertex->edge(i));
        while (!pending.empty() && !(reached_this && reached_adjacent)) {
            EDGE* e = pending.back();
            pending.pop_back();
            if (e == nullptr || !visited.insert(e).second) continue;
            reached_this = reached_this || e == this_edge;
            reached_adjacent = reached_adjacent || e == adjacent_edge;
            for (COEDGE* k : edge_coedges(e)) {
                // The neighbours within the dying loop are the very connection about to vanish, so
                // they must not count as a way to get from edge to edge.
                if (k->owner() == loop) continue;
                // One step round the vertex: a coedge leaving it leads to the edge arriving before
                // it, a coedge arriving leads to the edge leaving after it. Coedges already turned
                // into wires are their own neighbours and lead nowhere new.
                if (k->start() == vertex && k->previous() != nullptr) pending.push_back(k->previous()->edge());
                if (k->end() == vertex && k->next() != nullptr) pending.push_back(k->next()->edge());
            }
        }
    }
    trace_entity(euler_module_header, 30, "fixup_vertex: this_ed ", this_edge);
    if (reached_this && reached_adjacent) return;
    // If the links still lead to c's edge, the previous coedge's edge is the one cut off and gets
    // the link; otherwise c's edge does.
    EDGE* link = reached_this ? adjacent_edge : this_edge;
    trace_entity(euler_module_header, 30, "\tadd link to ", link);
    vertex->add_edge(link);
}

// Joins the wire coedges meeting at a vertex no face uses any more into a ring round it.
// Returns 1 when the vertex is now all wire.
int fixup_wire_vertex(VERTEX* vertex) {
    const int links = vertex->count_edges();
    for (int i = 0; i < links; ++i) {
        // One linked edge whose first coedge still lies in a loop is enough to leave the vertex
        // alone, because its coedges must keep the order the faces give them.
        COEDGE* first = vertex->edge(i)->coedge();
        if (first != nullptr && is_LOOP(first->owner())) return 0;
    }
    if (links == 0) return 0;
    // A single edge has nothing to be joined with, yet the vertex counts as all wire.
    if (links == 1) return 1;
    std::vector<COEDGE*> ring;
    for (int i = 0; i < links; ++i) ring.push_back(vertex->edge(i)->coedge());
    for (int i = 0; i < links; ++i) {
        COEDGE* k = ring[i];
        // Adding links - 1 before the remainder makes the first entry follow the last: with 3
        // links, entries 0, 1 and 2 are joined to 2, 0 and 1. A coedge that both starts and ends
        // here gets the same neighbour on both sides.
        COEDGE* before = ring[(i + links - 1) % links];
        if (k == nullptr || before == nullptr) continue;
        if (k->start() == vertex) k->set_previous(before);
        if (k->end() == vertex) k->set_next(before);
    }
    trace(euler_module_header, 40, "\tvertex is now all wire: %d edges\n", links);
    vertex->set_edge(vertex->edge(0));
    return 1;
}

bool dangling_wires_on() {
    // An option that is not registered counts as switched on.
    option_header* option = find_option("new_dangling_wires");
    return option == nullptr || option->on();
}

// Removes one loop of the face, collecting its unshared coedges as wire coedges.
void take_loop_apart(LOOP* loop, int delete_free_edges, ENTITY_LIST& wire_coedges,
                     ENTITY_LIST& vertices, bool& reseparate) {
    // Deletion waits for a second pass, because fixup_vertex reads the previous coedge and its
    // edge, which must still exist while the ring is being examined.
    std::vector<COEDGE*> deletion;
    for (COEDGE* c : ring_from(loop->start())) {
        // A coedge that is its own partner is unshared; left so, it would pass for a shared one
        // below and its edge would not become a wire.
        if (c->partner() == c) c->set_partner(nullptr);
        fixup_vertex(c, loop);
        EDGE* edge = c->edge();
        // A curveless edge from a vertex to itself just holds that vertex. With two or more links
        // the vertex is held by another edge as well, so this one can go; with a single link it
        // stays and becomes a wire.
        const bool degenerate = edge->geometry() == nullptr && edge->start() == edge->end() &&
                                edge->start() != nullptr && edge->start()->count_edges() >= 2;
        if (c->partner() != nullptr || delete_free_edges || degenerate) {
            deletion.push_back(c);
        } else {
            trace_entity(euler_module_header, 40, "\tedge ", edge);
            trace(euler_module_header, 40, " becomes a wire\n");
            c->set_owner(nullptr);
            // Its own neighbour on both sides, the coedge stands alone until fixup_wire_vertex
            // joins it to others at its vertices.
            c->set_next(c);
            c->set_previous(c);
            wire_coedges.add(c);
            vertices.add(c->start());
            vertices.add(c->end());
        }
    }
    for (COEDGE* c : deletion) {
        EDGE* edge = c->edge();
        if (COEDGE* partner = c->partner()) {
            // Closes the partner ring over c. In a ring c, p, q the coedge q now points to p; in a
            // ring of two, p would point to itself and gets null instead, which marks it as
            // unshared.
            for (COEDGE* k : edge_coedges(edge)) {
                if (k != c && k->partner() == c) {
                    k->set_partner(partner == k ? nullptr : partner);
                    break;
                }
            }
            // Has to follow the ring walk above, which starts from the edge's coedge.
            if (edge->coedge() == c) edge->set_coedge(partner);
        } else {
            VERTEX* ends[2] = {edge->start(), edge->end()};
            int remaining = 0;
            for (int i = 0; i < 2; ++i) {
                VERTEX* v = ends[i];
                // A closed edge has one vertex for both ends, which must be unlinked and counted
                // once.
                if (v == nullptr || (i == 1 && v == ends[0])) continue;
                v->delete_edge(edge);
                if (v->count_edges() > 0) {
                    vertices.add(v);
                    ++remaining;
                } else {
                    // Taken out of the list as well, so that kf does not come back to a lost
                    // vertex.
                    vertices.remove(v);
                    v->lose();
                }
            }
            // Both ends live on through other edges, so this edge may have been the bridge between
            // two parts. A closed edge counts at most 1 and does not ask for separation.
            if (remaining == 2) reseparate = true;
            lose_edge_alone(edge);
        }
        lose_coedge_alone(c);
    }
    lose_loop_alone(loop);
}

// Gathers the wire coedges connected to `seed` through next and previous links.
std::vector<COEDGE*> wire_group(COEDGE* seed) {
    std::vector<COEDGE*> group{seed};
    std::unordered_set<COEDGE*> seen{seed};
    // Indexed because the vector grows while it is read: coedges appended here are visited in
    // later turns.
    for (std::size_t i = 0; i < group.size(); ++i) {
        for (COEDGE* k : {group[i]->next(), group[i]->previous()}) {
            if (k != nullptr && seen.insert(k).second) group.push_back(k);
        }
    }
    return group;
}

// Builds or extends the wires of the collected wire coedges and places them.
void make_wires(ENTITY_LIST& wire_coedges, SHELL* shell, BODY* body) {
    const bool option_on = dangling_wires_on();
    std::unordered_set<COEDGE*> grouped;
    for (int i = 0; i < wire_coedges.count(); ++i) {
        ENTITY* entry = wire_coedges[i];
        if (entry == nullptr || entry == LIST_ENTRY_DELETED) continue;
        COEDGE* seed = static_cast<COEDGE*>(entry);
        // An earlier seed has already brought this coedge in with its group.
        if (grouped.count(seed) != 0 || seed->is_lost()) continue;
        std::vector<COEDGE*> group = wire_group(seed);
        // A group is isolated when none of its end vertices has more than one edge link, which is
        // taken to mean that nothing else hangs on it.
        bool isolated = true;
        std::vector<WIRE*> existing;
        for (COEDGE* k : group) {
            grouped.insert(k);
            for (VERTEX* v : {k->start(), k->end()})
                if (v != nullptr && v->count_edges() > 1) isolated = false;
            if (WIRE* w = k->wire()) {
                bool listed = false;
                for (WIRE* e : existing) listed = listed || e == w;
                if (!listed) existing.push_back(w);
            }
        }
        WIRE* wire = nullptr;
        if (!existing.empty()) {
            trace_entity(euler_module_header, 30, "kf: extend wire ", existing.front());
            for (std::size_t k = 0; k < existing.size(); ++k) {
                // Wires leave their owner's list before one is reused, since the survivor may be
                // placed under a different owner below.
                unlink_wire(existing[k]);
                if (k > 0) trace_entity(euler_module_header, 30, " combined with", existing[k]);
            }
            if (option_on || isolated) {
                wire = existing.front();
                wire->set_bound(nullptr);
                wire->set_coedge(seed);
            }
            // Starts at 1 when the first wire is kept and at 0 when none is. Clearing the coedge
            // beforehand keeps the loss of a wire away from the group's coedges.
            for (std::size_t k = wire != nullptr ? 1 : 0; k < existing.size(); ++k) {
                existing[k]->set_coedge(nullptr);
                existing[k]->lose();
            }
        } else if (option_on || isolated) {
            wire = new WIRE(seed, nullptr);
            trace_entity(euler_module_header, 30, "kf: wire ", wire);
            trace(euler_module_header, 30, " created\n");
        }
        // With the option off and a group that is not isolated there is no wire, and the shell
        // owns the coedges directly.
        for (COEDGE* k : group) k->set_owner(wire != nullptr ? static_cast<ENTITY*>(wire) : shell);
        if (wire == nullptr) continue;
        // An isolated wire gets a shell and lump of its own with the option on, and goes into the
        // body's wire list with it off. Other wires, and isolated ones without a body, go to the
        // shell.
        if (isolated && option_on && body != nullptr) {
            SHELL* wire_shell = new SHELL(wire, nullptr, nullptr);
            wire->set_owner(wire_shell);
            LUMP* lump = new LUMP(wire_shell, body->lump());
            wire_shell->set_lump(lump);
            lump->set_body(body);
            body->set_lump(lump);
        } else if (isolated && body != nullptr) {
            wire->set_next(body->wire());
            body->set_wire(wire);
            wire->set_owner(body);
        } else if (shell != nullptr) {
            wire->set_next(shell->wire());
            shell->set_wire(wire);
            wire->set_owner(shell);
        }
    }
}

}  // namespace

void kf(FACE* face, int delete_free_edges) {
    trace_entity(euler_module_header, 10, "Euler op: kf called for face ", face);
    // Shell and body are looked up while the face is still linked, as unlink_face clears the
    // pointers that lead to them.
    SHELL* shell = face_shell(face);
    BODY* body = face_body(face);
    LOOP* loops = face->loop();
    face->set_loop(nullptr);
    // Single-sided faces are SINGLE_SIDED (0), double-sided sheets 1.
    bool reseparate = loops != nullptr && loops->next() != nullptr && face->sides() == SINGLE_SIDED;
    ENTITY_LIST wire_coedges;
    ENTITY_LIST vertices;
    error_block(
        [&] {
            for (LOOP* loop = loops; loop != nullptr;) {
                // Read before the loop is taken apart, which clears its next pointer and loses it.
                LOOP* following = loop->next();
                take_loop_apart(loop, delete_free_edges, wire_coedges, vertices, reseparate);
                loop = following;
            }
            // Runs after the last loop is gone: a coedge still owned by a loop would make
            // fixup_wire_vertex refuse the vertex.
            for (int i = 0; i < vertices.count(); ++i) {
                ENTITY* entry = vertices[i];
                if (entry == nullptr || entry == LIST_ENTRY_DELETED) continue;
                VERTEX* v = static_cast<VERTEX*>(entry);
                if (v->is_lost() || fixup_wire_vertex(v) != 1) continue;
                COEDGE* first = v->edge(0) != nullptr ? v->edge(0)->coedge() : nullptr;
                // Joining at the vertex may have tied in a coedge that has no wire yet, so it
                // becomes a seed too.
                if (first != nullptr && first->wire() == nullptr) wire_coedges.add(first);
            }
            make_wires(wire_coedges, shell, body);
            unlink_face(face);
            lose_face_alone(face);
            // Separation has to see the body without the face. It is asked for from the start when
            // a single-sided face has several loops, because the face may be what held their
            // surroundings together.
            if (reseparate && body != nullptr) {
                separate_body_shells(body);
                separate_body_lumps(body);
            }
        },
        [] {});
}
