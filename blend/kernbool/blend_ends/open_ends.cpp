// The choice of treatment for an open end of a blend segment (sheet blank, univex, mixed
// convexity), the cross curve of a sheet blend, and the intersection helpers of the capping
// walk (a surface-surface curve through two points, an edge's crossing with a surface).
#include "rondix/open_ends.hxx"

#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/curve_on_surface.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

// Declared here by hand, so its parameter list must be kept in step with the definition in
// mixed_open_ends.cpp; a difference would declare another overload and show up only when linking.
int process_mixed_open_end(COEDGE* a, COEDGE* b, ffsegment* seg, int at_start, bl_ed_convexity sheet_cvx,
                           bool left_same, bool right_same, FACE* left_face, FACE* right_face, int& killed_a,
                           int& killed_b);

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

COEDGE* intercept_coedge(const intercept& i) {
    if (i.si_rel == si_in_face || i.si_ent == nullptr || !is_COEDGE(i.si_ent)) return nullptr;
    return static_cast<COEDGE*>(i.si_ent);
}

// True when both intercepts lie on coedges without a partner, the free edges of a sheet. An
// intercept inside a face has no coedge and makes it false.
bool sheet_open_end(segend* end) {
    COEDGE* l = intercept_coedge(end->left_intercept);
    COEDGE* r = intercept_coedge(end->right_intercept);
    bool result = l != nullptr && r != nullptr && l->partner() == nullptr && r->partner() == nullptr;
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nsheet_open_end returning %s\n", tf(result));
    return result;
}

// Plain smooth counts as convex here, while concave smooth and undefined do not. process_open_end
// evens this out for a smooth side through smooth_or_undefined.
bool counts_convex(bl_ed_convexity c) {
    return c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp || c == bl_ed_smooth;
}
bool smooth_or_undefined(bl_ed_convexity c) {
    return c == bl_ed_undefined_cvxty || c == bl_ed_convex_smooth || c == bl_ed_concave_smooth || c == bl_ed_smooth;
}

// A reported side of the cross edge passes the one-sided face test.
bool single_sided_side(const intercept& i) {
    COEDGE* c = intercept_coedge(i);
    if (c == nullptr || (i.si_rel != si_on_edge && i.si_rel != si_along_edge && i.si_rel != si_at_vertex)) return false;
    return face_of(c) != nullptr && face_of(c)->sides() == DOUBLE_SIDED;
}

} // namespace

// Gives the existing cross edge a new curve lying on the sheet surface between the two corners.
// The result is 1 only if both ends agree in sidedness and containment; by then the edge already
// has its new geometry, so a 0 from the last return does not mean that nothing was done.
int do_sheet_open_end(segend* end, int at_start, ATTRIB_FFBLEND* blend, COEDGE* sheet_coedge_a, COEDGE* sheet_coedge_b) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ndo_sheet_open_end called for %s of segend\n", at_start ? "start" : "end");
        end->debug(debug_file_ptr);
    }
    if (sheet_coedge_b != nullptr && sheet_coedge_b != sheet_coedge_a) return 0;
    FACE* sf = face_of(sheet_coedge_a);
    if (sf == nullptr || sf->geometry() == nullptr) return 0;
    const surface& surf = sf->geometry()->equation();
    const intercept& si = at_start ? end->left_intercept : end->right_intercept;
    const intercept& ei = at_start ? end->right_intercept : end->left_intercept;
    // A recorded sheet vertex wins over the intercept's own position, so the curve ends where the
    // sheet's topology does.
    auto corner = [](const intercept& i) {
        return i.sheet_vtx != nullptr ? i.sheet_vtx->start()->geometry()->coords() : i.pos;
    };
    position a = corner(si), b = corner(ei);
    bool tangents = blend != nullptr && blend->continuity() >= slope_continuous;
    auto tangent = [&](const intercept& i, vector& out) {
        COEDGE* c = intercept_coedge(i);
        if (!tangents || c == nullptr) return false;
        // A tangent is taken only where the body edge has one clear direction: inside an edge, or
        // at a vertex that the boundary runs straight through.
        bool along = i.si_rel == si_on_edge || (i.si_rel == si_at_vertex && c->previous() != nullptr && same_dir(c->previous(), c));
        if (!along) return false;
        // A REVERSED coedge is evaluated at the negated parameter: an edge_par of 0.3 becomes
        // -0.3.
        out = coedge_param_dir(c, c->sense() == REVERSED ? -double(i.edge_par) : double(i.edge_par));
        return true;
    };
    vector ta, tb;
    bool has_a = tangent(si, ta), has_b = tangent(ei, tb);
    pcurve* pc = nullptr;
    // The tangents are used as a pair. If only one end has one, the curve is made without either.
    curve* cap = has_a && has_b ? make_curve_on_surface(a, b, &surf, ta, tb, NULL_REF, NULL_REF, NULL_REF, pc)
                                : make_curve_on_surface(a, b, &surf, NULL_REF, NULL_REF, NULL_REF, NULL_REF, NULL_REF, pc);
    // Takes ownership before the null test on cap, so the pcurve is freed on that early return
    // too.
    std::unique_ptr<pcurve> owned_pc(pc);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tcap_cur is %s", cap != nullptr ? "set" : "null");
    if (cap == nullptr) return 0;
    sheet_coedge_a->edge()->set_geometry(make_curve(*cap));
    delete cap;
    // The old range belonged to the curve just replaced and would be wrong for the new one.
    sheet_coedge_a->edge()->set_param_range(nullptr);
    if (pc != nullptr && surf.parametric()) sheet_coedge_a->set_geometry(new PCURVE(*pc));
    COEDGE* ca = intercept_coedge(si);
    COEDGE* cb = intercept_coedge(ei);
    bool same_test = single_sided_side(si) == single_sided_side(ei);
    bool same_cont = ca != nullptr && cb != nullptr && face_of(ca) != nullptr && face_of(cb) != nullptr &&
                     face_of(ca)->cont() == face_of(cb)->cont();
    int result = same_test && same_cont ? 1 : 0;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ndo_sheet_open_end returning %s", tf(result != 0));
    return result;
}

