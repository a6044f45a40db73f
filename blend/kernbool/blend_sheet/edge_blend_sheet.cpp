// The sheet faces of one face-face blend on an edge: the ends classified (open, mitred,
// univex, bi-blend, simple), the mates of built neighbours found, the geometry made between
// the ends and cut into segments, gaps bridged, mates put in place, one face built per segment
// and the faces recorded on the attribute (see docs/blending.md, "Edge-blend sheet faces").
#include <utility>
#include <vector>

#include "rondix/flat_sheet_ends.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/gap_filling.hxx"
#include "rondix/mitres.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vertex_mates.hxx"
#include "crossor/edge_convexity.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

// Null stands for both a null coedge and a coedge with no loop, so callers can chain partner
// lookups into it without testing first.
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The mates found for the two ends, freed unless handed to a segment.
struct end_mates {
    segend* start = nullptr;
    segend* end = nullptr;
    ~end_mates() {
        delete start;
        delete end;
    }
};

// The chain of segments, freed whole (open or closed) when it goes.
struct owned_chain {
    ffsegment* first = nullptr;
    ~owned_chain() { free(); }
    // The pointers are gathered before the first delete, because reading next from a deleted
    // segment would be invalid. The count of distinct segments stops a closed chain: A to B to C
    // and back to A gives 3, so A is not collected twice. Clearing first makes the later call from
    // the destructor do nothing.
    void free() {
        if (first == nullptr) return;
        int limit = distinct_chain_length(first, [](ffsegment* f) { return f->next; });
        std::vector<ffsegment*> all;
        ffsegment* f = first;
        for (int i = 0; i < limit && f != nullptr; ++i, f = f->next) all.push_back(f);
        for (ffsegment* s : all) delete s;
        first = nullptr;
    }
};

// Lets go of the geometry with remove() rather than delete. spread_seq gets g by reference and may
// swap it, so whatever g holds at the end is what gets released.
struct held_geom {
    ffblend_geom* g = nullptr;
    ~held_geom() { release(); }
    void release() {
        if (g != nullptr) g->remove();
        g = nullptr;
    }
};

// What is known of one end of the blend. The coedge starts at the end's vertex; at a bi-blend end
// it and the edge may belong to another edge than the one that carries the attribute. The ints are
// flags passed on as they are, except n_smooth, which is a count. ahead means that the vertex
// blend stands earlier in the list than the entry being worked on.
struct end_state {
    COEDGE* coedge = nullptr;
    EDGE* edge = nullptr;
    VERTEX* vertex = nullptr;
    int open = 0, univex = 0, bi_blend = 0, mitre = 0, alt = 0, simple = 0, n_smooth = 0;
    ATTRIB_BLEND* vertex_blend = nullptr;
    bool ahead = false;
};

// A reversed coedge starts where its edge ends: on an edge running from 0 to 5 it starts at
// parameter 5.
double coedge_start_param(COEDGE* c) {
    EDGE* e = c->edge();
    return c->sense() == FORWARD ? e->start_param() : e->end_param();
}


// Gives the attribute the faces a mate names; the defining plane from the mate(s), unless
// one has no direction (an oblique end), when the attribute keeps its own plane.
bool faces_from_mate(ATTRIB_FFBLEND* att, segend* mate, segend* other, int mate_at_start, bl_ed_convexity cvx) {
    if (mate == nullptr || zero_width_segend(mate)) return false;
    FACE* l = face_from_segend(mate, 1);
    FACE* r = face_from_segend(mate, 0);
    // One differing side is enough, but then both sides are stored, including a null for a side
    // where the mate names no face.
    if (!((l != nullptr && l != att->left_face()) || (r != nullptr && r != att->right_face()))) return false;
    att->set_left_face(l);
    att->set_right_face(r);
    att->set_cvxty(cvx);
    int convex = att->convex();
    plane p = def_plane_from_segend(mate, mate_at_start, convex);
    // A plane without direction has a zero normal and a proper one has a unit normal, so 0.5 tells
    // the two apart without depending on rounding.
    bool usable = p.normal().len() > 0.5;
    if (usable && other != nullptr) {
        // Two mates give a plane halfway between them. Roots (0,0,0) and (10,0,0) give (5,0,0),
        // and normals (1,0,0) and (0,1,0) give about (0.71,0.71,0). Opposed normals sum to nothing
        // and cannot be normalised, so that case counts as unusable.
        plane q = def_plane_from_segend(other, 0, convex);
        vector sum = p.normal() + q.normal();
        if (q.normal().len() > 0.5 && sum.len() > resnor)
            p = plane(interpolate(0.5, p.root_point(), q.root_point()), normalise(sum));
        else
            usable = false;
    }
    if (usable) att->set_def_plane(p);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nchanging left and/or right faces for attrib");
        vorn_fprintf(debug_file_ptr, mate_at_start ? "\n\tas given by start mate" : "\n\tas given by end mate");
    }
    return true;
}

