// Capping-sheet assembly: splitting a face off a cycle, joining loops, bridging the dead ends of
// a step body's chain, deleting capping bodies, and the records a node's copy of its parent's
// capping sheet must carry (docs/blending.md, "Capping-sheet assembly").
#include "rondix/capping_assembly.hxx"

#include <unordered_set>
#include <vector>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_faceints.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

using capping_detail::for_cycle;

bool same_cycle(COEDGE* a, COEDGE* b) {
    bool found = false;
    // The visitor cannot stop the walk, so the whole cycle is visited even after b is found. A
    // coedge counts as being in its own cycle.
    for_cycle(a, [&](COEDGE* c) { found = found || c == b; });
    return found;
}

// A coedge without capping information, or a null one, reads as not external and not univex in the
// two helpers below.
ATT_CAP_INFO* cap_info_of(COEDGE* c) { return c != nullptr ? find_cap_att(c) : nullptr; }
bool external(COEDGE* c) {
    ATT_CAP_INFO* a = cap_info_of(c);
    return a != nullptr && a->external();
}
int univex(COEDGE* c) {
    ATT_CAP_INFO* a = cap_info_of(c);
    return a != nullptr ? a->univex() : 0;
}

template <class F> void for_body_coedges(BODY* body, F&& visit) {
    ENTITY_LIST coedges;
    get_coedges(body, coedges);
    for (int i = 0; i < coedges.count(); ++i) visit(static_cast<COEDGE*>(coedges[i]));
}

// The copy of an entity that copy_body_from_body made, through its copy marker.
template <class T> T* copy_of(ENTITY* e) {
    // The cast is unchecked: T must be the type of e. Null means that e has no marker, or that its
    // marker has no duplicate.
    ATT_COPY_MARKER* m = find_copy_att(e);
    return m != nullptr ? static_cast<T*>(m->duplicate_owner()) : nullptr;
}

// The attributes of one kind on an entity, in order.
template <class T> std::vector<T*> attribs_of(ENTITY* e, int type) {
    // The attributes are gathered before anyone acts on them, so lose_efints and lose_faceints can
    // remove them without breaking the chain that find_next_attrib follows.
    std::vector<T*> found;
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, type); a != nullptr; a = find_next_attrib(a, ATTRIB_SYS_TYPE, type))
        found.push_back(static_cast<T*>(a));
    return found;
}
std::vector<ATTRIB_EFINT*> efints_of(ENTITY* e) { return attribs_of<ATTRIB_EFINT>(e, ATTRIB_EFINT_TYPE); }
std::vector<ATTRIB_FACEINT*> faceints_of(FACE* f) { return attribs_of<ATTRIB_FACEINT>(f, ATTRIB_FACEINT_TYPE); }
void lose_efints(ENTITY* e) {
    for (ATTRIB_EFINT* a : efints_of(e)) a->lose();
}
void lose_faceints(FACE* f) {
    for (ATTRIB_FACEINT* a : faceints_of(f)) a->lose();
}

BODY* body_of_edge(EDGE* e) {
    // The body is found through the edge's own coedge, so an edge not yet hung in a loop, face,
    // shell and lump gives null.
    COEDGE* c = e != nullptr ? e->coedge() : nullptr;
    FACE* f = c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr;
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}

// Of a vertex's records for the face naming old_edge or edge, the first whose vertex is an end
// of the edge it names stays; the others are lost.
void tidy_vertex_efints(VERTEX* v, FACE* face, EDGE* old_edge, EDGE* edge) {
    if (v == nullptr) return;
    bool kept = false;
    for (ATTRIB_EFINT* a : efints_of(v)) {
        edge_face_int* r = a->int_list();
        // Only the first crossing of each record is examined, and records with an empty list are
        // left alone. For example, if v ends edge but not old_edge, records naming old_edge, edge
        // and edge again come out as lost, kept and lost.
        if (r == nullptr || a->face() != face || (r->edge != old_edge && r->edge != edge)) continue;
        bool valid = r->edge != nullptr && (r->edge->start() == v || r->edge->end() == v);
        if (valid && !kept) kept = true;
        else a->lose();
    }
}

}  // namespace

