// A bi-blend vertex whose two edge blends do not meet in one sheet end: one of the two blends is
// run round the vertex as a chain of segments between the two ends, its gaps filled, and each
// segment made a sheet face; a z configuration (two bi-blend vertices at the ends of one
// blended edge, one face) hands that face to the edge's blend.
#include <memory>
#include <vector>

#include "rondix/bi_blend_chain.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/gap_filling.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Builds the chain in a fixed order: a blend is taken off its edge and given the mate's faces and
// a plane at the vertex, its segments are made, and it goes back before any gaps are filled along
// a spine line. Faces are built only if no gap filling failed. check_z_config comes last and needs
// the blends back on their edges, because it reads the edge from the attribute. Guard structs undo
// the set-up and free the segments on early returns too. The mates and the face array go back to
// the caller.
bool tracing(int level) { return blend1_module_header.on(level); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// While the chain is built along it, the edge blend is off its edge and carries the faces and
// plane of the piece; this puts it back (faces and plane cleared, a variable blend's geometry
// dropped) on every path.
struct unhooked_blend {
    ATTRIB_FFBLEND* att = nullptr;
    ENTITY* owner = nullptr;
    bool off = false;
    // The owner is read here, while the attribute still sits on its edge, because rehook needs it
    // after the attribute has been taken off. The attribute must not be null.
    unhooked_blend(ATTRIB_FFBLEND* a) : att(a), owner(a->entity()) {}
    void unhook() {
        // The flag makes repeated calls harmless: a blend already off stays off, and rehook
        // likewise does nothing for one that is in place.
        if (off) return;
        att->unhook();
        off = true;
    }
    void rehook() {
        if (!off) return;
        att->move(owner);
        off = false;
    }
    void reset() {
        att->set_left_face(nullptr);
        att->set_right_face(nullptr);
        att->set_def_plane(NULL_REF);
        if (is_ATTRIB_VAR_BLEND(att)) static_cast<ATTRIB_VAR_BLEND*>(att)->remove_geometry();
    }
    ~unhooked_blend() {
        // The blend returns to its edge first and is cleared second. The clearing runs even if
        // unhook was never called, so merely making this guard means the blend's faces and plane
        // are cleared at the end of the scope.
        rehook();
        reset();
    }
};

// Owns the blend geometry for one scope and gives it up through remove(), not delete.
struct held_geometry {
    ffblend_geom* g = nullptr;
    ~held_geometry() {
        if (g != nullptr) g->remove();
    }
};

// Owns a chain until first is set to null, which is how chain_along hands its result out. In
// run_blend_round_bi_blend_vertex the guard keeps the chain to the end, so no segment may be used
// after that call.
struct held_chain {
    ffsegment* first = nullptr;
    ~held_chain() { free_ffseg_chain(first); }
};

std::vector<ffsegment*> pieces_of(ffsegment* first) {
    std::vector<ffsegment*> all;
    // The count caps the walk, so a chain that links back on itself cannot keep the loop running.
    const int n = distinct_chain_length(first, [](ffsegment* s) { return s->next; });
    for (ffsegment* s = first; s != nullptr && static_cast<int>(all.size()) < n; s = s->next) all.push_back(s);
    return all;
}

// A null end counts as not lying in both faces, so it does not make chain_along reject the chain.
bool both_in_face(const segend* s) {
    return s != nullptr && s->left_intercept.si_rel == si_in_face && s->right_intercept.si_rel == si_in_face;
}

// Sets the blend up for a piece between the two faces of the mate, with the vertex's plane.
void set_up_for_piece(unhooked_blend& held, segend* mate, const plane& def_plane, segend* start, segend* end) {
    FACE* left = face_from_segend(mate, 1);
    FACE* right = face_from_segend(mate, 0);
    // The result is dropped. The call has to stay ahead of unhook, while the blend still has its
    // edge.
    held.att->cvxty();
    held.unhook();
    held.att->set_left_face(left);
    held.att->set_right_face(right);
    held.att->set_def_plane(def_plane);
    if (is_ATTRIB_VAR_BLEND(held.att)) {
        auto* var = static_cast<ATTRIB_VAR_BLEND*>(held.att);
        // Old geometry belongs to the earlier faces, so it is dropped before the range is worked
        // out again from the new pair. The start is null when the chain is built from the end mate
        // alone.
        var->remove_geometry();
        var->update_v_range_from_faces(start, end);
    }
}

// The chain along the blend between the given ends; null (with everything it made freed) when
// there is no geometry, no chain or the chain's outer end lies in both faces.
ffsegment* chain_along(unhooked_blend& held, segend* start, segend* end, bool from_end) {
    // Expects set_up_for_piece to have run. The geometry is needed only while the segments are
    // made and is released on return, whether or not a chain comes out.
    held_geometry geom;
    geom.g = make_ffblend_geometry(held.att, 0, 0, start, end);
    if (geom.g == nullptr) return nullptr;
    held_chain chain;
    chain.first = edge_ffblend_segments(geom.g, held.att, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    if (chain.first == nullptr) return nullptr;
    if (!from_end && both_in_face(chain.first->start)) return nullptr;
    // From the end, the test applies only to a chain of one segment; a longer chain passes without
    // it.
    if (from_end && chain.first->next == nullptr && both_in_face(chain.first->end)) return nullptr;
    // Success puts the blend back at once. The failure returns above leave that to the guard's
    // destructor in the caller.
    held.rehook();
    ffsegment* result = chain.first;
    chain.first = nullptr;
    return result;
}

// Closes the gaps between the chain's pieces up to the end mate; 0 when one stayed open.
int fill_gaps_up_to(ffsegment* first, segend* end_mate, unhooked_blend& held, const straight& spine) {
    std::vector<ffsegment*> pieces = pieces_of(first);
    // A temporary last piece carries the end mate, so the loop below treats the space between the
    // real chain and the mate like a gap between two segments.
    auto closing = std::make_unique<ffsegment>(pieces.back(), nullptr, nullptr, nullptr, nullptr, end_mate, nullptr);
    pieces.back()->next = closing.get();
    pieces.push_back(closing.get());
    auto place = [&](segend* s) {
        if (s == nullptr) return;
        s->spine_pos = pos_from_segend(s);
        // The spine has scale 1, so these parameters are lengths along it and can be compared with
        // resabs directly.
        s->spine_par = spine.param(s->spine_pos);
    };
    for (ffsegment* p : pieces) {
        place(p->start);
        place(p->end);
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\nbi-blend chain before filling gaps:");
        debug_ffseg_chain(first, debug_file_ptr);
    }
    int ok = 1;
    ENTITY_LIST no_list;
    held.unhook();
    // The vector was taken before any filling, so pieces put in by the gap filler are not visited;
    // only the original neighbours are compared.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        ffsegment* p = pieces[i];
        if (p->end == nullptr || pieces[i + 1]->start == nullptr) continue;
        // Ends at 2.0 and 2.5 on the spine differ by 0.5 and are filled; ends within resabs count
        // as touching. The filler is called before ok is tested, so one failure does not stop the
        // later gaps from being tried.
        if (std::abs(double(p->end->spine_par) - double(pieces[i + 1]->start->spine_par)) > resabs)
            ok = fill_gap_in_chain(p, held.att, no_list) && ok;
    }
    held.rehook();
    // The gap filler may have put pieces before the closing one: it ends the chain wherever it is.
    ffsegment* before = closing->prev;
    if (before != nullptr) before->next = nullptr;
    // The mate belongs to the caller, which goes on using it, so the closing piece gives up its
    // start before it is destroyed on return.
    closing->start = nullptr;
    return ok;
}

}  // namespace