// Needs the coedge, edge and vertex of the end already set, and leaves bi_blend, n_smooth, alt and
// simple to the caller. i is the list position of the attribute being worked on, against which
// ahead is judged.
void classify_end(end_state& s, ATTRIB_FFBLEND* att, ENTITY_LIST& list, int i, bool at_start) {
    EDGE* e = s.edge;
    s.open = open_extrem(e, att->blend_size(1), e->start() == s.vertex ? start_extremity : end_extremity, list);
    s.univex = vertex_univex(s.vertex);
    // An end that steps to another blend across a tangent edge ends flat in the plane across
    // the joint, not against the faces round the vertex: the tangent edge's convexity (smooth,
    // convex beside a concave round at the foot of a rounded boss) does not make it mixed.
    if (s.open && !s.univex && continuation_across_tangent_edge(e, s.vertex, nullptr) != nullptr &&
        steps_to_other_round(e, s.vertex))
        s.univex = 1;
    s.mitre = coedge_start_mitred(s.coedge, list, att->blend_size(1));
    // The index comparison is made only when a vertex blend was found, so an end without one has
    // ahead false.
    s.vertex_blend = blended_in_list(s.vertex, list);
    s.ahead = s.vertex_blend != nullptr && list.lookup(s.vertex_blend) < i;
    (void)at_start;
}

void trace_flags(const end_state& a, const end_state& b, const end_mates& m) {
    if (!tracing(20)) return;
    FILE* fp = debug_file_ptr;
    vorn_fprintf(fp, "\n\nmake_sheet_face_for_edge:");
    vorn_fprintf(fp, "\n\tmate at start %s mate at end %s", tf(m.start != nullptr), tf(m.end != nullptr));
    vorn_fprintf(fp, "\n\topen at start %s open at end %s", tf(a.open != 0), tf(b.open != 0));
    vorn_fprintf(fp, "\n\tunivex at start %s univex at end %s", tf(a.univex != 0), tf(b.univex != 0));
    vorn_fprintf(fp, "\n\tbi_blend at start %s bi_blend at end %s", tf(a.bi_blend != 0), tf(b.bi_blend != 0));
    vorn_fprintf(fp, "\n\tmitre at start %s mitre at end %s", tf(a.mitre != 0), tf(b.mitre != 0));
    vorn_fprintf(fp, "\n\talt at start %s alt at end %s", tf(a.alt != 0), tf(b.alt != 0));
    vorn_fprintf(fp, "\n\tsimple at start %s simple at end %s", tf(a.simple != 0), tf(b.simple != 0));
    vorn_fprintf(fp, "\n\tnumber of smooth edges at start %d", a.n_smooth);
    vorn_fprintf(fp, "\n\tnumber of smooth edges at end %d\n\n", b.n_smooth);
}

// The mates of both ends, where neither open nor mitred; at a bi-blend end only when the
// vertex blend is built or ahead in the list.
void find_mates(const end_state& st, const end_state& en, end_mates& mates, ENTITY_LIST& list) {
    auto wanted = [](const end_state& s) {
        return !s.open && !s.mitre &&
               (!s.bi_blend || (s.vertex_blend != nullptr && (s.vertex_blend->sheet_face(0) != nullptr || s.ahead)));
    };
    if (wanted(st)) mates.start = find_edge_mate(st.coedge, list, st.ahead ? 1 : 0);
    if (wanted(en)) mates.end = find_edge_mate(en.coedge, list, en.ahead ? 1 : 0);
}

// An end too complex to blend: not open, not smooth, more than three sharp edges meet, and
// no vertex blend is there.
bool end_too_complex(const end_state& s) {
    return !s.open && !vertex_smooth(s.vertex) && num_edges_at_vertex(s.vertex) - s.n_smooth > 3 &&
           s.vertex_blend == nullptr;
}

// The face of one side of a segend: its intercept's face, or the face of its coedge.
FACE* side_face(const intercept& i) {
    if (i.si_rel == si_in_face && i.si_ent != nullptr && is_FACE(i.si_ent)) return static_cast<FACE*>(i.si_ent);
    if (i.si_rel == si_on_edge && i.si_ent != nullptr && is_COEDGE(i.si_ent)) return face_of(static_cast<COEDGE*>(i.si_ent));
    return nullptr;
}

} // namespace

