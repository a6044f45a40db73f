// The decision of a mitred sheet end: the vertex classified, each side's corner, gap and
// capping corner found (one lateral face, one body edge between two lateral faces, or too
// complex), and the cross curve along the mitre; the rebuild follows (docs/blending.md,
// "Mitres").
#include "rondix/mitre_sheets.hxx"

#include <cmath>
#include <memory>

#include "crossor/edge_convexity.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "mitre_rebuild.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/mitre_surfaces.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_extension.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

// The callers below go straight on to use the value they have just tested, so they rely on this
// not returning.
void raise(blend_blending_error code) { sys_error(blending_error_code(code)); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
position start_of(const COEDGE* c) { return c->start()->geometry()->coords(); }
position end_of(const COEDGE* c) { return c->end()->geometry()->coords(); }

// A copy of the face's surface facing out of the face.
surface* oriented_surface_copy(FACE* f) {
    // Null comes back for a missing face or a face without a surface, and each caller tests for
    // it. The copy belongs to the caller.
    if (f == nullptr || f->geometry() == nullptr) return nullptr;
    surface* s = f->geometry()->equation().make_copy();
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// A record holding a copy of the coedge's edge curve running the coedge's way.
surf_surf_int* record_along(COEDGE* c) {
    curve* copy = c->edge()->geometry()->equation().make_copy();
    // The curve under an edge runs the edge's way only when the edge's sense agrees, so the two
    // senses are compared rather than the coedge's alone tested for FORWARD.
    if (c->sense() != c->edge()->sense()) copy->negate();
    return new surf_surf_int(copy);
}

// The point of the curves' intersections nearest vpos (the first on ties); false when none.
bool nearest_crossing(const curve& a, const curve& b, const box& region, const position& vpos, position& out) {
    curve_curve_int* all = int_cur_cur(a, b, region, 0.0);
    bool found = false;
    double best = 0;
    for (curve_curve_int* c = all; c != nullptr; c = c->next) {
        double d = (c->int_point - vpos).len();
        // The strict comparison keeps the first of two equally near points. With no crossing at
        // all, out is left as the caller set it.
        if (!found || d < best) {
            found = true;
            best = d;
            out = c->int_point;
        }
    }
    // The whole list belongs to this function; out holds a copied position, so freeing the list
    // does not disturb it.
    delete_curve_curve_ints(all);
    return found;
}

// The parameter range of the coedge's edge along the coedge, as its curve copy runs.
void coedge_range(COEDGE* c, double& s, double& e) {
    EDGE* edge = c->edge();
    // Against the edge the parameter changes sign and the ends swap, so s stays below e: an edge
    // range of 2 to 5 gives -5 to -2 along a reversed coedge.
    s = c->sense() == FORWARD ? edge->start_param() : -edge->end_param();
    e = c->sense() == FORWARD ? edge->end_param() : -edge->start_param();
}

// What differs between the left and the right side of the mitre.
struct side_view {
    bool left;
    bool same;             // one lateral face on this side
    bool opposite_cvxty;   // the flag tested in the one-face case (the other side's)
    bool own_cvxty;        // this side's same-convexity flag
    COEDGE* spring;        // L1 or R1
    COEDGE* other_spring;  // L2 or R2
    bool between;          // one body edge between the two lateral faces
    FACE* lateral;         // F2 or F4
    EDGE* middle_edge;     // E
    // True when the middle edge's parameter grows away from the blend vertex. On the left the
    // coedge tested leaves the vertex, on the right it arrives there, hence the opposite senses.
    bool middle_forward_test;
    // Non-zero selects left_intercept. The sides of the mitre are named looking through the
    // vertex, so they swap against the intercepts when the blend edge starts there.
    int move_seg;          // the intercept move_sheet_corner writes
};

}  // namespace

// The state of one call, shared by its phases.
struct mitre_state {
    mitre_state(segend* a, segend* b) : this_segend(a), other_segend(b) {}
    segend* this_segend;
    segend* other_segend;
    EDGE *this_edge = nullptr, *other_edge = nullptr;
    VERTEX* v = nullptr;
    // this_fwd means this blend edge ends at v, while other_fwd means the other edge starts at v,
    // so both are true when the two edges run on through the vertex.
    bool this_fwd = false, other_fwd = false, other_evald = false, univex = false, cvx = false;
    COEDGE *this_coedge = nullptr, *this_partner = nullptr, *other_coedge = nullptr, *other_partner = nullptr;
    position vpos;
    box body_box;
    bool same_left = false, same_right = false, same_left_cvxty = false, same_right_cvxty = false;
    bool four_edge_mixed = false, other_was_split = false;
    std::unique_ptr<surface> mitre;
    COEDGE *this_sc = nullptr, *p1 = nullptr, *l1 = nullptr, *r1 = nullptr;
    COEDGE *other_sc = nullptr, *p2 = nullptr, *l2 = nullptr, *r2 = nullptr;
    std::unique_ptr<surface> s1, s2;
    // Filled side by side by the phases. Its s2 is borrowed from this state, so the state has to
    // outlive the rebuild.
    mitre_rebuild build;

    // Reads the coedges that classify sets, so it is valid only after classify has returned true.
    // The choice between left and right is made here once, so the side functions can share one
    // body.
    side_view view(bool left) const {
        side_view s{};
        s.left = left;
        s.same = left ? same_left : same_right;
        s.opposite_cvxty = left ? same_right_cvxty : same_left_cvxty;
        s.own_cvxty = left ? same_left_cvxty : same_right_cvxty;
        s.spring = left ? l1 : r1;
        s.other_spring = left ? l2 : r2;
        // The edge after this_coedge must be the same edge as the one before other_coedge, seen
        // from its other face. If further edges leave the vertex between the two lateral faces,
        // the test fails and decide_side raises an error.
        s.between = left ? this_coedge->next()->partner() == other_coedge->previous()
                         : this_partner->previous()->partner() == other_partner->next();
        s.lateral = left ? face_of(other_coedge) : face_of(other_partner);
        s.middle_edge = left ? this_coedge->next()->edge() : this_partner->previous()->edge();
        s.middle_forward_test = left ? this_coedge->next()->sense() == FORWARD
                                     : this_partner->previous()->sense() == REVERSED;
        s.move_seg = left ? (this_fwd ? 1 : 0) : (this_fwd ? 0 : 1);
        return s;
    }
    mitre_side& out(bool left) { return left ? build.left : build.right; }
};

namespace {

// The gap curve from the corner to the gap end (or back, on the left) on the blend surface
// and the lateral surface; null when none.
surf_surf_int* gap_curve(mitre_state& st, const side_view& s, const surface* lateral, const position& gap_end,
                         const position& corner) {
    // The rebuild walks from the right corner over the right gap, the cross edge and the left gap
    // to the left corner. The right gap therefore runs from corner to gap end and the left one
    // from gap end to corner. The end parameters are not needed.
    parameter a = 0, b = 0;
    return s.left ? cur_from_sur_sur_thru_pnt(st.s1.get(), lateral, gap_end, corner, st.vpos, st.body_box, a, b)
                  : cur_from_sur_sur_thru_pnt(st.s1.get(), lateral, corner, gap_end, st.vpos, st.body_box, a, b);
}

// Case A: one lateral face holds both spring curves; 0 when this spring misses the mitre or
// the springs do not cross.
int one_lateral_face(mitre_state& st, const side_view& s) {
    if (tracing(30)) vorn_fprintf(debug_file_ptr, s.left ? "\n\nsame lateral face on left\n" : "\n\nsame lateral face on right\n");
    mitre_side& o = st.out(s.left);
    position corner;
    if (st.other_evald) {
        // The other end already has its corner on this face, so this sheet takes that very point
        // and the two ends meet without a gap.
        corner = s.left ? end_of(st.other_sc) : start_of(s.other_spring);
    } else {
        const curve& c_this = s.spring->edge()->geometry()->equation();
        const curve& c_other = s.other_spring->edge()->geometry()->equation();
        box region = box::infinite();
        // When the edge on the opposite side has the blend's convexity, the springs are crossed as
        // they stand, within the box of this spring's edge. Otherwise both are extended without
        // limit, so that springs which stop short of each other can still give a corner.
        if (s.opposite_cvxty) {
            region = get_edge_box(s.spring->edge());
            if (st.mitre != nullptr) {
                parameter t = 0;
                position p;
                int off = 0;
                if (!pos_from_edge_sur(s.spring->edge(), st.mitre.get(), region, st.vpos, t, p, off) && !off) return 0;
            }
        } else if (st.mitre != nullptr) {
            parameter t = 0;
            position p;
            std::unique_ptr<curve> unbounded(c_this.make_copy());
            unbounded->unlimit();
            // With no mitre surface this test is skipped and the crossing of the two springs alone
            // decides.
            if (!pos_from_cur_sur(unbounded.get(), st.mitre.get(), box::infinite(), st.vpos, NULL_REF, t, p)) return 0;
        }
        std::unique_ptr<curve> a(c_this.make_copy()), b(c_other.make_copy());
        if (!s.opposite_cvxty) {
            a->unlimit();
            b->unlimit();
        }
        if (!nearest_crossing(*a, *b, region, st.vpos, corner)) return 0;
    }
    o.corner = corner;
    // The sheet is touched only after the tests above have passed, so returning 0 leaves this
    // side's corner where it was.
    move_sheet_corner(st.this_segend, s.left ? 1 : 0, s.move_seg, corner);
    return 1;
}

// Case B1: the other end is already mitred; this corner goes to its corner or a gap is made.
void between_faces_evaluated(mitre_state& st, const side_view& s, surface* lateral) {
    mitre_side& o = st.out(s.left);
    position this_pos = s.left ? start_of(s.spring) : end_of(s.spring);
    position other_pos = s.left ? end_of(s.other_spring) : start_of(s.other_spring);
    const curve& c_spring = s.spring->edge()->geometry()->equation();
    double t_on = 0;
    // Asks whether the other corner lies on the curve carrying this spring, which may reach beyond
    // the edge itself. If it does not, the two corners can only be joined by a gap edge across the
    // lateral face. t_on receives the parameter used further down.
    if (!c_spring.test_point_tol(other_pos, resabs, nullptr, &t_on)) {
        o.gap = true;
        o.gap_end = other_pos;
        o.corner = this_pos;
        o.gap_curve.reset(gap_curve(st, s, lateral, o.gap_end, o.corner));
        bool gap_exists = (o.corner - o.gap_end).len() > resabs;
        vector along = s.left ? vector(coedge_end_dir(s.other_spring)) : vector(coedge_start_dir(s.other_spring));
        // Tells on which side of the gap end this corner lies, measured along the other spring.
        // That spring ends at the gap end on the left and starts there on the right, so the sign
        // test is reversed. On the left, with direction (1,0,0) and a corner 2 behind the gap end,
        // side is -2 and the gap counts as mixed: the corner lies back where the other spring
        // runs.
        double side = (o.corner - o.gap_end) % along;
        bool mixed_gap = gap_exists && (s.left ? side < 0 : side > 0);
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, s.left ? "\n\tleft_gap_exists %s mxd_left_gap_exists %s"
                                                : "\n\tright_gap_exists %s mxd_right_gap_exists %s",
                         tf(gap_exists), tf(mixed_gap));
        // A missing curve is an error only for a gap with length; corners within resabs of each
        // other need no edge.
        if (o.gap_curve == nullptr && gap_exists) raise(BL_MITRE_AWRY);
        if (o.gap_curve != nullptr && o.gap_curve->cur != nullptr) {
            curve* c = o.gap_curve->cur;
            double t = 0;
            c->test_point_tol(o.corner, resabs, nullptr, &t);
            vector want = s.left ? o.corner - o.gap_end : o.gap_end - o.corner;
            // The curve has to run the way the gap edge will be built. Its parameter curves are
            // reversed with it, since they must keep the same parameter as the curve.
            if (c->eval_direction(t) % want < 0) {
                c->negate();
                if (o.gap_curve->pcurve1) o.gap_curve->pcurve1->negate();
                if (o.gap_curve->pcurve2) o.gap_curve->pcurve2->negate();
            }
        }
        // Worth calling even where the point stays put, because it also stores the position in the
        // intercept, drops the corner's ADJEDGE attributes and resets the edge's parameter range.
        if (gap_exists) move_sheet_corner(st.this_segend, s.left ? 1 : 0, s.move_seg, o.corner);
        // A capping face is made where the middle edge differs in convexity from the blend. In the
        // four-edge mixed case the gap must also run back along the other spring.
        if (!s.own_cvxty && (!st.four_edge_mixed || mixed_gap)) {
            o.cap = true;
            o.cap_corner = s.left ? end_of(st.other_sc->next()) : start_of(st.other_sc->previous());
        }
        // Cleared last, since the code above fills the side as if there were a gap. The rebuild
        // tests this flag before the curve, so a curve left over from a gap without length makes
        // no edge.
        if (!gap_exists) o.gap = false;
        return;
    }
    o.corner = this_pos;
    if ((other_pos - this_pos).len() < resabs) {
        // The corners coincide, so no gap is needed. If the other cross edge is in two pieces,
        // this one is cut at the same point so that the pieces match one to one.
        if (st.other_was_split && !is_spring_edge(st.this_sc->next()->edge())) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tSplit edge at start of other_sheet_coed");
            bl_split_edge(st.this_sc, st.other_sc);
            st.this_sc = st.this_sc->previous();
        }
        return;
    }
    bool pos_on_coedge = false;
    if (st.four_edge_mixed && !s.own_cvxty) {
        // Speed is the length moved per unit of parameter, used below to turn resabs into a
        // parameter tolerance: at speed 4 it is a quarter of resabs. It is read from the carrying
        // curve, so it is taken before t_on changes sign.
        double speed = c_spring.eval_deriv_len(t_on);
        double s0 = 0, e0 = 0;
        coedge_range(s.spring, s0, e0);
        // t_on was found on the curve, while s0 and e0 run along the coedge; this brings them into
        // the same direction.
        if (s.spring->sense() != s.spring->edge()->sense()) t_on = -t_on;
        double period = c_spring.param_period();
        if (period != 0) {
            // On a closed curve the point may be reported a whole turn away. With a period of 6
            // and a range of 5 to 9, a t_on of 1 becomes 7 and is found inside. The bound on k
            // keeps odd values from looping for long.
            for (int k = 0; k < 64 && t_on < s0; ++k) t_on += period;
            for (int k = 0; k < 64 && t_on >= e0; ++k) t_on -= period;
        }
        if (speed > 0) {
            double tol = resabs / speed;
            pos_on_coedge = t_on > s0 - tol && t_on < e0 + tol;
        }
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, s.left ? "\n\tpos_on_coedge (left) is %s" : "\n\tpos_on_coedge (right) is %s",
                         tf(pos_on_coedge));
    }
    // Here the corner slides along the spring to the other corner. Otherwise the corner stays and
    // the stretch of spring between the two points becomes the gap edge, which also borrows the
    // spring's parameter curve.
    if (s.own_cvxty || (st.four_edge_mixed && pos_on_coedge)) {
        move_sheet_corner(st.this_segend, s.left ? 1 : 0, s.move_seg, other_pos);
        o.corner = other_pos;
    } else {
        o.gap_end = other_pos;
        o.gap_curve.reset(record_along(s.spring));
        o.gap_pcurve = s.spring->geometry();
        o.gap = true;
    }
}

