// Owners, collections, removals and topology tests.
#include "solcore/topology_queries.hxx"

#include "solcore/geometry_entities.hxx"
#include "topology_internal.hxx"

#include <unordered_set>

// ---- owners ---------------------------------------------------------------------------------
ENTITY* get_owner(ENTITY* entity) {
    // The chain is short (coedge, loop, face, subshells, shell, lump, body); a bound guards
    // against a damaged model whose owners form a cycle.
    constexpr int owner_chain_bound = 1000;
    ENTITY* top = entity;
    // The climb ends at an entity with no owner or one that owns itself. An entity without an
    // owner is therefore its own top, and null gives null.
    for (int step = 0; top != nullptr && step < owner_chain_bound; ++step) {
        ENTITY* up = top->owner();
        if (up == nullptr || up == top) break;
        top = up;
    }
    return top;
}

// The result points into the body's TRANSFORM, so it is usable only as long as that entity is. It
// is null both when the topmost owner is not a body and when the body has no transform; callers
// cannot tell the two apart.
const transf* get_owner_transf_ptr(ENTITY* entity) {
    ENTITY* top = get_owner(entity);
    if (!is_BODY(top)) return nullptr;
    TRANSFORM* t = static_cast<BODY*>(top)->transform();
    return t != nullptr ? &t->transform() : nullptr;
}

// Returns a copy, so the caller does not depend on the body's TRANSFORM, and a default transf
// where the pointer form returns null.
transf get_owner_transf(ENTITY* entity) {
    const transf* t = get_owner_transf_ptr(entity);
    return t != nullptr ? *t : transf();
}

// ---- collections ----------------------------------------------------------------------------
namespace {

// The order of the enumerators matters: collector::face and collector::wire compare levels with <
// and <= to prune the descent, so a level inserted or moved here changes what they skip.
enum class level { lump, shell, subshell, face, loop, wire, coedge, edge, vertex };

// Walks down from one entity, a method for each kind of topology. A method whose own level is
// wanted adds its entity and, except for subshells, stops there; otherwise it passes the children
// on. Two steps go upwards instead: an edge yields its coedges and a vertex its edges.
struct collector {
    level wanted;
    ENTITY_LIST& out;
    std::unordered_set<const SUBSHELL*> entered{};

    void add(ENTITY* e) { out.add(e); }

