// Removing vertices between two edges on one line or ellipse (the edges become one) and
// double-sided faces (docs/booleans.md, "Merging").
#include <cmath>
#include <memory>
#include <vector>

#include "merge_helpers.hxx"
#include "partner_ring.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology_queries.hxx"

option_header keep_second_edge("keep_second_edge", 0);

using namespace merge_detail;

namespace {

// The partner ring of an edge, from its first coedge.
std::vector<COEDGE*> ring_of(EDGE* edge) { return partner_ring(edge->coedge()); }

// The coedge across v from c: the one before c when c starts at v, else the one after.
COEDGE* across(COEDGE* c, VERTEX* v) { return c->start() == v ? c->previous() : c->next(); }

VERTEX* far_end(EDGE* e, VERTEX* v) { return e->start() == v ? e->end() : e->start(); }

// The edge listed at v whose fan holds e, or null.
EDGE* find_fan_edge(VERTEX* v, EDGE* e) {
    for (int i = 0; i < v->count_edges(); ++i) {
        EDGE* listed = v->edge(i);
        if (listed == e) return listed;
        std::vector<EDGE*> fan{listed};
        for (size_t k = 0; k < fan.size(); ++k)  // ends: every edge enters once
            for (COEDGE* c : ring_of(fan[k])) {
                COEDGE* n = c->start() == v ? c->previous() : c->next();
                if (n == nullptr) continue;
                EDGE* ne = n->edge();
                if (ne == e) return listed;
                bool known = false;
                for (EDGE* f : fan) known = known || f == ne;
                if (!known) fan.push_back(ne);
            }
    }
    return nullptr;
}

unit_vector face_normal_at(COEDGE* c, const position& p) {
    FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return unit_vector();
    const surface& s = face->geometry()->equation();
    unit_vector n = s.eval_normal(s.param(p));
    return face->sense() == REVERSED ? unit_vector(-n) : n;
}

unit_vector mid_direction(EDGE* e) {
    const curve& c = e->geometry()->equation();
    const double t = e->param_range().mid_pt();
    unit_vector d = c.eval_direction(e->sense() == REVERSED ? -t : t);
    return e->sense() == REVERSED ? unit_vector(-d) : d;
}

// The faces round e1 turn the same way on both sides of v: no face meets another tangentially
// at v with the order of the faces swapped.
bool consistent_across_vertex(EDGE* e1, EDGE* e2, VERTEX* v) {
    const position p1 = e1->mid_pos(), p2 = e2->mid_pos();
    unit_vector d1 = mid_direction(e1), d2 = mid_direction(e2);
    if (e1->start() == v) d1 = unit_vector(-d1);
    if (e2->end() == v) d2 = unit_vector(-d2);
    const std::vector<COEDGE*> ring1 = ring_of(e1);
    for (size_t i = 0; i < ring1.size(); ++i)
        for (size_t j = i + 1; j < ring1.size(); ++j) {
            COEDGE* c = ring1[i];
            COEDGE* other = ring1[j];
            COEDGE* c_next = across(c, v);
            COEDGE* other_next = across(other, v);
            if (c_next == nullptr || other_next == nullptr) continue;
            const bool first_side = ((face_normal_at(c, p1) * face_normal_at(other, p1)) % d1) > 0;
            const bool second_side = ((face_normal_at(c_next, p2) * face_normal_at(other_next, p2)) % d2) > 0;
            if (first_side != second_side) return false;
        }
    return true;
}

// Step 2: the single edge e2 across v from every coedge of e1, or null with the reason noted.
EDGE* edge_across(EDGE* e1, VERTEX* v, size_t& walked) {
    EDGE* e2 = nullptr;
    walked = 0;
    for (COEDGE* c : ring_of(e1)) {
        ++walked;
        // Every coedge of the ring is tested for a parameter curve, not only the first.
        if (c->geometry() != nullptr) {
            note("\tpcurve found\n");
            return nullptr;
        }
        COEDGE* n = across(c, v);
        if (n == nullptr) {
            note("\tend of open loop\n");
            return nullptr;
        }
        if (n->geometry() != nullptr) {
            note("\tpcurve found\n");
            return nullptr;
        }
        if (e2 == nullptr) {
            e2 = n->edge();
            if (e2 == e1) {
                note_pointer(e1->start() == e1->end() ? "\tsingle looped edge " : "\tend of spur edge ", e1, "\n");
                return nullptr;
            }
        } else if (n->edge() != e2) {
            note("\tmore than two spokes\n");
            return nullptr;
        }
    }
    return e2;
}

bool wires_agree(EDGE* e1, EDGE* e2, VERTEX* v, bool& both_wires) {
    WIRE* w1 = e1->coedge()->wire();
    WIRE* w2 = e2->coedge()->wire();
    both_wires = w1 != nullptr && w2 != nullptr;
    if (both_wires) {
        if (w1->cont() != w2->cont()) {
            note("\tdifferent wire containments\n");
            return false;
        }
        if (across(e2->coedge(), v) != e1->coedge()) {
            note("\twire branch vertex\n");
            return false;
        }
    } else if (w1 != nullptr || w2 != nullptr) {
        note("\tone wire, one embedded\n");
        return false;
    }
    return true;
}

// Step 7 for one coedge of e1's ring: c takes over the links of n, the coedge across v.
void take_over_links(COEDGE* c, COEDGE* n, VERTEX* v) {
    const bool c_starts_at_v = c->start() == v;
    if (WIRE* wire = n->wire()) {
        if (wire->coedge() == n) wire->set_coedge(c);
        VERTEX* w = n->start() == v ? n->end() : n->start();
        COEDGE* m = n->start() == v ? n->next() : n->previous();
        if (m == n) {
            if (c_starts_at_v) c->set_previous(c);
            else c->set_next(c);
            return;
        }
        COEDGE* link = find_in_cycle(
            m, false, [w](COEDGE* x) { return x->start() == w ? x->previous() : x->next(); },
            [n](COEDGE* x) { return x->previous() == n || x->next() == n; }, tidy_error_code(BROKEN_VERTEX_CYCLE));
        if (link != nullptr) {
            if (link->previous() == n) link->set_previous(c);
            if (link->next() == n) link->set_next(c);
        }
        if (c_starts_at_v) c->set_previous(m);
        else c->set_next(m);
        return;
    }
    if (LOOP* loop = n->loop())
        if (loop->start() == n) loop->set_start(c);
    if (c_starts_at_v) join(n->previous(), c);
    else join(c, n->next());
}

// The merged edge's range from its vertices on its curve, the end past the start on a
// periodic curve; and a subsetted curve limited to that range. The vertices are found on the
// whole curve: a piece of a split circle is limited to its old range, on which the far vertex
// of the merged edge does not lie (its parameter would be clamped to the old end).
void refit_range(EDGE* e1) {
    if (e1->geometry() == nullptr || !e1->geometry()->has_equation()) return;
    const curve& c = e1->geometry()->equation();
    const std::unique_ptr<curve> whole(c.make_copy());
    whole->unlimit();
    const double sign = e1->sense() == REVERSED ? -1 : 1;
    double start = sign * whole->param(e1->start_pos());
    double end = sign * whole->param(e1->end_pos());
    if (whole->periodic() && end <= start) end += whole->param_period();
    if (merge_module_header.on(40))
        std::fprintf(debug_file_ptr, "\t\tset merged edge start to %g end %g\n", start, end);
    const interval range(start, end);
    e1->set_param_range(&range);
    if (!c.subsetted()) return;
    if (e1->geometry()->use_count() > 1) e1->set_geometry(make_curve(c));
    curve& own = e1->geometry()->equation_for_update();
    own.unlimit();
    if (!(own.periodic() && e1->start() == e1->end())) own.limit(sign < 0 ? -range : range);
}

int merge_one_vertex(VERTEX* v, edge_keep_predicate keep_edge, ENTITY_LIST& lost) {
    note_pointer("Merge vertex ", v, "\n");
    if (v->count_edges() > 1) {
        note("\tnon-manifold\n");
        return 0;
    }
    if (v->count_edges() == 0) {
        note("\tisolated: delete\n");
        v->lose();
        return 1;
    }
    EDGE* e1 = v->edge(0);
    size_t walked = 0;
    EDGE* e2 = edge_across(e1, v, walked);
    if (e2 == nullptr) return 0;
    if (ring_of(e2).size() != walked) {
        note("\tdifferent coedge counts\n");
        return 0;
    }
    bool both_wires = false;
    if (!wires_agree(e1, e2, v, both_wires)) return 0;
    if (!same_curves(e1->geometry(), e2->geometry())) {
        note("\tcurves not mergeable\n");
        return 0;
    }
    if (!both_wires && !consistent_across_vertex(e1, e2, v)) {
        note("\tvertex at face tangency\n");
        return 0;
    }
    if (e1->start() == e1->end() || e2->start() == e2->end()) {
        note("\tedge start and end identical (oops!)\n");
        return 0;
    }
    const bool second_survives = keep_edge != nullptr ? keep_edge(e1, e2) == 0 : keep_second_edge.on();
    if (second_survives) std::swap(e1, e2);
    if (merge_module_header.on(30)) {
        note_pointer("\tmerging edges ", e1, "");
        note_pointer(" and ", e2, "\n");
    }
    merge_attrib(e1, e2);
    e1->backup();
    e1->set_bound(nullptr);
    // Relinks round the far vertex first, so that losing e2's coedges passes nothing on.
    VERTEX* va = far_end(e1, v);
    VERTEX* vb = far_end(e2, v);
    if (va == vb && vb->count_edges() > 1) {
        EDGE* first_fan = find_fan_edge(vb, e1);
        EDGE* second_fan = find_fan_edge(vb, e2);
        if (first_fan != second_fan && second_fan != nullptr) vb->delete_edge(second_fan);
    }
    relink_vertex(vb, e2, e1);
    std::vector<COEDGE*> going;
    for (COEDGE* c : ring_of(e1)) {
        COEDGE* n = across(c, v);
        merge_attrib(c, n);
        take_over_links(c, n, v);
        going.push_back(n);
    }
    if (e1->start() == v) e1->set_start(vb);
    else e1->set_end(vb);
    if (v->edge_linked(e1)) v->delete_edge(e1);
    if (v->edge_linked(e2)) v->delete_edge(e2);
    for (COEDGE* n : going) {
        list_add(lost, n);
        n->set_next(nullptr);
        n->set_previous(nullptr);
    }
    for (COEDGE* n : going) n->lose();
    v->lose();
    list_add(lost, e2);
    e2->lose();
    refit_range(e1);
    return 1;
}

// The edges round v outside the face: listed ones and those reached through rings of other
// loops.
void vertex_fan_outside_face(VERTEX* v, FACE* face, std::vector<EDGE*>& fan) {
    for (int i = 0; i < v->count_edges(); ++i) fan.push_back(v->edge(i));
    for (size_t k = 0; k < fan.size(); ++k)  // ends: every edge enters once
        for (COEDGE* c : ring_of(fan[k])) {
            if (c->loop() != nullptr && c->loop()->face() == face) continue;
            EDGE* add = nullptr;
            if (c->start() == v && c->previous() != nullptr) add = c->previous()->edge();
            else if (c->end() == v && c->next() != nullptr) add = c->next()->edge();
            bool known = add == nullptr;
            for (EDGE* f : fan) known = known || f == add;
            if (!known) fan.push_back(add);
        }
}

std::vector<COEDGE*> loop_coedges(LOOP* loop) { return next_chain(loop->start()); }

// First pass of removing a double-sided face: fixes the lists and the vertex links.
void prepare_face_removal(FACE* face, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
        for (COEDGE* c : loop_coedges(loop)) {
            EDGE* e = c->edge();
            VERTEX* v = c->end();
            COEDGE* n = c->next();
            if (c->partner() != nullptr) {
                list_add(edges, e);
                if (n == nullptr) continue;
                if (n->partner() != nullptr) {
                    std::vector<EDGE*> fan;
                    vertex_fan_outside_face(v, face, fan);
                    bool e_in = false, n_in = false;
                    for (EDGE* f : fan) {
                        e_in = e_in || f == e;
                        n_in = n_in || f == n->edge();
                    }
                    if (!e_in && !v->edge_linked(e)) v->add_edge(e);
                    if (!n_in && !v->edge_linked(n->edge())) v->add_edge(n->edge());
                } else {
                    relink_vertex(v, n->edge(), e);
                }
            } else {
                list_remove(edges, e);
                if (c->previous() == nullptr && c->start() != nullptr && c->start()->count_edges() <= 1)
                    list_remove(vertices, c->start());
                if (n != nullptr && n->partner() != nullptr) {
                    relink_vertex(v, e, n->edge());
                } else if (v != nullptr) {
                    if (v->count_edges() <= 1) list_remove(vertices, v);
                    if (!v->edge_linked(e)) v->add_edge(e);
                    if (n != nullptr && !v->edge_linked(n->edge())) v->add_edge(n->edge());
                }
            }
        }
}

// Takes the coedge out of its partner ring, the edge keeping another coedge.
void leave_ring(COEDGE* c) {
    COEDGE* partner = c->partner();
    EDGE* e = c->edge();
    if (e->coedge() == c) e->set_coedge(partner);
    if (partner->partner() == c) {
        partner->set_partner(nullptr);
    } else {
        for (COEDGE* r = partner; r != nullptr && r != c; r = r->partner())
            if (r->partner() == c) {
                r->set_partner(partner);
                break;
            }
    }
    c->set_partner(nullptr);
}

void delete_unshared_edge(EDGE* e, ENTITY_LIST& edges) {
    for (VERTEX* end : {e->start(), e->end()}) {
        if (end == nullptr || end->is_lost()) continue;
        if (end->edge_linked(e)) end->delete_edge(e);
        if (end->count_edges() == 0) end->lose();
        if (e->start() == e->end()) break;
    }
    list_remove(edges, e);
    e->set_coedge(nullptr);
    e->lose();
}

int merge_one_face(FACE* face, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    note_pointer("Merge face ", face, "\n");
    if (face->sides() != DOUBLE_SIDED) {
        note("\tsingle sided\n");
        return 0;
    }
    note("\tdouble sided - remove\n");
    prepare_face_removal(face, edges, vertices);
    while (LOOP* loop = face->loop()) {
        face->set_loop(loop->next());
        for (COEDGE* c : loop_coedges(loop)) {
            if (c->partner() != nullptr) leave_ring(c);
            else delete_unshared_edge(c->edge(), edges);
            c->set_edge(nullptr);
            c->lose();
        }
        loop->set_start(nullptr);
        loop->set_next(nullptr);
        loop->lose();
    }
    remove_face(face);
    return 1;
}

}  // namespace

void merge_vertex_list(ENTITY_LIST& vertices, edge_keep_predicate keep_edge, ENTITY_LIST& lost) {
    ENTITY_LIST candidates = vertices;
    candidates.init();
    for (ENTITY* e = candidates.next(); e != nullptr; e = candidates.next()) {
        if (e->is_lost() || !is_VERTEX(e)) continue;
        if (merge_one_vertex(static_cast<VERTEX*>(e), keep_edge, lost)) vertices.remove(e);
    }
}

void merge_face_list(ENTITY_LIST& faces, ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    ENTITY_LIST candidates = faces;
    candidates.init();
    for (ENTITY* e = candidates.next(); e != nullptr; e = candidates.next()) {
        if (e->is_lost() || !is_FACE(e)) continue;
        if (merge_one_face(static_cast<FACE*>(e), edges, vertices)) faces.remove(e);
    }
}