// The parameter on the middle edge where this sheet's (or the other's) spring meets it.
double middle_param(const segend* seg, bool fwd, bool left) {
    // Follows the same rule as move_seg: the left side of the mitre is left_intercept when fwd is
    // true and right_intercept when it is false.
    bool use_left = left ? fwd : !fwd;
    return use_left ? double(seg->left_intercept.edge_par) : double(seg->right_intercept.edge_par);
}

// Case B2: the other end is not mitred yet; the two springs are compared on the middle edge.
void between_faces_unevaluated(mitre_state& st, const side_view& s, surface*& lateral) {
    // lateral is passed by reference because it may be deleted and replaced by an extended
    // surface; the caller owns whichever one it names afterwards, also after an error.
    mitre_side& o = st.out(s.left);
    o.corner = s.left ? start_of(s.spring) : end_of(s.spring);
    double this_par = middle_param(st.this_segend, st.this_fwd, s.left);
    double other_par = middle_param(st.other_segend, st.other_fwd, s.left);
    const curve* e_curve = s.middle_edge->geometry() != nullptr ? &s.middle_edge->geometry()->equation() : nullptr;
    double speed = e_curve != nullptr ? e_curve->eval_deriv_len(this_par) : 0.0;
    // Written as a negated test so that a speed that is not a number fails as well, along with the
    // zero that stands for a missing curve. The division below needs a positive speed.
    if (!(speed > 0)) raise(BL_MITRE_AWRY);
    double tol = resabs / speed;
    bool equal = std::fabs(this_par - other_par) < tol;
    // The nearer spring is the one that meets the middle edge closer to the blend vertex. With
    // parameters 2 for this and 3 for the other, this one is nearer if the edge's parameter grows
    // away from the vertex, and farther if it shrinks.
    bool this_nearer = !equal && ((this_par < other_par) == s.middle_forward_test);
    if (tracing(40)) {
        if (equal)
            vorn_fprintf(debug_file_ptr, "\n\tpars are equal at %g", this_par);
        else
            vorn_fprintf(debug_file_ptr, "\n\tthis_par %g other_par %g\n\tthis_nearer %s", this_par, other_par,
                         tf(this_nearer));
    }
    // Refused only when the parameters differ; equal parameters pass even with mixed convexity,
    // since the springs then meet and the corner stands as it is.
    if (!equal && st.four_edge_mixed) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfour-edge mixed cvxty mitre too complex");
        raise(BL_FOUR_ED_MXD);
    }
    if (equal) return;
    int own = s.own_cvxty ? 1 : 0;
    const int& flag = st.four_edge_mixed && !s.own_cvxty ? NULL_REF : own;
    int on = 1;
    parameter t = 0;
    position g;
    if (this_nearer) {
        // This spring is followed to the other blend surface. The point found becomes the new
        // corner when the middle edge has the blend's convexity; otherwise the corner stays and a
        // gap edge along the spring leads to the point.
        if (!pos_from_coedge_sur(s.spring, st.s2.get(), flag, s.left ? 1 : 0, st.body_box, st.vpos, t, g,
                                 is_null_ref(flag) ? on : NULL_REF))
            raise(BL_MITRE_AWRY);
        if (s.own_cvxty || (st.four_edge_mixed && on)) {
            o.gap = false;
            o.corner = g;
            move_sheet_corner(st.this_segend, s.left ? 1 : 0, s.move_seg, g);
        } else {
            o.gap_end = g;
            o.gap_curve.reset(record_along(s.spring));
            o.gap_pcurve = s.spring->geometry();
            o.gap = true;
        }
        return;
    }
    // Here the other spring is the nearer one, so it is followed to this blend surface, and the
    // gap crosses the lateral face from that point to the corner.
    if (!pos_from_coedge_sur(s.other_spring, st.s1.get(), flag, s.left ? 0 : 1, st.body_box, st.vpos, t, g,
                             is_null_ref(flag) ? on : NULL_REF))
        raise(BL_MITRE_AWRY);
    // The parameters differed by more than the tolerance, so a gap without length contradicts them
    // and is treated as an error.
    if ((o.corner - g).len() <= resabs) raise(BL_MITRE_AWRY);
    o.gap_end = g;
    o.gap_curve.reset(gap_curve(st, s, lateral, o.gap_end, o.corner));
    if (o.gap_curve == nullptr) {
        // The lateral surface may end before the gap does. It is extended by the straight distance
        // between the ends of this cross edge and the intersection is tried once more.
        surface* grown = extend_spline(*lateral, (end_of(st.this_sc) - start_of(st.this_sc)).len());
        if (grown == nullptr) raise(BL_MITRE_AWRY);
        delete lateral;
        lateral = grown;
        o.gap_curve.reset(gap_curve(st, s, lateral, o.gap_end, o.corner));
        if (o.gap_curve == nullptr) raise(BL_MITRE_AWRY);
        // The face receives the larger surface only once the gap curve is known to exist. That
        // copy was already turned to face out of the face, so the sense must become FORWARD; a
        // REVERSED sense left in place would turn the face inside out.
        s.lateral->set_geometry(make_surface(*grown));
        s.lateral->set_sense(FORWARD);
    }
    o.gap = true;
    if (!s.own_cvxty && (!st.four_edge_mixed || !on)) {
        o.cap_corner = s.left ? end_of(st.other_sc) : start_of(st.other_sc);
        o.cap = true;
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tfour_edge_mixed %s on_left_sheet_coed %s", tf(st.four_edge_mixed), tf(on != 0));
    }
}