    void body(BODY* b) {
        for (LUMP* l : solcore_topology::lumps_of(b)) lump(l);
        for (WIRE* w : solcore_topology::wires_from(b->wire())) wire(w);
    }
    void lump(LUMP* l) {
        if (wanted == level::lump) return add(l);
        for (SHELL* s : solcore_topology::shells_of(l)) shell(s);
    }
    void shell(SHELL* s) {
        if (wanted == level::shell) return add(s);
        // A search for subshells skips the faces and wires, which have none beneath them, and goes
        // straight to the subshell tree.
        if (wanted != level::subshell) {
            for (FACE* f : solcore_topology::faces_from(s->face())) face(f);
            for (WIRE* w : solcore_topology::wires_from(s->wire())) wire(w);
        }
        for (SUBSHELL* sub : solcore_topology::siblings_from(s->subshell())) subshell(sub);
    }
    void subshell(SUBSHELL* s) {
        // Each subshell is entered once, so a damaged tree cannot recurse for ever.
        if (!entered.insert(s).second) return;
        // There is no early return as at the other levels, because subshells nest: the children
        // below must be visited even when this one has just been added.
        if (wanted == level::subshell) add(s);
        else {
            for (FACE* f : solcore_topology::faces_from(s->face())) face(f);
            for (WIRE* w : solcore_topology::wires_from(s->wire())) wire(w);
        }
        for (SUBSHELL* c : solcore_topology::siblings_from(s->child())) subshell(c);
    }
    void face(FACE* f) {
        if (wanted == level::face) return add(f);
        // Nothing wanted here can lie beneath a face. Wire is named separately because it comes
        // after face in the enumeration, so the <= test does not cover it.
        if (wanted == level::wire || wanted <= level::subshell) return;
        for (LOOP* l : solcore_topology::loops_of(f)) loop(l);
    }
    void loop(LOOP* l) {
        if (wanted == level::loop) return add(l);
        for (COEDGE* c : solcore_topology::next_ring(l->start())) coedge(c);
    }
    void wire(WIRE* w) {
        if (wanted == level::wire) return add(w);
        // Beneath a wire lie only coedges, edges and vertices, so a search for lumps down to loops
        // ends here.
        if (wanted < level::coedge) return;
        // Partner links can lead the walk out of this wire into coedges owned by something else;
        // the owner test keeps those out of the result.
        for (COEDGE* c : solcore_topology::connected_coedges(w->coedge()))
            if (c->owner() == w) coedge(c);
    }
    void coedge(COEDGE* c) {
        if (wanted == level::coedge) return add(c);
        if (wanted == level::edge) {
            // An edge is handed to the list once for each of its coedges reached, so one shared by
            // two faces of a body is passed twice.
            if (c->edge() != nullptr) add(c->edge());
            return;
        }
        if (wanted == level::vertex) {
            add(c->start());
            add(c->end());
        }
    }
    void edge(EDGE* e) {
        if (wanted == level::edge) return add(e);
        if (wanted == level::coedge) {
            // Seen from an edge, its coedges are the partner ring, whichever loops or wires own
            // them.
            for (COEDGE* c : solcore_topology::partner_ring(e->coedge())) add(c);
            return;
        }
        if (wanted == level::vertex) {
            add(e->start());
            add(e->end());
        }
    }
    void vertex(VERTEX* v);

    // Picks the starting method from the entity's kind. Null, and entities that are not topology,
    // add nothing.
    void any(ENTITY* e) {
        if (e == nullptr) return;
        if (is_BODY(e)) body(static_cast<BODY*>(e));
        else if (is_LUMP(e)) lump(static_cast<LUMP*>(e));
        else if (is_SHELL(e)) shell(static_cast<SHELL*>(e));
        else if (is_SUBSHELL(e)) subshell(static_cast<SUBSHELL*>(e));
        else if (is_FACE(e)) face(static_cast<FACE*>(e));
        else if (is_LOOP(e)) loop(static_cast<LOOP*>(e));
        else if (is_WIRE(e)) wire(static_cast<WIRE*>(e));
        else if (is_COEDGE(e)) coedge(static_cast<COEDGE*>(e));
        else if (is_EDGE(e)) edge(static_cast<EDGE*>(e));
        else if (is_VERTEX(e)) vertex(static_cast<VERTEX*>(e));
    }
};

// The coedges at the vertex adjacent to a coedge of an edge that touches it.
void neighbours_at(const VERTEX* v, COEDGE* c, std::vector<COEDGE*>& out) {
    // Where the coedge starts at the vertex the neighbour is the previous one, where it ends there
    // the next one. A coedge of a closed edge does both, so it can contribute two neighbours.
    if (c->start() == v && c->previous() != nullptr) out.push_back(c->previous());
    if (c->end() == v && c->next() != nullptr) out.push_back(c->next());
}

// The edges of the group of `first` at the vertex, in the order found.
std::vector<EDGE*> edge_group(const VERTEX* v, EDGE* first) {
    std::vector<EDGE*> group;
    std::unordered_set<const EDGE*> seen;
    if (first == nullptr) return group;
    group.push_back(first);
    seen.insert(first);
    // The group grows while it is being walked, so the search spreads from edge to edge until no
    // new one turns up. It goes by index because push_back may move the storage. With edges a, b
    // and c linked in turn at the vertex, a brings in b and b brings in c.
    for (std::size_t i = 0; i < group.size(); ++i) {
        std::vector<COEDGE*> next;
        for (COEDGE* c : solcore_topology::partner_ring(group[i]->coedge())) neighbours_at(v, c, next);
        for (COEDGE* n : next) {
            EDGE* e = n->edge();
            // A neighbour joins only if it touches the vertex itself and is new. A coedge linked
            // to itself at a free end leads back to its own edge, which is already in seen, and
            // adds nothing.
            if (e != nullptr && (e->start() == v || e->end() == v) && seen.insert(e).second)
                group.push_back(e);
        }
    }
    return group;
}

void collector::vertex(VERTEX* v) {
    if (wanted == level::vertex) return add(v);
    // From a vertex only the vertex itself or its edges can be collected; asking for coedges, for
    // instance, adds nothing.
    if (wanted != level::edge) return;
    // Each edge the vertex records serves as the seed of a group, and edge_group finds the others
    // by walking the coedges round the vertex.
    for (int i = 0; i < v->count_edges(); ++i)
        for (EDGE* e : edge_group(v, v->edge(i))) add(e);
}

void collect(ENTITY* e, level wanted, ENTITY_LIST& list) {
    // A new collector for each call starts with an empty entered set, so subshells visited by an
    // earlier collection are walked again.
    collector c{wanted, list};
    c.any(e);
}

}  // namespace

