// Extra imprints of a capping trace: where its curve meets the capping edges built before on
// one of its faces. The chains of capping coedges lying on the face are copied into a working
// body and closed into regions on the face's surface; the crossings of the curve with those
// regions' boundaries are mapped back to the capping coedges, and the capping vertices on the
// curve are added (docs/blending.md, "Intersection capping").
#include "rondix/capping_int_state.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_imprints.hxx"
#include "rondix/capping_info.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

constexpr int chain_walk_bound = 1024;

using capping_detail::body_of;
using capping_detail::face_of;
FACE* recorded_face(COEDGE* c) {
    ATT_CAP_INFO* a = c != nullptr ? find_cap_att(c) : nullptr;
    return a != nullptr ? a->face() : nullptr;
}

// A capping coedge lies on face when its capping information names face, or when the face
// across the body edge its curve starts along is face.
bool coedge_on_face(COEDGE* k, FACE* face) {
    ATT_CAP_INFO* a = find_cap_att(k);
    if (a == nullptr) return false;
    if (a->face() == face) return true;
    COEDGE* coi = a->coi_coedge();
    return coi != nullptr && coi->partner() != nullptr && face_of(coi->partner()) == face && a->face() != face;
}

// The copy of a chain of capping coedges and its ties to the sources.
struct region_copy {
    BODY* body = nullptr;
    FACE* holder = nullptr;
    std::vector<std::pair<COEDGE*, COEDGE*>> coedges;  // (copy, source)
    std::vector<std::pair<VERTEX*, VERTEX*>> vertices;  // (copy, source)

    region_copy() = default;
    region_copy(const region_copy&) = delete;
    region_copy& operator=(const region_copy&) = delete;
    ~region_copy() {
        if (body != nullptr) delete_body(body);
    }
    COEDGE* source_of(COEDGE* c) const {
        for (auto& [copy, source] : coedges)
            if (copy == c) return source;
        return nullptr;
    }
    VERTEX* source_of(VERTEX* v) const {
        for (auto& [copy, source] : vertices)
            if (copy == v) return source;
        return nullptr;
    }
    VERTEX* copy_of(VERTEX* v) {
        for (auto& [copy, source] : vertices)
            if (source == v) return copy;
        auto* fresh = new VERTEX(new APOINT(v->geometry()->coords()));
        vertices.emplace_back(fresh, v);
        return fresh;
    }
    bool copied(COEDGE* k) const {
        for (auto& [copy, source] : coedges)
            if (source == k) return true;
        return false;
    }
};

// Moves an edge's records for `other` to another edge, re-pointing each record at the new edge,
// its vertices and body.
void move_efint(EDGE* from, EDGE* to, FACE* other, const region_copy& copy, bool to_source, BODY* owner) {
    ATTRIB_EFINT* a = find_efint(from, other);
    if (a == nullptr || find_efint(to, other) != nullptr) return;
    edge_face_int* list = a->int_list();
    a->set_int_list(nullptr);
    a->lose();
    for (edge_face_int* r = list; r != nullptr; r = r->next) {
        r->edge = to;
        if (r->vertex != nullptr) {
            VERTEX* v = nullptr;
            if (to_source) v = copy.source_of(r->vertex);
            else
                for (auto& [c, s] : copy.vertices)
                    if (s == r->vertex) v = c;
            r->vertex = v;
        }
        r->body = owner;
        if (to_source && r->vertex != nullptr && find_vfint(r->vertex, other) == nullptr)
            new ATTRIB_EFINT(r->vertex, other, r, 0, 0);
    }
    new ATTRIB_EFINT(to, other, list, to->start_param(), to->end_param());
}

