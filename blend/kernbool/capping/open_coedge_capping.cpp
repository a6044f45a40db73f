// Capping an open coedge of a blend sheet: the scored depth-first search over the faces of the
// blank beyond the open end, and the merge of the winning cap into the blend sheet
// (docs/blending.md, "Capping an open coedge").
#include "open_cap_search.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_faceints.hxx"
#include "rondix/capping_markers.hxx"
#include "solcore/errors.hxx"

using namespace capping_detail;

namespace capping_detail {

namespace {

// The chain's coedges in order from p to q, each with whether it runs backwards (from its end);
// false when they do not link up from p to q.
bool order_chain(const ENTITY_LIST& chain, const position& p, const position& q, std::vector<COEDGE*>& ordered,
                 std::vector<bool>& backwards) {
    std::vector<bool> used(static_cast<size_t>(chain.count()), false);
    position at = p;
    for (int n = 0; n < chain.count(); ++n) {
        int pick = -1;
        bool back = false;
        for (int i = 0; i < chain.count() && pick < 0; ++i) {
            auto* c = static_cast<COEDGE*>(chain[i]);
            if (used[static_cast<size_t>(i)]) continue;
            if (near(c->start_pos(), at)) pick = i;
            else if (near(c->end_pos(), at)) pick = i, back = true;
        }
        if (pick < 0) return false;
        used[static_cast<size_t>(pick)] = true;
        auto* c = static_cast<COEDGE*>(chain[pick]);
        ordered.push_back(c);
        backwards.push_back(back);
        at = back ? c->start_pos() : c->end_pos();
    }
    return near(at, q);
}

}  // namespace

// The chain's coedges in order from the open coedge's start (acwise) or end to its other end.
std::vector<COEDGE*> chain_in_order(COEDGE* open, const ENTITY_LIST& chain, int acwise) {
    std::vector<COEDGE*> ordered;
    std::vector<bool> backwards;
    order_chain(chain, acwise ? open->start_pos() : open->end_pos(), acwise ? open->end_pos() : open->start_pos(),
                ordered, backwards);
    return ordered;
}

// The checks that decide the merge, made before anything changes.
bool chain_fits_open_coedge(COEDGE* open, const ENTITY_LIST& chain, int acwise) {
    if (open == nullptr || open->loop() == nullptr || open->edge()->geometry() != nullptr || chain.count() == 0)
        return false;
    position p = acwise ? open->start_pos() : open->end_pos();
    position q = acwise ? open->end_pos() : open->start_pos();
    std::vector<COEDGE*> ordered;
    std::vector<bool> backwards;
    if (!order_chain(chain, p, q, ordered, backwards)) return false;
    for (COEDGE* c : ordered)
        if (c->edge()->geometry() == nullptr) return false;
    return true;
}

// The walk of a cap traced over a blank face: the edges of its capping face from P to q that do
// not lie along the sheet, in order, each a piece of its curve running from P's side; false when
// they do not link up from P to q.
bool traced_walk(FACE* capping, BODY* sheet, const position& p, const position& q, cap_stretch& stretch) {
    ENTITY_LIST sides;
    for_face_coedges(capping, [&](COEDGE* c) {
        ATT_CAP_INFO* across = c->partner() != nullptr ? find_cap_att(c->partner()) : nullptr;
        if (across == nullptr || across->face() == nullptr || body_of(across->face()) != sheet) sides.add(c);
    });
    std::vector<COEDGE*> ordered;
    std::vector<bool> backwards;
    if (sides.count() == 0 || !order_chain(sides, p, q, ordered, backwards)) return false;
    for (size_t i = 0; i < ordered.size(); ++i) {
        COEDGE* c = ordered[i];
        EDGE* e = c->edge();
        if (e->geometry() == nullptr) return false;
        position from = backwards[i] ? c->end_pos() : c->start_pos();
        position to = backwards[i] ? c->start_pos() : c->end_pos();
        std::unique_ptr<curve> piece(e->geometry()->equation().make_copy());
        bool with_curve = ((c->sense() == FORWARD) == (e->sense() == FORWARD)) != backwards[i];
        if (!with_curve) piece->negate();
        double tp = piece->param(from), te = piece->param(to);
        if (piece->periodic() && te <= tp + resnor) te += piece->param_period();
        if (!(te > tp)) return false;
        stretch.walk.emplace_back(piece->subset(interval(tp, te)));
        stretch.ends.push_back(to);
    }
    stretch.start = p;
    return true;
}

// Lays the chain's edges into the sheet in place of the open coedge (and its partner on the
// sheet's outer side): the open end is then trimmed along the cap. The new sheet-face coedges
// go to `out` in the cap's order.
void merge_chain_into_sheet(COEDGE* open, const ENTITY_LIST& chain, int acwise, ENTITY_LIST& out) {
    VERTEX* at_p = acwise ? open->start() : open->end();
    VERTEX* at_q = acwise ? open->end() : open->start();
    EDGE* old = open->edge();
    std::vector<COEDGE*> ordered;
    std::vector<bool> backwards;
    order_chain(chain, at_p->geometry()->coords(), at_q->geometry()->coords(), ordered, backwards);
    int k = static_cast<int>(ordered.size());
    std::vector<VERTEX*> vertices{at_p};
    for (int i = 0; i + 1 < k; ++i)
        vertices.push_back(new VERTEX(new APOINT(backwards[static_cast<size_t>(i)] ? ordered[static_cast<size_t>(i)]->start_pos()
                                                                                  : ordered[static_cast<size_t>(i)]->end_pos())));
    vertices.push_back(at_q);
    bool parametric = face_of(open)->geometry()->equation().parametric();
    std::vector<COEDGE*> sheet_side, outer_side;
    COEDGE* outer = open->partner() != nullptr && open->partner() != open ? open->partner() : nullptr;
    for (int i = 0; i < k; ++i) {
        COEDGE* cap = ordered[static_cast<size_t>(i)];
        // The piece runs from vertices[i]: the cap edge's curve keeps its sense when the edge
        // starts there.
        EDGE* ce = cap->edge();
        bool same = near(ce->start_pos(), vertices[i]->geometry()->coords());
        REVBIT sense = same ? ce->sense() : (ce->sense() == FORWARD ? REVERSED : FORWARD);
        auto* e = new EDGE(vertices[i], vertices[i + 1], ce->geometry(), sense);
        for (VERTEX* v : {vertices[i], vertices[i + 1]}) v->add_edge(e);
        auto* s = new COEDGE(e, acwise ? FORWARD : REVERSED);
        s->set_owner(open->owner());
        ATT_CAP_INFO* info = find_cap_att(cap);
        if (parametric && info != nullptr && info->pcur() != nullptr) {
            // The capping coedge's parameter curve runs along the coedge; the sheet-face
            // coedge runs from p when acwise.
            pcurve pc(*info->pcur());
            if (backwards[static_cast<size_t>(i)] == (acwise != 0)) pc.negate();
            s->set_geometry(new PCURVE(pc));
        }
        sheet_side.push_back(s);
        if (outer != nullptr) {
            auto* o = new COEDGE(e, acwise ? REVERSED : FORWARD);
            o->set_owner(outer->owner());
            s->set_partner(o);
            o->set_partner(s);
            outer_side.push_back(o);
        }
    }
    // In the sheet face's loop the pieces run from the open coedge's start to its end.
    auto splice = [](COEDGE* gone, std::vector<COEDGE*> pieces) {
        COEDGE* before = gone->previous();
        COEDGE* after = gone->next();
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            pieces[i]->set_next(pieces[i + 1]);
            pieces[i + 1]->set_previous(pieces[i]);
        }
        bool alone = before == gone;
        pieces.front()->set_previous(alone ? pieces.back() : before);
        pieces.back()->set_next(alone ? pieces.front() : after);
        if (!alone) {
            before->set_next(pieces.front());
            after->set_previous(pieces.back());
        }
        if (LOOP* l = gone->loop(); l != nullptr && l->start() == gone) l->set_start(pieces.front());
        gone->set_next(nullptr);
        gone->set_previous(nullptr);
    };
    std::vector<COEDGE*> in_loop = sheet_side;
    if (!acwise) std::reverse(in_loop.begin(), in_loop.end());
    splice(open, in_loop);
    if (outer != nullptr) {
        std::vector<COEDGE*> back = outer_side;
        if (acwise) std::reverse(back.begin(), back.end());
        splice(outer, back);
    }
    for (VERTEX* v : {at_p, at_q})
        if (v->edge_linked(old)) v->delete_edge(old);
    if (outer != nullptr) outer->lose();
    open->lose();
    if (!old->is_lost()) old->lose();
    for (COEDGE* s : sheet_side) out.add(s);
}

}  // namespace capping_detail

