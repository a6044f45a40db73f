// The vertex segment of a vertex blend: one segend per edge round the vertex (the end of the
// blended edge's sheet there, or an empty placeholder), checked, turned into boundary records,
// given boundary curves and a surface, and the results copied back into the segends.
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

// Builds the vertex segment in one pass round the vertex and one round trip through boundary
// records. vertex_blend_vsegment collects segends in a ring, counts the joins where neighbouring
// corners meet, and remembers the two coedges that a rolling ball would need.
// make_vseg_chain_from_seg_chain then turns the ring into records in the same order, the attribute
// finds curves and a surface for them, and transfer_vseg_chain copies the results back by position
// and frees the records. The ring and the geometry stay with local owners until the last check has
// passed, and only then go to the new vsegment.
extern option_header v_blend_nsurf_option;

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
[[noreturn]] void raise(blend_blending_error e) { sys_error(blending_error_code(e)); }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }
// Needs a vertex that has geometry; there is no test for a missing point.
position point_of(const VERTEX* v) { return v->geometry()->coords(); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
bool forward(const COEDGE* c) { return c->sense() == FORWARD; }

// False for null and for the placeholder of an unblended edge, which has neither a sheet coedge
// nor a cross curve.
bool has_corners(const segend* s) { return s != nullptr && (s->cross_sh_coed != nullptr || s->cross_curve != nullptr); }

// Where the side of this segend ends, going round the ring. A sheet vertex takes precedence;
// without one, a forward coedge ends at the left intercept and a reversed one at the right, the
// mirror image of start_corner.
position end_corner(const segend* s, const COEDGE* c) {
    if (s->cross_sh_coed != nullptr) return point_of(s->cross_sh_coed->end());
    return forward(c) ? s->left_intercept.pos : s->right_intercept.pos;
}
position start_corner(const segend* s, const COEDGE* c) {
    if (s->cross_sh_coed != nullptr) return point_of(s->cross_sh_coed->start());
    return forward(c) ? s->right_intercept.pos : s->left_intercept.pos;
}

// The segend ring under construction, freed unless handed on.
struct segend_ring {
    segend* first = nullptr;
    segend* last = nullptr;
    ~segend_ring() {
        for (segend* s = first; s != nullptr;) {
            segend* n = s->next;
            delete s;
            s = n;
        }
    }
    // The link is cleared first, so the chain ends in null whatever the segend was linked to
    // before.
    void append(segend* s) {
        s->next = nullptr;
        if (first == nullptr)
            first = s;
        else
            last->next = s;
        last = s;
    }
    // Empties the ring as it hands the chain over, so the destructor then finds nothing to free.
    segend* release() {
        segend* f = first;
        first = last = nullptr;
        return f;
    }
};

// A vsegend chain, freed unless handed on.
struct vsegend_chain {
    vsegend* first = nullptr;
    ~vsegend_chain() { delete_vsegend_chain(first); }
};

// Returns a copy that the caller owns, turned round for a reversed face so that its normal agrees
// with the face's; null when the face has no equation.
surface* copy_face_surface(FACE* f) {
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    surface* s = f->geometry()->equation().make_copy();
    if (f->sense() == REVERSED) s->negate();
    return s;
}

ATTRIB_FFBLEND* ffblend_of(EDGE* e) { return e != nullptr ? find_ffblend(e) : nullptr; }

// The face that the spring after an unblended edge's cusp segend lies on: the face of its left
// intercept (a point in the face that wraps round a reflex corner, or on a smooth edge of it).
// `face_from_segend` is not asked: it takes a segend whose two intercepts have no sheet vertex
// yet (as here, before the sheet face is built) for a zero-width one and answers none, and
// the spring then had no surface and no curve, so the patch lost that side.
FACE* cusp_mate_spring_face(segend* s) {
    // Two intercepts at the same point bound no side, so no spring leaves from there.
    if ((s->left_intercept.pos - s->right_intercept.pos).len() < resabs) return nullptr;
    ENTITY* on = s->left_intercept.si_ent;
    if (on == nullptr) return nullptr;
    if (is_FACE(on)) return static_cast<FACE*>(on);
    return is_COEDGE(on) && smooth_intercept(s->left_intercept) ? face_of(static_cast<COEDGE*>(on)) : nullptr;
}

// The extra segend of a cusp between two blended edges: where this_coed's blend and the next
// one round the vertex (nc) part at a reflex corner, the two cusp intercepts bound a side of
// their own. Null when the blends do not part there or an intercept is missing.
segend* cusp_between_blends(ATTRIB_VBLEND* vbl_att, const ENTITY_LIST& list, COEDGE* this_coed, COEDGE* nc,
                            const segend* seg) {
    ATTRIB_BLEND* blend2 = blended_in_list(nc->edge(), list);
    if (blend2 == nullptr || !is_ATTRIB_FFBLEND(blend2)) return nullptr;
    FACE* f = face_of(this_coed);
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    const unit_vector normal = coedge_start_norm(this_coed);
    // The size of the sine of the angle between the two edges, measured in the tangent plane of
    // the face: 0.5 for edges at 30 degrees.
    const double x = std::fabs((coedge_start_dir(nc) * coedge_start_dir(this_coed)) % normal);
    // Blend size times that sine is how far the blend reaches sideways. A size of 2 at 30 degrees
    // gives 1 and passes, while almost tangent edges fall below resabs and get no extra side.
    if (!(static_cast<ATTRIB_FFBLEND*>(blend2)->blend_size(1) * x > resabs) || !reflex(nc->partner(), this_coed, 1))
        return nullptr;
    intercept first, second;
    FACE* first_face = nullptr;
    FACE* second_face = nullptr;
    if (!find_cuspate_incpt(vbl_att, list, this_coed, 0, first, first_face) ||
        !find_cuspate_incpt(vbl_att, list, nc, 1, second, second_face))
        return nullptr;
    // The left end comes from this_coed's blend and the right end from the next one. Vertex and
    // edge are taken from seg, since make_vseg_chain_from_seg_chain raises an error for a segend
    // without an edge.
    auto* extra = new segend();
    extra->left_intercept = first;
    extra->right_intercept = second;
    extra->blend_vertex = seg->blend_vertex;
    extra->blend_edge = seg->blend_edge;
    return extra;
}

// The segend of an unblended edge at a cuspate vertex, from the blends beside it; with two
// unblended edges side by side the second is named through skip_to and taken with the first.
segend* cusp_mate_for_unblended_edge(ATTRIB_VBLEND* vbl_att, const ENTITY_LIST& list, COEDGE* this_coed, COEDGE* nc,
                                     COEDGE*& skip_to) {
    // nn lies on one side of this edge round the vertex and nc on the other. nn must be blended,
    // so of two unblended neighbours the pair is handled from the one that has a blend behind it.
    COEDGE* nn = this_coed->partner() != nullptr ? this_coed->partner()->next() : nullptr;
    if (nn == nullptr || nc == nullptr || blended_in_list(nn->edge(), list) == nullptr) return nullptr;
    if (blended_in_list(nc->edge(), list) != nullptr) {
        // With blends on both sides, a reflex corner on either side is enough to make a cusp.
        if (!reflex(nc->partner(), this_coed, 1) && !reflex(this_coed->partner(), nn, 1)) return nullptr;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncuspate vtx with 1 unbl edge");
        return find_cuspate_vertex_mate(vbl_att, list, this_coed, nullptr);
    }
    // With nc unblended too, the search looks one coedge further, and here the corners at both
    // outer sides must be reflex.
    COEDGE* nc2 = nc->previous() != nullptr ? nc->previous()->partner() : nullptr;
    if (nc2 == nullptr || !reflex(nc2->partner(), this_coed, 1) || !reflex(nc->partner(), nn, 1)) return nullptr;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncuspate vtx with 2 unbl edges");
    // Tells the walk in vertex_blend_vsegment to pass over nc, which this one segend already
    // covers.
    skip_to = nc;
    return find_cuspate_vertex_mate(vbl_att, list, this_coed, nc);
}

}  // namespace

