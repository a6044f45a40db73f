// Boolean stage four: tidying the edge links of a vertex after edges were joined round it, with
// the removal of the curve-less point edges closed at it and the joining of the wires that meet
// there.
#include "setrix/intersection_sewing.hxx"

#include "stage_attribs.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <vector>

namespace {

bool is_dummy_at(EDGE* e, VERTEX* v) { return e->geometry() == nullptr && e->start() == v && e->end() == v; }
bool is_free_link(COEDGE* c, COEDGE* link) { return link == nullptr || link == c; }

// Takes c out of its chain of next and previous links, joining its neighbours (or leaving them
// a free end), and moves its owner's first coedge off it.
void splice_out(COEDGE* c) {
    COEDGE* p = c->previous();
    COEDGE* n = c->next();
    const bool has_previous = !is_free_link(c, p);
    const bool has_next = !is_free_link(c, n);
    if (has_previous && p->next() == c) p->set_next(has_next ? n : p);
    if (has_previous && p->previous() == c) p->set_previous(has_next ? n : p);
    if (has_next && n->previous() == c) n->set_previous(has_previous ? p : n);
    if (has_next && n->next() == c) n->set_next(has_previous ? p : n);
    COEDGE* replacement = has_previous ? p : (has_next ? n : nullptr);
    if (LOOP* l = c->loop(); l != nullptr && l->start() == c) l->set_start(replacement);
    if (WIRE* w = c->wire(); w != nullptr && w->coedge() == c) w->set_coedge(replacement);
}

// A point edge can go unless one of its coedges is all its loop or wire holds.
bool removable_dummy(EDGE* d) {
    for (COEDGE* c : partner_ring(d->coedge()))
        if ((c->loop() != nullptr || c->wire() != nullptr) && c->next() == c && c->previous() == c) return false;
    return true;
}

void remove_dummy_edge(EDGE* d, VERTEX* v, int mode, ENTITY_LIST const& keep) {
    std::vector<COEDGE*> ring = partner_ring(d->coedge());
    d->set_coedge(nullptr);
    bool merged = false;
    for (COEDGE* c : ring) {
        if (c->is_lost()) continue;
        if (c->wire() != nullptr && mode == 1 && !merged) {
            merge_dummy_wire_coedges(c);
            merged = true;
        } else if (c->loop() != nullptr || c->wire() != nullptr) {
            splice_out(c);
        }
        c->set_partner(nullptr);
        c->lose();
    }
    v->delete_edge(d);
    if (is_null_ref(keep) || keep.lookup(d) < 0) d->lose();
}

// Each fan once, in the order of the vertex's links.
std::vector<std::vector<EDGE*>> fans_at(VERTEX* v) {
    std::vector<std::vector<EDGE*>> fans;
    std::vector<EDGE*> seen;
    for (int i = 0; i < v->count_edges(); ++i) {
        EDGE* e = v->edge(i);
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        fans.push_back(edge_fan(v, e));
        seen.insert(seen.end(), fans.back().begin(), fans.back().end());
    }
    return fans;
}

// Leaves one link for the fan, on its first edge with a curve or two ends; point edges go.
void tidy_fan(VERTEX* v, const std::vector<EDGE*>& fan, int mode, ENTITY_LIST const& keep, bool& wire_only) {
    bool any_curve = false;
    for (EDGE* x : fan) {
        any_curve = any_curve || x->geometry() != nullptr;
        if (x->coedge() != nullptr && x->coedge()->loop() != nullptr) wire_only = false;
    }
    bool linked = false;
    for (std::size_t i = 0; i < fan.size(); ++i) {
        EDGE* x = fan[i];
        const bool dummy = is_dummy_at(x, v);
        if (!any_curve && i == 0) {
            v->add_edge(x);   // an isolated point keeps its first point edge
            linked = true;
        } else if (dummy) {
            if (removable_dummy(x)) remove_dummy_edge(x, v, mode, keep);
        } else if (!linked && any_curve) {
            v->add_edge(x);
            linked = true;
        } else {
            v->delete_edge(x);
        }
    }
}

// Several wire fans at one vertex become one wire: the free ends there are linked in a cycle
// and the coedges of the other wires move into the first.
void join_wire_fans(VERTEX* v) {
    const int n = v->count_edges();
    if (n < 2) return;
    COEDGE* last = v->edge(n - 1)->coedge();
    WIRE* first_wire = last != nullptr ? last->wire() : nullptr;
    if (first_wire == nullptr) return;
    for (int i = 0; i < n; ++i) {
        COEDGE* c = v->edge(i)->coedge();
        COEDGE* p = v->edge((i + n - 1) % n)->coedge();
        if (c == nullptr || p == nullptr) continue;
        if (c->start() == v && is_free_link(c, c->previous())) c->set_previous(p);
        if (c->end() == v && is_free_link(c, c->next())) c->set_next(p);
        WIRE* w = c->wire();
        if (w != nullptr && w != first_wire) {
            ENTITY_LIST coedges;
            zq_get_coedges_of_wire(w, coedges);
            for (int k = 0; k < coedges.count(); ++k) static_cast<COEDGE*>(coedges[k])->set_wire(first_wire);
            w->set_coedge(nullptr);
            remove_wire(w);
        }
    }
    const std::vector<EDGE*> joined = edge_fan(v, v->edge(0));
    bool all_joined = true;
    for (int i = 0; i < n; ++i) all_joined = all_joined && std::find(joined.begin(), joined.end(), v->edge(i)) != joined.end();
    if (all_joined) v->set_edge(v->edge(0));
}

}  // namespace

void tidy_edge_pointers(VERTEX* vertex, int mode, ENTITY_LIST const& keep) {
    if (vertex == nullptr) return;
    bool wire_only = true;
    for (const std::vector<EDGE*>& fan : fans_at(vertex)) tidy_fan(vertex, fan, mode, keep, wire_only);
    if (wire_only && mode == 0) join_wire_fans(vertex);
}

void merge_dummy_wire_coedges(COEDGE* first) {
    WIRE* home = first->wire();
    EDGE* dummy = first->edge();
    if (home == nullptr || dummy == nullptr) return;
    std::vector<COEDGE*> ring = partner_ring(first);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        COEDGE* c = ring[i];
        COEDGE* n = ring[(i + 1) % ring.size()];
        c->set_partner(nullptr);
        if (c == first || c->wire() == home) {
            if (home->coedge() == c) home->set_coedge(c->previous() != c ? c->previous() : nullptr);
        } else if (WIRE* w = c->wire()) {
            ENTITY_LIST coedges;
            zq_get_coedges_of_wire(w, coedges);
            for (int k = 0; k < coedges.count(); ++k) static_cast<COEDGE*>(coedges[k])->set_wire(home);
            w->set_coedge(nullptr);
            remove_wire(w);
        }
        COEDGE* p = c->previous();
        COEDGE* q = n->previous();
        if (p != nullptr && p != c && q != nullptr && q != c) {
            if (p->next() == c) p->set_next(q);
            if (p->previous() == c) p->set_previous(q);
        }
        if (VERTEX* end = dummy->end(); end != nullptr && end->edge_linked(dummy)) {
            end->delete_edge(dummy);
            if (p != nullptr && p != c) end->add_edge(p->edge());
        }
        c->set_geometry(nullptr);
        if (c != first) c->lose();
    }
    if (home->coedge() == nullptr || home->coedge() == first) home->set_coedge(first->previous() != first ? first->previous() : nullptr);
}