// The treatments are tried in a fixed order: sheet end, flat end, then a comparison of each side's
// convexity with the blend's, which picks the univex or the mixed routine. The univex branch
// returns 1 whatever happens inside it; the sheet and mixed branches pass on their routine's own
// result.
int process_open_end(COEDGE* sheet_coedge_a, COEDGE* sheet_coedge_b, ffsegment* seg, int at_start,
                     bl_ed_convexity sheet_cvx, int& killed_a, int& killed_b) {
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\nprocess_open_end given sheet_coedge_a ");
        debug_pointer(sheet_coedge_a, debug_file_ptr);
    }
    // Cleared before any return, so only the mixed routine can leave a flag set. Callers may pass
    // a null reference for either.
    if (!is_null_ref(killed_a)) killed_a = 0;
    if (!is_null_ref(killed_b)) killed_b = 0;
    if (sheet_coedge_b == nullptr) sheet_coedge_b = sheet_coedge_a;
    segend* end = at_start ? seg->start : seg->end;
    ATTRIB_FFBLEND* blend = seg->ffbl_attrib;
    if (sheet_open_end(end)) return do_sheet_open_end(end, at_start, blend, sheet_coedge_a, sheet_coedge_b);
    // A round stopping inside a straight run of its edge ends flat across its section.
    if (make_flat_sheet_end(sheet_coedge_a, end)) return 1;

    struct side_info {
        COEDGE* coedge = nullptr;
        FACE* face = nullptr;
        bl_ed_convexity cvx = bl_ed_smooth;
        bool convex = false;
    } sides[2];
    const intercept* incpts[2] = {&end->left_intercept, &end->right_intercept};
    for (int k = 0; k < 2; ++k) {
        const intercept& i = *incpts[k];
        if (i.si_rel != si_in_face && i.si_ent == nullptr) sys_error(blending_error_code(BL_END_TOO_CMPLX));
        if (i.si_rel == si_in_face) {
            // An intercept inside a face names the face directly and keeps a null coedge; its
            // convexity is smooth, so it can follow the other side.
            sides[k].face = i.si_ent != nullptr && is_FACE(i.si_ent) ? static_cast<FACE*>(i.si_ent) : nullptr;
            sides[k].cvx = bl_ed_smooth;
        } else {
            sides[k].coedge = intercept_coedge(i);
            sides[k].face = face_of(sides[k].coedge);
            // Convexity is taken at the point where the blend meets the edge, as it may vary along
            // the edge.
            if (sides[k].coedge != nullptr) sides[k].cvx = bl_edge_param_convex(sides[k].coedge->edge(), i.edge_par);
        }
        sides[k].convex = counts_convex(sides[k].cvx);
    }
    bool blend_convex = sheet_cvx == bl_ed_convex || sheet_cvx == bl_ed_convex_cusp;
    bool left_same = sides[0].convex == blend_convex;
    bool right_same = sides[1].convex == blend_convex;
    // A smooth or undefined side follows a side that agrees with the blend. For a concave blend
    // with a concave left side and a smooth right one, the right counts as convex and starts as
    // not the same, then is raised to the same here. If both sides are smooth, a concave blend
    // agrees with neither and goes to the mixed routine.
    if (left_same && smooth_or_undefined(sides[1].cvx)) right_same = true;
    if (right_same && smooth_or_undefined(sides[0].cvx)) left_same = true;
    if (left_same && right_same) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "\ndo_mixed_end: not mixed cvxty\n");
        // The faces are handed over in walking order, left first at the segment's start and right
        // first at its end.
        FACE* first = at_start ? sides[0].face : sides[1].face;
        FACE* second = at_start ? sides[1].face : sides[0].face;
        process_univex_open_end(sheet_coedge_a, first, second, seg, at_start);
        return 1;
    }
    return process_mixed_open_end(sheet_coedge_a, sheet_coedge_b, seg, at_start, sheet_cvx, left_same, right_same,
                                  sides[0].face, sides[1].face, killed_a, killed_b);
}