// Compares the end of one side with the start of the next. A placeholder on either side gives 0
// here; the caller counts such joins itself.
int corners_coincide(segend* prev, segend* seg, COEDGE* prev_coed, COEDGE* this_coed) {
    if (!has_corners(prev) || !has_corners(seg) || prev_coed == nullptr || this_coed == nullptr) return 0;
    return (end_corner(prev, prev_coed) - start_corner(seg, this_coed)).len() < resabs;
}

// Tells whether one edge of a three-edge vertex may stay unblended: the vertex is not univex, the
// edge is a straight convex or concave one, the other two edges have equal convexity, and the
// plane between them is square to the edge. unbl_coed must start at the vertex in question.
int degen_torus(COEDGE* unbl_coed) {
    if (unbl_coed == nullptr || unbl_coed->edge() == nullptr) return 0;
    VERTEX* v = unbl_coed->start();
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tdegen_torus called for ");
    if (vertex_univex(v)) return 0;
    EDGE* e = unbl_coed->edge();
    if (e->geometry() == nullptr || !e->geometry()->has_equation() || e->geometry()->equation().type() != straight_type)
        return 0;
    const bl_ed_convexity cvx = bl_edge_mid_convex(e);
    if (cvx != bl_ed_convex && cvx != bl_ed_concave) return 0;
    // The same step round the vertex as in the walk, taken twice, gives the other two edges; nc's
    // face is the one between them, opposite the unblended edge.
    COEDGE* nc = unbl_coed->previous() != nullptr ? unbl_coed->previous()->partner() : nullptr;
    COEDGE* nc2 = nc != nullptr && nc->previous() != nullptr ? nc->previous()->partner() : nullptr;
    if (nc == nullptr || nc2 == nullptr || bl_edge_mid_convex(nc->edge()) != bl_edge_mid_convex(nc2->edge())) return 0;
    FACE* f = face_of(nc);
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation() ||
        f->geometry()->equation().type() != plane_type)
        return 0;
    const unit_vector n = static_cast<const plane&>(f->geometry()->equation()).normal();
    const unit_vector d = static_cast<const straight&>(e->geometry()->equation()).direction();
    // The cross product vanishes when the line runs along the plane's normal in either sense:
    // (0,0,1) with (0,0,-1) gives 0 and passes.
    if ((n * d).len() >= resnor) return 0;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "and returns TRUE");
    return 1;
}

