// Mixed-convexity open ends: the body coedges round the end are walked from the side whose
// convexity differs from the blend's, spur edges along them are added to the sheet's outer
// region, each body face met gets a capping face closed by its intersection with the blend
// surface, and the old cross edge is killed so that the blend face ends on those curves.
#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/spring_points.hxx"
#include "setrix/face_face_attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline_extension.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
err_mess_type bl(blend_blending_error e) { return blending_error_code(e); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
position vpos(const VERTEX* v) { return v->geometry()->coords(); }

COEDGE* intercept_coedge(const intercept& i) {
    if (i.si_rel == si_in_face || i.si_ent == nullptr || !is_COEDGE(i.si_ent)) return nullptr;
    return static_cast<COEDGE*>(i.si_ent);
}

// A face met by the walk without a surface (or a coedge in no face) gives no cap.
std::unique_ptr<surface> oriented_surface(FACE* f) {
    if (f == nullptr || f->geometry() == nullptr) sys_error(bl(BL_NO_CAP));
    std::unique_ptr<surface> s(f->geometry()->equation().make_copy());
    // The copy takes on the face's sense, so the surface returned goes with a FORWARD face.
    // process_mixed_open_end depends on this when it puts a grown surface back on k_face.
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// M's edge curve running along M (or against it), unbounded.
std::unique_ptr<curve> coedge_curve(COEDGE* m, bool along) {
    std::unique_ptr<curve> c(m->edge()->geometry()->equation().make_copy());
    c->unlimit();
    // Two reversals cancel: a REVERSED coedge on a REVERSED edge runs along the curve. A FORWARD
    // coedge on a REVERSED edge runs against it, so with along true the copy is negated.
    bool runs_along_curve = (m->sense() == FORWARD) == (m->edge()->sense() == FORWARD);
    if (runs_along_curve != along) c->negate();
    return c;
}

bool body_edge_convex(EDGE* e) {
    bl_ed_convexity c = bl_edge_mid_cvx(e);
    return c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp;
}

// Whether the corner at c's end turns against its face (a tangent corner by curvature).
bool reflex_corner(COEDGE* c, double size) {
    COEDGE* n = c->next();
    if (n == nullptr) return false;
    unit_vector nrm = coedge_end_norm(c);
    unit_vector a = coedge_end_dir(c), b = coedge_start_dir(n);
    // The triple product is the sine of the turn, and size scales it to a length that can be held
    // against resabs. With normal (0,0,1) and a = (1,0,0), turning to b = (0,-1,0) gives q =
    // -size, a reflex corner; turning to (0,1,0) gives +size, which is not.
    double q = ((a * b) % nrm) * size;
    if (std::fabs(q) > resabs) return q < 0;
    return (((a + b) * nrm) % (coedge_end_curv(c) + coedge_start_curv(n))) > 0;
}

bool reflex_join(COEDGE* c1, COEDGE* c2) {
    return ((coedge_end_dir(c1) * coedge_start_dir(c2)) % coedge_end_norm(c1)) < -resnor;
}

// Goes round the vertex at c's end from both sides. The two routes reach the same coedge when one
// further edge lies between c and n; with four edges at the vertex they reach different ones and
// the answer is false.
bool trihedral_vertex(COEDGE* c) {
    COEDGE* n = c->next();
    if (n == nullptr || n->partner() == nullptr || c->partner() == nullptr || c->partner()->previous() == nullptr)
        return false;
    return n->partner()->next() == c->partner()->previous()->partner();
}

// Negates a copy, so m's own PCURVE is untouched. A null result is handed on to adev or aded just
// as for a surface that is not parametric.
PCURVE* negated_pcurve(COEDGE* m) {
    if (m->geometry() == nullptr || !m->geometry()->has_equation()) return nullptr;
    pcurve p(m->geometry()->equation());
    p.negate();
    return new PCURVE(p);
}

}  // namespace

// Each pass of the outer loop caps one body face: spurs along its boundary, a last edge, then a
// closing edge on the blend surface. Returns 1 once the far side is reached and the cross edge is
// killed. A 0 from inside the loops can follow adev and aded calls, so it does not mean that the
// sheet is unchanged. The two unnamed faces are not used.
int process_mixed_open_end(COEDGE* a, COEDGE* b, ffsegment* seg, int at_start, bl_ed_convexity sheet_cvx,
                           bool left_same, bool right_same, FACE*, FACE*, int& killed_a, int& killed_b) {
    segend* end = at_start ? seg->start : seg->end;
    ATTRIB_FFBLEND* blend = seg->ffbl_attrib;
    // The length scale of the whole routine: it weights the corner test, widens the search boxes
    // and is the amount by which a short spline is grown.
    double distance = blend != nullptr ? blend->blend_size(at_start)
                                       : (end->left_intercept.pos - end->right_intercept.pos).len();
    FACE* sheet_face = face_of(a);
    // An end without its segend, or a sheet coedge in no face with a surface, cannot be capped.
    if (end == nullptr || sheet_face == nullptr || sheet_face->geometry() == nullptr) sys_error(bl(BL_END_TOO_CMPLX));
    std::unique_ptr<surface> blend_surf = oriented_surface(sheet_face);
    if (b == nullptr) b = a;
    COEDGE* pa = a->partner();
    COEDGE* pb = b->partner();
    if (pa == nullptr || pb == nullptr) return 0;
    bool blend_convex = sheet_cvx == bl_ed_convex || sheet_cvx == bl_ed_convex_cusp;
    ffblend_geom* geom = seg->ffbl_geom;

    int capping_ccw = 1;
    // A value of 1 starts the walk at the left intercept, 0 at the right. When neither side agrees
    // with the blend the geometry decides, and without geometry the walk starts from the left.
    if (right_same && !left_same) {
        capping_ccw = 1;
    } else if (left_same && !right_same) {
        capping_ccw = 0;
    } else if (geom != nullptr && geom->spine.is_curve() && geom->spine.cur() != nullptr) {
        // A side cap runs along one support and its segment's spine is a curve element that
        // holds no curve: it is decided as a spine that is no curve.
        const curve* spine = geom->spine.cur();
        double guess = end->spine_par;
        double lp = spine->param(end->left_intercept.pos, &guess);
        double rp = spine->param(end->right_intercept.pos, &guess);
        // At the segment's start the intercept with the larger spine parameter comes first, at its
        // end the one with the smaller. With lp = 2 and rp = 1 this gives 1 (left first) at the
        // start and 0 (right first) at the end.
        capping_ccw = (at_start != 0) == (lp > rp);
    } else if (geom != nullptr) {
        capping_ccw = (at_start != 0) == (geom->left_spring.is_curve() != 0);
    }
    // Fixes the sense of the whole walk: true when it begins left at the segment's start or right
    // at its end. Body loops are then followed through previous(), otherwise through next().
    bool left_to_right = (at_start != 0) == (capping_ccw != 0);
    const intercept& si = capping_ccw ? end->left_intercept : end->right_intercept;
    const intercept& ei = capping_ccw ? end->right_intercept : end->left_intercept;
    COEDGE* sbody = intercept_coedge(si);
    COEDGE* ebody = intercept_coedge(ei);
    if (sbody == nullptr || ebody == nullptr || sbody->partner() == nullptr || ebody->partner() == nullptr ||
        face_of(sbody->partner()) == nullptr || face_of(sbody->partner())->shell() == nullptr ||
        face_of(sbody->partner())->shell()->lump() == nullptr)
        sys_error(bl(BL_NO_CAP));
    COEDGE* start_bb = sbody->partner();
    COEDGE* end_bb = ebody->partner();
    EDGE* start_edge = sbody->edge();
    EDGE* end_edge = ebody->edge();
    // At a vertex blend the capping edges along the blend carry its edge blend on.
    ATTRIB_BLEND* transf_bl_att = nullptr;
    if (end->blend_edge != nullptr && end->blend_vertex != nullptr && find_vblend_attrib(end->blend_vertex) != nullptr) {
        EDGE* left_edge = nullptr;
        EDGE* right_edge = nullptr;
        double par = 0.0;
        find_spring_edge(end->left_intercept, 1, end->blend_vertex, left_edge, par);
        find_spring_edge(end->right_intercept, 0, end->blend_vertex, right_edge, par);
        transf_bl_att = find_blend_attrib(left_edge);
        if (transf_bl_att == nullptr) transf_bl_att = find_blend_attrib(right_edge);
    }
    COEDGE* this_sheet = capping_ccw ? pa : pb;
    COEDGE* s0 = this_sheet;
    COEDGE* c_side = capping_ccw ? pb : pa;
    // Fetched before any edge is added, because additions can change c_side's neighbours. Its
    // curve later tells whether the last body edge really arrives at the far side of the blend.
    COEDGE* d_side = left_to_right ? c_side->previous() : c_side->next();
    COEDGE* this_bb = start_bb;
    position xpos = si.pos;
    position q = ei.pos;
    bool blend_surf_met = false, from_start_side = true, to_end_side = false;
    // The cap of a blend that adds material (a bump over the top of a block) lies outside the
    // blank; the blend surface meets the end faces within the blend's size of the blank's box.
    box body_box = get_body_box(face_of(start_bb)->shell()->lump()->body()).enlarged(distance);
    // The walk looks for the blend face itself on the end face's boundary, not for its surface
    // carried on round the ball: a convex bump over a slot's rims has its cylinder meet the
    // slot's walls below the rims, far from the blend face, where no cap ends.
    const box blend_face_box = get_face_box(sheet_face).enlarged(distance) & body_box;
    COEDGE* i_coedge = nullptr;
    const int outer_bound = 1 + 2 * coedge_walk_bound(start_bb);

    for (int outer = 0; !to_end_side; ++outer) {
        if (outer > outer_bound) return 0;
        i_coedge = left_to_right ? this_sheet : this_sheet->previous();
        // The previous pass stopped on the blend surface without reaching the far side, so the
        // walk gives up.
        if (blend_surf_met) {
            if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\t\tblend_surf met");
            return 0;
        }
        FACE* k_face = face_of(this_bb);
        std::unique_ptr<surface> l_surf = oriented_surface(k_face);
        COEDGE* m = this_bb;
        COEDGE* stepped = nullptr;
        bool next_same_cvy = false, reflex_angle = true;
        const int inner_bound = 1 + coedge_walk_bound(m);
        for (int inner = 0; m != end_bb; ++inner) {
            if (inner > inner_bound) return 0;
            // Across this edge lies end_bb's own loop, so m gets no spur and is left as the edge
            // to step over or end on.
            if (m->partner() != nullptr && m->partner()->loop() == end_bb->loop()) break;
            // Past a corner that is not reflex, the walk stays on this face only if three edges
            // meet there and the new edge's convexity differs from the blend's. reflex_angle
            // starts true, so the first edge passes unchecked.
            if (!reflex_angle) {
                bool tri = trihedral_vertex(left_to_right ? m->previous() : m);
                if (!tri || next_same_cvy) break;
            }
            if (blend_surf_met) break;
            std::unique_ptr<curve> along = coedge_curve(m, !left_to_right);
            // The far vertex of m is the spur's end unless the blend surface cuts the edge sooner.
            xpos = left_to_right ? vpos(m->start()) : vpos(m->end());
            parameter t = 0.0;
            position x;
            int off = 0;
            int found = pos_from_edge_sur(m->edge(), blend_surf.get(), blend_face_box, xpos, t, x, off);
            if (off) {
                // The blend surface meets only the extension of m, at a point nearer the end
                // intercept than m's far vertex. After a corner that is not reflex, m then gets no
                // spur and is treated after the loop as the last edge.
                bool closer = (x - q).len() < (xpos - q).len();
                if (closer && !reflex_angle) {
                    xpos = left_to_right ? vpos(m->end()) : vpos(m->start());
                    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nLeaving inner loop because of off-edge intersection");
                    break;
                }
            }
            bool int_at_start = false;
            if (found || off) {
                // This is where the walk enters m: the start intercept on the first edge, a vertex
                // on later ones. A crossing there is where the walk comes from and must not count
                // as arriving at the blend.
                position y = m == start_bb ? si.pos : (left_to_right ? vpos(m->end()) : vpos(m->start()));
                int_at_start = (x - y).len() < resabs;
            }
            if (found && !int_at_start) {
                blend_surf_met = true;
                xpos = x;
            }
            if (!int_at_start || m == start_bb) {
                PCURVE* pc = l_surf->parametric() ? negated_pcurve(m) : nullptr;
                i_coedge = adev(i_coedge, new APOINT(xpos), make_curve(*along), nullptr, left_to_right ? pc : nullptr,
                                left_to_right ? nullptr : pc, 0);
            }
            if (!blend_surf_met) {
                reflex_angle = reflex_corner(left_to_right ? m->previous() : m, distance);
                stepped = nullptr;
                COEDGE* n2 = left_to_right ? m->previous() : m->next();
                VERTEX* between = left_to_right ? m->start() : m->end();
                bool same = left_to_right ? same_dir(n2, m) : same_dir(m, n2);
                // Where the first edge runs straight on through a vertex of more than three edges,
                // the walk crosses to the neighbouring face. k_face and l_surf must change with m,
                // or the cap would lie on the face just left. stepped keeps the old coedge for the
                // direction test after the loop.
                if (same && num_edges_at_vertex(between) > 3 && m == start_bb && n2->partner() != nullptr) {
                    stepped = m;
                    m = left_to_right ? n2->partner()->previous() : n2->partner()->next();
                    k_face = face_of(m);
                    l_surf = oriented_surface(k_face);
                } else {
                    m = n2;
                }
                if (m == this_bb) return 0;
                next_same_cvy = body_edge_convex(m->edge()) == blend_convex;
            }
        }
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\n*** Exit from inner loop ***");
        std::unique_ptr<curve> xcur = coedge_curve(m, true);
        const surface* target = blend_surf.get();
        if (geom != nullptr) {
            // This is the spring on the end intercept's side, right when the walk began left. Its
            // auxiliary surface, if there is one, replaces the blend surface in the arrival test
            // only.
            const point_cur& spring = capping_ccw ? geom->right_spring : geom->left_spring;
            const surface* aux = spring.aux_surf();
            if (aux != nullptr) target = aux;
        }
        if (d_side == nullptr || d_side->edge()->geometry() == nullptr) sys_error(bl(BL_NO_CUTS_MIXED));
        parameter ty = 0.0;
        position y;
        // The hit must also lie on d_side's curve; one elsewhere on the surface is no arrival.
        bool meets = pos_from_cur_sur(xcur.get(), target, box::infinite(), q, NULL_REF, ty, y) != 0 &&
                     d_side->edge()->geometry()->equation().test_point(y);
        bool at_end_pos = meets && (y - q).len() < resabs;
        // Arrival also needs the edge ahead to share the blend's convexity, or the hit to be at
        // the end intercept itself. In the second case end_bb replaces m, so that the last edge
        // lies on its curve.
        to_end_side = meets && (next_same_cvy || at_end_pos);
        if (at_end_pos) {
            m = end_bb;
            xcur = coedge_curve(m, true);
            blend_surf_met = true;
        }
        if (m == end_bb || to_end_side || blend_surf_met) {
            // The parameter of the end by which the walk enters m. For a FORWARD coedge that is
            // end_param when walking backwards and start_param otherwise.
            double tp = (m->sense() == FORWARD) == left_to_right ? m->edge()->end_param() : m->edge()->start_param();
            // Convexity settles the curve's direction by default. It says nothing for an edge that
            // is smooth at the entry, so there the directions decide.
            bool neg_cur = !next_same_cvy;
            if (bl_edge_param_smooth(m->edge(), tp)) {
                COEDGE* first = left_to_right ? m : (stepped != nullptr ? stepped : m->previous());
                COEDGE* second = left_to_right ? (stepped != nullptr ? stepped : m->next()) : m;
                if (same_dir(first, second)) {
                    // gap joins the two ends that aded is about to connect. A negative product
                    // with end_bb's direction means that the curve would run against it.
                    vector gap = left_to_right ? coedge_start_pos(c_side) - coedge_end_pos(i_coedge)
                                               : coedge_start_pos(i_coedge->next()) - coedge_end_pos(c_side);
                    neg_cur = (coedge_start_dir(end_bb) % gap) < 0;
                } else {
                    neg_cur = reflex_join(first, second);
                }
            }
            if (neg_cur) xcur->negate();
            PCURVE* pc = l_surf->parametric() ? negated_pcurve(m) : nullptr;
            i_coedge = left_to_right ? aded(i_coedge, c_side, make_curve(*xcur), make_surface(*l_surf), pc, nullptr, 0)
                                     : aded(c_side, i_coedge->next(), make_curve(*xcur), make_surface(*l_surf), pc,
                                            nullptr, 0);
        } else {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\n*** STEPPING OVER ***");
            COEDGE* over = m;
            if (m->partner() == nullptr) return 0;
            // The walk goes on in the face beyond m, along the edge that meets m at the vertex
            // where the walk entered it.
            m = left_to_right ? m->partner()->previous() : m->partner()->next();
            int direction = left_to_right == blend_convex ? 1 : 0;
            parameter tx = 0.0;
            position yy;
            if (!pos_from_cur_sur(xcur.get(), blend_surf.get(), box::infinite(), q, direction, tx, yy)) {
                // A missing crossing is accepted only when the step has reached end_bb; the end
                // intercept then gives the vertex position.
                if (m != end_bb) {
                    if (tracing(30))
                        vorn_fprintf(debug_file_ptr, "\n\tfailed to find intersection of stepped-over edge (extended)");
                    return 0;
                }
                yy = q;
            }
            if (!left_to_right) xcur->negate();
            PCURVE* p1 = l_surf->parametric() ? negated_pcurve(over) : nullptr;
            i_coedge = adev(i_coedge, new APOINT(yy), make_curve(*xcur), nullptr, p1, nullptr, 0);
        }
        // The closing edge along the blend surface's intersection with the capped face.
        COEDGE* bz = left_to_right ? i_coedge : (from_start_side ? s0->previous() : this_sheet);
        COEDGE* ba = left_to_right ? (from_start_side ? s0->next() : this_sheet)
                                   : (to_end_side ? c_side->next() : i_coedge->partner());
        position p1 = coedge_end_pos(bz), p2 = coedge_start_pos(ba);
        position mid = interpolate(0.5, p1, p2);
        parameter t1 = 0.0, t2 = 0.0;
        surf_surf_int* cut = cur_from_sur_sur_thru_pnt(blend_surf.get(), l_surf.get(), p1, p2, mid, body_box, t1, t2);
        if ((cut == nullptr || cut->cur == nullptr) && l_surf->type() == spline_type) {
            // The capped face's spline may stop short of the blend: it is grown by the blend's
            // size and the face takes the grown surface through its backed-up setter, so a
            // refused blend restores it.
            delete cut;
            cut = nullptr;
            if (surface* grown = extend_spline(*l_surf, distance)) {
                l_surf.reset(grown);
                k_face->set_geometry(make_surface(*l_surf));
                // l_surf already has the face's sense built in, so a face left REVERSED would turn
                // it twice.
                k_face->set_sense(FORWARD);
                cut = cur_from_sur_sur_thru_pnt(blend_surf.get(), l_surf.get(), p1, p2, mid, body_box, t1, t2);
            }
        }
        if (cut == nullptr || cut->cur == nullptr) {
            delete cut;
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tno intn curve (bl surf x bb surf)");
            sys_error(bl(BL_NO_CAP_EXTN));
        }
        new ATTRIB_FACEINT(sheet_face, k_face, nullptr);
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tabout to complete a capping face\n\tusing aded on bl_bb_cur\n");
        PCURVE* on_l = l_surf->parametric() && cut->pcurve2 != nullptr ? new PCURVE(*cut->pcurve2) : nullptr;
        PCURVE* on_blend = nullptr;
        // blend_surf went in as the first surface, so pcurve1 lies on it and pcurve2 on the capped
        // face. The blend's side of the edge runs the other way, hence the negated copy.
        if (blend_surf->parametric() && cut->pcurve1 != nullptr) {
            pcurve p(*cut->pcurve1);
            p.negate();
            on_blend = new PCURVE(p);
        }
        CURVE* along_cut = make_curve(*cut->cur);
        delete cut;
        this_sheet = aded(bz, ba, along_cut, make_surface(*l_surf), on_l, on_blend, 0);
        if (transf_bl_att != nullptr) transf_bl_att->copy()->move(this_sheet->edge());
        if (!to_end_side)
            this_sheet = left_to_right ? this_sheet->partner()->next() : this_sheet->next()->partner();
        from_start_side = false;
        this_bb = m;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tcapping face made");
    }
    (void)start_edge;
    (void)end_edge;
    // A separate cross edge on b's side is removed only when the blend surface is parametric. The
    // flags are written last, so a return of 0 leaves them as the caller set them, and a null
    // reference is accepted for either.
    if (b != a && blend_surf->parametric()) {
        kefl(b->partner());
        if (!is_null_ref(killed_b)) killed_b = 1;
    }
    kefl(a->partner());
    if (!is_null_ref(killed_a)) killed_a = 1;
    return 1;
}