// Walks from edge e at vertex v along neighbouring blended edges until it finds a mate lying on
// the same left and right faces as the given one, then makes geometry and a chain reaching from
// one mate to the other. fwd is 1 when the given mate is at the start and the walk leaves the far
// end. The mate returned belongs to the caller. On null there is no new chain, but geom may
// already have been replaced, possibly by null.
segend* spread_seq(ffsegment*& chain, ffblend_geom*& geom, EDGE* e, VERTEX* v, segend* mate, int fwd,
                   ATTRIB_FFBLEND* att, ENTITY_LIST& list) {
    if (e == nullptr || v == nullptr || mate == nullptr || att == nullptr) return nullptr;
    FACE* l = side_face(mate->left_intercept);
    FACE* r = side_face(mate->right_intercept);
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\n\nlooking for spread sequence %swd from %s (%d in list)", fwd ? "f" : "b",
                     e->type_name(), list.lookup(att));
        vorn_fprintf(debug_file_ptr, "\n\tleft_face ");
        debug_pointer(l, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tright_face ");
        debug_pointer(r, debug_file_ptr);
    }
    int cvx = bl_edge_mid_cvx(e) == bl_ed_convex ? 1 : 0;
    ENTITY* owner = nullptr;
    // Undoes the temporary changes to the attribute on success and failure alike. owner stays null
    // until the attribute has been unhooked, so a walk that found no mate moves nothing and just
    // clears the stored faces and plane.
    auto give_back = [&] {
        if (owner != nullptr && att->entity() == nullptr) att->move(owner);
        att->set_left_face(nullptr);
        att->set_right_face(nullptr);
        att->set_def_plane(plane::undefined_plane());
    };
    // Collects the blends the walk passes over. They are taken out of the list only after a chain
    // has been made, so a failed search removes none of them.
    ENTITY_LIST removal;
    ATTRIB_BLEND* previous_edge_blend = nullptr;
    EDGE* current = e;
    VERTEX* at = v;
    // Each pass moves to another blended edge: the body's coedges bound the walk.
    COEDGE* first = current->coedge();
    walk_bound bound(coedge_walk_bound(first) + 2, blending_error_code(BL_NON_MAN_EDVERT));
    do {
        bound.step();
        // By this point previous_edge_blend is the blend on the current edge, set at the end of
        // the pass before. For a walk e, e1, e2 with the mate at the far end of e2, the blends of
        // e1 and e2 are collected and that of e is not.
        if (previous_edge_blend != nullptr && current != e) removal.add(previous_edge_blend);
        if (ATTRIB_BLEND* vb = blended_in_list(at, list))
            if (is_ATTRIB_VBLEND(vb) && static_cast<ATTRIB_VBLEND*>(vb)->is_bi_blend()) removal.add(vb);
        // The coedge must start at the vertex reached, as the mate search looks from a coedge's
        // start. If neither the edge's coedge nor its partner does, the walk ends.
        COEDGE* c = current->coedge();
        if (c != nullptr && c->start() != at) c = c->partner();
        if (c == nullptr || c->start() != at) break;
        segend* m = find_edge_mate(c, list, 1);
        // Sides are matched left to left and right to right; a mate on the same two faces but
        // swapped over is passed by.
        if (m != nullptr && side_face(m->left_intercept) == l && side_face(m->right_intercept) == r) {
            // Puts the two mates in spine order. Walking forward, the given mate is the start and
            // the found one the end; walking backward, the other way round.
            segend* s_mate = fwd ? mate : m;
            segend* e_mate = fwd ? m : mate;
            unit_vector sd = dir_from_segend(s_mate, 1, cvx);
            unit_vector ed = dir_from_segend(e_mate, 0, cvx);
            if (tracing(10)) vorn_fprintf(debug_file_ptr, "\n\nmate with matching faces found");
            // The owner is noted before unhook, since entity() is null afterwards and give_back
            // relies on both facts to reattach the attribute.
            owner = att->entity();
            att->unhook();
            att->set_left_face(l);
            att->set_right_face(r);
            // The defining plane lies midway between the mates, along the mean of their
            // directions. Directions that cancel out have no mean, and the plane already on the
            // attribute is then kept.
            vector sum = sd + ed;
            if (sum.len() > resnor)
                att->set_def_plane(plane(interpolate(0.5, pos_from_segend(s_mate), pos_from_segend(e_mate)), normalise(sum)));
            // geom refers to the caller's holder, so it is overwritten straight after the old
            // geometry is let go; otherwise the holder would release the same one again.
            if (geom != nullptr) geom->remove();
            geom = make_ffblend_geometry(att, 0, 0, s_mate, e_mate);
            chain = geom != nullptr ? edge_ffblend_segments(geom, att, nullptr, nullptr, 0, 0, 0, 0, 0, 0) : nullptr;
            // The found mate has no taker on this path, so it is freed here.
            if (chain == nullptr) {
                delete m;
                give_back();
                return nullptr;
            }
            for (ENTITY* x = (removal.init(), removal.next()); x != nullptr; x = removal.next()) {
                // The position is traced before the removal, while the entry can still be looked
                // up.
                if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nspread_seq: removing bl att %d", list.lookup(x));
                list.remove(x);
            }
            give_back();
            return m;
        }
        // A mate on other faces is of no use, and each pass allocates its own, so it is freed
        // before moving on.
        delete m;
        // The walk may run through a bi-blend vertex or one with no blend in the list. Another
        // kind of vertex blend, or an open extremity, ends the spread.
        ATTRIB_BLEND* at_vertex = blended_in_list(at, list);
        if (at_vertex != nullptr && !(is_ATTRIB_VBLEND(at_vertex) && static_cast<ATTRIB_VBLEND*>(at_vertex)->is_bi_blend()))
            break;
        if (open_extrem(current, att->blend_size(1), current->start() == at ? start_extremity : end_extremity, list)) break;
        COEDGE* next_coedge = nullptr;
        // The coedge before c ends at the vertex, so its partner starts there and gives the walk a
        // first coedge next to c.
        COEDGE* from = c->previous() != nullptr ? c->previous()->partner() : nullptr;
        if (from != nullptr) {
            // Returning false stops the walk round the vertex, either because it came back to c or
            // because a blended edge was found. The first such edge in walking order wins.
            walk_round_vertex(from, at, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* x) {
                if (x == c) return false;
                if (tracing(40)) {
                    vorn_fprintf(debug_file_ptr, "\n\ttesting coedge ");
                    debug_pointer(x, debug_file_ptr);
                }
                if (x->edge() != current && blended_in_list(x->edge(), list) != nullptr) {
                    next_coedge = x;
                    return false;
                }
                return true;
            });
        }
        if (next_coedge == nullptr) break;
        // Steps over the next edge to its far vertex. Arriving back at e ends the loop, which
        // covers a ring of blended edges with no matching mate.
        previous_edge_blend = blended_in_list(next_coedge->edge(), list);
        current = next_coedge->edge();
        at = next_coedge->end();
    } while (current != e);
    give_back();
    return nullptr;
}