// The chain through k of capping coedges on face: backwards and forwards through the coedges
// round each end vertex (next, crossing partners of two-coedge edges) while they lie on face.
std::vector<COEDGE*> capping_chain(COEDGE* k, FACE* face) {
    // Round the vertex at c's far end: a walk back at the coedge it started from has met every
    // coedge there.
    auto step = [&](COEDGE* c, bool forwards) -> COEDGE* {
        COEDGE* n = forwards ? c->next() : c->previous();
        COEDGE* first = n;
        for (int i = 0; n != nullptr && i < chain_walk_bound; ++i) {
            if (n == c || (i > 0 && n == first)) return nullptr;
            if (coedge_on_face(n, face) && recorded_face(n->partner()) != face) return n;
            COEDGE* p = n->partner();
            if (p == nullptr || p->partner() != n) return nullptr;
            n = forwards ? p->next() : p->previous();
            if (n == k) return nullptr;
        }
        return nullptr;
    };
    // A walk ends where it meets a coedge of the chain again: a trace that crossed its own path
    // closes a cycle that need not pass through k.
    std::vector<COEDGE*> chain{k};
    auto taken = [&](COEDGE* c) { return std::find(chain.begin(), chain.end(), c) != chain.end(); };
    for (COEDGE* c = step(k, false); c != nullptr && !taken(c) && chain.size() < chain_walk_bound; c = step(c, false))
        chain.insert(chain.begin(), c);
    for (COEDGE* c = step(k, true); c != nullptr && !taken(c) && chain.size() < chain_walk_bound; c = step(c, true))
        chain.push_back(c);
    return chain;
}

// Copies one chain into the working body as a region of face's surface, closed by an edge
// without geometry when its ends are apart.
void copy_chain(region_copy& copy, const std::vector<COEDGE*>& chain, FACE* face) {
    std::vector<COEDGE*> made;
    std::vector<COEDGE*> partners;
    for (COEDGE* k : chain) {
        EDGE* e = k->edge();
        VERTEX* s = copy.copy_of(e->start());
        VERTEX* t = e->end() == e->start() ? s : copy.copy_of(e->end());
        auto* ne = new EDGE(s, t, e->geometry(), e->sense());
        auto* c = new COEDGE(ne, k->sense());
        auto* p = new COEDGE(ne, k->sense() == FORWARD ? REVERSED : FORWARD);
        c->set_partner(p);
        p->set_partner(c);
        made.push_back(c);
        partners.push_back(p);
        copy.coedges.emplace_back(c, k);
    }
    VERTEX* first_start = made.front()->start();
    VERTEX* last_end = made.back()->end();
    if (first_start != last_end) {
        EDGE* closing_edge = new EDGE(last_end, first_start, nullptr, FORWARD);
        auto* c = new COEDGE(closing_edge, FORWARD);
        auto* p = new COEDGE(closing_edge, REVERSED);
        c->set_partner(p);
        p->set_partner(c);
        made.push_back(c);
        partners.insert(partners.begin(), p);
    }
    auto ring = [](std::vector<COEDGE*>& cs) {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            cs[i]->set_next(cs[(i + 1) % cs.size()]);
            cs[(i + 1) % cs.size()]->set_previous(cs[i]);
        }
    };
    ring(made);
    std::vector<COEDGE*> back(partners.rbegin(), partners.rend());
    ring(back);
    auto* outer = new LOOP(back.front(), copy.holder->loop());
    copy.holder->set_loop(outer);
    outer->set_face(copy.holder);
    auto* region = new FACE(copy.holder, new LOOP(made.front()), /*at_front=*/1);
    region->set_geometry(face->geometry());
    region->set_sense(face->sense());
}

face_face_int* flip_containments(face_face_int* head) {
    auto swap = [](containment c) { return c == cont_in ? cont_out : c == cont_out ? cont_in : c; };
    for (face_face_int* r = head; r != nullptr; r = r->next) {
        r->low_cont = swap(r->low_cont);
        r->high_cont = swap(r->high_cont);
    }
    return head;
}