// These functions add to the list without emptying it, so several calls can gather into one list.
// A level above the starting entity, such as the lumps of a face, adds nothing, apart from the
// coedges of an edge and the edges of a vertex.
void get_lumps(ENTITY* e, ENTITY_LIST& list) { collect(e, level::lump, list); }
void get_shells(ENTITY* e, ENTITY_LIST& list) { collect(e, level::shell, list); }
void get_subshells(ENTITY* e, ENTITY_LIST& list) { collect(e, level::subshell, list); }
void get_faces(ENTITY* e, ENTITY_LIST& list) { collect(e, level::face, list); }
void get_loops(ENTITY* e, ENTITY_LIST& list) { collect(e, level::loop, list); }
void get_wires(ENTITY* e, ENTITY_LIST& list) { collect(e, level::wire, list); }
void get_coedges(ENTITY* e, ENTITY_LIST& list) { collect(e, level::coedge, list); }
void get_edges(ENTITY* e, ENTITY_LIST& list) { collect(e, level::edge, list); }
void get_vertices(ENTITY* e, ENTITY_LIST& list) { collect(e, level::vertex, list); }

void zq_get_coedges_of_wire(WIRE* wire, ENTITY_LIST& list) {
    if (wire == nullptr) return;
    // Unlike get_coedges there is no owner test, so coedges of other wires or loops reached
    // through partner links are included.
    for (COEDGE* c : solcore_topology::connected_coedges(wire->coedge())) list.add(c);
}

namespace {
void traverse(ENTITY* from, const std::function<void(ENTITY*)>& visit, int type) {
    using collect_fn = void (*)(ENTITY*, ENTITY_LIST&);
    struct { int type; collect_fn collect; } kinds[] = {
        {LUMP_TYPE, get_lumps},     {SHELL_TYPE, get_shells}, {SUBSHELL_TYPE, get_subshells},
        {FACE_TYPE, get_faces},     {LOOP_TYPE, get_loops},   {WIRE_TYPE, get_wires},
        {COEDGE_TYPE, get_coedges}, {EDGE_TYPE, get_edges},   {VERTEX_TYPE, get_vertices},
    };
    for (const auto& kind : kinds) {
        if (kind.type != type) continue;
        // The list is complete before the first visit, so links changed by the callback do not
        // alter which entities are reached. A type that is not in the table visits nothing.
        ENTITY_LIST found;
        kind.collect(from, found);
        found.init();
        for (ENTITY* e = found.next(); e != nullptr; e = found.next()) visit(e);
        return;
    }
}
}  // namespace

void traverse_body(BODY* body, const std::function<void(ENTITY*)>& visit, int type) {
    if (body != nullptr) traverse(body, visit, type);
}
void traverse_shell(SHELL* shell, const std::function<void(ENTITY*)>& visit, int type) {
    if (shell != nullptr) traverse(shell, visit, type);
}

