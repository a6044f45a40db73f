// Separation of shells: every shell is split into shells of faces and wires connected through
// shared edges or through vertices that keep more than one edge link.

#include <vector>

#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/separation.hxx"
#include "toplix/subshells.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// Shares the trace module header of the lump separation, so one debug level switches both.
const module_debug& debug = seplumps_module_header;

// Adds the face or wire owning a coedge.
void add_owner_of(COEDGE* coedge, ENTITY_LIST& list) {
    if (LOOP* loop = coedge->loop()) {
        trace_entity(debug, 40, "\t\t\tcoedge ", coedge);
        trace_entity(debug, 40, " add face ", loop->face());
        list.add(loop->face());
    } else if (WIRE* wire = coedge->wire()) {
        trace_entity(debug, 40, " add wire ", wire);
        list.add(wire);
    } else {
        trace(debug, 40, " no owner\n");
    }
}

// At a vertex with more than one edge link, every coedge of every link edge adds its owner.
void add_vertex_neighbours(VERTEX* vertex, ENTITY_LIST& list) {
    // A vertex with a single link adds nothing here: faces around its shared edges are reached by
    // the partner walk in add_face_neighbours.
    if (vertex == nullptr || vertex->count_edges() <= 1) return;
    trace_entity(debug, 40, "\tvertex ", vertex);
    for (int i = 0; i < vertex->count_edges(); ++i) {
        EDGE* edge = vertex->edge(i);
        trace_entity(debug, 40, "\t\tedge ", edge);
        // The partner chain can end in null at an open edge, return to the first coedge, or run
        // back into its middle; remembering every visited coedge stops the walk in all three
        // cases.
        std::vector<COEDGE*> seen;
        for (COEDGE* c = edge->coedge(); c != nullptr;) {
            seen.push_back(c);
            add_owner_of(c, list);
            c = c->partner();
            bool again = false;
            for (COEDGE* s : seen) again = again || s == c;
            if (again) break;
        }
    }
}

// Finds neighbours across each edge by following the coedge's partners, then at each vertex. The
// coedges form a ring, so taking only the start vertices still covers every vertex of the loop.
void add_face_neighbours(FACE* face, ENTITY_LIST& list) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        for (COEDGE* c : ring_from(loop->start())) {
            std::vector<COEDGE*> seen{c};
            for (COEDGE* k = c->partner(); k != nullptr && k != c; k = k->partner()) {
                bool again = false;
                for (COEDGE* s : seen) again = again || s == k;
                if (again) break;
                seen.push_back(k);
                // Only partners owned by a loop count here; a wire is picked up through
                // add_vertex_neighbours.
                if (LOOP* other = k->loop()) {
                    trace_entity(debug, 40, "\t\tcoedge ", k);
                    trace_entity(debug, 40, " add face ", other->face());
                    list.add(other->face());
                }
            }
            add_vertex_neighbours(c->start(), list);
        }
    }
}

// Both ends are needed, unlike in a loop's ring: the last vertex of an open wire is the start of
// no coedge.
void add_wire_neighbours(WIRE* wire, ENTITY_LIST& list) {
    for (COEDGE* c : wire_coedges(wire)) {
        add_vertex_neighbours(c->start(), list);
        add_vertex_neighbours(c->end(), list);
    }
}

// Collects in `list` every face and wire connected to the seed, breadth first.
void find_connected_faces(ENTITY* seed, ENTITY_LIST& list) {
    if (debug.on(30))
        trace(debug, 30, "Find faces connected to %s %p ", seed->type_name(),
              static_cast<const void*>(seed));
    list.add(seed);
    // The count is read again on each pass, so entities added on the way are visited in turn. The
    // walk ends because the list keeps one entry per entity.
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* e = list[i];
        if (debug.on(40)) trace(debug, 40, "\t%s ", e->type_name());
        if (is_FACE(e)) add_face_neighbours(static_cast<FACE*>(e), list);
        else if (is_WIRE(e)) add_wire_neighbours(static_cast<WIRE*>(e), list);
    }
}

