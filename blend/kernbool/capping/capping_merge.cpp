// The merge of a capping body into a sheet: the capping coedges that lie on sheet faces are
// imprinted there (sheet edges split where a capping edge ends inside them, end vertices made
// the sheet's, loops joined or faces split), and the capping faces move into the sheet's shell
// (docs/blending.md, "Capping-sheet assembly").
#include "rondix/capping_assembly.hxx"

#include <vector>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Joins the marked coedges of a capping body into the faces of a sheet. cap_merge_cap_into_sheet
// lists them, refuses unsuitable ones before any change, splits sheet edges, drops records the
// merge makes stale, moves the faces over and then runs join_sheet_coedge on each. The
// intersection records inside the markers are shared working state: splitting re-points them and
// joining reads them. A marker on a loop says that a join there has not yet been closed by a face
// split, and the final step reads those marks before clearing them. walk_bound ends walks whose
// links never close.
constexpr int walk_bound = 100000;

using capping_detail::body_of;
using capping_detail::face_of;
using capping_detail::near;
using capping_detail::cap_replace_vertex;

// The capping records are the attribute's own; the merge re-points their coedges in place.
face_face_int* start_of(ATT_CAP_INFO* a) { return const_cast<face_face_int*>(a->start_ff_int()); }
face_face_int* end_of(ATT_CAP_INFO* a) { return const_cast<face_face_int*>(a->end_ff_int()); }

bool in_list(const std::vector<COEDGE*>& list, const COEDGE* c) {
    for (COEDGE* k : list)
        if (k == c) return true;
    return false;
}

// Counts the coedges round the partner ring: 1 for a lone coedge without partner, 2 for an
// ordinary edge, 4 once join_sheet_coedge has added its pair; null gives 0.
int ring_size(COEDGE* c) {
    int n = 0;
    COEDGE* k = c;
    for (; k != nullptr && n < walk_bound; ++n) {
        k = k->partner();
        if (k == c) return n + 1;
    }
    return n;
}

using capping_detail::link;

// True when the record's containment is cont_out on the chosen side: high_cont when after is set,
// low_cont otherwise. Callers pass fwd at the start and !fwd at the end, which picks the side the
// capping coedge lies on. A missing record is not open.
bool open_record(const face_face_int* r, bool after) {
    return r != nullptr && (after ? r->high_cont : r->low_cont) == cont_out;
}

// Re-registers the edge at v when the vertex's fans no longer reach it.
void register_at(VERTEX* v, EDGE* e) {
    if (v == nullptr || e == nullptr) return;
    v->delete_edge(e);
    if (!cap_vertex_reaches_edge(v, e)) v->add_edge(e);
}

void mark_loop(LOOP* l) {
    if (l != nullptr && find_cap_att(l) == nullptr) new ATT_CAP_INFO(l);
}
void unmark_loop(LOOP* l) {
    if (ATT_CAP_INFO* a = l != nullptr ? find_cap_att(l) : nullptr) a->lose();
}

// Splits the face when `member` already lies in s1's loop, else joins member's loop and s1's.
void split_or_join(COEDGE* member, COEDGE* s1, COEDGE* s2) {
    // When both ends of a coedge meet the same boundary loop, the first end joins the new pair's
    // loop to it; the second then finds them in one loop and splits the face.
    if (member->loop() == s1->loop()) {
        if (cap_split_face(s1, s2, /*with_faceints=*/1) != nullptr) unmark_loop(s2->loop());
    } else {
        cap_join_loops(member, s1);
        mark_loop(s1->loop());
    }
}

// The next capping coedge round the sheet boundary from c.
COEDGE* next_capping_coedge(COEDGE* c, int concave, bool backwards) {
    COEDGE* k = c;
    for (int n = 0; k != nullptr && n < walk_bound; ++n) {
        // On a four-coedge ring this moves to the coedge two partners on; on a ring of two it
        // comes back to k. With concave 0 it is the REVERSED coedges that hop, otherwise the
        // FORWARD ones.
        if ((k->sense() == FORWARD) != (concave == 0) && k->partner() != nullptr) k = k->partner()->partner();
        COEDGE* p = k != nullptr ? k->partner() : nullptr;
        if (p != nullptr && find_cap_att(p) != nullptr) return p;
        if (p == nullptr) return nullptr;
        k = backwards ? p->previous() : p->next();
        if (k == c) return nullptr;
    }
    return nullptr;
}