// The coedges must already be relinked into two separate cycles. The cycle of a stays with the old
// loop and face, while b's becomes the loop of a new face in the same shell.
FACE* cap_split_face(COEDGE* a, COEDGE* b, int with_faceints) {
    if (a == nullptr || b == nullptr || a->loop() == nullptr) return nullptr;
    LOOP* old_loop = a->loop();
    FACE* old_face = old_loop->face();
    if (old_face == nullptr || old_face->shell() == nullptr) return nullptr;
    // The old loop's start may now lie in b's cycle, so it is moved to a before the new loop is
    // made.
    old_loop->set_start(a);
    auto* new_loop = new LOOP(b);
    SHELL* shell = old_face->shell();
    // The new face goes in at the head of the shell's list and shares the old face's geometry and
    // sense.
    auto* new_face = new FACE(new_loop, shell->face(), old_face->geometry(), old_face->sense());
    new_face->set_shell(shell);
    shell->set_face(new_face);
    split_attrib(old_loop, new_loop);
    split_attrib(old_face, new_face);
    // Each face now covers only part of the old boundary, so a box computed before the split no
    // longer fits.
    reset_boxes(old_face);
    reset_boxes(new_face);
    if (with_faceints)
        for (ATTRIB_FACEINT* r : faceints_of(old_face)) copy_attrib_faceint(r, new_face);
    return new_face;
}

LOOP* cap_join_loops(COEDGE* a, COEDGE* b) {
    if (a == nullptr || a->loop() == nullptr) return nullptr;
    LOOP* keep = a->loop();
    LOOP* gone = b != nullptr ? b->loop() : nullptr;
    // The links must already form one cycle through both old loops: this walk is what hands b's
    // coedges to the kept loop.
    for_cycle(a, [&](COEDGE* c) { c->set_loop(keep); });
    if (gone != nullptr && gone != keep) {
        // The start is cleared before removal because the coedges it led to now belong to keep.
        // When a and b already share a loop, nothing is removed.
        gone->set_start(nullptr);
        remove_loop(gone);
    }
    return keep;
}

void cap_delete_body(BODY* body) {
    if (body == nullptr) return;
    std::vector<FACE*> faces;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) faces.push_back(f);
    // A search that relinks a trace's chain (sibling states each linking their own edge in) can
    // leave a coedge owned by one of the body's loops but out of every loop's ring: the loop's
    // loss takes its partner only, and the edge, its vertices and the coedge's records would be
    // left to nobody. Every coedge the body's loops own, found through the rings and partners,
    // goes with the body.
    const std::unordered_set<const FACE*> body_faces(faces.begin(), faces.end());
    std::vector<COEDGE*> owned;
    std::unordered_set<const COEDGE*> seen;
    auto reach = [&](COEDGE* c) {
        LOOP* l = c != nullptr ? c->loop() : nullptr;
        // Only coedges whose loop lies on one of this body's faces are taken, so a partner in
        // another body is not dragged along; the set keeps each one from being listed twice.
        if (l != nullptr && body_faces.count(l->face()) != 0 && seen.insert(c).second) owned.push_back(c);
    };
    for (FACE* f : faces)
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) for_cycle(l->start(), reach);
    // reach appends to owned while it is being walked, so the loop uses an index and rereads the
    // size; iterators could be invalidated by the growth.
    for (std::size_t i = 0; i < owned.size(); ++i) {
        reach(owned[i]->partner());
        reach(owned[i]->next());
        reach(owned[i]->previous());
    }
    for (FACE* f : faces) delete_face(f);
    // Deleting the faces has already lost the coedges still in the rings, so only the leftovers
    // are lost here.
    for (COEDGE* c : owned)
        if (!c->is_lost()) c->lose();
    delete_body(body);
}

