// The re-linking passes over a step body over blank faces: where a trace's internal capping
// coedges (on the capping face) and external ones (beside the faces it was cut along) meet in
// one cycle, the cycle is relinked at the vertex between them so that each kind runs in cycles
// of its own; the vertex records follow the edges that stay (docs/blending.md, "Capping-sheet
// assembly").
#include <vector>

#include "capping_detail.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_info.hxx"
#include "crossor/intersections.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/attrib.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

using capping_detail::link;

namespace {

using capping_detail::for_cycle;

// A walk round a vertex or a cycle never takes more steps than the step body has coedges; each
// pass removes one switch, so it runs at most as often.
constexpr int walk_bound = 100000;

// A null coedge and one without a capping record both give null here, so the two tests below read
// either as not univex and not external; the switch searches then treat it as internal.
ATT_CAP_INFO* info_of(COEDGE* c) { return c != nullptr ? find_cap_att(c) : nullptr; }
bool is_univex(COEDGE* c) {
    ATT_CAP_INFO* a = info_of(c);
    return a != nullptr && a->univex() != 0;
}
bool is_external(COEDGE* c) {
    ATT_CAP_INFO* a = info_of(c);
    return a != nullptr && a->external() != 0;
}

// The order is fixed by the lump, shell, face and loop chains, so an unchanged body yields the
// same first switch again. That is why the passes below stop at a switch they cannot relink
// instead of trying once more.
std::vector<COEDGE*> coedges_of(BODY* body) {
    std::vector<COEDGE*> all;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face())
                for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next())
                    for_cycle(lp->start(), [&](COEDGE* c) { all.push_back(c); });
    return all;
}

// The edges met going round the start vertex of a from a: each step takes the coedge before the
// current one and crosses to its partner.
std::vector<EDGE*> ring_edges(COEDGE* a) {
    std::vector<EDGE*> edges;
    COEDGE* c = a;
    for (int n = 0; c != nullptr && n < walk_bound; ++n) {
        bool seen = false;
        for (EDGE* e : edges) seen = seen || e == c->edge();
        if (!seen) edges.push_back(c->edge());
        COEDGE* before = c->previous();
        // An open boundary ends the walk here, leaving out edges beyond the gap; a closed fan ends
        // it on the return to a.
        c = before != nullptr ? before->partner() : nullptr;
        if (c == a) break;
    }
    return edges;
}

bool holds(const std::vector<EDGE*>& edges, const EDGE* e) {
    for (EDGE* x : edges)
        if (x == e) return true;
    return false;
}

// Relinking can split the fan at a vertex in two, so an edge is added only when the vertex no
// longer reaches it through the edges it already holds.
void register_at(VERTEX* v, EDGE* e) {
    if (v != nullptr && e != nullptr && !cap_vertex_reaches_edge(v, e)) v->add_edge(e);
}

void remove_face_without_loops(FACE* f) {
    if (f != nullptr && f->loop() == nullptr) remove_face(f);
}

void extract_and_delete(FACE* f) {
    if (f == nullptr) return;
    extract_face(f, 0);
    delete_face(f);
}

// True for a cycle that only runs out and back along its own edges and so bounds no area. A coedge
// without partner makes it false.
bool every_partner_in_cycle(COEDGE* start) {
    std::vector<COEDGE*> cycle;
    for_cycle(start, [&](COEDGE* c) { cycle.push_back(c); });
    for (COEDGE* c : cycle) {
        bool in = false;
        for (COEDGE* k : cycle) in = in || k == c->partner();
        if (!in) return false;
    }
    return true;
}

} // namespace

// Moves the vertex records at a's start from the edges round a to those round b. Both coedges must
// start at that same vertex, since the new records are all put on a's start.
void cap_move_vertex_efints(COEDGE* a, COEDGE* b) {
    if (a == nullptr || b == nullptr) return;
    VERTEX* v = a->start();
    if (v == nullptr) return;
    std::vector<EDGE*> gone = ring_edges(a);
    std::vector<EDGE*> kept = ring_edges(b);
    // Stale records are collected first, because losing one during the walk would break the
    // attribute chain being followed. They go before the new ones are made, or find_vfint would
    // still find them and block their replacements.
    std::vector<ATTRIB_EFINT*> stale;
    for (ATTRIB* x = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); x != nullptr;
         x = find_next_attrib(x, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE)) {
        auto* r = static_cast<ATTRIB_EFINT*>(x);
        if (r->int_list() != nullptr && holds(gone, r->int_list()->edge)) stale.push_back(r);
    }
    for (ATTRIB_EFINT* r : stale) r->lose();
    for (EDGE* e : kept)
        for (ATTRIB* x = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); x != nullptr;
             x = find_next_attrib(x, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE)) {
            auto* r = static_cast<ATTRIB_EFINT*>(x);
            FACE* f = r->face();
            if (f == nullptr || find_vfint(v, f) != nullptr) continue;
            for (edge_face_int* i = r->int_list(); i != nullptr; i = i->next)
                if (i->vertex == v) {
                    new ATTRIB_EFINT(v, f, i, 0, 0);
                    break;
                }
        }
}