// Returns the number of segments for which a face was tried, that number negated for a z
// configuration, or 0 on failure. Entries of the face array can be null where no face came out.
// The array is allocated here and passes to the caller. A mate that comes in null may come back
// set, and is then the caller's to free.
int run_blend_round_bi_blend_vertex(const bi_blend_ends& ends, ENTITY_LIST& list, BODY* sheet, ENTITY_LIST& deleted,
                                    segend*& start_mate, segend*& end_mate, FACE*** faces) {
    VERTEX* v = static_cast<VERTEX*>(ends.vbl_att->entity());
    // The plane stands at the start of the first coedge with its normal against that coedge's
    // direction. For a start at the origin heading along (1,0,0) the normal is (-1,0,0), and a
    // point at (2,0,0) gets spine parameter -2.
    const plane def_plane(coedge_start_pos(ends.first_c), -coedge_start_dir(ends.first_c));
    const straight spine(def_plane.root_point(), def_plane.normal(), 1.0);
    int ok = 1;
    held_chain chain;
    unhooked_blend first_held(ends.first_att);
    // The start mate was found on the last coedge's edge, so the chain setting off from it runs
    // along the first blend. With only an end mate, the last blend is used instead.
    if (start_mate != nullptr) {
        if (face_from_segend(start_mate, 1) == nullptr || face_from_segend(start_mate, 0) == nullptr) return 0;
        set_up_for_piece(first_held, start_mate, def_plane, start_mate, end_mate);
        chain.first = chain_along(first_held, start_mate, end_mate, /*from_end=*/false);
        if (chain.first == nullptr) return 0;
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\nreplacing segend with mate at start");
        replace_segend(start_mate, chain.first->start, 1, 0);
        if (end_mate != nullptr) {
            ok = fill_gaps_up_to(chain.first, end_mate, first_held, spine);
            if (tracing(30))
                vorn_fprintf(debug_file_ptr, "\n\nreplacing segend with mate at end* (last_fwd %s)", ends.last_fwd ? "T" : "F");
            // The chain is walked afresh because the gap filler may have added pieces, so its last
            // piece can differ from the one before filling.
            replace_segend(end_mate, pieces_of(chain.first).back()->end, 1, 0);
        }
    } else if (end_mate != nullptr) {
        // This guard ends with the branch, so the last blend is cleared again before mates are
        // looked up and faces are made.
        unhooked_blend last_held(ends.last_att);
        set_up_for_piece(last_held, end_mate, def_plane, nullptr, end_mate);
        chain.first = chain_along(last_held, nullptr, end_mate, /*from_end=*/true);
        if (chain.first == nullptr) return 0;
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\nafter building seg chain from end, chain is:\n");
            debug_ffseg_chain(chain.first, debug_file_ptr);
        }
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, "\n\nreplacing segend with mate at end (last_fwd %s)", ends.last_fwd ? "T" : "F");
        replace_segend(end_mate, pieces_of(chain.first).back()->end, 1, 0);
    } else {
        return 0;
    }
    // Taken after the filling, so n and last include the pieces that closed gaps.
    std::vector<ffsegment*> pieces = pieces_of(chain.first);
    const int n = static_cast<int>(pieces.size());
    ffsegment* last = pieces.back();
    if (end_mate == nullptr) {
        // With no mate at this end, one is sought on the other blend. It is stored through the
        // reference, so the caller's holder frees it.
        end_mate = look_ahead_for_mate(v, ends.first_c->edge(), last->end, ends.last_att, list, NULL_REF);
        if (end_mate != nullptr) {
            if (tracing(20))
                vorn_fprintf(debug_file_ptr, "\n\nafter look_ahead, replacing segend with \n\tnew end mate (first_fwd %s)",
                             ends.first_fwd ? "T exch" : "F");
            replace_segend(end_mate, last->end, 1, 0);
        }
    }
    if (start_mate == nullptr) {
        start_mate = look_ahead_for_mate(v, ends.last_c->edge(), chain.first->start, ends.first_att, list, NULL_REF);
        if (start_mate != nullptr) {
            if (tracing(20))
                vorn_fprintf(debug_file_ptr, "\n\nafter look_ahead, replacing segend with \n\tnew start mate (last_fwd %s)",
                             ends.last_fwd ? "T" : "F exch");
            replace_segend(start_mate, chain.first->start, 1, 0);
        }
    }
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nbefore making faces, %d segs in bi-blend chain\n", n);
    // A failed filling gives up here, before the array exists, so the caller's face pointer keeps
    // its earlier value.
    if (!ok) return 0;
    const bl_ed_convexity cvx = ends.first_att->cvxty();
    auto* made = new FACE*[n];
    // Entries are cleared first because the array is handed over before any face is built.
    for (int i = 0; i < n; ++i) made[i] = nullptr;
    *faces = made;
    for (int i = 0; i < n; ++i) {
        made[i] = build_sheet_face_from_ffsegment(pieces[i], list, sheet, ends.first_c, ends.last_c, cvx, 0, 0, 0, 0,
                                                  deleted);
        // The attribute is kept in no variable: it is attached to the face, where check_z_config
        // looks it up to point it at the edge's blend.
        if (made[i] != nullptr) new ATTRIB_EXPBLEND(made[i], ends.vbl_att, cvx);
    }
    if (tracing(10)) vorn_fprintf(debug_file_ptr, "\n\tnew faces made: %s", n == 0 ? "none" : "");
    int z = check_z_config(ends.first_c, ends.vbl_att, ends.first_att, chain.first->start, list, n, made);
    // The last coedge is tried only if the first gave no z, because a hit has already given the
    // single face away.
    if (!z) z = check_z_config(ends.last_c, ends.vbl_att, ends.last_att, last->end, list, n, made);
    if (z && tracing(20)) vorn_fprintf(debug_file_ptr, "\nz-config found\n");
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\ndo_rollon_or_bi_blend_vertex returning with %d faces\n", n);
    // A z needs exactly one face, so the negative result is -1.
    return z ? -n : n;
}

