// The sheet face of a vertex blend: the driver's entry (by the vertex's kind: a join through a
// bi-blend or roll-on vertex, one n-sided face, or nothing), the deferral of a vertex blend
// that may become a rolling ball, and the face built from the vertex segment with the markers
// the later stages read.
#include <memory>
#include <optional>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "solcore/attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Turns one vertex-blend entry of a blend list into sheet faces and hangs on them the attributes
// that tie each side back to the blended body. Control enters at make_sheet_faces_for_vertex,
// which picks a route. The n-sided route gets a vsegment, prunes its segends and lays each
// remaining one out as two neighbouring slots of a face_description, the even slot for the cross
// side and the odd one for the spring side. build_new_face makes topology from those slots and
// writes coedges back into them, so the marker steps that read them have to follow it.
extern option_header v_blend_rb_option;

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
[[noreturn]] void raise(blend_blending_error e) { sys_error(blending_error_code(e)); }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
position point_of(const VERTEX* v) { return v->geometry()->coords(); }
// The second modulo is needed because C++ keeps the sign of a negative operand: wrap(-1, 6) is 5,
// the last slot of a three-sided description, where a plain remainder would index before the
// array.
int wrap(int i, int n) { return ((i % n) + n) % n; }

bool carries_blend(const EDGE* e) { return find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) != nullptr; }

// The coedge of s's blended edge that leaves v (a closed edge as the sheet builder takes it).
COEDGE* leaving_coedge(EDGE* e, VERTEX* v, const segend* next_side) {
    COEDGE* c = e->coedge();
    if (c == nullptr) return nullptr;
    if (e->start() == e->end()) {
        // On a closed edge both coedges start and end at v, so the start vertex cannot choose
        // between them. The first coedge is kept when both tests agree, and the partner is taken
        // when just one holds, for example when the coedge forms a loop by itself but the next
        // side belongs to another edge.
        const bool a = next_side != nullptr && next_side->blend_edge == e;
        const bool b = c->next() == c;
        if (a != b) c = c->partner();
        return c;
    }
    if (c->start() != v) c = c->partner();
    return c;
}

// The working arrays of one vertex face, 2n entries each.
struct face_description {
    explicit face_description(int n2)
        : corners(n2), corner_coedges(n2, nullptr), side_coedges(n2, nullptr), side_curves(n2, nullptr),
          blend_pcurves(n2, nullptr), other_pcurves(n2, nullptr), untrimmed(n2, 0), remove(n2, 0),
          blended_coedges(n2, nullptr), cusp_faces(n2, nullptr), segends(n2, nullptr) {}
    // Gives back the use that held_pcurve took on each pcurve, so the arrays must outlive the
    // build_new_face call that reads them. A pcurve nobody else uses goes away here.
    ~face_description() {
        for (PCURVE* p : blend_pcurves)
            if (p != nullptr) p->remove();
        for (PCURVE* p : other_pcurves)
            if (p != nullptr) p->remove();
    }
    // For segend i and k = 2i, slot k describes the cross side and slot k+1 the spring side that
    // follows it. Corner k is where the cross side starts and corner k+1 where it ends. With three
    // segends the slots run 0 to 5, and the neighbour of slot 0 going backwards is slot 5.
    std::vector<position> corners;
    std::vector<COEDGE*> corner_coedges, side_coedges;
    std::vector<const curve*> side_curves;
    std::vector<PCURVE*> blend_pcurves, other_pcurves;
    std::vector<int> untrimmed, remove;
    // Filled at even slots only, like cusp_faces and segends; the odd entries stay null.
    std::vector<COEDGE*> blended_coedges;
    std::vector<FACE*> cusp_faces;
    std::vector<segend*> segends;
};

// Makes a separate PCURVE with one use already counted. A null input gives null, which the
// destructor of face_description skips.
PCURVE* held_pcurve(const pcurve* p) {
    if (p == nullptr) return nullptr;
    auto* made = new PCURVE(*p);
    made->add();
    return made;
}