// Returns 1 when the chain is acceptable or has been joined, and 0 when the dead ends cannot be
// paired. The refusals all come before the first relinking, so a 0 leaves the body as it was.
int cap_bridge_spikes(BODY* body) {
    COEDGE* out_end = nullptr;
    COEDGE* in_end = nullptr;
    bool too_many = false;
    for_body_coedges(body, [&](COEDGE* c) {
        if (external(c) || c->partner() == nullptr) return;
        // A coedge followed by its own partner is where the chain turns back on itself at its end;
        // one preceded by its partner is the same turn at the chain's start. A lone edge can be
        // both.
        if (c->next() == c->partner()) {
            too_many = too_many || out_end != nullptr;
            out_end = c;
        }
        if (c->previous() == c->partner()) {
            too_many = too_many || in_end != nullptr;
            in_end = c;
        }
    });
    if (too_many) return 0;
    if (out_end == nullptr && in_end == nullptr) return 1;
    // A single dead end has nothing to be bridged to, which is accepted for a univex chain only.
    if (out_end == nullptr || in_end == nullptr) return univex(out_end != nullptr ? out_end : in_end) ? 1 : 0;
    COEDGE* a = out_end;
    COEDGE* b = in_end;
    int u = univex(a);
    if (u != univex(b)) return 0;
    bool shared = same_cycle(a, b);
    if (!shared) {
        // Dead ends in different cycles can be joined only when univex; otherwise both must lie in
        // one cycle, which the bridge then cuts in two.
        if (!u) return 0;
        FACE* fa = a->loop()->face();
        FACE* fb = b->loop()->face();
        if (fa != fb) {
            LOOP* la = a->loop();
            // Unlink a's loop from its face and hang it in front of b's face's loops.
            if (fa->loop() == la) {
                fa->set_loop(la->next());
            } else {
                for (LOOP* l = fa->loop(); l != nullptr; l = l->next())
                    if (l->next() == la) {
                        l->set_next(la->next());
                        break;
                    }
            }
            // The loop's next pointer is overwritten here, so it had to be unlinked from fa's list
            // first. Both loops must be on one face before cap_join_loops merges them.
            la->set_next(fb->loop());
            fb->set_loop(la);
            la->set_face(fb);
            // The face that gave up its last loop has no boundary left and is removed.
            if (fa->loop() == nullptr) remove_face(fa);
        }
    }
    COEDGE* ap = a->partner();
    COEDGE* bp = b->partner();
    if (a->end() == b->start()) {
        // The chain already comes back to its start vertex: a bridge would have no length, so
        // the dead ends are linked to each other instead.
        a->set_next(b);
        b->set_previous(a);
        bp->set_next(ap);
        ap->set_previous(bp);
        // A shared cycle a, ap, x, bp, b, y becomes a, b, y and ap, x, bp, so the face is split.
        // Two separate cycles a, ap, x and bp, b, y become the single a, b, y, bp, ap, x, so their
        // loops are joined.
        if (shared) cap_split_face(a, ap, /*with_faceints=*/1);
        else cap_join_loops(a, b);
        return 1;
    }
    // The bridge has no curve yet, only its end vertices.
    auto* edge = new EDGE(a->end(), b->start(), nullptr, FORWARD);
    auto* first = new COEDGE(edge, FORWARD);
    auto* second = new COEDGE(edge, REVERSED);
    first->set_partner(second);
    second->set_partner(first);
    // a -> first -> b, and bp -> second -> ap.
    first->set_previous(a);
    first->set_next(b);
    a->set_next(first);
    b->set_previous(first);
    second->set_previous(bp);
    second->set_next(ap);
    bp->set_next(second);
    ap->set_previous(second);
    // Both loops are set before the branch because cap_split_face starts from first's loop. In the
    // other branch cap_join_loops gives the whole merged cycle, second included, the loop of a.
    first->set_loop(a->loop());
    second->set_loop(ap->loop());
    if (shared) {
        cap_split_face(first, second, /*with_faceints=*/1);
    } else {
        cap_join_loops(a, b);
        // Only a joined chain gives first capping information; after a split it has none, while
        // second gets a record in both cases.
        new ATT_CAP_INFO(first, nullptr, u, 0);
    }
    new ATT_CAP_INFO(second, nullptr, u, 1);
    new ATT_COPY_MARKER(edge);
    return 1;
}

ATTRIB_EFINT* copy_attrib_efint(ATTRIB_EFINT* e, EDGE* edge) {
    if (e == nullptr || edge == nullptr) return nullptr;
    // The record may not name its edge; its owner is then used if that is an edge. With neither,
    // the vertices of the copied crossings stay null.
    EDGE* old_edge = e->edge() != nullptr ? e->edge() : dynamic_cast<EDGE*>(e->owner());
    FACE* face = e->face();
    auto* copy = new ATTRIB_EFINT(edge, face, nullptr, e->range_start(), e->range_end());
    edge_face_int* head = nullptr;
    edge_face_int* last = nullptr;
    BODY* owner = body_of_edge(edge);
    for (edge_face_int* r = e->int_list(); r != nullptr; r = r->next) {
        curve_surf_int* cs = nullptr;
        if (r->cs_int != nullptr) {
            cs = new curve_surf_int(*r->cs_int);
            // The copied curve-surface record still points along the source's list, so the link is
            // cut to keep the two lists apart.
            cs->next = nullptr;
        }
        auto* d = new edge_face_int(nullptr, edge, cs);
        d->int_point = r->int_point;
        d->param = r->param;
        d->cross_sine = r->cross_sine;
        d->rel = r->rel;
        d->coin_mark = r->coin_mark;
        d->body = owner;
        // A crossing at an old end moves to the matching new end, and one at any other vertex gets
        // none. The end is tested first, so on a closed edge, where both ends are one vertex, the
        // new end is chosen.
        if (old_edge != nullptr && r->vertex != nullptr)
            d->vertex = r->vertex == old_edge->end() ? edge->end() : r->vertex == old_edge->start() ? edge->start() : nullptr;
        // The vertex record is given the same d that goes into the edge's list, not a copy. A
        // point within resabs of both ends is recorded at the start only.
        if (edge->start() != nullptr && (d->int_point - edge->start()->geometry()->coords()).len() < resabs)
            new ATTRIB_EFINT(edge->start(), face, d, 0, 0);
        else if (edge->end() != nullptr && (d->int_point - edge->end()->geometry()->coords()).len() < resabs)
            new ATTRIB_EFINT(edge->end(), face, d, 0, 0);
        if (last == nullptr) head = d;
        else last->next = d;
        // Crossings are appended at the tail, so the copy keeps the source's order.
        last = d;
    }
    copy->set_int_list(head);
    // The old ends are tidied as well as the new ones, since the two edges may share a vertex and
    // the loop above may have added records beside existing ones.
    if (old_edge != nullptr) {
        tidy_vertex_efints(old_edge->start(), face, old_edge, edge);
        tidy_vertex_efints(old_edge->end(), face, old_edge, edge);
    }
    tidy_vertex_efints(edge->start(), face, old_edge, edge);
    tidy_vertex_efints(edge->end(), face, old_edge, edge);
    return copy;
}