// Returns 1 after giving the single face to the edge's blend, otherwise 0. Each return of 0 comes
// before the first change, so a failed check leaves faces and attributes as they were.
int check_z_config(COEDGE* this_coedge, ATTRIB_BLEND* vbl_att, ATTRIB_BLEND* edge_att, segend* seg,
                   const ENTITY_LIST& list, int n_faces_made, FACE** faces) {
    if (this_coedge == nullptr || vbl_att == nullptr || edge_att == nullptr || seg == nullptr || faces == nullptr)
        return 0;
    VERTEX* v = static_cast<VERTEX*>(vbl_att->entity());
    if (!is_EDGE(edge_att->entity())) return 0;
    EDGE* e = static_cast<EDGE*>(edge_att->entity());
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncheck_z_config called for bi-blend vertex \n\tn_faces_made=%d", n_faces_made);
    // A negative count is the mark set at the end of this function, so a vertex that has already
    // given up its face is not handled again.
    if (vbl_att->nfaces() < 0) return 0;
    VERTEX* w = e->start() == v ? e->end() : e->start();
    ATTRIB_BLEND* other = blended_in_list(w, list);
    auto is_bi = [](ATTRIB_BLEND* b) {
        return b != nullptr && is_ATTRIB_VBLEND(b) && static_cast<ATTRIB_VBLEND*>(b)->is_bi_blend();
    };
    if (n_faces_made != 1 || !is_bi(vbl_att) || !is_bi(other)) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tn_faces_made=%d\n\tone or both bi-blends not simple", n_faces_made);
        return 0;
    }
    COEDGE* before = this_coedge->previous();
    // The z can turn either way. If the coedge before this one has no blend in the list, the near
    // coedge is the partner's previous and the far one is that unblended coedge. Otherwise they
    // are the next coedge and the partner's next.
    const bool opp_zee = before != nullptr && blended_in_list(before->edge(), list) == nullptr;
    COEDGE* near_c = opp_zee ? (this_coedge->partner() != nullptr ? this_coedge->partner()->previous() : nullptr)
                             : this_coedge->next();
    COEDGE* far_c = opp_zee ? before : (this_coedge->partner() != nullptr ? this_coedge->partner()->next() : nullptr);
    FACE* near_face = near_c != nullptr ? face_of(near_c->partner()) : nullptr;
    LOOP* far_loop = far_c != nullptr && far_c->partner() != nullptr ? far_c->partner()->loop() : nullptr;
    if (near_face == nullptr || far_loop == nullptr) return 0;
    auto on_far_loop = [&](const intercept& i) {
        return i.si_rel == si_on_edge && i.si_ent != nullptr && is_COEDGE(i.si_ent) &&
               static_cast<COEDGE*>(i.si_ent)->loop() == far_loop;
    };
    // The near side may be named by the face itself or by a coedge lying in it.
    auto names_near = [&](const intercept& i) {
        if (i.si_ent == near_face) return true;
        return i.si_ent != nullptr && is_COEDGE(i.si_ent) && face_of(static_cast<COEDGE*>(i.si_ent)) == near_face;
    };
    // One intercept must lie on an edge of the far loop while the other names the near face; which
    // of them is left does not matter.
    const bool holds = (on_far_loop(seg->left_intercept) && names_near(seg->right_intercept)) ||
                       (on_far_loop(seg->right_intercept) && names_near(seg->left_intercept));
    if (!holds) return 0;
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\nz_config bi_blend found: removed att %d (e) %d (v)", list.lookup(edge_att),
                     list.lookup(other));
    FACE* face = faces[0];
    if (face == nullptr) return 0;
    edge_att->set_sheet_face(face);
    if (auto* exp = static_cast<ATTRIB_EXPBLEND*>(find_leaf_attrib(face, ATTRIB_EXPBLEND_TYPE)))
        exp->set_imp_blend(edge_att);
    LOOP* loop = face->loop();
    if (loop != nullptr && loop->start() != nullptr) {
        walk_loop(loop->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
            auto* x = static_cast<ATTRIB_XEDGE*>(find_leaf_attrib(c->edge(), ATTRIB_XEDGE_TYPE));
            if (x == nullptr || x->coedge() == nullptr) return true;
            COEDGE* r = x->coedge();
            // A reference to the blended edge itself moves to the coedge on its other side. Any
            // other reference moves to the coedge of the blended edge that starts at the same
            // vertex, tried first on the edge's own coedge and then on its partner.
            if (r->edge() == e) {
                x->set_coedge(r->partner());
            } else {
                COEDGE* along = e->coedge();
                if (along != nullptr && along->start() != r->start()) along = along->partner();
                if (along != nullptr) x->set_coedge(along);
            }
            return true;
        });
    }
    // Both vertices give up their face lists, since the face now belongs to the edge's blend.
    vbl_att->set_sheet_face_list(-1, nullptr);
    other->set_sheet_face_list(-1, nullptr);
    return 1;
}