// Phase 2 for one side; 0 when the one-face case finds no corner.
int decide_side(mitre_state& st, bool left) {
    side_view s = st.view(left);
    if (s.same) return one_lateral_face(st, s);
    if (!s.between) raise(BL_MITRE_TOO_CMPLX);
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, left ? "\n\ndifferent lateral faces on left\n" : "\n\ndifferent lateral faces on right\n");
    // Set only in the case of two lateral faces. With one shared face it stays null, and the
    // rebuild then writes no face-face record for the side.
    st.out(left).lateral = s.lateral;
    surface* lateral = oriented_surface_copy(s.lateral);
    if (lateral == nullptr) raise(BL_MITRE_AWRY);
    std::unique_ptr<surface> held(lateral);
    if (st.other_evald) {
        between_faces_evaluated(st, s, lateral);
    } else {
        // Ownership is given up for the call because the callee may delete this surface and put
        // another in its place. The catch frees the current one exactly once, and on success it
        // goes back to the holder.
        surface* grown = held.release();
        try {
            between_faces_unevaluated(st, s, grown);
        } catch (...) {
            delete grown;
            throw;
        }
        held.reset(grown);
    }
    return 1;
}

// The cross curve: the other sheet's when it is mitred, else along the mitre surface (or the
// other blend surface) between the two side points.
void decide_cross_curve(mitre_state& st) {
    mitre_rebuild& b = st.build;
    if (st.other_evald) {
        // The other sheet's cross edge, run the way this sheet's blend face will run it.
        auto second = std::unique_ptr<surf_surf_int>(record_along(st.other_sc));
        if (st.other_was_split) {
            // other_sc runs from the right corner to the left one, so the piece before it comes
            // first and the two join at its start. The rebuild lays the pieces in the same order.
            COEDGE* prev = st.other_sc->previous();
            b.cross.reset(record_along(prev));
            b.junction = start_of(st.other_sc);
            b.second_cross = std::move(second);
            b.two_pieces = true;
        } else {
            b.cross = std::move(second);
        }
    } else {
        // The cross edge joins the gap ends where there are gaps and the corners elsewhere, so
        // both sides must be decided first. The right point is passed as the start, to match the
        // rebuild's walk from right to left.
        position first = b.left.gap ? b.left.gap_end : b.left.corner;
        position second = b.right.gap ? b.right.gap_end : b.right.corner;
        const surface* cutting = st.mitre != nullptr ? st.mitre.get() : st.s2.get();
        parameter p1 = 0, p2 = 0;
        surf_surf_int* got =
            curs_from_sur_sur_thru_pnt(st.s1.get(), cutting, &second, &first, &st.vpos, st.body_box, p1, p2);
        if (got == nullptr) raise(BL_MITRE_AWRY);
        if (got->next != nullptr) {
            b.second_cross.reset(got->next);
            // Detached so that each piece has one owner; left linked, the second record would
            // belong to two holders.
            got->next = nullptr;
            b.two_pieces = true;
            if (b.second_cross->start_term != nullptr) b.junction = b.second_cross->start_term->int_point;
        }
        b.cross.reset(got);
    }
    st.mitre.reset();
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcross_curve is %s", b.cross != nullptr ? "set" : "null");
}