// ---- removals -------------------------------------------------------------------------------
namespace {
// Unlinks `item` from a singly linked chain whose head is read by `head` and written by
// `set_head`; `next`/`set_next` walk and relink it.
template <class T, class Head, class SetHead, class Next, class SetNext>
void unlink(T* item, Head head, SetHead set_head, Next next, SetNext set_next) {
    // Taking the head through callables lets one routine serve chains kept by different owners.
    // Removing B from A, B, C makes A point to C; removing A makes B the head. The item's own link
    // is left for the caller to clear, and a chain that does not hold the item stays unchanged.
    T* first = head();
    if (first == item) {
        set_head(next(item));
        return;
    }
    std::unordered_set<const T*> seen;
    for (T* p = first; p != nullptr && seen.insert(p).second; p = next(p)) {
        if (next(p) == item) {
            set_next(p, next(item));
            return;
        }
    }
}
}  // namespace

void remove_loop(LOOP* loop) {
    if (loop == nullptr) return;
    if (FACE* f = loop->face()) {
        unlink<LOOP>(loop, [&] { return f->loop(); }, [&](LOOP* l) { f->set_loop(l); },
                     [](LOOP* l) { return l->next(); }, [](LOOP* p, LOOP* n) { p->set_next(n); });
        // The face's stored box was made with this loop in place, so it is dropped.
        f->set_bound(nullptr);
    }
    // The link is cut after unlink has used it, so the lost loop no longer leads to loops still in
    // the face.
    loop->set_next(nullptr);
    loop->lose();
}

// Takes the face out of its chain without losing it. With clear_owner zero the face still names
// its old subshell and shell, though they no longer list it; otherwise both pointers are cleared.
void extract_face(FACE* face, int clear_owner) {
    if (face == nullptr) return;
    auto next = [](FACE* f) { return f->next(); };
    auto set_next = [](FACE* p, FACE* n) { p->set_next(n); };
    if (SUBSHELL* s = face->subshell()) {
        unlink<FACE>(face, [&] { return s->face(); }, [&](FACE* f) { s->set_face(f); }, next, set_next);
        s->set_bound(nullptr);
    }
    if (SHELL* s = face->shell()) {
        unlink<FACE>(face, [&] { return s->face(); }, [&](FACE* f) { s->set_face(f); }, next, set_next);
        s->set_bound(nullptr);
    }
    // Must follow both unlinks: each reads this link to close the gap, and clearing it earlier
    // would cut off the faces after this one.
    face->set_next(nullptr);
    if (clear_owner) {
        face->set_subshell(nullptr);
        face->set_shell(nullptr);
    }
}

void remove_face(FACE* face) {
    if (face == nullptr) return;
    extract_face(face, 0);
    face->lose();
}

void delete_face(FACE* face) { remove_face(face); }

void remove_shell(SHELL* shell) {
    if (shell == nullptr) return;
    if (LUMP* l = shell->lump()) {
        unlink<SHELL>(shell, [&] { return l->shell(); }, [&](SHELL* s) { l->set_shell(s); },
                      [](SHELL* s) { return s->next(); }, [](SHELL* p, SHELL* n) { p->set_next(n); });
        l->set_bound(nullptr);
    }
    shell->set_next(nullptr);
    shell->lose();
}

void remove_subshell(SUBSHELL* subshell, SHELL* shell) {
    if (subshell == nullptr) return;
    auto next = [](SUBSHELL* s) { return s->sibling(); };
    auto set_next = [](SUBSHELL* p, SUBSHELL* n) { p->set_sibling(n); };
    // A nested subshell hangs from its parent's child chain and the shell argument is then
    // ignored. Without a parent, the given shell is used, or the subshell's own if that is null.
    if (SUBSHELL* parent = subshell->parent()) {
        unlink<SUBSHELL>(subshell, [&] { return parent->child(); },
                         [&](SUBSHELL* s) { parent->set_child(s); }, next, set_next);
    } else {
        SHELL* owner = shell != nullptr ? shell : subshell->shell();
        if (owner != nullptr)
            unlink<SUBSHELL>(subshell, [&] { return owner->subshell(); },
                             [&](SUBSHELL* s) { owner->set_subshell(s); }, next, set_next);
    }
    subshell->set_sibling(nullptr);
    subshell->lose();
}