// The direction in which the boundary leaves the segend's left or right end, taken from the spring
// there or, for a blend of no width, from the blended edge itself. A zero vector means that no
// direction was found.
unit_vector dir_from_ffbl_segend(ATTRIB_FFBLEND* ffbl, segend* seg, int right_side) {
    const unit_vector none(0, 0, 0);
    if (ffbl == nullptr || seg == nullptr) return none;
    ffblend_geom* g = get_ffblend_geometry(ffbl);
    if (g == nullptr) return none;
    // The geometry is in use until this goes out of scope, which covers the several returns below.
    struct release_geom {
        ffblend_geom* g;
        ~release_geom() { g->remove(); }
    } hold{g};
    // Springs are worth reading only when there is a surface or neither spring has shrunk to a
    // point, and when the two intercepts are apart.
    const bool real = (g->blend_surf != nullptr || (!g->left_spring.is_point() && !g->right_spring.is_point())) &&
                      (seg->left_intercept.pos - seg->right_intercept.pos).len() >= resabs;
    if (real) {
        const point_cur& spring = right_side ? g->right_spring : g->left_spring;
        if (!spring.is_curve()) return none;
        const intercept& side = right_side ? seg->right_intercept : seg->left_intercept;
        // The left spring runs against the spine, so its parameter is the negated one: spine
        // parameter 3 gives a guess of 3 on the right and -3 on the left.
        const double guess = right_side ? double(seg->spine_par) : -double(seg->spine_par);
        // A variable-radius spring runs with the blend's v: it is read at the guess itself.
        if (is_ATTRIB_VAR_BLEND(ffbl)) return spring.cur()->eval_direction(guess);
        const double t = spring.cur()->param(side.pos, &guess);
        return spring.cur()->eval_direction(t);
    }
    if (seg->blend_edge == nullptr) return none;
    unit_vector d = edge_param_dir(seg->blend_edge, seg->spine_par);
    // The same rule as for the springs: the left side runs against the edge.
    return right_side ? d : -d;
}

