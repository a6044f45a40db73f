// Topology of capping bodies: splitting a coedge's edge at a point (the whole partner ring
// follows), whether a vertex's edge fans reach an edge, and the capping edge a trace builds
// between its start and end crossings (docs/blending.md, "Capping records and next faces").
#include "rondix/capping_edges.hxx"

#include <vector>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// A partner ring, a vertex fan or a loop never holds more coedges than this; a walk that does
// not close within it meets a broken structure and stops.
constexpr int ring_walk_bound = 1024;
constexpr int loop_walk_bound = 100000;

std::vector<COEDGE*> partner_ring(COEDGE* c) {
    std::vector<COEDGE*> ring;
    for (COEDGE* x = c; x != nullptr && static_cast<int>(ring.size()) < ring_walk_bound; x = x->partner()) {
        ring.push_back(x);
        if (x->partner() == c) break;
    }
    return ring;
}

using capping_detail::link;

// The edge-face records of E that now lie on E2 move to an attribute of their own there; the
// records of E keep E's attribute, remade over E's present range.
void move_split_records(EDGE* e, EDGE* e2, bool e2_above) {
    std::vector<ATTRIB_EFINT*> found;
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
        found.push_back(static_cast<ATTRIB_EFINT*>(a));
    for (ATTRIB_EFINT* att : found) {
        edge_face_int* kept = nullptr;
        edge_face_int* moved = nullptr;
        edge_face_int** kept_tail = &kept;
        edge_face_int** moved_tail = &moved;
        double split = e2_above ? e->end_param() : e->start_param();
        for (edge_face_int* r = att->int_list(); r != nullptr;) {
            edge_face_int* next = r->next;
            r->next = nullptr;
            bool beyond = e2_above ? r->param > split + resnor : r->param < split - resnor;
            if (beyond) {
                r->edge = e2;
                *moved_tail = r;
                moved_tail = &r->next;
            } else {
                *kept_tail = r;
                kept_tail = &r->next;
            }
            r = next;
        }
        ENTITY* other = att->entity();
        att->set_int_list(nullptr);
        att->lose();
        new ATTRIB_EFINT(e, other, kept, e->start_param(), e->end_param());
        if (moved != nullptr) new ATTRIB_EFINT(e2, other, moved, e2->start_param(), e2->end_param());
    }
}

}  // namespace

int cap_vertex_reaches_edge(VERTEX* v, EDGE* e) {
    if (v == nullptr || e == nullptr) return 0;
    // A vertex that lists the edge reaches it; one that lists none reaches none.
    if (v->edge_linked(e)) return 1;
    if (v->count_edges() == 0) return 0;
    std::vector<EDGE*> edges;
    cap_vertex_edge_list(v, edges);
    for (EDGE* x : edges)
        if (x == e) return 1;
    return 0;
}

void cap_vertex_edge_list(VERTEX* v, std::vector<EDGE*>& edges) {
    // From each listed edge, over the coedges that share the vertex: at a coedge's end the next
    // coedge starts there, at its start the previous one ends there, and every partner of the
    // same edge meets it too.
    std::vector<std::pair<COEDGE*, bool>> todo;
    std::vector<COEDGE*> seen;
    auto push = [&](COEDGE* c, bool at_start) {
        if (c == nullptr) return;
        for (COEDGE* s : seen)
            if (s == c) return;
        seen.push_back(c);
        todo.emplace_back(c, at_start);
    };
    for (int i = 0; i < v->count_edges(); ++i) {
        EDGE* e = v->edge(i);
        if (e == nullptr || e->coedge() == nullptr) continue;
        for (COEDGE* c : partner_ring(e->coedge())) {
            if (c->start() == v) push(c, true);
            if (c->end() == v) push(c, false);
        }
    }
    for (size_t k = 0; k < todo.size() && k < static_cast<size_t>(loop_walk_bound); ++k) {
        auto [c, at_start] = todo[k];
        bool listed = false;
        for (EDGE* x : edges) listed = listed || x == c->edge();
        if (!listed) edges.push_back(c->edge());
        COEDGE* beside = at_start ? c->previous() : c->next();
        if (beside != nullptr) {
            if (at_start && beside->end() == v) push(beside, false);
            if (!at_start && beside->start() == v) push(beside, true);
        }
        for (COEDGE* p : partner_ring(c)) {
            if (p->start() == v) push(p, true);
            if (p->end() == v) push(p, false);
        }
    }
}