// Whether a listed coedge's join would be refused: a record that is not open must name two
// consecutive coedges.
bool join_refused(COEDGE* p, BODY* sheet) {
    // The record tests match those at the head of join_sheet_coedge and must change with them, or
    // a join could be refused halfway through the merge.
    ATT_CAP_INFO* a = find_cap_att(p, sheet);
    if (a == nullptr) return true;
    const face_face_int* S = a->start_ff_int();
    const face_face_int* E = a->end_ff_int();
    bool fwd = a->fwd() != 0;
    if (S != nullptr && !open_record(S, fwd) && (S->coedge1 == nullptr || S->coedge1->next() != S->coedge2)) return true;
    if (E != nullptr && !open_record(E, !fwd) && (E->coedge1 == nullptr || E->coedge1->next() != E->coedge2)) return true;
    return false;
}

// The two coedges a side of p links to when p's end has no record: from the neighbouring
// capping coedge's partner ring.
void ends_from_neighbour(COEDGE* f, int concave, COEDGE*& near_side, COEDGE*& far_side) {
    // For a neighbour already joined this yields its own new sheet coedges. In the ring q, p, s2,
    // s1, built for a FORWARD coedge with concave 0, two steps from p give s1 as near_side and one
    // step gives s2 as far_side. In the ring p, q, s1, s2 the same two come out, by way of f2.
    COEDGE* f2 = f->partner() != nullptr ? f->partner()->partner() : nullptr;
    near_side = f2;
    COEDGE* chosen = (f->sense() == FORWARD) == (concave == 0) ? f : f2;
    far_side = chosen != nullptr ? chosen->partner() : nullptr;
}