// Makes one record per segend, in ring order; transfer_vseg_chain relies on that match. Returns a
// chain that the caller owns, null for an empty ring, and raises an error for a segend without an
// edge or for a side that has length but no cross curve.
vsegend* make_vseg_chain_from_seg_chain(segend* first) {
    if (first == nullptr) return nullptr;
    const bool cusp = first->blend_vertex != nullptr && cuspate(first->blend_vertex);
    std::vector<segend*> segs;
    const int n = distinct_chain_length(first, [](segend* s) { return s->next; });
    for (segend* s = first; s != nullptr && static_cast<int>(segs.size()) < n; s = s->next) segs.push_back(s);
    vsegend_chain chain;
    vsegend* last_record = nullptr;
    std::vector<vsegend*> records;
    // Filled at the end of each pass, so back() refers to the previous segend while the next one
    // is being handled.
    std::vector<bool> blended_flags;
    for (size_t i = 0; i < segs.size(); ++i) {
        segend* s = segs[i];
        segend* nxt = segs[(i + 1) % segs.size()];
        EDGE* edge = s->blend_edge;
        if (edge == nullptr) raise(BL_BAD_VBL_BNDRY);
        ATTRIB_FFBLEND* ffbl = ffblend_of(edge);
        const bool blended = ffbl != nullptr;
        COEDGE* c = edge->coedge();
        bool fwd;
        // On a closed edge both ends are the same vertex, so comparing vertices cannot tell which
        // coedge is meant. Two signs are compared instead: whether the next segend belongs to the
        // same edge, and whether the coedge is alone in its loop. If they disagree, the partner is
        // taken.
        if (edge->start() == edge->end()) {
            const bool a = nxt->blend_edge == edge, b = c->next() == c;
            if (a != b) c = c->partner();
            fwd = forward(c);
        } else {
            // The coedge wanted is the one that starts at the vertex: the forward one if the edge
            // starts there, else the reversed one. An unblended edge at a cusp takes the forward
            // coedge regardless.
            fwd = (!cusp || blended) ? edge->start() == s->blend_vertex : true;
            if (forward(c) != fwd) c = c->partner();
        }
        if (c == nullptr) raise(BL_BAD_VBL_BNDRY);
        FACE* face = (!cusp || blended) ? face_of(c) : cusp_mate_spring_face(s);
        std::unique_ptr<surface> spring_surf(copy_face_surface(face));
        std::unique_ptr<curve> cross;
        std::unique_ptr<surface> cross_surf;
        // The sheet's own edge is preferred as the source of the cross curve; the segend's curve
        // serves when there is no sheet coedge or its edge has no equation.
        COEDGE* xc = s->cross_sh_coed;
        if (xc != nullptr && xc->edge() != nullptr && xc->edge()->geometry() != nullptr &&
            xc->edge()->geometry()->has_equation()) {
            cross.reset(xc->edge()->geometry()->equation().make_copy());
            // The curve has to run with the coedge. One reversal, of the coedge or of the edge,
            // turns it round; two cancel out.
            if ((xc->sense() == REVERSED) != (xc->edge()->sense() == REVERSED)) cross->negate();
        } else if (s->cross_curve != nullptr) {
            cross.reset(s->cross_curve->make_copy());
        }
        if (xc != nullptr)
            cross_surf.reset(copy_face_surface(face_of(xc->partner())));
        else if (s->cross_ffbl_geom != nullptr && s->cross_ffbl_geom->blend_surf != nullptr)
            cross_surf.reset(s->cross_ffbl_geom->blend_surf->make_copy());
        position start_pos, end_pos;
        unit_vector start_dir(0, 0, 0), end_dir(0, 0, 0);
        if (xc != nullptr) {
            start_pos = point_of(xc->start());
            end_pos = point_of(xc->end());
            // The partner runs against xc, so the coedge after it leaves from the start of xc and
            // the one before it arrives at the end of xc.
            COEDGE* after = xc->partner() != nullptr ? xc->partner()->next() : nullptr;
            COEDGE* before = xc->partner() != nullptr ? xc->partner()->previous() : nullptr;
            if (after != nullptr) start_dir = coedge_start_dir(after);
            if (before != nullptr) end_dir = coedge_end_dir(before);
        } else {
            // The same rule as start_corner and end_corner: a forward side goes from the right
            // intercept to the left one.
            start_pos = fwd ? s->right_intercept.pos : s->left_intercept.pos;
            end_pos = fwd ? s->left_intercept.pos : s->right_intercept.pos;
            if (blended) {
                // For a forward side the start is the right end, so fwd itself serves as the
                // right_side argument, and !fwd does so for the end.
                start_dir = dir_from_ffbl_segend(ffbl, s, fwd);
                end_dir = dir_from_ffbl_segend(ffbl, s, !fwd);
            } else {
                start_dir = fwd ? s->right_intercept.dir : s->left_intercept.dir;
                end_dir = fwd ? s->left_intercept.dir : s->right_intercept.dir;
            }
        }
        std::unique_ptr<pcurve> cross_other;
        if (s->cross_pcurve != nullptr) {
            cross_other = std::make_unique<pcurve>(*s->cross_pcurve);
        } else if (xc != nullptr && xc->partner() != nullptr) {
            // The partner's pcurve lies on the sheet but runs against xc, hence the negation
            // below.
            PCURVE* pc = xc->partner()->geometry();
            if (pc != nullptr && pc->has_equation()) {
                cross_other = std::make_unique<pcurve>(pc->equation());
            } else if (cross && cross->type() == intcurve_type && static_cast<intcurve*>(cross.get())->pcur_present(2)) {
                cross_other = std::make_unique<pcurve>(*static_cast<intcurve*>(cross.get()), 2);
            }
            if (cross_other) cross_other->negate();
        }
        // At a cusp the sides are joined with slope continuity whatever the blends ask for;
        // elsewhere a blend passes on its own setting and a placeholder has none.
        const bl_continuity cont = cusp ? slope_continuous : blended ? ffbl->continuity() : unset_continuity;
        auto* record = new vsegend(start_pos, end_pos, start_dir, end_dir, cross.get(), nullptr, cross_other.get(),
                                   cross_surf.get(), nullptr, cont, nullptr, spring_surf.get(), s->spring_aux_surf);
        record->rem_cross_cur = s->rem_cross_cur;
        if (last_record == nullptr)
            chain.first = record;
        else
            last_record->next = record;
        // Away from a cusp a placeholder has no corners of its own and borrows them from its
        // neighbours. If the side before it ends at P and the side after it starts at Q, its
        // record runs from P to Q, and has no length when the two meet.
        if (!cusp && last_record != nullptr) {
            if (!blended_flags.back()) last_record->end_pos = record->start_pos;
            if (!blended) record->start_pos = last_record->end_pos;
        }
        last_record = record;
        records.push_back(record);
        blended_flags.push_back(blended);
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\nnew vseg is ");
            record->debug(debug_file_ptr);
        }
    }
    // The same borrowing across the join from the last record to the first, which the loop cannot
    // do because the first record is made before the last.
    if (!cusp && records.size() > 1) {
        if (!blended_flags.back()) records.back()->end_pos = records.front()->start_pos;
        if (!blended_flags.front()) records.front()->start_pos = records.back()->end_pos;
    }
    // Must come after the corners have been borrowed, since it is then known whether a placeholder
    // has any length. A side of no length may do without a cross curve.
    for (vsegend* r : records)
        if ((r->end_pos - r->start_pos).len() > resabs && r->cross_cur == nullptr) raise(BL_BAD_VBL_BNDRY);
    vsegend* result = chain.first;
    chain.first = nullptr;
    return result;
}