bool classify(mitre_state& st) {
    segend* ts = st.this_segend;
    st.this_edge = ts->blend_edge;
    st.v = ts->blend_vertex;
    st.other_edge = st.other_segend->blend_edge;
    if (st.this_edge == nullptr || st.other_edge == nullptr || st.v == nullptr) return false;
    // The two ends must belong to the same vertex; otherwise there is no mitre and the caller gets
    // 0, not an error.
    if (st.v != st.other_segend->blend_vertex) return false;
    st.body_box = get_body_box(static_cast<BODY*>(get_owner(st.this_edge)));
    st.this_fwd = st.this_edge->end() == st.v;
    st.other_fwd = st.other_edge->start() == st.v;
    COEDGE* c = st.this_edge->coedge();
    // this_coedge is chosen to run into the vertex and other_coedge to run out of it, whichever
    // way the edges point. If this edge starts at the vertex, this_fwd is false and the reversed
    // coedge is taken. The next and previous steps around the vertex depend on this.
    st.this_coedge = (c->sense() == FORWARD) == st.this_fwd ? c : c->partner();
    c = st.other_edge->coedge();
    st.other_coedge = (c->sense() == FORWARD) == st.other_fwd ? c : c->partner();
    st.this_partner = st.this_coedge->partner();
    st.other_partner = st.other_coedge->partner();
    st.other_sc = st.other_segend->cross_sh_coed;
    st.this_sc = ts->cross_sh_coed;
    if (st.this_sc == nullptr || st.other_sc == nullptr) raise(BL_MITRE_AWRY);
    // A cross edge that already carries a curve is taken as the sign that the other end has been
    // mitred.
    st.other_evald = st.other_sc->edge()->geometry() != nullptr;
    st.vpos = st.v->geometry()->coords();
    // The coedges follow one another in a loop, so no body edge separates the two blends on this
    // side and both lie on one face.
    st.same_left = st.this_coedge->next() == st.other_coedge;
    st.same_right = st.this_partner->previous() == st.other_partner;
    bl_ed_convexity this_convex = bl_edge_mid_cvx(st.this_edge), other_convex = bl_edge_mid_cvx(st.other_edge);
    // The exact classes are compared, so a convex edge and a convex cusp edge are refused too.
    if (this_convex != other_convex) raise(BL_NO_MITRE_MIXED);
    st.univex = vertex_univex(st.v) != 0;
    st.cvx = this_convex == bl_ed_convex || this_convex == bl_ed_convex_cusp;
    st.mitre.reset(find_bl_mitre_surface(st.this_coedge, st.other_coedge));
    st.same_left_cvxty = !st.same_left && bl_edge_mid_cvx(st.this_coedge->next()->edge()) == this_convex;
    st.same_right_cvxty = !st.same_right && bl_edge_mid_cvx(st.this_partner->previous()->edge()) == this_convex;
    // Both sides have a middle edge, but only one of them shares the blend's convexity.
    st.four_edge_mixed = !st.same_left && !st.same_right && st.same_left_cvxty != st.same_right_cvxty;
    if (tracing(30)) {
        FILE* fp = debug_file_ptr;
        vorn_fprintf(fp, "\n\nthis_fwd %s other_fwd %s other_evald %s", tf(st.this_fwd), tf(st.other_fwd),
                     tf(st.other_evald));
        vorn_fprintf(fp, "\n\tthis_convex %s other_convex %s", bl_ed_convexity_name(this_convex),
                     bl_ed_convexity_name(other_convex));
        vorn_fprintf(fp, "\n\tsame_left %s same_right %s", tf(st.same_left), tf(st.same_right));
        vorn_fprintf(fp, "\n\tsame_left_cvxty %s same_right_cvxty %s", tf(st.same_left_cvxty), tf(st.same_right_cvxty));
        vorn_fprintf(fp, "\n\tfour_edge_mixed %s univex %s", tf(st.four_edge_mixed), tf(st.univex));
    }
    st.p1 = st.this_sc->partner();
    st.l1 = st.p1->next();
    st.r1 = st.p1->previous();
    // In the mixed case a cross edge may be in two pieces, so the neighbour can be the second
    // piece and not the spring; one step further reaches past it. The same is done for r2 below.
    if (st.four_edge_mixed && !is_spring_edge(st.l1->edge())) st.l1 = st.l1->next();
    st.other_was_split = st.four_edge_mixed && !is_spring_edge(st.other_sc->previous()->edge());
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tother_was_split %s", tf(st.other_was_split));
    st.p2 = st.other_sc->partner();
    st.l2 = st.p2->previous();
    st.r2 = st.p2->next();
    if (st.four_edge_mixed && !is_spring_edge(st.r2->edge())) st.r2 = st.r2->next();
    st.s1.reset(oriented_surface_copy(face_of(st.p1)));
    st.s2.reset(oriented_surface_copy(face_of(st.p2)));
    // The side functions take the equations of these curves without testing, so they are checked
    // here.
    if (st.s1 == nullptr || st.s2 == nullptr || st.l1->edge()->geometry() == nullptr ||
        st.r1->edge()->geometry() == nullptr)
        raise(BL_MITRE_AWRY);
    return true;
}

}  // namespace