namespace {

// Whether pos (at parameter t) lies within the record's bounds.
bool in_ssi_range(surf_surf_int* ssi, const position& pos, double t) {
    auto near_term = [&](surf_surf_term* term) { return term != nullptr && (term->int_point - pos).len() < resabs; };
    // A point at either terminator is accepted whatever its parameter, since on a closed curve the
    // same point can be reported at the other end of the range.
    if (near_term(ssi->start_term) || near_term(ssi->end_term)) return true;
    const curve* c = ssi->cur;
    if (!c->closed()) return true;
    interval r = c->param_range();
    double low = ssi->start_term != nullptr ? ssi->start_param : r.start_pt();
    double high = ssi->end_term != nullptr ? ssi->end_param : r.end_pt();
    if (c->periodic()) {
        double p = c->param_period();
        if (p > 0) {
            // Shifts t into the period that begins at low. With low = 2, a period of 10 and t =
            // -3, k is -1 and t becomes 7, which is inside if high is 9 and outside if it is 6.
            double k = std::floor((t - low) / p);
            t -= k * p;
        }
    }
    bool inside = low <= t && t < high;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tin_range returning %s", tf(inside));
    return inside;
}

// Where the surfaces touch, a curve through the touch point passes it twice (two branches
// cross there), and the parameter found for the point may be the later passage: the earliest
// passage after t1, among the record's split points (kept in the curve's own direction, so
// negated with it), is taken instead, and a curve so cut short is limited to [t1, t2] so that
// the point's parameter on it is no longer ambiguous.
double first_passage(surf_surf_int* r, bool negated, const position& p, double t1, double t2) {
    double period = r->cur->periodic() ? r->cur->param_period() : 0.0;
    double first = t2;
    for (int i = 0; i < r->split_count; ++i) {
        double s = negated ? -r->split_params[i] : r->split_params[i];
        // Moves s to its first value not below t1: with t1 = 5, s = 1 and a period of 3 it becomes
        // 7. A split at t1 itself is then dropped by the resnor margin in the next test.
        if (period > 0.0) s += std::ceil((t1 - s) / period) * period;
        if (s > t1 + resnor && s < first - resnor && (r->cur->eval_position(s) - p).len() < resabs) first = s;
    }
    if (first < t2) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcurve cut at its first passage %g (not %g)", first, t2);
        curve* piece = r->cur->subset(interval(t1, first));
        delete r->cur;
        r->cur = piece;
    }
    return first;
}

// Turns the curve and its pcurves together so that their parameters still match. The bounds and
// split points keep the old direction, so in_ssi_range has to be called before this, and
// first_passage is told of it through its negated flag.
void reverse_record(surf_surf_int* r) {
    if (r->cur != nullptr) r->cur->negate();
    if (r->pcurve1 != nullptr) r->pcurve1->negate();
    if (r->pcurve2 != nullptr) r->pcurve2->negate();
}

} // namespace