// Copies curves and pcurves back by position and deletes the records as it goes, so the caller
// must drop its pointer to the chain afterwards. A null in a record leaves the segend's value in
// place, and records beyond the last segend are still freed.
void transfer_vseg_chain(segend* first, vsegend* chain) {
    segend* s = first;
    vsegend* r = chain;
    const int n = distinct_chain_length(chain, [](vsegend* v) { return v->next; });
    for (int i = 0; i < n && r != nullptr; ++i) {
        // Read before the record is deleted at the end of the pass.
        vsegend* next_record = r->next;
        if (s != nullptr) {
            auto replace_curve = [](curve*& slot, const curve* with) {
                if (with == nullptr) return;
                delete slot;
                slot = with->make_copy();
            };
            auto replace_pcurve = [](pcurve*& slot, const pcurve* with, bool negated) {
                if (with == nullptr) return;
                delete slot;
                slot = new pcurve(*with);
                if (negated) slot->negate();
            };
            replace_curve(s->spring_curve, r->spring_cur);
            if (r->spring_aux_surf != nullptr) {
                delete s->spring_aux_surf;
                s->spring_aux_surf = r->spring_aux_surf->make_copy();
            }
            replace_pcurve(s->vbl_spring_pcurve, r->spring_bl_pcur, false);
            replace_pcurve(s->spring_pcurve, r->spring_other_pcur, false);
            replace_pcurve(s->vbl_cross_pcurve, r->cross_bl_pcur, false);
            replace_pcurve(s->cross_pcurve, r->cross_other_pcur, true);
            // Beside an existing sheet the cross curve is copied back only where it was marked as
            // removable, since that is the curve a rolling ball may have replaced.
            if (s->cross_sh_coed != nullptr && s->rem_cross_cur && r->cross_cur != nullptr)
                replace_curve(s->cross_curve, r->cross_cur);
            s = s->next;
        }
        delete r;
        r = next_record;
    }
}