// Drops the segends that give no side (no cross coedge, cross curve or spring curve); the
// flag of a side is set when one or more dropped segends stood directly before it.
std::vector<segend*> prune(vsegment* vseg, std::vector<int>& flags) {
    std::vector<segend*> all;
    // The chain may be open or closed into a ring, so the walk is limited by the number of
    // distinct segends as well as by null.
    const int n = distinct_chain_length(vseg->segends, [](segend* s) { return s->next; });
    for (segend* s = vseg->segends; s != nullptr && static_cast<int>(all.size()) < n; s = s->next) all.push_back(s);
    std::vector<segend*> kept;
    std::vector<int> before;
    bool pending = false, at_head = true;
    for (segend* s : all) {
        if (s->cross_sh_coed == nullptr && s->cross_curve == nullptr && s->spring_curve == nullptr) {
            if (!at_head) pending = true;
            delete s;
            continue;
        }
        at_head = false;
        kept.push_back(s);
        before.push_back(pending ? 1 : 0);
        pending = false;
    }
    // The sides form a ring, so segends dropped after the last kept one stand before side 0. The
    // chain A, x, B with x dropped gives flags 0, 1, while A, B, x gives 1, 0.
    if (!before.empty() && pending) before[0] = 1;
    // The links are rebuilt because they may still point at deleted segends. The result is an open
    // chain ending in null, owned by the vsegment as before; the returned vector only borrows the
    // pointers.
    for (size_t i = 0; i < kept.size(); ++i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
    vseg->segends = kept.empty() ? nullptr : kept.front();
    flags = before;
    return kept;
}

void add_cross_markers(face_description& d, int k, int n2, const std::vector<int>& flags, VERTEX* v, bool cusp) {
    COEDGE* side = d.side_coedges[k];
    EDGE* edge = side->edge();
    COEDGE* bb = d.blended_coedges[k];
    bool present = false;
    for (ATTRIB* a = find_leaf_attrib(edge, ATTRIB_XEDGE_TYPE); a != nullptr; a = find_next_leaf_attrib(a, ATTRIB_XEDGE_TYPE))
        if (static_cast<ATTRIB_XEDGE*>(a)->coedge() == bb) present = true;
    // An existing marker for the same blended coedge is left alone, so a cross edge does not
    // collect a second one.
    if (!present && bb != nullptr) {
        if (carries_blend(bb->edge()) || !cusp) {
            auto* x = new ATTRIB_XEDGE(edge, bb);
            x->set_rem_xcur(d.remove[k]);
        } else if (d.cusp_faces[k] != nullptr && edge->geometry() != nullptr && edge->geometry()->has_equation()) {
            FACE* cf = d.cusp_faces[k];
            std::unique_ptr<surface> fs(cf->geometry()->equation().make_copy());
            // The surface is turned to agree with the face's sense before the cross surface is
            // built from it; the copy keeps the body's own geometry unchanged.
            if (cf->sense() == REVERSED) fs->negate();
            std::unique_ptr<surface> aux(cross_surface(edge->geometry()->equation(), *fs));
            new ATTRIB_TAN_XEDGE(edge, bb, cf, aux.get(), nullptr);
        }
    }
    const int i = k / 2, n = n2 / 2;
    COEDGE* prev_side = d.side_coedges[wrap(k - 2, n2)];
    VERTEX* sv = side->start();
    // Slot k-2 is the preceding cross side, so a gap wider than resabs between its end and this
    // start means a spring side of real length lies between them. The vertex is marked only then,
    // only if no segend was dropped in that gap, and only once.
    if (bb != nullptr && prev_side != nullptr && !flags[i] && (point_of(sv) - point_of(prev_side->end())).len() > resabs &&
        find_leaf_attrib(sv, ATTRIB_ADJFACE_TYPE) == nullptr)
        new ATTRIB_ADJFACE(sv, face_of(bb->partner()), par_pos(0, 0));
    COEDGE* next_side = d.side_coedges[wrap(k + 2, n2)];
    VERTEX* ev = side->end();
    // The same test at the far end. Dropped segends after side i are recorded on side i+1, hence
    // the flag index is one further on, wrapping to 0 after the last side.
    if (bb != nullptr && next_side != nullptr && !flags[wrap(i + 1, n)] &&
        (point_of(ev) - point_of(next_side->start())).len() > resabs && find_leaf_attrib(ev, ATTRIB_ADJFACE_TYPE) == nullptr)
        new ATTRIB_ADJFACE(ev, face_of(bb), par_pos(0, 0));
    (void)v;
}

}  // namespace