int join_sheet_coedge(COEDGE* p, int concave, const std::vector<COEDGE*>& list, BODY* sheet) {
    ATT_CAP_INFO* att = find_cap_att(p, sheet);
    if (att == nullptr) return 0;
    FACE* F = att->face();
    face_face_int* S = start_of(att);
    face_face_int* E = end_of(att);
    bool fwd = att->fwd() != 0;
    bool S_open = open_record(S, fwd);
    bool E_open = open_record(E, !fwd);
    if (S != nullptr && !S_open && (S->coedge1 == nullptr || S->coedge1->next() != S->coedge2)) return 0;
    if (E != nullptr && !E_open && (E->coedge1 == nullptr || E->coedge1->next() != E->coedge2)) return 0;
    // The end vertices become the sheet's before any link is made, because the new coedges take
    // their ends from this edge.
    if (S != nullptr && S->coedge1 != nullptr && p->start() != S->coedge1->end()) cap_replace_vertex(p, S->coedge1->end(), true);
    if (E != nullptr && E->coedge1 != nullptr && p->end() != E->coedge1->end()) cap_replace_vertex(p, E->coedge1->end(), false);
    // Looked up now, since the walk goes by partner and next links that the steps below rewrite.
    COEDGE* ps = S != nullptr && S->coedge1 != nullptr ? next_capping_coedge(S->coedge1, concave, true) : nullptr;
    COEDGE* pe = E != nullptr && E->coedge2 != nullptr ? next_capping_coedge(E->coedge2, concave, false) : nullptr;
    COEDGE* q = p->partner();
    EDGE* edge = p->edge();
    // The new pair starts as a closed loop of its own, out along s1 and back along s2, first in
    // F's list. The end joins below can then merge it into the boundary.
    auto* s1 = new COEDGE(edge, p->sense());
    auto* s2 = new COEDGE(edge, q->sense());
    edge->set_coedge(s1);
    link(s1, s2);
    link(s2, s1);
    auto* loop = new LOOP(s1, F->loop());
    F->set_loop(loop);
    loop->set_face(F);
    // The sign of index carries the reversal: -2 gives s1 a PCURVE with index 2 and flag 1, and s2
    // one with index 2 and flag 0.
    if (att->index() != 0 && edge->geometry() != nullptr) {
        int index = att->index() < 0 ? -att->index() : att->index();
        s1->set_geometry(new PCURVE(edge->geometry(), index, att->index() < 0 ? 1 : 0));
        s2->set_geometry(new PCURVE(edge->geometry(), index, att->index() < 0 ? 0 : 1));
    } else if (att->pcur() != nullptr) {
        pcurve* trimmed = cap_trim_pcurve(cap_copy_pcurve(att->pcur()), edge->param_range());
        if (trimmed != nullptr) {
            // After this the pcurve runs with s1, and negating it once more fits it to s2, which
            // runs the other way. The marker's own pcurve is untouched, as a clone was trimmed.
            if (s1->sense() == REVERSED) trimmed->negate();
            s1->set_geometry(new PCURVE(*trimmed));
            trimmed->negate();
            s2->set_geometry(new PCURVE(*trimmed));
            delete trimmed;
        }
    }
    // Both orders put s1 two partner steps from p: p, s2, s1 or p, q, s1. next_capping_coedge and
    // ends_from_neighbour step through rings on that basis, so the test on sense and concave must
    // agree in all three.
    std::vector<COEDGE*> ring = (p->sense() == FORWARD) != (concave == 0) ? std::vector<COEDGE*>{p, q, s1, s2}
                                                                         : std::vector<COEDGE*>{q, p, s2, s1};
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i]->set_partner(ring[(i + 1) % ring.size()]);

    // Each end: the sheet boundary's two coedges there (from the record, else from the
    // neighbouring capping coedge's ring) take s1 and s2 between them.
    auto join_end = [&](face_face_int* rec, bool rec_open, COEDGE* neighbour, bool at_start) {
        // Without a record, the only thing to link to is a neighbour on another edge whose ring is
        // no longer two, that is, one already joined; otherwise this end is left unlinked.
        bool beside_other = neighbour != nullptr && neighbour->edge() != edge && ring_size(neighbour) != 2;
        if ((rec == nullptr && !beside_other) || rec_open) return;
        COEDGE *incoming = nullptr, *outgoing = nullptr;
        if (rec != nullptr) {
            incoming = rec->coedge1;
            outgoing = rec->coedge2;
        } else if (at_start) {
            ends_from_neighbour(neighbour, concave, incoming, outgoing);
        } else {
            ends_from_neighbour(neighbour, concave, outgoing, incoming);
        }
        if (incoming == nullptr || outgoing == nullptr) return;
        // With boundary coedges a, b at the start and c, d at the end, the start gives a, s1, s2,
        // b. The end then links s1 to d and c to s2, leaving two chains: a, s1, d and c, s2, b.
        if (at_start) {
            link(incoming, s1);
            link(s2, outgoing);
        } else {
            link(s1, outgoing);
            link(incoming, s2);
        }
        register_at(at_start ? s1->start() : s1->end(), edge);
        split_or_join(at_start ? incoming : outgoing, s1, s2);
    };
    join_end(S, S_open, p->previous(), /*at_start=*/true);
    join_end(E, E_open, p->next(), /*at_start=*/false);
    // The capping coedges next round the sheet boundary take p between them at each end.
    auto join_capping = [&](COEDGE* other, bool at_start) {
        if (other == nullptr || in_list(list, at_start ? p->previous() : p->next())) return;
        if (at_start) {
            // Both old links are read before link overwrites them. The two chains swap tails: pp,
            // p and before_other, other become pp, other and before_other, p.
            COEDGE* pp = p->previous();
            COEDGE* before_other = other->previous();
            link(pp, other);
            link(before_other, p);
        } else {
            COEDGE* pn = p->next();
            COEDGE* after_other = other->next();
            link(other, pn);
            link(p, after_other);
        }
        register_at(at_start ? p->start() : p->end(), edge);
        if (other->loop() == p->loop()) {
            cap_split_face(other, p, 1);
            unmark_loop(p->loop());
        } else {
            // The face is noted before the join, which may move p's loop to other's face; a face
            // left with no loop is removed.
            FACE* old = face_of(p);
            cap_join_loops(other, p);
            if (old != nullptr && old->loop() == nullptr) remove_face(old);
            mark_loop(other->loop());
        }
    };
    join_capping(ps, /*at_start=*/true);
    join_capping(pe, /*at_start=*/false);
    // The partner's marker is remade with univex 0 and external 1. Its data is cloned before lose,
    // because the marker owns the records and pcurve.
    if (att->univex()) {
        ATT_CAP_INFO* qa = find_cap_att(q);
        if (qa != nullptr) {
            FACE* qf = qa->face();
            pcurve* pc = cap_copy_pcurve(qa->pcur());
            int index = qa->index();
            face_face_int* qs = cap_copy_ff_int(qa->start_ff_int());
            face_face_int* qe = cap_copy_ff_int(qa->end_ff_int());
            int qfwd = qa->fwd();
            qa->lose();
            new ATT_CAP_INFO(q, qf, 0, 1, pc, index, qs, qe, qfwd);
        }
    }
    // A bare marker takes over: with no face it no longer matches a search for the sheet, yet
    // next_capping_coedge still finds it. S and E belong to att, so nothing below may use them.
    att->lose();
    new ATT_CAP_INFO(p);
    for (VERTEX* v : {q->start(), q->end()})
        if (ATT_CAP_INFO* va = v != nullptr ? find_cap_att(v, sheet) : nullptr) va->lose();
    return 1;
}