namespace {

// Loses the copy markers on the capping sheet's faces and edges: its edges become the sheet's.
void cap_remove_copy_markers(BODY* cap) {
    ENTITY_LIST faces, edges;
    get_faces(cap, faces);
    get_edges(cap, edges);
    for (ENTITY_LIST* list : {&faces, &edges})
        for (int i = 0; i < list->count(); ++i)
            while (ATT_COPY_MARKER* m = find_copy_att((*list)[i])) m->lose();
}

// The sheet-face coedge of the capping edge e that runs with `sense`.
COEDGE* coedge_with_sense(EDGE* e, REVBIT sense) {
    COEDGE* c = e->coedge();
    return c->sense() == sense ? c : c->partner();
}

// Puts the run (coedges in cycle order, running as `outer` does) in place of `outer` in its
// loop on the sheet's outer face; outer goes.
void splice_run_for(COEDGE* outer, const std::vector<COEDGE*>& run) {
    COEDGE* before = outer->previous();
    COEDGE* after = outer->next();
    LOOP* ol = outer->loop();
    bool alone = before == outer;
    for (COEDGE* k : run) k->set_owner(ol);
    link(alone ? run.back() : before, run.front());
    link(run.back(), alone ? run.front() : after);
    if (ol->start() == outer) ol->set_start(run.front());
    outer->set_partner(nullptr);
    outer->set_next(nullptr);
    outer->set_previous(nullptr);
    outer->lose();
}

// Where the open edge goes, the vertices at its ends list the cap's edges that reach them.
void relist_open_edge_vertices(EDGE* old, COEDGE* bare, const std::vector<EDGE*>& cap_edges) {
    old->set_coedge(bare);
    for (VERTEX* v : {bare->start(), bare->end()}) {
        if (v->edge_linked(old)) v->delete_edge(old);
        for (EDGE* e : cap_edges)
            if ((e->start() == v || e->end() == v) && !cap_vertex_reaches_edge(v, e)) v->add_edge(e);
    }
}

void lose_cap_infos(ENTITY* e) {
    while (ATT_CAP_INFO* m = e != nullptr ? find_cap_att(e) : nullptr) m->lose();
}

// After the capping body's merge has split the sheet face along the cap, the piece cut off
// beyond it is bounded by the cap's other side and one coedge without geometry in the open
// coedge's place: on a sheet with an outer side the cap's other side takes the place of that
// coedge's partner on the outer face, else it goes; the piece goes with the coedge. `sides` are
// the cap's edges with the sense of their coedge on the sheet face, in the cap's order; `out`
// receives those coedges. False (nothing changed) when the piece is not so bounded.
bool remove_piece_beyond_cap(const std::vector<std::pair<EDGE*, REVBIT>>& sides, ENTITY_LIST& out) {
    if (sides.empty()) return false;
    COEDGE* first_kept = coedge_with_sense(sides.front().first, sides.front().second);
    COEDGE* first_other = first_kept != nullptr ? first_kept->partner() : nullptr;
    if (first_other == nullptr || first_other == first_kept || first_other->loop() == nullptr) return false;
    FACE* piece = face_of(first_other);
    if (piece == nullptr || piece->loop() != first_other->loop() || piece->loop()->next() != nullptr) return false;
    COEDGE* bare = nullptr;
    std::vector<COEDGE*> other_side;
    COEDGE* c0 = piece->loop()->start();
    COEDGE* c = c0;
    for (size_t n = 0; n <= sides.size() + 1; ++n) {
        bool on_cap = false;
        for (const auto& side : sides) on_cap = on_cap || (c->edge() == side.first && c->sense() != side.second);
        if (on_cap) other_side.push_back(c);
        else if (c->edge()->geometry() == nullptr && bare == nullptr) bare = c;
        else return false;
        c = c->next();
        if (c == nullptr) return false;
        if (c == c0) break;
    }
    if (c != c0 || bare == nullptr || other_side.size() != sides.size()) return false;
    // The cap's other side in loop order from the coedge after the bare one.
    std::vector<COEDGE*> run;
    for (COEDGE* k = bare->next(); k != bare; k = k->next()) run.push_back(k);
    COEDGE* outer = bare->partner() != nullptr && bare->partner() != bare ? bare->partner() : nullptr;
    if (outer != nullptr && (outer->partner() != bare || outer->loop() == nullptr)) return false;
    EDGE* old = bare->edge();
    std::vector<EDGE*> cap_edges;
    for (const auto& side : sides) {
        side.first->set_coedge(coedge_with_sense(side.first, side.second));
        cap_edges.push_back(side.first);
    }
    // The vertices at the cap's ends list the cap's edges before the open edge goes, so that
    // losing it never loses them.
    relist_open_edge_vertices(old, bare, cap_edges);
    // The merge's empty markers on the joined coedges have done their work.
    for (const auto& side : sides)
        for (COEDGE* k : {side.first->coedge(), side.first->coedge()->partner()}) lose_cap_infos(k);
    if (outer != nullptr) {
        splice_run_for(outer, run);
    } else {
        for (COEDGE* k : run) {
            k->partner()->set_partner(nullptr);
            k->set_partner(nullptr);
            k->set_next(nullptr);
            k->set_previous(nullptr);
            k->lose();
        }
    }
    bare->set_partner(nullptr);
    link(bare, bare);
    piece->loop()->set_start(bare);
    remove_face(piece);
    if (!old->is_lost()) old->lose();
    for (const auto& side : sides) out.add(coedge_with_sense(side.first, side.second));
    return true;
}

// A cap along the sheet face, merged by the capping-body merge: its spikes bridged, its copy
// markers lost, its sheet-side coedges imprinted on the sheet face from the open coedge's start
// to its end (the sheet face split there), its capping faces removed again, and the piece
// beyond the cap removed with the open coedge. 0 when the merge refuses, the sheet unchanged;
// an imprint that leaves anything else is no trimmed end (`BL_CAP_COMPLEX`).
int merge_cap_along_sheet(BODY* cap, const std::vector<COEDGE*>& chain, int convex, BODY* sheet,
                          ENTITY_LIST& out) {
    // The merge's sheet-face coedge on each capping edge runs as the capping coedge does.
    std::vector<std::pair<EDGE*, REVBIT>> sides;
    for (COEDGE* c : chain) sides.emplace_back(c->edge(), c->sense());
    if (cap_bridge_spikes(cap) == 0) return 0;
    cap_remove_copy_markers(cap);
    int deleted = 0;
    if (cap_merge_cap_into_sheet(cap, sheet, 1 - convex, &deleted) == 0) return 0;
    if (deleted == 0 || !remove_piece_beyond_cap(sides, out)) sys_error(blending_error_code(BL_CAP_COMPLEX));
    return 1;
}

// A cap traced over blank faces as the capping body holds it: each sheet-side coedge q (in the
// body's one face without surface, B) partnered by the capping face's coedge beside it, on a
// face completed on a blank face's surface; B's other coedges run beside the faces the cap was
// cut along. Null when the body is not so made.
FACE* traced_cap_bare_face(BODY* cap, const std::vector<COEDGE*>& chain) {
    FACE* B = chain.empty() ? nullptr : face_of(chain.front());
    if (B == nullptr || B->geometry() != nullptr || B->loop() == nullptr || B->loop()->next() != nullptr) return nullptr;
    for (COEDGE* q : chain) {
        COEDGE* L = q->partner();
        if (face_of(q) != B || L == nullptr || L == q || L->partner() != q || face_of(L) == nullptr ||
            face_of(L)->geometry() == nullptr)
            return nullptr;
    }
    ENTITY_LIST faces;
    get_faces(cap, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (faces[i] != B && static_cast<FACE*>(faces[i])->geometry() == nullptr) return nullptr;
    return B;
}

// A cap traced over blank faces, merged by the capping-body merge: the merge imprints its
// sheet-side coedges on the sheet face (splitting off the piece beyond the cap, bounded by the
// imprint's other side and the open coedge), keeps the capping faces completed on the blank's
// surfaces and, on a sheet with an outer face, links the capping body's coedges beside the faces
// the cap was cut along into the outer face in the open coedge's partner's place, leaving the
// sheet-side coedges in a face of their own with that partner. Then each capping edge is left
// with the sheet face's coedge and the capping face's: the piece beyond goes with the open
// coedge, and the capping body's face with its sheet-side coedges (on a sheet without an outer
// face with the coedges beside the faces cut along too: the capping face's sides there are the
// sheet's open boundary). 0 when the body is not so made or the merge refuses, the sheet
// unchanged; a merge that leaves anything else is no trimmed end (`BL_CAP_COMPLEX`).
int merge_cap_over_blank(BODY* cap, const std::vector<COEDGE*>& chain, int convex, BODY* sheet, ENTITY_LIST& out) {
    if (traced_cap_bare_face(cap, chain) == nullptr) return 0;
    struct side {
        COEDGE* q;
        COEDGE* L;
    };
    std::vector<side> sides;
    std::vector<FACE*> capping_faces;
    for (COEDGE* q : chain) {
        sides.push_back({q, q->partner()});
        if (std::find(capping_faces.begin(), capping_faces.end(), face_of(q->partner())) == capping_faces.end())
            capping_faces.push_back(face_of(q->partner()));
    }
    cap_remove_copy_markers(cap);
    int deleted = 0;
    if (cap_merge_cap_into_sheet(cap, sheet, 1 - convex, &deleted) == 0) return 0;
    auto refuse = [] { sys_error(blending_error_code(BL_CAP_COMPLEX)); };
    if (deleted != 0) refuse();
    auto is_q = [&](COEDGE* c) {
        for (const side& s : sides)
            if (s.q == c) return true;
        return false;
    };
    // Each capping edge's ring: q, the capping face's L, the sheet face's s1 (q's sense) and the
    // piece's s2.
    std::vector<COEDGE*> kept, beyond;
    std::vector<EDGE*> cap_edges;
    for (const side& s : sides) {
        COEDGE *s1 = nullptr, *s2 = nullptr;
        int n = 0;
        COEDGE* k = s.q;
        for (; k != nullptr && n < 8; ++n) {
            if (k != s.q && k != s.L) (k->sense() == s.q->sense() ? s1 : s2) = k;
            k = k->partner();
            if (k == s.q) break;
        }
        if (k != s.q || n != 3 || s1 == nullptr || s2 == nullptr) refuse();
        kept.push_back(s1);
        beyond.push_back(s2);
        cap_edges.push_back(s.q->edge());
    }
    FACE* piece = face_of(beyond.front());
    if (piece == nullptr || piece->loop() == nullptr || piece->loop()->next() != nullptr) refuse();
    COEDGE* bare = nullptr;
    int in_piece = 0;
    for_face_coedges(piece, [&](COEDGE* c) {
        ++in_piece;
        if (std::find(beyond.begin(), beyond.end(), c) == beyond.end()) {
            if (c->edge()->geometry() == nullptr && bare == nullptr) bare = c;
            else in_piece = -100000;
        }
    });
    if (bare == nullptr || in_piece != static_cast<int>(beyond.size()) + 1) refuse();
    COEDGE* outer = bare->partner() != nullptr && bare->partner() != bare ? bare->partner() : nullptr;
    // The face left with the sheet-side coedges: with them the open coedge's partner on the
    // outer face, or (without one) the coedges beside the faces the cap was cut along, each
    // partnered by a capping face's coedge.
    FACE* bare_face = face_of(sides.front().q);
    if (bare_face == nullptr || bare_face->geometry() != nullptr || bare_face->loop() == nullptr ||
        bare_face->loop()->next() != nullptr)
        refuse();
    bool as_made = true;
    for_face_coedges(bare_face, [&](COEDGE* c) {
        if (is_q(c)) return;
        if (outer != nullptr) {
            as_made = as_made && c == outer;
        } else {
            FACE* across = c->partner() != nullptr ? face_of(c->partner()) : nullptr;
            as_made = as_made && std::find(capping_faces.begin(), capping_faces.end(), across) != capping_faces.end();
        }
    });
    for (const side& s : sides) as_made = as_made && face_of(s.q) == bare_face;
    if (!as_made) refuse();
    for (size_t i = 0; i < sides.size(); ++i) cap_edges[i]->set_coedge(kept[i]);
    EDGE* old = bare->edge();
    relist_open_edge_vertices(old, bare, cap_edges);
    // The markers of the search and of the merge have done their work: on the capping faces,
    // their coedges and the coedges beside them.
    for (size_t i = 0; i < sides.size(); ++i)
        for (COEDGE* k : {sides[i].q, kept[i], beyond[i]}) lose_cap_infos(k);
    for (FACE* f : capping_faces) {
        lose_cap_infos(f);
        for_face_coedges(f, [&](COEDGE* c) {
            lose_cap_infos(c);
            if (c->partner() != nullptr) lose_cap_infos(c->partner());
        });
    }
    // The capping faces carry no face-face records, as the chain merge's new capping faces: with
    // the blank face's records that the completion copied onto them, the Boolean stage split an
    // edge at its end beside a cap's corner (the L-block's concave round of the advanced blends).
    for (FACE* f : capping_faces)
        for (ATTRIB* a = find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;) {
            ATTRIB* next = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE);
            a->lose();
            a = next;
        }
    if (outer != nullptr) outer->set_partner(nullptr);
    bare->set_partner(nullptr);
    remove_face(bare_face);
    remove_face(piece);
    if (!old->is_lost()) old->lose();
    for (COEDGE* s1 : kept) out.add(s1);
    return 1;
}

// The face-face records the search made on the blank's faces: a failed search loses them, so
// that it leaves the blank as it was.
void lose_search_faceints() {
    ENTITY_LIST& made = capping_faceint_list();
    for (int i = 0; i < made.count(); ++i)
        if (ENTITY* a = made[i]; a != nullptr && a != LIST_ENTRY_DELETED && !a->is_lost()) static_cast<ATTRIB*>(a)->lose();
    made.clear();
}

}  // namespace