// Drops a vertex blend that is not needed because the segment end already fits the topology beside
// it. It looks for a blended edge next to this_edge at the vertex, then asks whether one side of
// the end rests on an edge bordering the face across that neighbour while the other rests in the
// neighbour's own face. On success vbl is lost, and callers must not use the pointer again.
void check_simple_bi_blend(ATTRIB* vbl, EDGE* this_edge, segend* s, ENTITY_LIST& list) {
    if (vbl == nullptr || this_edge == nullptr || s == nullptr || !is_VERTEX(vbl->entity())) return;
    auto* v = static_cast<VERTEX*>(vbl->entity());
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncheck_simple_bi_blend called for vertex ");
        debug_pointer(v, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tand this_edge ");
        debug_pointer(this_edge, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " and segend ");
        s->debug(debug_file_ptr);
    }
    COEDGE* c = this_edge->coedge();
    if (c != nullptr && c->start() != v) c = c->partner();
    if (c == nullptr || c->start() != v || c->partner() == nullptr) return;
    // c leaves the vertex and p arrives at it, so c->previous() and p->next() are the neighbouring
    // edges there, one in each face beside this_edge. The one on c's side is tried first.
    COEDGE* p = c->partner();
    COEDGE* n = nullptr;
    if (c->previous() != nullptr && blended_in_list(c->previous()->edge(), list) != nullptr)
        n = c->previous();
    else if (p->next() != nullptr && blended_in_list(p->next()->edge(), list) != nullptr)
        n = p->next();
    if (n == nullptr || n->partner() == nullptr) return;
    // Face on the far side of the neighbouring blended edge, the one the resting edge has to
    // border.
    FACE* f = face_of(n->partner());
    auto on_edge_beside = [&](const intercept& i) {
        if (i.si_rel != si_on_edge || i.si_ent == nullptr || !is_COEDGE(i.si_ent)) return false;
        COEDGE* ic = static_cast<COEDGE*>(i.si_ent);
        return ic->partner() != nullptr && face_of(ic->partner()) == f;
    };
    auto in_face_of_n = [&](const intercept& i) { return i.si_ent != nullptr && i.si_ent == face_of(n); };
    // Left and right depend on the direction of the blend, so the pattern is accepted either way
    // round.
    bool simple_end = (on_edge_beside(s->left_intercept) && in_face_of_n(s->right_intercept)) ||
                      (on_edge_beside(s->right_intercept) && in_face_of_n(s->left_intercept));
    if (!simple_end) return;
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\nsimple_bi_blend found (%d) and removed - att was ", list.lookup(vbl));
        debug_pointer(vbl, debug_file_ptr);
    }
    // Taken out of the list before it is lost, so the list does not keep an entry for a lost
    // attribute.
    list.remove(vbl);
    vbl->lose();
}