// Every coedge reachable from the list through next links and the partners of two-coedge edges.
std::vector<COEDGE*> connected_coedges(const std::vector<COEDGE*>& list) {
    std::vector<COEDGE*> found;
    std::vector<COEDGE*> todo(list.begin(), list.end());
    while (!todo.empty() && found.size() < static_cast<std::size_t>(walk_bound)) {
        COEDGE* c = todo.back();
        todo.pop_back();
        if (c == nullptr || in_list(found, c)) continue;
        found.push_back(c);
        todo.push_back(c->next());
        // A ring of four is not crossed, so the search stops at edges already joined to the sheet
        // and stays on one side of them.
        if (c->partner() != nullptr && ring_size(c) == 2) todo.push_back(c->partner());
    }
    return found;
}

bool edge_outside_set(EDGE* e, const std::vector<COEDGE*>& set) {
    COEDGE* c0 = e->coedge();
    COEDGE* c = c0;
    for (int n = 0; c != nullptr && n < walk_bound; ++n) {
        if (!in_list(set, c)) return true;
        c = c->partner();
        if (c == c0) break;
    }
    return false;
}

// The start and end vertices of the set's coedges, each once, in the set's order.
std::vector<VERTEX*> vertices_of(const std::vector<COEDGE*>& set) {
    std::vector<VERTEX*> vertices;
    for (COEDGE* c : set)
        for (VERTEX* v : {c->start(), c->end()}) {
            bool seen = false;
            for (VERTEX* w : vertices) seen = seen || w == v;
            if (!seen && v != nullptr) vertices.push_back(v);
        }
    return vertices;
}

void repoint_vertex_efints(const std::vector<COEDGE*>& set) {
    for (VERTEX* v : vertices_of(set)) {
        std::vector<ATTRIB_EFINT*> records;
        for (ATTRIB* a = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
            records.push_back(static_cast<ATTRIB_EFINT*>(a));
        for (ATTRIB_EFINT* a : records) {
            edge_face_int* r = a->int_list();
            if (r == nullptr || r->edge == nullptr || edge_outside_set(r->edge, set)) continue;
            std::vector<EDGE*> fan;
            cap_vertex_edge_list(v, fan);
            edge_face_int* replacement = nullptr;
            for (EDGE* e : fan) {
                // The first record at v, for the same face, on an edge that stays takes over. If
                // none is found the attribute goes, as its record's edge is about to go.
                if (replacement != nullptr || !edge_outside_set(e, set)) continue;
                ATTRIB_EFINT* other = find_efint(e, a->face());
                for (edge_face_int* q = other != nullptr ? other->int_list() : nullptr; q != nullptr; q = q->next)
                    if (q->vertex == v) {
                        replacement = q;
                        break;
                    }
            }
            if (replacement != nullptr) a->set_int_list(replacement);
            else a->lose();
        }
    }
}

// Before the faces of the set go: a vertex they share with the sheet must list an edge that
// stays, else losing the last listed edge of the set would lose the vertex with it.
void keep_vertices_listed(const std::vector<COEDGE*>& set) {
    for (VERTEX* v : vertices_of(set)) {
        bool kept = false;
        for (int i = 0; i < v->count_edges() && !kept; ++i) kept = edge_outside_set(v->edge(i), set);
        if (kept) continue;
        std::vector<EDGE*> fan;
        cap_vertex_edge_list(v, fan);
        for (EDGE* e : fan)
            if (!kept && edge_outside_set(e, set)) {
                v->add_edge(e);
                kept = true;
            }
    }
}

}  // namespace