// Moves the faces and wires of `current` that are not connected to its first face (or wire)
// into a new shell; returns that shell, or null when everything is connected.
SHELL* split_off_unconnected(SHELL* current, LUMP* lump) {
    ENTITY_LIST connected;
    ENTITY* seed = current->first_face() != nullptr ? static_cast<ENTITY*>(current->first_face())
                                                    : static_cast<ENTITY*>(current->first_wire());
    if (seed == nullptr) return nullptr;
    find_connected_faces(seed, connected);
    SHELL* made = nullptr;
    // The shell is made on the first move only, so a fully connected shell leaves no empty one
    // behind. The bound of `current` is dropped because it no longer fits the reduced contents.
    auto new_shell = [&]() {
        if (made == nullptr) {
            made = new SHELL(static_cast<FACE*>(nullptr), nullptr, nullptr);
            made->set_lump(lump);
            current->set_bound(nullptr);
            trace_entity(debug, 40, "\t\tmake new shell ", made);
        }
        return made;
    };
    // This first scan changes nothing, so a connected shell keeps its subshell tree.
    bool any_unconnected = false;
    for (FACE* f = current->first_face(); f != nullptr && !any_unconnected; f = f->next_face())
        any_unconnected = connected.lookup(f) < 0;
    for (WIRE* w = current->first_wire(); w != nullptr && !any_unconnected; w = w->next())
        any_unconnected = connected.lookup(w) < 0;
    // The moving loops below follow only the shell's own face and wire lists, so members held in
    // subshells must be brought there first. `connected` stays valid, as flattening relinks lists
    // but leaves edges and coedges alone.
    if (any_unconnected && current->subshell() != nullptr) {
        trace(debug, 40, "\tclear subshells and start again\n");
        flatten_shell(current);
    }
    // Last face kept, whose link must skip the moved ones. With faces A B C D and only A and C
    // connected, `current` ends as A C and the new shell as D B, since each move pushes on the
    // front.
    FACE* previous_face = nullptr;
    for (FACE* f = current->face(); f != nullptr;) {
        // Read before the move, which overwrites the face's next link.
        FACE* following = f->next();
        if (connected.lookup(f) >= 0) {
            trace_entity(debug, 40, "\tface ", f);
            trace(debug, 40, " connected\n");
            previous_face = f;
        } else {
            trace_entity(debug, 40, "\tface ", f);
            trace(debug, 40, " unconnected\n");
            if (previous_face != nullptr) previous_face->set_next(following);
            else current->set_face(following);
            SHELL* target = new_shell();
            f->set_next(target->face());
            target->set_face(f);
            f->set_shell(target);
        }
        f = following;
    }
    WIRE* before = nullptr;
    for (WIRE* w = current->wire(); w != nullptr;) {
        WIRE* following = w->next();
        if (connected.lookup(w) >= 0) {
            trace(debug, 40, "\twire  connected\n");
            before = w;
        } else {
            trace(debug, 40, "\twire  unconnected\n");
            if (before != nullptr) before->set_next(following);
            else current->set_wire(following);
            SHELL* target = new_shell();
            w->set_next(target->wire());
            target->set_wire(w);
            w->set_owner(target);
        }
        w = following;
    }
    return made;
}

// Splits one shell as far as it goes; returns the chain of new shells, the last made first.
SHELL* separate_shell(SHELL* shell) {
    // Each pass leaves one connected group in `current` and moves on to the shell holding the
    // rest. With three groups, `shell` keeps the first, S1 the second and S2 the third, and the
    // chain returned is S2, S1.
    SHELL* chain = nullptr;
    LUMP* lump = shell->lump();
    for (SHELL* current = shell; current != nullptr;) {
        SHELL* made = nullptr;
        error_block([&] { made = split_off_unconnected(current, lump); }, [] {});
        if (made == nullptr) break;
        // Done once per split, after the faces and wires have moved, so attributes see both shells
        // in their new state.
        split_attrib(current, made);
        made->set_next(chain);
        chain = made;
        current = made;
    }
    return chain;
}

}  // namespace

void separate_body_shells(BODY* body) {
    for (LUMP* lump = body != nullptr ? body->lump() : nullptr; lump != nullptr; lump = lump->next()) {
        for (SHELL* shell = lump->shell(); shell != nullptr;) {
            trace_entity(debug, 30, "Separate shell ", shell);
            // Saved before splitting, so the loop skips the new shells, which are already split as
            // far as they go. If X in the list X Y yields the chain S2, S1, the lump ends with X,
            // S2, S1, Y.
            SHELL* old_next = shell->next();
            if (SHELL* chain = separate_shell(shell)) {
                SHELL* last = chain;
                while (last->next() != nullptr) last = last->next();
                last->set_next(old_next);
                shell->set_next(chain);
            }
            shell = old_next;
        }
    }
}