// Returns the number of faces made for list entry i. Zero also covers entries that are skipped and
// those moved to the list end for a later try. The order matters: ends are classified before mates
// are sought, mates before geometry, and the chain is complete before faces are built from it.
int make_sheet_faces_for_ff(ENTITY_LIST& list, int i, int n, BODY* sheet, ENTITY_LIST& deletions) {
    (void)n;
    auto* att = static_cast<ATTRIB_FFBLEND*>(list[i]);
    // The deleted marker is not a real attribute, so it is ruled out before the type test reads
    // the entry.
    if (att == nullptr || att == LIST_ENTRY_DELETED || !is_ATTRIB_FFBLEND(att)) return 0;
    ENTITY* owner = att->entity();
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\nmake_sheet_faces_for_ff (%d in list) ", i);
        vorn_fprintf(debug_file_ptr, "\n\tblend_att is %s ", att->type_name());
        debug_pointer(att, debug_file_ptr);
        if (owner != nullptr) {
            vorn_fprintf(debug_file_ptr, " for %s ", owner->type_name());
            debug_pointer(owner, debug_file_ptr);
        } else {
            vorn_fprintf(debug_file_ptr, " ent is null");
        }
        vorn_fprintf(debug_file_ptr, "\n");
    }
    // Read before a mate can change the attribute's convexity; the same value is later passed to
    // each face built.
    bl_ed_convexity cvx = att->cvxty();
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\n\t%s %s ", bl_ed_convexity_name(cvx), att->is_zero() ? "zero-blend" : "");
        vorn_fprintf(debug_file_ptr, " size %g", att->blend_size(1));
        vorn_fprintf(debug_file_ptr, "\n\tsetbacks: at start %g at end %g", att->setback_at_start(),
                     att->setback_at_end());
    }
    if (att->is_zero()) return 0;

    end_state st, en;
    end_mates mates;
    ENTITY_LIST suspended;
    // Doubles as a flag: non-null means that a mate's faces are on the attribute and must be taken
    // off again before faces are built.
    ENTITY* restore_owner = nullptr;
    bool closed = false;
    // Stays null when the attribute sits on something other than an edge. Both ends then keep
    // their default state, with null edges that compare equal further down.
    EDGE* blend_edge = owner != nullptr && is_EDGE(owner) ? static_cast<EDGE*>(owner) : nullptr;
    if (blend_edge != nullptr) {
        COEDGE* c = blend_edge->coedge();
        if (c == nullptr || c->partner() == nullptr) sys_error(blending_error_code(BL_ON_SH_BNDRY));
        if (face_of(c) == face_of(c->partner())) sys_error(blending_error_code(BL_ON_PROP_EDGE));
        // The forward coedge starts at the edge's start and its partner at the edge's end, so
        // start() gives the right vertex for both ends.
        COEDGE* fwd = c->sense() == FORWARD ? c : c->partner();
        st.coedge = fwd;
        en.coedge = fwd->partner();
        EDGE* smooth_edge = nullptr;
        // A bi-blend moves this end to the coedge found, which may be on another edge, and
        // suspended gathers the blends set aside for it. Edge and vertex are read only afterwards,
        // so that they describe the moved end.
        if (COEDGE* b = find_bi_blend(st.coedge, list, st.n_smooth, smooth_edge, suspended)) {
            st.coedge = b;
            st.bi_blend = 1;
        }
        if (COEDGE* b = find_bi_blend(en.coedge, list, en.n_smooth, smooth_edge, suspended)) {
            en.coedge = b;
            en.bi_blend = 1;
        }
        st.edge = st.coedge->edge();
        en.edge = en.coedge->edge();
        st.vertex = st.coedge->start();
        en.vertex = en.coedge->start();
        closed = st.vertex == en.vertex;
        // Convexity is measured at the very ends, which may lie on different edges after a
        // bi-blend. A convex end on a concave blend, or the reverse, is an error; an end that is
        // neither, such as a smooth one, passes.
        bl_ed_convexity at_start = bl_edge_param_convex(st.edge, coedge_start_param(st.coedge));
        bl_ed_convexity at_end = bl_edge_param_convex(en.edge, coedge_start_param(en.coedge));
        int convex = att->convex();
        for (bl_ed_convexity c_end : {at_start, at_end})
            if ((c_end == bl_ed_convex && !convex) || (c_end == bl_ed_concave && convex))
                sys_error(blending_error_code(BL_NON_U_CVXTY));
        classify_end(st, att, list, i, true);
        classify_end(en, att, list, i, false);
        find_mates(st, en, mates, list);
        // A roll-on vertex blend takes the end over: no mate, no mitre, not open.
        for (auto [s_end, mate] : {std::pair<end_state*, segend**>{&st, &mates.start}, {&en, &mates.end}}) {
            auto* vb = s_end->vertex_blend != nullptr && is_ATTRIB_VBLEND(s_end->vertex_blend)
                           ? static_cast<ATTRIB_VBLEND*>(s_end->vertex_blend)
                           : nullptr;
            if (vb != nullptr && vb->bl_v_prop() == bl_v_roll_on) {
                s_end->alt = 1;
                // The slot is cleared after the delete, as the destructor of mates would otherwise
                // free the mate twice.
                delete *mate;
                *mate = nullptr;
                s_end->mitre = 0;
                s_end->open = 0;
            }
        }
        st.simple = simple(st.coedge, list);
        en.simple = simple(en.coedge, list);
        trace_flags(st, en, mates);
        if (end_too_complex(st) || end_too_complex(en)) sys_error(blending_error_code(BL_END_TOO_CMPLX));
        for (ENTITY* s = (suspended.init(), suspended.next()); s != nullptr; s = suspended.next()) {
            auto* b = static_cast<ATTRIB_BLEND*>(s);
            if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nsuspending from blend list bl_att ");
            // A face count of -1 marks a blend as suspended; setting it to 0 further down lifts
            // that again.
            b->set_sheet_face_list(-1, nullptr);
        }
    }

    // Faces named by a mate.
    if (faces_from_mate(att, mates.start, mates.end, 1, cvx) ||
        (mates.start == nullptr || zero_width_segend(mates.start) ? faces_from_mate(att, mates.end, nullptr, 0, cvx)
                                                                   : false))
        restore_owner = owner;
    // Skipped only when a mate set both faces to the same one (an open end); a blend without
    // mates has neither set by a mate.
    if (restore_owner != nullptr && att->stored_left_face() != nullptr && att->stored_left_face() == att->stored_right_face()) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nopen end reached: disregard current attribute");
        return 0;
    }

    // Holds the geometry through the early returns below, so none of them has to release it.
    held_geom geom;
    geom.g = make_ffblend_geometry(att, st.open, en.open, mates.start, mates.end);
    // A spline blend on a spline spine spans the edge alone: the blends it suspended are lifted
    // and the ends are found again from its own edge.
    if (geom.g != nullptr && geom.g->blend_surf != nullptr && geom.g->blend_surf->type() == spline_type &&
        geom.g->spine.is_curve() && geom.g->spine.cur()->type() == intcurve_type &&
        suspended.iteration_count() > 0 && blend_edge != nullptr) {
        for (ENTITY* x = (suspended.init(), suspended.next()); x != nullptr; x = suspended.next()) {
            auto* b = static_cast<ATTRIB_BLEND*>(x);
            if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nlifting suspn. from bl_att (nfaces %d) ", b->nfaces());
            b->set_sheet_face_list(0, nullptr);
            if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nsuspn. lifted from bl_att (nfaces %d) ", b->nfaces());
        }
        COEDGE* c = blend_edge->coedge();
        COEDGE* fwd = c->sense() == FORWARD ? c : c->partner();
        // A fresh state wipes the bi-blend flag, smooth count and edges that described a
        // neighbouring edge. Both ends now share blend_edge, so the faces will be recorded on this
        // attribute alone.
        st = end_state{};
        en = end_state{};
        st.coedge = fwd;
        en.coedge = fwd->partner();
        st.edge = en.edge = blend_edge;
        st.vertex = st.coedge->start();
        en.vertex = en.coedge->start();
        closed = st.vertex == en.vertex;
        classify_end(st, att, list, i, true);
        classify_end(en, att, list, i, false);
        // Cleared before the new search because find_mates leaves an unwanted end's slot alone,
        // and a freed pointer would stay in it.
        delete mates.start;
        delete mates.end;
        mates.start = mates.end = nullptr;
        find_mates(st, en, mates, list);
        att->set_left_face(att->left_face());
        geom.release();
        geom.g = make_ffblend_geometry(att, st.open, en.open, mates.start, mates.end);
        if (tracing(20)) {
            vorn_fprintf(debug_file_ptr, "\n\nafter lifting suspension, now have:");
            trace_flags(st, en, mates);
        }
    }
    if (geom.g != nullptr && geom.g->blend_surf != nullptr && geom.g->blend_surf->type() == sphere_type &&
        geom.g->spine.is_point() && (geom.g->left_spring.is_point() || geom.g->right_spring.is_point()) &&
        list.lookup(att) < blend_one_converted_count()) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nbl surf sphere, 1 spring cur degen - defer");
        // Deferral applies to entries before the converted count; an entry at or past that
        // position goes on and makes its segments from the same geometry.
        move_bl_attrib_to_list_end(att, list, nullptr);
        return 0;
    }
    // Declared after geom and therefore destroyed before it, which matters because segments point
    // to their geometry through ffbl_geom.
    owned_chain chain;
    if (geom.g != nullptr)
        chain.first = edge_ffblend_segments(geom.g, att, mates.start, mates.end, st.open, en.open, st.univex || st.mitre,
                                            en.univex || en.mitre, st.simple, en.simple);
    // A spline blend that makes no chain on its own edge may reach a mate with the same two
    // faces along the blended edges beyond it.
    if (chain.first == nullptr && geom.g != nullptr && geom.g->blend_surf != nullptr &&
        geom.g->blend_surf->type() == spline_type && (mates.start == nullptr) != (mates.end == nullptr) &&
        blend_edge != nullptr && list.lookup(att) > blend_one_converted_count()) {
        // Refers to the empty slot, so the mate that spread_seq returns is owned by mates like one
        // found the usual way.
        segend*& found = mates.start == nullptr ? mates.start : mates.end;
        if (mates.start == nullptr)
            found = spread_seq(chain.first, geom.g, blend_edge, blend_edge->start(), mates.end, 0, att, list);
        else
            found = spread_seq(chain.first, geom.g, blend_edge, blend_edge->end(), mates.start, 1, att, list);
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nspread sequence %sfound", found != nullptr ? "" : "not ");
    }
    // The mate will stand in for the chain's first segend, so it takes over the cross curve made
    // for that segend. Clearing the source leaves the curve with one owner.
    if (chain.first != nullptr && mates.start != nullptr && chain.first->start != nullptr) {
        delete mates.start->cross_pcurve;
        mates.start->cross_pcurve = chain.first->start->cross_pcurve;
        chain.first->start->cross_pcurve = nullptr;
    }
    if (geom.g == nullptr || chain.first == nullptr) {
        if (tracing(10))
            vorn_fprintf(debug_file_ptr, geom.g == nullptr ? "\nfailed to make blend geometry" : "\nempty segment chain made");
        // Waiting pays only if later entries can still supply a neighbour. The last entry stays
        // put (i = 4 of 5 fails the test), as does a blend open at both ends, which takes no
        // mates.
        if (i + 1 < list.count() && !(st.open && en.open)) move_bl_attrib_to_list_end(att, list, restore_owner);
        return 0;
    }

    ffsegment* first = chain.first;
    int limit = distinct_chain_length(first, [](ffsegment* f) { return f->next; });
    // Finds the last segment even in a closed chain. With A, B, C in a ring the limit is 3, so two
    // steps are taken and the walk stops at C instead of returning to A.
    ffsegment* last = first;
    for (int k = 1; k < limit && last->next != nullptr; ++k) last = last->next;
    if (chain.first != nullptr && mates.end != nullptr && last->end != nullptr) {
        delete mates.end->cross_pcurve;
        mates.end->cross_pcurve = last->end->cross_pcurve;
        last->end->cross_pcurve = nullptr;
    }
    // With the chain's own end segend now known, ends that are neither open nor mated get a second
    // search, this time based on that segend.
    if (mates.end == nullptr && !en.open && owner != nullptr && i > 0 && blend_edge != nullptr)
        mates.end = look_ahead_for_mate(owner, blend_edge->end(), last->end, att, list, NULL_REF);
    if (mates.start == nullptr && !st.open && owner != nullptr && i > 0 && blend_edge != nullptr)
        mates.start = look_ahead_for_mate(owner, blend_edge->start(), first->start, att, list, NULL_REF);
    if (mates.start != nullptr) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\nreplacing segend with mate at start");
        replace_segend(mates.start, first->start, 0, 1);
    }
    ffsegment* appended = nullptr;
    if (mates.end != nullptr) {
        // When a mate lent its faces, the end mate is first put in an extra segment of its own.
        // The distance between the real last end and the mate then shows up as a gap to be filled,
        // and the extra segment is dropped afterwards.
        if (restore_owner != nullptr) {
            appended = new ffsegment(last, nullptr, nullptr, nullptr, nullptr, mates.end, nullptr);
            appended->end = new segend();
            // The extra segment owns the mate from here until it is taken back.
            mates.end = nullptr;
            // The gap test compares spine positions, so the mate needs one before the walk.
            appended->start->spine_pos = pos_from_segend(appended->start);
            last->next = appended;
            last = appended;
        } else {
            if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\nreplacing segend with mate at end");
            replace_segend(mates.end, last->end, 0, 1);
        }
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\nchain before filling gaps:");
        debug_ffseg_chain(first, debug_file_ptr);
    }
    // Once linked, the joint from last back to first is checked for a gap like the others. A
    // vertex blend at the shared vertex keeps the chain open.
    if (closed && st.vertex_blend == nullptr) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nJoining ends to make chain closed");
        last->next = first;
        first->prev = last;
    }
    bool gap = false;
    {
        // New segments are spliced in as gaps are filled: the walk is bounded by a generous
        // multiple of the chain's length, growing with each fill.
        int bound = 4 * distinct_chain_length(first, [](ffsegment* f) { return f->next; }) + 4;
        ffsegment* s = first;
        for (int step = 0; s != nullptr && s->next != nullptr && step < bound; ++step) {
            ffsegment* t = s->next;
            // A joint is a gap when the two spine positions are more than resabs apart: an end at
            // (0,0,5) and a start at (0,0,8) leave 3 to fill. A point spine has no length to
            // bridge and is skipped.
            if (s->ffbl_geom != nullptr && s->ffbl_geom->spine.is_curve() && s->end != nullptr && t->start != nullptr &&
                (s->end->spine_pos - t->start->spine_pos).len() > resabs) {
                if (!fill_gap_in_chain(s, att, list)) gap = true;
            }
            // After a fill, next may be a new segment, so its own joint to the following one is
            // tested too.
            s = s->next;
            if (s == first) break;
        }
    }
    std::vector<ffsegment*> segs;
    {
        // Counted afresh because fills may have lengthened the chain. From here segs gives the
        // order, and its front and back are the two ends of the blend.
        int count = distinct_chain_length(first, [](ffsegment* f) { return f->next; });
        ffsegment* s = first;
        for (int k = 0; k < count && s != nullptr; ++k, s = s->next) segs.push_back(s);
    }
    if (tracing(10)) vorn_fprintf(debug_file_ptr, "\n\tafter filling gaps, %d segments in chain", static_cast<int>(segs.size()));
    if (gap && att->bl_how() != bl_how_roll_on) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\n\ngap remains: chain is ");
        if (i + 1 < list.count() && !(st.open && en.open) && (mates.start == nullptr || mates.end == nullptr)) {
            if (tracing(10)) vorn_fprintf(debug_file_ptr, "\ngap(s) remain: moving blend attribute to list end");
            move_bl_attrib_to_list_end(att, list, restore_owner);
        }
    }
    // Takes the extra segment out again. Its mate replaces the end of the segment before it, which
    // may be one made by gap filling.
    if (restore_owner != nullptr && appended != nullptr && segs.size() >= 2) {
        ffsegment* penult = segs[segs.size() - 2];
        segend* mate = appended->start;
        // Detached first so that deleting the extra segment does not free the mate, which is still
        // needed for the replacement and is deleted separately.
        appended->start = nullptr;
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\nreplacing penult seg end with mate at end");
        replace_segend(mate, penult->end, 0, 1);
        delete mate;
        // In a closed chain the extra segment's next is the first segment, so both links are
        // mended to keep the ring whole.
        penult->next = appended->next;
        if (appended->next != nullptr) appended->next->prev = penult;
        delete appended;
        segs.pop_back();
    }
    // Removes the mate's faces and returns the attribute to its owner if it was moved while they
    // were in use.
    if (restore_owner != nullptr) {
        att->set_left_face(nullptr);
        att->set_right_face(nullptr);
        if (att->entity() != restore_owner) att->move(restore_owner);
    }
    int m = static_cast<int>(segs.size());
    // Ends on different edges mean the blend runs over neighbours, so the first and last segments
    // are credited to those edges' own blends where they have one. A single segment cannot be
    // split between two and keeps its attribute.
    if (st.edge != en.edge && m > 1) {
        segs.front()->ffbl_attrib = find_ffblend(st.edge) != nullptr ? find_ffblend(st.edge) : segs.front()->ffbl_attrib;
        segs.back()->ffbl_attrib = find_ffblend(en.edge) != nullptr ? find_ffblend(en.edge) : segs.back()->ffbl_attrib;
    }
    std::vector<FACE*> faces;
    for (int k = 0; k < m; ++k) {
        // Openness concerns only the outer segments. Of three, the first gets st.open, the last
        // en.open and the middle one 0 for both; a lone segment gets both.
        FACE* f = build_sheet_face_from_ffsegment(segs[k], list, sheet, nullptr, nullptr, cvx, k == 0 ? st.open : 0,
                                                  k == m - 1 ? en.open : 0, st.mitre, en.mitre, deletions);
        // A segment may yield no face, so the face count can be lower than the segment count.
        if (f != nullptr) faces.push_back(f);
    }
    if (tracing(10)) vorn_fprintf(debug_file_ptr, "\n\tnew faces made: %s", faces.empty() ? "none" : "");
    // These steps read the end segends and so must run before the chain is freed.
    if (st.alt) do_alternative_processing(att, list, segs.front()->start, 1);
    if (en.alt) do_alternative_processing(att, list, segs.back()->end, 0);
    if (st.vertex_blend != nullptr && st.bi_blend && st.n_smooth == 1)
        check_simple_bi_blend(st.vertex_blend, st.edge, segs.front()->start, list);
    // On a closed edge both ends can share one vertex blend. The call for the start may already
    // have lost it, so the same pointer is not passed a second time.
    if (en.vertex_blend != nullptr && en.bi_blend && en.n_smooth == 1 && en.vertex_blend != st.vertex_blend)
        check_simple_bi_blend(en.vertex_blend, en.edge, segs.back()->end, list);
    // Only the faces made are recorded, so a mate finder never meets a null first face.
    if (st.edge == en.edge || m <= 1 || faces.size() < 2) {
        // With no face made, the attribute's face list is left untouched.
        if (!faces.empty()) att->set_sheet_face_list(static_cast<int>(faces.size()), faces.data());
    } else {
        // The end faces go to the blends of the edges they lie at, which for a bi-blend are not
        // both this attribute; an edge without such a blend is passed over.
        if (ATTRIB_FFBLEND* b = find_ffblend(st.edge)) b->set_sheet_face(faces.front());
        if (ATTRIB_FFBLEND* b = find_ffblend(en.edge)) b->set_sheet_face(faces.back());
    }
    // first, last and the entries of segs dangle after this; the code below uses just the coedges
    // and the face count.
    chain.free();
    // Mitres are formed last, when this blend's faces are already recorded on the attributes.
    if (st.mitre) form_mitre(st.coedge->start(), list, deletions);
    if (en.mitre) form_mitre(en.coedge->start(), list, deletions);
    return static_cast<int>(faces.size());
}