// Makes v the vertex of p at that end in place of w: w's records and capping information go
// to v and every edge of w's fans names v.
void capping_detail::cap_replace_vertex(COEDGE* p, VERTEX* v, bool at_start) {
    VERTEX* w = at_start ? p->start() : p->end();
    if (w == nullptr || w == v) return;
    // Collected first, since move takes an attribute out of the chain being walked.
    std::vector<ATTRIB*> moving;
    for (ATTRIB* a = find_attrib(w, ATTRIB_SYS_TYPE, -1); a != nullptr; a = find_next_attrib(a, ATTRIB_SYS_TYPE, -1))
        moving.push_back(a);
    for (ATTRIB* a : moving) {
        if (a->identity(ATTRIB_SYS_LEVEL + 1) == ATTRIB_EFINT_TYPE) {
            auto* ef = static_cast<ATTRIB_EFINT*>(a);
            // A record v already has for the same face wins; w's is then left to go with w.
            if (find_vfint(v, ef->face()) == nullptr) a->move(v);
        } else if (find_cap_att(w) == a) {
            a->move(v);
        }
    }
    std::vector<EDGE*> edges;
    // Taken before any edge is re-pointed, while the fans can still be walked from w.
    cap_vertex_edge_list(w, edges);
    bool listed = false;
    for (EDGE* e : edges) listed = listed || e == p->edge();
    if (!listed) edges.push_back(p->edge());
    for (EDGE* e : edges) {
        if (e->start() == w) e->set_start(v);
        if (e->end() == w) e->set_end(v);
        for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
            for (edge_face_int* r = static_cast<ATTRIB_EFINT*>(a)->int_list(); r != nullptr; r = r->next)
                if (r->vertex == w) r->vertex = v;
        if (!cap_vertex_reaches_edge(v, e)) v->add_edge(e);
    }
    w->lose();
}