std::optional<par_pos> zero_radius_face_params(const segend* s, const surface* vertex_surface, const VERTEX* w) {
    // The cross side is a point: the middle of its pcurve, or the surface's parameters at the
    // sheet vertex there, which are the same point's.
    if (s != nullptr && s->vbl_cross_pcurve != nullptr)
        return s->vbl_cross_pcurve->eval_position(s->vbl_cross_pcurve->param_range().mid_pt());
    if (vertex_surface != nullptr && w != nullptr && w->geometry() != nullptr)
        return vertex_surface->param(w->geometry()->coords());
    return std::nullopt;
}

// Returns 1 when the blend should wait. That needs exactly three edges, each with a listed
// face-face blend of nonzero first size, at least one of which has no faces yet, and, at a univex
// vertex, a single largest size. Elsewhere the size test is skipped and lbu stays true.
int rb_vertex_blend_defer(VERTEX* v, const ENTITY_LIST& list) {
    if (v == nullptr || num_edges_at_vertex(v) != 3) return 0;
    const bool univex = vertex_univex(v);
    bool lbu = true, all_ev = true, have_size = false;
    double bl_size = 0.0;
    COEDGE* first = v->edge() != nullptr ? v->edge()->coedge() : nullptr;
    // The walk needs a coedge that leaves v.
    if (first != nullptr && first->start() != v) first = first->partner();
    if (first == nullptr) return 0;
    bool stop = false;
    walk_round_vertex(first, v, walk_error(), [&](COEDGE* c) {
        ATTRIB_BLEND* att = blended_in_list(c->edge(), list);
        if (att == nullptr || !is_ATTRIB_FFBLEND(att) || static_cast<ATTRIB_FFBLEND*>(att)->blend_size(1) == 0.0) {
            stop = true;
            return false;
        }
        if (att->nfaces() <= 0) all_ev = false;
        if (univex) {
            const double size = static_cast<ATTRIB_FFBLEND*>(att)->blend_size(1);
            if (!have_size) {
                bl_size = size;
                // Keeps the running maximum and whether it is unique within resabs. Sizes 2, 5, 5
                // end with lbu false; 5, 5, 8 turn it false at the second edge and true again at
                // the third.
                have_size = true;
            } else if (size > bl_size + resabs) {
                bl_size = size;
                lbu = true;
            } else if (size > bl_size - resabs) {
                lbu = false;
            }
        }
        return true;
    });
    if (stop) return 0;
    const int result = lbu && !all_ev;
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "\nrb_vertex_blend_defer returns %s (lbu %s all_ev %s)", result ? "T" : "F",
                     lbu ? "T" : "F", all_ev ? "T" : "F");
    return result;
}