void remove_lump(LUMP* lump) {
    if (lump == nullptr) return;
    if (BODY* b = lump->body()) {
        unlink<LUMP>(lump, [&] { return b->lump(); }, [&](LUMP* l) { b->set_lump(l); },
                     [](LUMP* l) { return l->next(); }, [](LUMP* p, LUMP* n) { p->set_next(n); });
        b->set_bound(nullptr);
    }
    lump->set_next(nullptr);
    lump->lose();
}

void extract_wire(WIRE* wire) {
    if (wire == nullptr) return;
    auto next = [](WIRE* w) { return w->next(); };
    auto set_next = [](WIRE* p, WIRE* n) { p->set_next(n); };
    // Only one owner is treated, the first found of body, shell and subshell, whereas extract_face
    // handles the subshell and the shell both.
    if (BODY* b = wire->body()) {
        unlink<WIRE>(wire, [&] { return b->wire(); }, [&](WIRE* w) { b->set_wire(w); }, next, set_next);
        b->set_bound(nullptr);
    } else if (SHELL* s = wire->shell()) {
        unlink<WIRE>(wire, [&] { return s->wire(); }, [&](WIRE* w) { s->set_wire(w); }, next, set_next);
        s->set_bound(nullptr);
    } else if (SUBSHELL* s = wire->subshell()) {
        unlink<WIRE>(wire, [&] { return s->wire(); }, [&](WIRE* w) { s->set_wire(w); }, next, set_next);
        s->set_bound(nullptr);
    }
    wire->set_next(nullptr);
    wire->set_owner(nullptr);
}

void remove_wire(WIRE* wire) {
    if (wire == nullptr) return;
    // By the time the wire is lost its owner is already cleared, unlike a face in remove_face,
    // which keeps its owner pointers until then.
    extract_wire(wire);
    wire->lose();
}

void delete_lump(LUMP* lump) { remove_lump(lump); }

void delete_body(BODY* body) {
    if (body != nullptr) body->lose();
}

// ---- tests ----------------------------------------------------------------------------------
bool is_toplevel(const ENTITY* entity) { return entity != nullptr && entity->owner() == nullptr; }

// True for a vertex whose single edge has no curve, starts and ends at that vertex and has at most
// one coedge: an edge that only carries the point.
bool isolated_vertex(const VERTEX* vertex) {
    if (vertex == nullptr || vertex->count_edges() != 1) return false;
    EDGE* e = vertex->edge(0);
    if (e == nullptr || e->geometry() != nullptr) return false;
    if (e->start() != vertex || e->end() != vertex) return false;
    return e->coedge_count() <= 1;
}

bool same_edge_group(VERTEX* vertex, EDGE* first, EDGE* second) {
    if (vertex == nullptr || first == nullptr || second == nullptr) return false;
    // Equal edges count as one group without a look at the vertex, so this holds even for an edge
    // that does not touch it.
    if (first == second) return true;
    for (EDGE* e : edge_group(vertex, first))
        if (e == second) return true;
    return false;
}

bool same_edge_group(VERTEX* vertex, COEDGE* first, COEDGE* second) {
    if (first == nullptr || second == nullptr) return false;
    return same_edge_group(vertex, first->edge(), second->edge());
}

namespace {
// Applies the same owner test as collector::wire, so closed_wire and branched_wire judge only the
// wire's own coedges.
std::vector<COEDGE*> wire_coedges(const WIRE* wire) {
    std::vector<COEDGE*> result;
    for (COEDGE* c : solcore_topology::connected_coedges(wire->coedge()))
        if (c->owner() == wire) result.push_back(c);
    return result;
}
}  // namespace