// Run this while the copy markers are still in place, because copy_of finds each counterpart
// through them.
void cap_prepare_sheet_copy(BODY* parent_sheet) {
    if (parent_sheet == nullptr) return;
    ENTITY_LIST faces;
    get_faces(parent_sheet, faces);
    // An edge is met once for each of its coedges and a vertex once for each edge; without these
    // lists a later visit would lose the records an earlier one had just copied.
    ENTITY_LIST edges_done;
    ENTITY_LIST vertices_done;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        auto* g = copy_of<FACE>(f);
        if (g == nullptr) continue;
        if (g->geometry() != f->geometry()) g->set_geometry(f->geometry());
        g->set_sense(f->sense());
        // Whatever records came over with the body copy are dropped first, so that the explicit
        // copies do not stand beside them.
        lose_faceints(g);
        for (ATTRIB_FACEINT* r : faceints_of(f)) copy_attrib_faceint(r, g);
        for (LOOP* l = f->loop(); l != nullptr; l = l->next())
            for_cycle(l->start(), [&](COEDGE* c) {
                EDGE* e = c->edge();
                if (e == nullptr || edges_done.lookup(e) >= 0) return;
                edges_done.add(e);
                auto* e2 = copy_of<EDGE>(e);
                if (e2 == nullptr) return;
                lose_efints(e2);
                // The copied vertices are cleared before the edge's records are copied, so
                // that the vertex records naming the copied records stay (whichever edge of
                // the vertex comes first).
                for (int end = 0; end < 2; ++end) {
                    VERTEX* v = end == 0 ? e->start() : e->end();
                    VERTEX* v2 = end == 0 ? e2->start() : e2->end();
                    if (v == nullptr || v2 == nullptr || vertices_done.lookup(v) >= 0) continue;
                    vertices_done.add(v);
                    lose_efints(v2);
                    for (ATTRIB_EFINT* a : efints_of(v))
                        if (a->int_list() == nullptr) new ATTRIB_EFINT(v2, a->face(), nullptr, 0, 0);
                }
                // This also tidies the parent edge's own vertices, so the parent sheet can lose
                // surplus vertex records here.
                for (ATTRIB_EFINT* a : efints_of(e)) copy_attrib_efint(a, e2);
            });
    }
}

BODY* cap_copy_capping_sheet(BODY* parent_sheet, COEDGE* parent_coedge, COEDGE*& prev_coedge) {
    prev_coedge = nullptr;
    if (parent_sheet == nullptr) return nullptr;
    // The marker must be on the parent coedge before the body is copied: its duplicate is what
    // leads to the matching coedge in the copy.
    ATT_COPY_MARKER* marker = parent_coedge != nullptr ? new ATT_COPY_MARKER(parent_coedge) : nullptr;
    BODY* copy = copy_body_from_body(parent_sheet);
    if (marker != nullptr) {
        if (ATT_COPY_MARKER* dup = marker->duplicate()) {
            // The duplicate's owner is read before either marker is lost. If no duplicate was
            // made, prev_coedge stays null although the sheet is still copied.
            prev_coedge = static_cast<COEDGE*>(dup->owner());
            dup->lose();
        }
        marker->lose();
    }
    cap_prepare_sheet_copy(parent_sheet);
    return copy;
}