int cap_merge_cap_into_sheet(BODY* cap_body, BODY* sheet, int concave, int* deleted) {
    if (deleted != nullptr) *deleted = 0;
    if (cap_body == nullptr || sheet == nullptr) return 0;
    std::vector<COEDGE*> list;
    ENTITY_LIST coedges;
    get_coedges(cap_body, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* k = static_cast<COEDGE*>(coedges[i]);
        if (find_cap_att(k, sheet) != nullptr) list.push_back(k);
    }
    if (list.empty()) return 0;
    for (COEDGE* p : list) {
        ATT_CAP_INFO* a = find_cap_att(p, sheet);
        const face_face_int* S = a->start_ff_int();
        const face_face_int* E = a->end_ff_int();
        bool fwd = a->fwd() != 0;
        // The same choice of side as in open_record, with a missing record read as cont_in. A
        // coedge with cont_on at either end is not merged, and the whole merge is refused.
        int s_side = S == nullptr ? cont_in : fwd ? S->high_cont : S->low_cont;
        int e_side = E == nullptr ? cont_in : fwd ? E->low_cont : E->high_cont;
        if (s_side == cont_on || e_side == cont_on) return 0;
    }
    // Every join is checked before anything changes, so that a refusal leaves both bodies as
    // they were.
    for (COEDGE* p : list)
        if (join_refused(p, sheet)) return 0;

    std::vector<face_face_int*> records;
    for (COEDGE* p : list) {
        ATT_CAP_INFO* a = find_cap_att(p, sheet);
        for (face_face_int* r : {start_of(a), end_of(a)})
            if (r != nullptr) records.insert(records.begin(), r);
    }
    for (face_face_int* qr : records) {
        // Naming one coedge twice at one parameter means the hit is inside that coedge. The loop
        // below gives records near a split two coedges, so one point is not split twice.
        if (qr->coedge1 == nullptr || qr->coedge1 != qr->coedge2 || qr->edge_param != qr->edge_param2) continue;
        COEDGE* cs = qr->coedge1;
        position at = qr->int_point;
        double split_param = qr->edge_param;
        cap_split_coedge(cs, at, 1);
        EDGE* e = cs->edge();
        for (face_face_int* r : records) {
            bool on_e = (r->coedge1 != nullptr && r->coedge1->edge() == e) || (r->coedge2 != nullptr && r->coedge2->edge() == e);
            if (!on_e) continue;
            if (near(r->int_point, at)) {
                COEDGE* c = r->coedge1;
                // cs keeps the first half in its own direction, so a coedge of the same sense is
                // followed by the new half and an opposite one is preceded by it.
                if (c->sense() == cs->sense()) r->coedge2 = c->next();
                else r->coedge1 = c->previous();
                continue;
            }
            auto move = [&](COEDGE*& k, double param) {
                if (k == nullptr || k->edge() != e) return;
                // With the split at 5 and cs FORWARD, a record at 7 moves to the new half and one
                // at 3 stays; with cs REVERSED, 3 moves and 7 stays.
                if ((cs->sense() == FORWARD) == (param > split_param)) k = k->sense() == cs->sense() ? k->next() : k->previous();
            };
            move(r->coedge1, r->edge_param);
            move(r->coedge2, r->edge_param2);
        }
    }
    // The capping body's records against sheet faces are the sheet's to make.
    for (int i = 0; i < coedges.count(); ++i) {
        auto* k = static_cast<COEDGE*>(coedges[i]);
        for (ENTITY* owner : {static_cast<ENTITY*>(k->start()), static_cast<ENTITY*>(k->edge())}) {
            std::vector<ATTRIB_EFINT*> found;
            for (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;
                 a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
                found.push_back(static_cast<ATTRIB_EFINT*>(a));
            for (ATTRIB_EFINT* a : found) {
                if (body_of(a->face()) == sheet) a->lose();
                else if (owner == k->edge())
                    for (edge_face_int* r = a->int_list(); r != nullptr; r = r->next) r->body = sheet;
            }
        }
    }
    ENTITY_LIST cap_faces;
    get_faces(cap_body, cap_faces);
    for (int i = 0; i < cap_faces.count(); ++i) {
        auto* f = static_cast<FACE*>(cap_faces[i]);
        std::vector<ATTRIB*> found;
        for (ATTRIB* a = find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE))
            if (body_of(static_cast<ATTRIB_FACEINT*>(a)->blank_face) == sheet) found.push_back(a);
        for (ATTRIB* a : found) a->lose();
    }
    // Tells whether any capping face has a surface, which decides at the end whether the joined
    // faces are kept.
    bool completed = false;
    for (int i = 0; i < cap_faces.count(); ++i) completed = completed || static_cast<FACE*>(cap_faces[i])->geometry() != nullptr;
    FACE* first_sheet_face = cap_get_face(list.front());
    SHELL* shell = first_sheet_face != nullptr ? first_sheet_face->shell() : nullptr;
    if (shell == nullptr) return 0;
    for (int i = 0; i < cap_faces.count(); ++i) {
        auto* f = static_cast<FACE*>(cap_faces[i]);
        extract_face(f, 0);
        f->set_next(shell->face());
        f->set_shell(shell);
        shell->set_face(f);
    }
    for (COEDGE* p : list)
        if (!join_sheet_coedge(p, concave, list, sheet)) return 0;
    delete_body(cap_body);
    bool none_marked = true;
    for (COEDGE* p : list) {
        COEDGE* other = p->partner();
        // In either ring order this makes other s2, the new sheet coedge opposite p. A mark left
        // on either loop means a join that no split has closed.
        if ((p->sense() == FORWARD) != (concave == 0) && other != nullptr && other->partner() != nullptr)
            other = other->partner()->partner();
        if ((p->loop() != nullptr && find_cap_att(p->loop()) != nullptr) ||
            (other != nullptr && other->loop() != nullptr && find_cap_att(other->loop()) != nullptr))
            none_marked = false;
    }
    ENTITY_LIST loops;
    ENTITY_LIST sheet_faces;
    get_faces(sheet, sheet_faces);
    // The marks are working state of the joins and must not outlast the merge; the capping faces
    // are covered too, being part of the sheet now.
    for (int i = 0; i < sheet_faces.count(); ++i)
        for (LOOP* l = static_cast<FACE*>(sheet_faces[i])->loop(); l != nullptr; l = l->next()) unmark_loop(l);
    // The faces joined to the cap's sheet-side coedges go when the capping body is the
    // construction's faces without surface (a cap along the sheet face); a capping body whose
    // faces were completed on the blank's surfaces keeps them for the caller to lay in
    // (docs/blending.md, "Capping an open coedge").
    if (none_marked && !completed) {
        std::vector<COEDGE*> joined = connected_coedges(list);
        repoint_vertex_efints(joined);
        keep_vertices_listed(joined);
        std::vector<FACE*> faces;
        for (COEDGE* c : joined) {
            FACE* f = face_of(c);
            bool seen = false;
            for (FACE* g : faces) seen = seen || g == f;
            if (!seen && f != nullptr) faces.push_back(f);
        }
        for (FACE* f : faces) {
            extract_face(f, 0);
            delete_face(f);
        }
        if (deleted != nullptr) *deleted = 1;
    }
    return 1;
}