COEDGE* cap_split_coedge(COEDGE* c, const position& p, int with_efints) {
    if (c == nullptr || c->edge() == nullptr) return nullptr;
    EDGE* e = c->edge();
    bool closed = e->start() == e->end();
    auto* v = new VERTEX(new APOINT(p));
    v->add_edge(e);
    EDGE* e2 = nullptr;
    VERTEX* far = nullptr;
    bool e2_above = c->sense() == FORWARD;
    if (e2_above) {
        far = e->end();
        e->set_end(v);
        e2 = new EDGE(v, far, e->geometry(), e->sense());
    } else {
        far = e->start();
        e->set_start(v);
        e2 = new EDGE(far, v, e->geometry(), e->sense());
    }
    e->set_param_range(nullptr);
    e2->set_param_range(nullptr);
    std::vector<COEDGE*> ring = partner_ring(c);
    std::vector<COEDGE*> made;
    for (COEDGE* x : ring) {
        COEDGE* fresh = x->sense() == c->sense() ? new COEDGE(e2, x->sense(), x, x->next())
                                                 : new COEDGE(e2, x->sense(), x->previous(), x);
        fresh->set_owner(x->owner());
        if (x->geometry() != nullptr) fresh->set_geometry(x->geometry());
        made.push_back(fresh);
    }
    for (size_t i = 0; i < made.size(); ++i) made[i]->set_partner(made.size() > 1 ? made[(i + 1) % made.size()] : nullptr);
    e2->set_coedge(made.front());
    if (closed) {
        if (!cap_vertex_reaches_edge(far, e2)) far->add_edge(e2);
    } else if (far->edge_linked(e)) {
        far->delete_edge(e);
        far->add_edge(e2);
    }
    split_attrib(e, e2);
    for (size_t i = 0; i < ring.size(); ++i) split_attrib(ring[i], made[i]);
    if (with_efints) move_split_records(e, e2, e2_above);
    trim_edge_geom(e);
    trim_edge_geom(e2);
    return made.front();
}

COEDGE* cap_build_edge(const position& P, const position& E, face_face_int* start_rec, face_face_int* end_rec,
                       FACE* cap_face, surf_surf_int* curve_rec, int dir, int acwise, int link_end) {
    if (curve_rec == nullptr || curve_rec->cur == nullptr || cap_face == nullptr) return nullptr;
    if (end_rec != nullptr && end_rec->coedge1 != nullptr && end_rec->coedge1 == end_rec->coedge2 &&
        end_rec->edge_param == end_rec->edge_param2) {
        COEDGE* inside = end_rec->coedge1;
        COEDGE* s = cap_split_coedge(inside, end_rec->int_point, 1);
        if (start_rec != nullptr && start_rec->coedge1 == inside) {
            start_rec->coedge1 = s;
            start_rec->coedge2 = s->next();
        }
        end_rec->coedge2 = s;
    }
    bool closed = (E - P).len() < resabs;
    VERTEX* sv = start_rec != nullptr ? start_rec->coedge1->end() : new VERTEX(new APOINT(P));
    VERTEX* ev = end_rec != nullptr ? end_rec->coedge1->end() : closed ? sv : new VERTEX(new APOINT(E));
    auto* edge = new EDGE(sv, ev, make_curve(*curve_rec->cur), dir == 1 ? FORWARD : REVERSED);
    auto* L = new COEDGE(edge, acwise ? FORWARD : REVERSED);
    auto* q = new COEDGE(edge, acwise ? REVERSED : FORWARD);
    L->set_partner(q);
    q->set_partner(L);
    edge->set_coedge(L);
    if (!link_end) {
        closed = false;
        end_rec = nullptr;
    }
    if (closed) {
        link(L, L);
        link(q, q);
    } else {
        link(L, q);
        link(q, L);
    }
    face_face_int* b = acwise ? start_rec : end_rec;
    face_face_int* a = acwise ? end_rec : start_rec;
    if (b != nullptr) {
        COEDGE* b1 = b->coedge1;
        COEDGE* b2 = b->coedge2;
        link(b1, L);
        link(closed ? L : q, b2);
    }
    if (a != nullptr && !closed) {
        COEDGE* a1 = a->coedge1;
        COEDGE* a2 = a->coedge2;
        link(L, a2);
        link(a1, q);
    }
    for (VERTEX* v : {sv, ev})
        if (!cap_vertex_reaches_edge(v, edge)) v->add_edge(edge);
    LOOP* loop = start_rec != nullptr ? start_rec->coedge1->loop() : nullptr;
    if (loop == nullptr) {
        loop = new LOOP(nullptr, cap_face->loop());
        cap_face->set_loop(loop);
        loop->set_face(cap_face);
    }
    L->set_owner(loop);
    q->set_owner(loop);
    loop->set_start(q);
    if ((start_rec != nullptr && end_rec != nullptr) || closed) {
        auto* own = new LOOP(L);
        COEDGE* k = L;
        for (int n = 0; k != nullptr && n < loop_walk_bound; ++n) {
            k->set_owner(own);
            k = k->next();
            if (k == L) break;
        }
        auto* region = new FACE(cap_face, own, /*at_front=*/1);
        if (region->geometry() != nullptr) region->set_geometry(nullptr);
        if (loop->start() != nullptr && loop->start()->owner() != loop) {
            // The old loop's start went with the new loop: any coedge still its own starts it.
            COEDGE* keep = q->owner() == loop ? q : nullptr;
            loop->set_start(keep);
        }
    }
    trim_edge_geom(edge);
    return L;
}