int cap_open_coedge(COEDGE* open, COEDGE* body_coedge, cap_info* info, cap_scorer* scorer, ENTITY_LIST& coedges,
                    int& count) {
    count = 0;
    coedges.clear();
    capping_faceint_list().clear();
    if (open == nullptr || body_coedge == nullptr || info == nullptr || face_of(open) == nullptr) return 0;
    int acwise = info->acwise;
    position p = acwise ? open->start_pos() : open->end_pos();
    int conv = info->convex ? cap_cvx_convex : cap_cvx_concave;
    int flags = cap_edge_convexity(body_coedge->edge());
    FACE* face = nullptr;
    FACE* other_face = nullptr;
    if ((flags & conv) != 0 || (flags & cap_cvx_smooth) != 0) {
        face = face_of(body_coedge);
        other_face = face_of(open);
    } else if ((flags & cap_cvx_cusp) != 0) {
        return 0;
    } else {
        face = body_coedge->partner() != nullptr ? face_of(body_coedge->partner()) : nullptr;
        other_face = face_of(body_coedge);
    }
    std::vector<ATTRIB*> faceints_before;
    for (ATTRIB* a = find_attrib(face_of(open), ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE))
        faceints_before.push_back(a);
    open_cap_search search;
    search.open = open;
    search.sheet_face = face_of(open);
    search.start_point = p;
    search.far_point = acwise ? open->end_pos() : open->start_pos();
    // Over a blank face the trace classifies the blank edge's crossing itself: its record for
    // the sheet face is made at the known point only after the trace (see below).
    search.start_edge = body_coedge->edge();
    if (other_face == search.sheet_face) seed_edge_record(body_coedge->edge(), search.sheet_face, p);
    auto* root = new external_cap_state(p, face, other_face, info, nullptr, &search);
    ++*root;
    auto collect = [](cap_state* s, ENTITY_LIST& chain) {
        if (s->coedge() != nullptr)
            cap_collect_chain(s->coedge()->partner(), s->info()->sheet, s->acwise(), 0, chain);
    };
    int solutions = 0;
    cap_state* best = cap_search_best(root, scorer, collect, &solutions);
    count = search.expanded;
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "\ncap_open_coedge: %d cap(s) scored, %s", solutions, best != nullptr ? "one kept" : "none kept");
    if (best == nullptr) {
        lose_search_faceints();
        return 0;
    }
    auto* winner = static_cast<external_cap_state*>(best);
    BODY* cap = winner->cap_sheet();
    winner->set_cap_sheet(nullptr);
    ENTITY_LIST chain;
    cap_collect_chain(winner->coedge()->partner(), info->sheet, acwise, 0, chain);
    ENTITY_LIST faces_crossed;
    for (dfs_state* a = winner; a != nullptr; a = a->parent()) faces_crossed.add(static_cast<cap_state*>(a)->face());
    // A cap on the surfaces of blank faces: the walk along their boundaries, in order, in
    // stretches of one surface each (a turn onto a face of another surface starts the next,
    // its divider closing the one before), and the faces it lay on. Each stretch's capping
    // face is made on the surface of the last face it walked.
    bool traced_blank = winner->traced_over_blank();
    bool on_blank = winner->along() != 0 || traced_blank;
    std::vector<cap_stretch> stretches;
    ENTITY_LIST walked_faces;
    // A cap traced over a blank face: the capping face of the winner's step, laid in as the
    // walk along its sides.
    if (traced_blank && winner->coedge() != nullptr) {
        auto* root = static_cast<external_cap_state*>(static_cast<dfs_state*>(winner));
        while (root->parent() != nullptr) root = static_cast<external_cap_state*>(root->parent());
        stretches.emplace_back();
        stretches.back().face = root->other_face();
        if (!traced_walk(face_of(winner->coedge()), info->sheet, p, search.far_point, stretches.back())) {
            // A cap over several surfaces (a capping face laid in below the root): no one face's
            // walk runs from P to the far end; only the capping-body merge lays it in.
            stretches.clear();
            ENTITY_LIST cap_faces;
            get_faces(cap, cap_faces);
            for (int i = 0; i < cap_faces.count(); ++i)
                if (ATT_CAP_INFO* ci = find_cap_att(cap_faces[i]); ci != nullptr && ci->face() != nullptr &&
                                                                 static_cast<FACE*>(cap_faces[i])->geometry() != nullptr)
                    walked_faces.add(ci->face());
        } else {
            walked_faces.add(root->other_face());
        }
    }
    std::vector<external_cap_state*> walkers;
    for (dfs_state* a = winner; on_blank && !traced_blank && a != nullptr; a = a->parent())
        if (auto* n = static_cast<external_cap_state*>(a); n->along() != 0) walkers.insert(walkers.begin(), n);
    for (external_cap_state* n : walkers) {
        if (stretches.empty() || n->divider() != nullptr) {
            if (!stretches.empty()) {
                stretches.back().divider.reset(n->divider()->make_copy());
                stretches.back().divider_end = n->divider_end();
            }
            stretches.emplace_back();
            stretches.back().start = n->P();
        }
        cap_stretch& st = stretches.back();
        st.face = n->other_face();
        st.walk.emplace_back(n->piece()->make_copy());
        st.ends.push_back(n->far_end());
        walked_faces.add(n->other_face());
    }
    --*best;  // the rest of the tree goes; the cap sheet is detached
    bool fits = chain_fits_open_coedge(open, chain, acwise);
    // On a parametric face the capping face's coedges get their parameter curves when it is
    // made. Caps over several surfaces are split off the sheet's outer face, one arc each.
    bool walkable = false;
    if (on_blank) {
        bool outer = open->partner() != nullptr && open->partner() != open;
        walkable = !stretches.empty() && static_cast<size_t>(chain.count()) == stretches.size() &&
                   (stretches.size() == 1 || outer);
        fits = fits && (walkable || (traced_blank && walked_faces.count() > 0));
    }
    // A cap that does not run from the open coedge's one end to its other, or that cannot be
    // laid into the sheet, is no cap: the sheet stays as it was.
    if (!fits) {
        cap_delete_body(cap);
        lose_search_faceints();
        return 0;
    }
    // The records made on the blank's faces go to the capping faces cut from them.
    cap_transfer_faceints(capping_faceint_list(), cap, info->blank);
    // A cap along the sheet face is the capping body's to imprint; a cap over blank faces is laid
    // in as a chain, its capping faces made on the blank's surfaces.
    if (!on_blank) {
        int merged = merge_cap_along_sheet(cap, chain_in_order(open, chain, acwise), info->convex, info->sheet,
                                           coedges);
        if (merged == 0) cap_delete_body(cap);
        else
            for (int i = 0; i < faces_crossed.count(); ++i) search.record_curves(static_cast<FACE*>(faces_crossed[i]));
        capping_faceint_list().clear();
        return merged;
    }
    // A cap traced over a blank face is the capping body's to lay in, its capping face the one
    // completed on the face's surface; the chain merge lays in the walks' caps, and a traced cap
    // the capping-body merge refuses.
    bool laid = traced_blank &&
                merge_cap_over_blank(cap, chain_in_order(open, chain, acwise), info->convex, info->sheet, coedges) != 0;
    if (!laid && !walkable) {
        // Only the capping-body merge could lay this cap in, and it refused: the sheet is as it was.
        cap_delete_body(cap);
        lose_search_faceints();
        capping_faceint_list().clear();
        return 0;
    }
    if (!laid) merge_chain_into_sheet(open, chain, acwise, coedges);
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\ncap_open_coedge: cap laid in by the %s merge", laid ? "capping-body" : "chain");
    if (on_blank) {
        if (!laid && stretches.size() == 1)
            add_capping_face(static_cast<COEDGE*>(coedges[0]), stretches[0].face, stretches[0].walk, stretches[0].ends,
                             acwise);
        else if (!laid)
            add_capping_faces(coedges, stretches, acwise);
        for (int i = 0; i < walked_faces.count(); ++i) {
            auto* g = static_cast<FACE*>(walked_faces[i]);
            // The trace's curves of the sheet face with the face its cap lies on go: the faces
            // meet only along the cap's arc, as after a walk.
            ATTRIB_FACEINT* traced = find_faceint(search.sheet_face, g);
            if (traced != nullptr && std::find(faceints_before.begin(), faceints_before.end(), traced) == faceints_before.end())
                traced->lose();
            if (find_faceint(search.sheet_face, g) == nullptr) new ATTRIB_FACEINT(search.sheet_face, g, nullptr);
        }
    } else {
        for (int i = 0; i < faces_crossed.count(); ++i) search.record_curves(static_cast<FACE*>(faces_crossed[i]));
    }
    if (!laid) delete_body(cap);
    capping_faceint_list().clear();
    return 1;
}

int cap_open_coedge(COEDGE* open, COEDGE* body_coedge, cap_info* info, cap_scorer* scorer, ENTITY_LIST& coedges) {
    int expanded = 0;
    return cap_open_coedge(open, body_coedge, info, scorer, coedges, expanded);
}