// Returns 1 when the end is rebuilt or has nothing to mitre, and 0 when the two ends share no
// usable vertex or a one-face side finds no corner. Cases it does not support raise an error.
int mitre_sheet_end(segend* this_segend, segend* other_segend) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\nmitre_sheet_end starting");
        vorn_fprintf(debug_file_ptr, "\n\nthis_segend ");
        this_segend->debug(debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\nother_segend ");
        other_segend->debug(debug_file_ptr);
    }
    // Both sides of the sheet end in the same place, so there is no cross edge to replace.
    if (this_segend->left_intercept.sheet_vtx == this_segend->right_intercept.sheet_vtx) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\nsheet end is pointy - do nothing");
        return 1;
    }
    mitre_state st(this_segend, other_segend);
    if (!classify(st)) return 0;
    if (!decide_side(st, true)) return 0;
    if (!decide_side(st, false)) return 0;
    // Needs the corners and gap ends of both sides, so it follows both calls above.
    decide_cross_curve(st);
    mitre_rebuild& b = st.build;
    b.this_sc = st.this_sc;
    b.this_coedge = st.this_coedge;
    b.this_partner = st.this_partner;
    b.l2 = st.l2;
    b.r2 = st.r2;
    b.s2 = st.s2.get();
    b.univex = st.univex;
    b.cvx = st.cvx;
    COEDGE* made = rebuild_mitred_end(b);
    // The rebuild kills the old cross edge, so the references to it must be renewed at once. The
    // new coedge starts at the left side of the mitre, which is left_intercept when this_fwd is
    // true and right_intercept otherwise.
    this_segend->cross_sh_coed = made;
    if (st.this_fwd)
        this_segend->left_intercept.sheet_vtx = made;
    else
        this_segend->right_intercept.sheet_vtx = made;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nmitre_sheet_end ending with new sheet coedge ");
        debug_pointer(made, debug_file_ptr);
    }
    return 1;
}