FACE** build_sheet_faces_from_v_segment(vsegment* vseg, BODY* sheet, int* n_out, ENTITY_LIST& deleted) {
    VERTEX* v = static_cast<VERTEX*>(vseg->vbl_attrib->entity());
    const bool cusp = cuspate(v);
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\nbuild_sheet_face(s)_from_v_segment");
    std::vector<int> flags;
    std::vector<segend*> sides = prune(vseg, flags);
    const int n = static_cast<int>(sides.size());
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\tn_sides is %d", n);
    // Pruning can empty the chain, and the modulo by n below needs at least one side.
    if (n == 0) raise(BL_NOT_IMPLEM);
    const int n2 = 2 * n;
    face_description d(n2);
    surface* vsurf = vseg->vbl_geom != nullptr ? vseg->vbl_geom->blend_surf : nullptr;
    for (int i = 0; i < n; ++i) {
        segend* s = sides[i];
        const int k = 2 * i;
        d.segends[k] = s;
        d.side_coedges[k] = s->cross_sh_coed;
        COEDGE* c = s->blend_edge != nullptr ? leaving_coedge(s->blend_edge, v, sides[(i + 1) % n]) : nullptr;
        if (c == nullptr) raise(BL_BAD_VBL_BNDRY);
        if (cusp && !carries_blend(c->edge())) {
            // Since c leaves v, p and q are the coedges leaving v on either side of it. An
            // unblended edge at a cuspate vertex is accepted only between two blended ones, and
            // the reflex test then picks which of its two faces is kept for the tangent marker.
            COEDGE* p = c->previous() != nullptr ? c->previous()->partner() : nullptr;
            COEDGE* q = c->partner() != nullptr ? c->partner()->next() : nullptr;
            if (p == nullptr || q == nullptr || !carries_blend(p->edge()) || !carries_blend(q->edge())) raise(BL_NOT_IMPLEM);
            d.cusp_faces[k] = reflex(p->partner(), c, 1) ? face_of(c) : face_of(c->partner());
        }
        const bool fwd = c->sense() == FORWARD;
        d.blended_coedges[k] = c;
        // The intercepts are left and right relative to the edge, so the sense of the leaving
        // coedge decides which one comes first round the face.
        d.corner_coedges[k] = fwd ? s->right_intercept.sheet_vtx : s->left_intercept.sheet_vtx;
        d.corner_coedges[k + 1] = fwd ? s->left_intercept.sheet_vtx : s->right_intercept.sheet_vtx;
        bool geometry_in_edge = false;
        if (s->cross_sh_coed == nullptr) {
            d.side_curves[k] = s->cross_curve;
            d.remove[k] = s->rem_cross_cur;
        } else if (s->cross_curve != nullptr) {
            EDGE* xe = s->cross_sh_coed->edge();
            auto* x = static_cast<ATTRIB_XEDGE*>(find_leaf_attrib(xe, ATTRIB_XEDGE_TYPE));
            // Here the existing cross edge receives its curve and both its coedges their pcurves
            // directly. The pcurve slots for this side are then left null, so build_new_face is
            // not handed the same geometry again.
            if (x != nullptr && x->rem_xcur()) {
                xe->set_geometry(make_curve(*s->cross_curve));
                xe->set_sense(REVERSED);
                if (s->vbl_cross_pcurve != nullptr) s->cross_sh_coed->set_geometry(new PCURVE(*s->vbl_cross_pcurve));
                if (s->cross_pcurve != nullptr && s->cross_sh_coed->partner() != nullptr)
                    s->cross_sh_coed->partner()->set_geometry(new PCURVE(*s->cross_pcurve));
                d.untrimmed[k] = 1;
                d.untrimmed[k + 1] = 1;
                geometry_in_edge = true;
            }
        }
        d.side_curves[k + 1] = s->spring_curve;
        if (!geometry_in_edge) {
            d.blend_pcurves[k] = held_pcurve(s->vbl_cross_pcurve);
            d.other_pcurves[k] = held_pcurve(s->cross_pcurve);
        }
        d.blend_pcurves[k + 1] = held_pcurve(s->vbl_spring_pcurve);
        d.other_pcurves[k + 1] = held_pcurve(s->spring_pcurve);
        const bool by_right = fwd || d.cusp_faces[k] != nullptr;
        if (d.corner_coedges[k] == nullptr) d.corners[k] = by_right ? s->right_intercept.pos : s->left_intercept.pos;
        if (d.corner_coedges[k + 1] == nullptr) d.corners[k + 1] = by_right ? s->left_intercept.pos : s->right_intercept.pos;
        // With neither coedge nor curve the cross side has shrunk to a point. On a parametric
        // surface the spring slots on both sides of it are flagged: for k = 0 of six slots, these
        // are 1 and 5.
        if (d.side_coedges[k] == nullptr && d.side_curves[k] == nullptr && vsurf != nullptr && vsurf->parametric()) {
            d.untrimmed[k + 1] = 1;
            d.untrimmed[wrap(k - 1, n2)] = 1;
        }
    }
    // The odd entries of side_coedges are all null up to here. The marker loop below depends on
    // this call filling them in.
    FACE* face = build_new_face(n2, d.untrimmed.data(), d.corners.data(), d.side_curves.data(), d.blend_pcurves.data(),
                                d.other_pcurves.data(), vsurf, sheet, d.corner_coedges.data(), d.side_coedges.data(),
                                deleted);
    if (face == nullptr) raise(BL_NOT_IMPLEM);
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\nnew face made for vertex blend is ");
        debug_pointer(face, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    for (int i = 0; i < n; ++i) {
        const int k = 2 * i;
        segend* s = d.segends[k];
        if (d.side_coedges[k] != nullptr) {
            add_cross_markers(d, k, n2, flags, v, cusp);
        } else if (d.side_coedges[k + 1] != nullptr) {
            // A zero-radius blend at this corner: the sheet vertex records the edge point and
            // the face parameters there.
            VERTEX* w = d.side_coedges[k + 1]->start();
            const std::optional<par_pos> uv = zero_radius_face_params(s, vsurf, w);
            if (tracing(30)) {
                vorn_fprintf(debug_file_ptr, "\n\tRecording zero radius blend on edge ");
                debug_pointer(s->blend_edge, debug_file_ptr);
                vorn_fprintf(debug_file_ptr, " at sheet vertex ");
                debug_pointer(w, debug_file_ptr);
                vorn_fprintf(debug_file_ptr, "\n\tEdge par %g", double(s->left_intercept.edge_par));
                if (uv) vorn_fprintf(debug_file_ptr, "\n\tFace par (%g, %g)", uv->u, uv->v);
            }
            new ATTRIB_XVERTED(w, s->blend_edge, s->left_intercept.edge_par, uv ? *uv : NULL_REF);
        }
        if (d.side_coedges[k + 1] != nullptr) {
            COEDGE* bb = d.blended_coedges[k];
            COEDGE* lateral = bb;
            // On a closed edge both ends are v, so the start test fails and the coedge chosen
            // earlier is kept.
            if (bb != nullptr && bb->start() != v && bb->end() == v) lateral = bb->partner();
            new ATTRIB_SPRING(d.side_coedges[k + 1]->edge(), face_of(lateral), s->spring_aux_surf, nullptr, nullptr);
        }
    }
    *n_out = 1;
    cleanup_sheet_face(face);
    // The caller receives this array and must free it with delete[]; make_sheet_faces_for_vertex
    // does so through its unique_ptr.
    FACE** result = new FACE*[1];
    result[0] = face;
    return result;
}

int make_vertex_blend_sheet_faces(ENTITY_LIST& list, ATTRIB_BLEND* vbl_att, BODY* sheet, ENTITY_LIST& deleted,
                                  FACE*** faces) {
    std::unique_ptr<vsegment> vseg(vertex_blend_vsegment(list, static_cast<ATTRIB_VBLEND*>(vbl_att)));
    if (!vseg) raise(BL_NOT_IMPLEM);
    int n = 0;
    *faces = build_sheet_faces_from_v_segment(vseg.get(), sheet, &n, deleted);
    for (int i = 0; i < n; ++i) new ATTRIB_EXPBLEND((*faces)[i], vbl_att, bl_ed_undefined_cvxty);
    return n;
}

void make_sheet_faces_for_vertex(ENTITY_LIST& list, int index, int count, BODY* sheet, ENTITY_LIST& deleted) {
    ENTITY* entry = list[index];
    if (entry == nullptr || entry == LIST_ENTRY_DELETED || !is_ATTRIB_VBLEND(entry)) return;
    auto* att = static_cast<ATTRIB_VBLEND*>(entry);
    if (!is_VERTEX(att->entity())) return;
    auto* v = static_cast<VERTEX*>(att->entity());
    if (tracing(16)) vorn_fprintf(debug_file_ptr, "\n\nmake_sheet_faces_for_vertex (%d in list) ", index);
    FACE** faces = nullptr;
    int n = 0;
    switch (att->bl_v_prop()) {
        case bl_v_bi_blend:
        case bl_v_roll_on:
            n = do_rollon_or_bi_blend_vertex(list, att, sheet, deleted, &faces);
            break;
        case bl_v_unset:
        case bl_v_blend:
            // A deferred entry moves to the end of the list and gets no faces in this call, so it
            // has to be visited again later. The position limit keeps two waiting vertices from
            // putting each other off forever: with count 4, an entry at position 12 or beyond is
            // built as it stands.
            if (v_blend_rb_option.on() && rb_vertex_blend_defer(v, list) && list.lookup(att) < 3 * count) {
                if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\n****deferring vertex blend****\n");
                move_bl_attrib_to_list_end(att, list, nullptr);
                return;
            }
            if (num_edges_at_vertex(v) == 2) raise(BL_BAD_VBL_BNDRY);
            n = make_vertex_blend_sheet_faces(list, att, sheet, deleted, &faces);
            break;
        default:
            break;
    }
    // Takes ownership for both routes that make faces. For other vertex kinds the pointer is still
    // null, and nothing is stored or freed.
    std::unique_ptr<FACE*[]> owned(faces);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n%d faces made are", n);
    if (faces != nullptr && n > 0) att->set_sheet_face_list(n, faces);
}