// Looks for an internal and an external coedge that meet across one edge at a vertex: x starts
// there, and y ends there in the cycle on the other side of x's previous edge. If y is x's own
// partner, only two edges meet and there is nothing to separate.
COEDGE* cap_find_vertex_switch(BODY* body) {
    for (COEDGE* x : coedges_of(body)) {
        if (is_univex(x) || x->previous() == nullptr || x->previous()->partner() == nullptr) continue;
        COEDGE* y = x->previous()->partner()->previous();
        if (y == nullptr || is_univex(y) || y == x->partner()) continue;
        if (is_external(x) == is_external(y)) continue;
        // Either way the coedge returned follows an edge at the vertex such that its own edge and
        // the one before it can be closed into a ring: x itself, or y's successor, which is the
        // partner of x's previous coedge.
        return is_external(y) ? x : y->next();
    }
    return nullptr;
}

// Exchanges the successors of p and q0, which both end at v. Before, p runs to p2 and q0 to q;
// afterwards p runs to q and q0 to p2. Going round v from x then gives x, q and x again, so these
// two edges form a fan of their own and the rest stay with p2.
int cap_unhook_at_vertices(BODY* body) {
    int done = 0;
    for (int n = 0; n < walk_bound; ++n) {
        COEDGE* x = cap_find_vertex_switch(body);
        if (x == nullptr) break;
        COEDGE* p = x->partner();
        COEDGE* q = x->previous() != nullptr ? x->previous()->partner() : nullptr;
        if (p == nullptr || q == nullptr) break;
        VERTEX* v = x->start();
        COEDGE* p2 = p->next();
        COEDGE* q0 = q->previous();
        // Already linked so: relinking would change nothing and the switch would stay.
        if (p2 == q && q0 == p) break;
        link(p, q);
        link(q0, p2);
        // The test for reaching an edge follows the links, so both fans are registered only after
        // the relinking.
        register_at(v, p->edge());
        register_at(v, p2->edge());
        // Exchanging successors within one cycle cuts it in two, hence a split; between two cycles
        // it makes them one, hence a join. The records move before the face is deleted because the
        // move still walks the edges round p2.
        if (p->loop() == q->loop()) {
            FACE* kept = p2->loop() != nullptr ? p2->loop()->face() : nullptr;
            cap_split_face(p2, p, 0);
            cap_move_vertex_efints(p2, p->partner());
            extract_and_delete(kept);
        } else {
            FACE* old = p->loop() != nullptr ? p->loop()->face() : nullptr;
            cap_join_loops(q, p);
            remove_face_without_loops(old);
        }
        ++done;
    }
    return done;
}

// Finds neighbours in one cycle of which one is internal and one external. Returns the internal
// one and sets other to the external one; other is left untouched when there is none.
COEDGE* cap_find_loop_switch(BODY* body, COEDGE*& other) {
    for (COEDGE* x : coedges_of(body)) {
        COEDGE* x2 = x->next();
        if (x2 == nullptr || is_univex(x) || is_univex(x2) || x2 == x->partner()) continue;
        if (is_external(x) == is_external(x2)) continue;
        COEDGE* c = is_external(x2) ? x : x2;
        other = c == x ? x2 : x;
        return c;
    }
    return nullptr;
}

// Takes the internal coedge c out of the fan at the vertex it shares with c2, by letting c and its
// partner turn back into each other there while c2 is joined to the partner's old neighbour.
int cap_unhook_in_loops(BODY* body) {
    int done = 0;
    for (int n = 0; n < walk_bound; ++n) {
        COEDGE* c2 = nullptr;
        COEDGE* c = cap_find_loop_switch(body, c2);
        if (c == nullptr) break;
        COEDGE* cp = c->partner();
        if (cp == nullptr) break;
        bool c_first = c->next() == c2;
        VERTEX* v = c_first ? c->end() : c->start();
        if (c_first) {
            // The old neighbour of cp has to be read and linked first: linking c to cp overwrites
            // cp's previous coedge.
            link(cp->previous(), c2);
            link(c, cp);
        } else {
            link(c2, cp->next());
            link(cp, c);
        }
        register_at(v, c->edge());
        register_at(v, c2->edge());
        if (cp->loop() != c2->loop()) {
            FACE* old = cp->loop() != nullptr ? cp->loop()->face() : nullptr;
            cap_join_loops(c2, cp);
            remove_face_without_loops(old);
        } else {
            FACE* split = cap_split_face(c2, cp, 0);
            // A split-off cycle without area needs no face. In both branches the coedges passed on
            // start at v, as the record move requires.
            if (every_partner_in_cycle(cp)) {
                if (c_first)
                    cap_move_vertex_efints(cp, c2);
                else
                    cap_move_vertex_efints(c, c2->partner());
                extract_and_delete(split);
            }
        }
        ++done;
    }
    return done;
}

// Switches across a vertex are relinked first, and the loop pass then works on the cycles that
// result.
void cap_tidy_step_body(BODY* body) {
    if (body == nullptr) return;
    cap_unhook_at_vertices(body);
    cap_unhook_in_loops(body);
}