// Returns null when the attribute is not on a vertex, or when there is no edge to walk round;
// other failures raise blending errors. The caller owns the vsegment returned.
vsegment* vertex_blend_vsegment(const ENTITY_LIST& list, ATTRIB_VBLEND* vbl_att) {
    if (vbl_att == nullptr || !is_VERTEX(vbl_att->entity())) return nullptr;
    VERTEX* v = static_cast<VERTEX*>(vbl_att->entity());
    EDGE* first_edge = v->edge();
    if (first_edge == nullptr || first_edge->coedge() == nullptr) return nullptr;
    COEDGE* c = first_edge->coedge();
    if (c->partner() == nullptr && first_edge->geometry() == nullptr) return nullptr;
    const bool cusp = cuspate(v);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nvertex_blend_vsegment called %s", cusp ? "(cuspate)" : "");
    // The walk and the corner tests count on coedges that start at the vertex.
    if (c->start() != v) c = c->partner();
    if (c == nullptr) raise(BL_NON_MAN_EDVERT);
    COEDGE* start_coed = c;
    segend_ring ring;
    int n_seg = 0, n_unbl = 0, n_coinc = 0;
    COEDGE* rb_spr = nullptr;
    COEDGE* rb_sh = nullptr;
    COEDGE* unbl_coed = nullptr;
    COEDGE* prev_coed = nullptr;
    // Remembers the first sheet whose cross curve may be removed. The partner is kept because it
    // lies in the sheet face, which rolling_ball_fits needs as its second face.
    auto note_sheet_coedge = [&](segend* s) {
        if (rb_sh == nullptr && s != nullptr && s->cross_sh_coed != nullptr && s->rem_cross_cur)
            rb_sh = s->cross_sh_coed->partner();
    };
    // Counts a segend appended after the previous one: their corners coincide (or the previous
    // has none), or the rolling-ball spring coedge is the previous coedge.
    auto count_corners = [&](segend* prev_seg, segend* seg, COEDGE* from, COEDGE* to, bool note_only) {
        if (prev_seg == nullptr || from == nullptr) return;
        // A previous segend without corners is a placeholder, and a join beside a placeholder
        // counts as coincident.
        if (!has_corners(prev_seg) || corners_coincide(prev_seg, seg, from, to)) {
            ++n_coinc;
            note_sheet_coedge(prev_seg);
        } else {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcorners not coinc for prev_coed ");
            // For a cusp's extra side a gap does not name a spring coedge. Otherwise the coedge
            // before the first gap is kept, and rolling_ball_fits finds the one after the gap from
            // it.
            if (note_only)
                note_sheet_coedge(prev_seg);
            else if (rb_spr == nullptr)
                rb_spr = from;
        }
    };
    COEDGE* skip_to = nullptr;
    vertex_walk walk = walk_round_vertex(start_coed, v, walk_error(), [&](COEDGE* this_coed) {
        if (skip_to != nullptr) {
            // The second unblended edge of a cusp was taken with the first: the walk goes on
            // from it, counted with the first.
            const bool skipped = this_coed == skip_to;
            // Cleared whether or not it matches, so the request holds for a single step.
            skip_to = nullptr;
            if (skipped) {
                prev_coed = this_coed;
                return true;
            }
        }
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\n\tAt vertex blend, this_coed ");
        EDGE* edge = this_coed->edge();
        ATTRIB_BLEND* blend = blended_in_list(edge, list);
        // The next coedge round the vertex: the previous coedge ends here, so its partner starts
        // here.
        COEDGE* nc = this_coed->previous() != nullptr ? this_coed->previous()->partner() : nullptr;
        segend* seg = nullptr;
        segend* extra = nullptr;
        if (blend != nullptr) {
            seg = find_vertex_mate(vbl_att, list, this_coed);
            if (seg == nullptr) raise(BL_NO_MATE);
            if (cusp && nc != nullptr) extra = cusp_between_blends(vbl_att, list, this_coed, nc, seg);
        } else if (cusp) {
            // An unblended edge at a cusp needs a real segend; a placeholder is used only at other
            // vertices.
            seg = cusp_mate_for_unblended_edge(vbl_att, list, this_coed, nc, skip_to);
            if (seg == nullptr) raise(BL_NO_MATE);
        }
        if (seg != nullptr) {
            if (tracing(30)) {
                vorn_fprintf(debug_file_ptr, "\n\tseg made is");
                seg->debug(debug_file_ptr);
            }
            // Must be read before the append, which makes seg the last one.
            segend* prev_seg = ring.last;
            ring.append(seg);
            count_corners(prev_seg, seg, prev_coed, this_coed, false);
            if (extra != nullptr) {
                // The edge now gives two sides, so n_seg goes up here and again at the end of the
                // step.
                ring.append(extra);
                ++n_seg;
                count_corners(seg, extra, prev_coed, this_coed, true);
            }
        } else {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tnull seg made (edge not blended)");
            seg = new segend();
            seg->blend_edge = edge;
            seg->blend_vertex = v;
            ring.append(seg);
            // This counts the join before the placeholder; the join after it is counted with the
            // next segend or when the ring is closed. With blended A and B and a placeholder U in
            // the order A, U, B, that makes two joins here and a third, B to A, at the closing if
            // those corners meet.
            ++n_coinc;
            ++n_unbl;
            unbl_coed = this_coed;
        }
        // Set after the counting, which still needs the coedge of the step before.
        prev_coed = this_coed;
        ++n_seg;
        return true;
    });
    // An open walk means the faces do not close round the vertex, so there is no full ring to
    // fill.
    if (walk.end == walk_end::open) raise(BL_NON_MAN_EDVERT);
    // n_unbl counts placeholders alone, so unblended edges that were given a segend at a cusp do
    // not count. Otherwise a single unblended edge is allowed, in a ring of three that degen_torus
    // accepts.
    if (n_unbl > 0 && !(n_seg == 3 && n_unbl == 1 && degen_torus(unbl_coed))) raise(BL_VTX_EDGE_UNBL);
    if (ring.first == nullptr) return nullptr;
    // Closing the ring.
    if (has_corners(ring.last) && has_corners(ring.first) && prev_coed != nullptr) {
        // The join from the last side to the first is settled here, because the walk compares a
        // side only with the one before it.
        const segend* last = ring.last;
        position last_end;
        if (last->cross_sh_coed != nullptr)
            last_end = last->left_intercept.si_rel == si_at_vertex && last->left_intercept.si_ent == last->right_intercept.si_ent
                           ? point_of(last->cross_sh_coed->start())
                           : point_of(last->cross_sh_coed->end());
        else
            last_end = end_corner(last, prev_coed);
        if ((last_end - start_corner(ring.first, start_coed)).len() > resabs) {
            // A gap at the closing names the last coedge, just as a gap within the walk names the
            // one before it.
            if (rb_spr == nullptr) rb_spr = prev_coed;
        } else {
            ++n_coinc;
            note_sheet_coedge(ring.last);
        }
    } else {
        // A placeholder at either end makes this join coincident, as it does within the walk.
        ++n_coinc;
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tnseg %d ncoinc %d", n_seg, n_coinc);
    // Holds the geometry until release() hands it to the vsegment at the end.
    unused_vblend_geom geom;
    geom.g = new vblend_geom(nullptr, make_vseg_chain_from_seg_chain(ring.first));
    vblend_geom* found = vbl_att->find_vblend_geometry(geom.g, rb_spr, rb_sh);
    if (found == nullptr) raise(BL_NO_VTX_GEOM);
    // With the patch option on, a missing surface is an error. With it off, the missing patch was
    // the user's choice, so a warning is enough and the segment is built without a surface.
    if (found->blend_surf == nullptr) {
        if (v_blend_nsurf_option.on()) raise(BL_NO_VTX_GEOM);
        sys_warning(blending_error_code(BL_NO_VTX_GEOM));
    }
    // A patch over a cusp that bulges out of the body is no blend of it.
    if (cusp && !vblend_surface_within_body_box(found, v)) raise(BL_CUSP_GEOM_TOO_CMPLX);
    transfer_vseg_chain(ring.first, found->vseg_chain);
    // The records were deleted by the transfer, so the pointer is cleared at once, before anything
    // can follow it.
    found->vseg_chain = nullptr;
    // Given up only after the last check that can raise an error, so until then the ring still
    // owns its segends.
    segend* first = ring.release();
    vsegment* result = new vsegment(vbl_att, geom.release(), first);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nvertex_blend_vsegment ending with result");
        result->debug(debug_file_ptr);
    }
    return result;
}