bool closed_wire(const WIRE* wire) {
    if (wire == nullptr || wire->coedge() == nullptr) return false;
    std::vector<COEDGE*> all = wire_coedges(wire);
    // A wire of one closed edge (a circle) is closed with its coedge linked to itself; any
    // other coedge linked to itself is a free end.
    const bool single_closed_edge = all.size() == 1 && all[0]->edge() != nullptr &&
                                    all[0]->edge()->start() != nullptr &&
                                    all[0]->edge()->start() == all[0]->edge()->end();
    for (COEDGE* c : all) {
        if (c->next() == nullptr || c->previous() == nullptr) return false;
        if ((c->next() == c || c->previous() == c) && !single_closed_edge) return false;
    }
    // next_ring stops at the first revisit, so the last coedge must lead back to the start. If A
    // leads to B, B to C and C back to B, the ring ends at C, whose next is not A, and the wire is
    // not closed.
    std::vector<COEDGE*> ring = solcore_topology::next_ring(wire->coedge());
    return !ring.empty() && ring.back()->next() == wire->coedge();
}

bool branched_wire(const WIRE* wire) {
    if (wire == nullptr) return false;
    std::vector<std::pair<const VERTEX*, int>> ends;
    // Counts an edge end at a vertex and reports true at the third one. In a Y of three edges the
    // shared vertex reaches 3 and the wire is branched; in a plain chain an inner vertex stops at
    // 2.
    auto count_end = [&](const VERTEX* v) {
        if (v == nullptr) return false;
        for (auto& [vertex, n] : ends)
            if (vertex == v) return ++n > 2;
        ends.push_back({v, 1});
        return false;
    };
    // Each edge counts once, whatever the number of its coedges.
    std::unordered_set<const EDGE*> seen;
    for (COEDGE* c : wire_coedges(wire)) {
        EDGE* e = c->edge();
        // A closed edge is left out, since its two ends would count twice at one vertex: with two
        // other edges there the count would be 4 instead of 2.
        if (e == nullptr || !seen.insert(e).second || e->start() == e->end()) continue;
        if (count_end(e->start()) || count_end(e->end())) return true;
    }
    return false;
}

bool is_solid_body(BODY* body) {
    if (body == nullptr) return false;
    ENTITY_LIST faces;
    get_faces(body, faces);
    // Without this test a body with no faces would pass both loops below and count as solid.
    if (faces.iteration_count() == 0) return false;
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next())
        if (static_cast<FACE*>(e)->sides() != SINGLE_SIDED) return false;
    ENTITY_LIST edges;
    get_edges(body, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        // Only coedges in loops count; one that belongs to a wire has no loop, so an edge used by
        // wires alone stays at 0 and does not decide the answer.
        int in_faces = 0;
        for (COEDGE* c : solcore_topology::partner_ring(edge->coedge()))
            if (c->loop() != nullptr) ++in_faces;
        // An edge used once is the free border of a face. In a closed box each edge counts 2; with
        // the lid taken off, the four rim edges count 1 and the body is not solid. Counts above 2
        // are accepted.
        if (in_faces == 1) return false;
    }
    return true;
}

bool is_wire_body(BODY* body) {
    if (body == nullptr) return false;
    ENTITY_LIST faces, wires;
    get_faces(body, faces);
    get_wires(body, wires);
    // Faces rule a wire body out even when it also has wires; such a body is left to the solid and
    // sheet tests.
    return faces.iteration_count() == 0 && wires.iteration_count() > 0;
}

bool is_sheet_body(BODY* body) {
    if (body == nullptr) return false;
    ENTITY_LIST faces;
    get_faces(body, faces);
    // Whatever has faces but fails the solid test is a sheet, through a free border or through a
    // face that is not single-sided. A body with faces is thus either solid or sheet, and an empty
    // body is neither.
    return faces.iteration_count() > 0 && !is_solid_body(body);
}