// Where the curve touches a region's boundary edge (runs tangent to it and bends away), the side
// the intersector calls on the boundary is the side the curve bends to: a concave round's arc
// leaves the capping edge along the wall at its spring tangentially. The curve's curvature less
// the edge curve's, against the region's outward direction, decides.
void classify_touches(face_face_int* head, FACE* region_face, const curve& C) {
    const surface& S = region_face->geometry()->equation();
    for (face_face_int* r = head; r != nullptr; r = r->next) {
        if (r->low_cont != cont_on && r->high_cont != cont_on) continue;
        // The boundary edge the curve runs along: the one on the side code's side, else (at a
        // vertex where that one has no curve, as the region's closing edge has none) the other.
        COEDGE* preferred = r->coedge_order == 0 ? r->coedge2 : r->coedge1;
        COEDGE* other = preferred == r->coedge2 ? r->coedge1 : r->coedge2;
        COEDGE* k = nullptr;
        const position& X = r->int_point;
        vector T = C.eval_deriv(r->param);
        unit_vector d;
        double te = 0.0;
        for (COEDGE* cand : {preferred, other}) {
            if (k != nullptr || cand == nullptr || cand->edge() == nullptr || cand->edge()->geometry() == nullptr) continue;
            const curve& Ec = cand->edge()->geometry()->equation();
            double tc = Ec.param(X);
            vector D = Ec.eval_deriv(tc);
            if (T.len() < resabs || D.len() < resabs) continue;
            unit_vector dc = normalise(D);
            if (cand->sense() != cand->edge()->sense()) dc = -dc;
            if ((normalise(T) * dc).len() > resnor) continue;
            k = cand;
            d = dc;
            te = tc;
        }
        if (k == nullptr) continue;
        const curve& E = k->edge()->geometry()->equation();
        unit_vector N = S.eval_normal(S.param(X));
        if (region_face->sense() == REVERSED) N = -N;
        vector outward = d * N;
        double bend = (C.eval_curvature(r->param) - E.eval_curvature(te)) % outward;
        if (std::fabs(bend) < resabs) continue;
        containment side = bend > 0.0 ? cont_out : cont_in;
        if (r->low_cont == cont_on) r->low_cont = side;
        if (r->high_cont == cont_on) r->high_cont = side;
    }
}

// Maps a crossing's coedges back to the capping coedges they copy.
void map_to_sources(face_face_int* r, const region_copy& copy) {
    COEDGE* s1 = copy.source_of(r->coedge1);
    COEDGE* s2 = copy.source_of(r->coedge2);
    if (s1 != nullptr && s2 != nullptr) {
        r->coedge1 = s1;
        r->coedge2 = s2;
    } else if (s2 != nullptr) {
        r->coedge2 = s2;
        r->coedge1 = s2->previous();
    } else if (s1 != nullptr) {
        r->coedge1 = s1;
        r->coedge2 = s1->next();
    }
    r->low_int = r->high_int = r->primary_int = nullptr;
}

}  // namespace

int cap_vertex_touches_face(VERTEX* v, FACE* face, BODY* B) {
    if (v == nullptr || face == nullptr) return 0;
    ATT_CAP_INFO* va = find_cap_att(v, B);
    if (va == nullptr) return 0;
    if (va->face() != face) {
        const face_face_int* s = va->start_ff_int();
        if (s == nullptr || s->coedge1 == nullptr) return 0;
        bool touches = false;
        if (cap_ff_int_at_vertex(s)) {
            COEDGE* c0 = s->coedge2;
            COEDGE* c = c0;
            for (int n = 0; c != nullptr && n < chain_walk_bound; ++n) {
                touches = touches || face_of(c) == face || (c->partner() != nullptr && face_of(c->partner()) == face);
                COEDGE* p = c->partner();
                c = p != nullptr ? p->next() : nullptr;
                if (c == c0) break;
            }
        } else {
            touches = s->coedge1->partner() != nullptr && face_of(s->coedge1->partner()) == face;
        }
        if (!touches) return 0;
    }
    for (int i = 0; i < v->count_edges(); ++i) {
        EDGE* e = v->edge(i);
        COEDGE* c0 = e != nullptr ? e->coedge() : nullptr;
        COEDGE* c = c0;
        for (int n = 0; c != nullptr && n < chain_walk_bound; ++n) {
            for (COEDGE* k : {c, c->partner()}) {
                ATT_CAP_INFO* a = k != nullptr ? find_cap_att(k, B) : nullptr;
                if (a == nullptr) continue;
                COEDGE* coi = a->coi_coedge();
                if (a->face() == face || (coi != nullptr && face_of(coi) == face)) return 0;
            }
            COEDGE* p = c->partner();
            c = p != nullptr ? p->next() : nullptr;
            if (c == c0) break;
        }
    }
    return 1;
}