// Intersects the surfaces and returns the one record whose curve passes through both points,
// turned to run from the first to the second; the caller must delete it. Null means that no curve
// qualified, and par1 and par2 are then not written. With a null reference for either point, the
// first record that has a curve is taken and the parameters are 0.
surf_surf_int* cur_from_sur_sur_thru_pnt(const surface* surf_a, const surface* surf_b, const position& thru_pos1,
                                         const position& thru_pos2, const position& near_pos, box region,
                                         parameter& par1, parameter& par2) {
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\ncur_from_sur_sur_thru_pnt:");
    if (surf_a == nullptr || surf_b == nullptr) return nullptr;
    surf_surf_int* all = int_surf_surf(*surf_a, nullptr, nullptr, *surf_b, nullptr, nullptr, region);
    bool have_points = !is_null_ref(thru_pos1) && !is_null_ref(thru_pos2);
    surf_surf_int* chosen = nullptr;
    double best = 0.0, best1 = 0.0, best2 = 0.0;
    for (surf_surf_int* r = all; r != nullptr; r = r->next) {
        if (r->cur == nullptr) continue;
        if (!have_points) {
            chosen = r;
            break;
        }
        bool negated = false;
        double t1 = 0, t2 = 0;
        if (!r->cur->test_point_tol(thru_pos1, resabs, nullptr, &t1) || !in_ssi_range(r, thru_pos1, t1)) continue;
        if (!r->cur->test_point_tol(thru_pos2, resabs, nullptr, &t2) || !in_ssi_range(r, thru_pos2, t2)) continue;
        double check = t1;
        // On a closed curve that is not periodic and starts at the first point, the direction is
        // judged at the second point instead.
        if (r->cur->closed() && !r->cur->periodic() && r->start_term != nullptr &&
            (r->start_term->int_point - thru_pos1).len() < resabs)
            check = t2;
        // The curve should set off towards the second point. With t1 = 3, t2 = 1 and a derivative
        // against the chord, negating gives -3 and -1, which are in rising order.
        if ((r->cur->eval_deriv(check) % (thru_pos2 - thru_pos1)) < 0) {
            reverse_record(r);
            negated = !negated;
            t1 = -t1;
            t2 = -t2;
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcurve negated (check_par was %g)", check);
        }
        // The parameters can still be out of order. A periodic curve goes on into its next turn
        // (t1 = 5, t2 = 1 and a period of 6 give t2 = 7), a closed one runs to the end of its
        // range, and an open one has to be reversed despite the chord test.
        if (t2 < t1) {
            if (r->cur->periodic()) {
                t2 += r->cur->param_period();
            } else if (r->cur->closed()) {
                t2 = r->cur->param_range().end_pt();
            } else {
                reverse_record(r);
                negated = !negated;
                t1 = -t1;
                t2 = -t2;
                if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcurve negated anyway");
            }
        }
        t2 = first_passage(r, negated, thru_pos2, t1, t2);
        if (is_null_ref(near_pos)) {
            chosen = r;
            best1 = t1;
            best2 = t2;
            break;
        }
        // Compared at the middle of the piece between the points, because the curves in question
        // share both ends.
        double dist = (r->cur->eval_position(0.5 * (t1 + t2)) - near_pos).len();
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tpar1 %g par2 %g dist %g", t1, t2, dist);
        // The nearer of two passing curves is kept; the first wins a tie.
        if (chosen == nullptr || dist < best) {
            chosen = r;
            best = dist;
            best1 = t1;
            best2 = t2;
        }
    }
    surf_surf_int* keep = nullptr;
    while (all != nullptr) {
        surf_surf_int* next = all->next;
        // The chosen record is unlinked from the list, so the caller gets a single record and the
        // rest are deleted one by one.
        if (all == chosen) {
            keep = all;
            keep->next = nullptr;
        } else {
            all->next = nullptr;
            delete all;
        }
        all = next;
    }
    if (keep != nullptr) {
        if (!is_null_ref(par1)) par1 = best1;
        if (!is_null_ref(par2)) par2 = best2;
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcur_from_sur_sur_thru_pnt ending with%s", keep ? "" : " null curve");
    return keep;
}

// Returns 1 for a crossing within the edge. A result of 0 with off_edge set means that the
// extended curve is crossed outside the edge, and par and pos then still hold that crossing; 0
// with off_edge clear means that there is none.
int pos_from_edge_sur(EDGE* edge, const surface* surf, box region, const position& near_pos, parameter& par,
                      position& pos, int& off_edge) {
    off_edge = 0;
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation() || surf == nullptr) return 0;
    std::unique_ptr<curve> copy(edge->geometry()->equation().make_copy());
    // Negated for a REVERSED edge so that par can be compared with the edge's own start and end
    // parameters.
    if (edge->sense() == REVERSED) copy->negate();
    copy->unlimit();
    if (!pos_from_cur_sur(copy.get(), surf, region, near_pos, NULL_REF, par, pos)) return 0;
    double speed = copy->eval_deriv(par).len();
    // Turns the distance resabs into a parameter step: on a curve of speed 2 the tolerance is half
    // of resabs.
    double tol = speed > 0 ? resabs / speed : resabs;
    double s = edge->start_param(), e = edge->end_param();
    double p = copy->param_period();
    if (p > 0) {
        // Brings par into the edge's turn of a periodic curve: for an edge from 1 to 3 with a
        // period of 6, a par of -4 becomes 2. The count of 1000 keeps the loops finite.
        for (int k = 0; par < s && k < 1000; ++k) par = par + p;
        for (int k = 0; par >= e && k < 1000; ++k) par = par - p;
    }
    off_edge = 1;
    int result = par > s - tol && par < e + tol;
    if (result) off_edge = 0;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\npos_from_edge_sur ending with result %s", tf(result != 0));
    return result;
}