face_face_int* cap_vertex_imprints(FACE* face, BODY* body, surf_surf_int* curve_rec, const box& region) {
    if (face == nullptr || body == nullptr || curve_rec == nullptr || curve_rec->cur == nullptr) return nullptr;
    const curve& C = *curve_rec->cur;
    ENTITY_LIST coedges;
    get_coedges(body, coedges);
    std::vector<VERTEX*> seen;
    face_face_int* head = nullptr;
    BODY* face_body = body_of(face);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* k = static_cast<COEDGE*>(coedges[i]);
        VERTEX* v = k->start();
        if (v == nullptr || v->geometry() == nullptr) continue;
        bool done = false;
        for (VERTEX* s : seen) done = done || s == v;
        if (done) continue;
        seen.push_back(v);
        position p = v->geometry()->coords();
        if (!region.contains(p) || !cap_vertex_touches_face(v, face, face_body)) continue;
        double t = 0.0;
        if (!C.test_point(p, nullptr, &t)) continue;
        auto* r = new face_face_int(t, nullptr, k, cont_unknown, 1);
        r->low_cont = r->high_cont = cont_unknown;
        r->coedge1 = k->previous();
        r->coedge2 = k;
        r->int_point = p;
        auto param_on = [&](COEDGE* c) {
            if (c == nullptr || c->edge() == nullptr || c->edge()->geometry() == nullptr) return 0.0;
            double w = c->edge()->geometry()->equation().param(p);
            return c->edge()->sense() == REVERSED ? -w : w;
        };
        r->edge_param = param_on(r->coedge1);
        r->edge_param2 = param_on(k);
        if (head == nullptr || head->param > t) {
            r->next = head;
            head = r;
        } else {
            face_face_int* q = head;
            while (q->next != nullptr && q->next->param <= t) q = q->next;
            r->next = q->next;
            q->next = r;
        }
    }
    return head;
}

ff_header* cap_compute_extra_imprints(FACE* face, BODY* body, FACE* other, surf_surf_int* curve_rec, int first_side,
                                      int flip, const box& region) {
    if (face == nullptr || body == nullptr || other == nullptr || other->geometry() == nullptr || curve_rec == nullptr)
        return nullptr;
    ENTITY_LIST coedges;
    get_coedges(body, coedges);
    std::vector<COEDGE*> on_face;
    for (int i = 0; i < coedges.count(); ++i) {
        auto* k = static_cast<COEDGE*>(coedges[i]);
        if (k->edge() == nullptr || k->edge()->geometry() == nullptr) continue;
        if (coedge_on_face(k, face) && recorded_face(k->partner()) != face) on_face.push_back(k);
    }
    ff_header* chain = nullptr;
    ff_header* last = nullptr;
    if (!on_face.empty() && face->geometry() != nullptr) {
        region_copy copy;
        copy.holder = new FACE();
        copy.body = new BODY(new LUMP(new SHELL(copy.holder)));
        for (COEDGE* k : on_face)
            if (!copy.copied(k)) copy_chain(copy, capping_chain(k, face), face);
        for (auto& [c, s] : copy.coedges) move_efint(s->edge(), c->edge(), other, copy, false, copy.body);
        std::unique_ptr<surface> osurf(other->geometry()->equation().make_copy());
        if (other->sense() == REVERSED) osurf->negate();
        for (FACE* f = copy.body->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
            if (f->geometry() == nullptr) continue;
            auto* h = new ff_header();
            if (last == nullptr) chain = h;
            else last->next = h;
            last = h;
            int_edges_surf(f, transf(), *osurf, other, transf(), region);
            cap_make_ff_int_list(f, transf(), other, curve_rec, h, static_cast<unsigned>(first_side), region);
            if (curve_rec->cur != nullptr) classify_touches(h->ff_list, f, *curve_rec->cur);
        }
        for (ff_header* h = chain; h != nullptr; h = h->next) {
            for (face_face_int* r = h->ff_list; r != nullptr; r = r->next) map_to_sources(r, copy);
            if (flip) flip_containments(h->ff_list);
        }
        for (auto& [c, s] : copy.coedges) move_efint(c->edge(), s->edge(), other, copy, true, body);
    }
    if (face_face_int* at_vertices = cap_vertex_imprints(face, body, curve_rec, region)) {
        auto* h = new ff_header(chain);
        h->ff_list = at_vertices;
        chain = h;
    }
    return chain;
}
