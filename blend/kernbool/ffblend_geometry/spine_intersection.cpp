// The parts of spine finding that the constant round and the constant chamfer share: their
// support surfaces, the choice among the intersection curves of two offset supports, and the
// orientation of the spine.
#include "spine_intersection.hxx"

#include <cmath>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "../blend_trace.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/offset_projection.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

namespace {

// The literal pi by which a spine ellipse turned round moves its end parameters.
constexpr double pi_literal = rounded_half_turn;

bool trace(int level) { return blending_module_header.on(level); }

// The distance from o of the record's cut with the plane nearest o; negative without a cut.
double plane_cut_distance(const surf_surf_int* e, const plane& p, const box& region, const position& o) {
    curve_bounds bounds(*e->cur);
    // Only a record with both ends is cut down to its own piece; with one end missing, the whole
    // curve is tested against the plane.
    if (e->start_term != nullptr && e->end_term != nullptr)
        bounds = curve_bounds(false, e->start_term->int_point, e->start_param, false, e->end_term->int_point,
                              e->end_param);
    curve_surf_int* cuts = int_cur_sur(*e->cur, p, bounds, region);
    // Distances cannot be negative, so -1 safely marks that no cut has been seen yet.
    double best = -1;
    for (curve_surf_int* cut = cuts; cut != nullptr; cut = cut->next) {
        double d = (cut->int_point - o).len();
        if (best < 0) {
            if (trace(40)) vorn_printf("\n\tfirst cs_dist %g", d);
            best = d;
        } else if (d < best) {
            if (trace(40)) vorn_printf("\n\tcs_dist %g", d);
            best = d;
        }
    }
    delete_curve_surf_ints(cuts);
    return best;
}

// Of several intersection curves, the one whose cut with the defining plane lies nearest its
// root; ellipses round another axis than a circular edge's are skipped.
surf_surf_int* choose_spine_record(surf_surf_int* list, EDGE* edge, const plane& p, const box& region) {
    // A lone record is taken without any test of its axis or of the plane; the caller has already
    // made sure that the first record carries a curve.
    if (list->next == nullptr) return list;
    const ellipse* circle = edge_ellipse(edge);
    surf_surf_int* chosen = nullptr;
    double chosen_dist = 0;
    for (surf_surf_int* e = list; e != nullptr; e = e->next) {
        if (e->cur == nullptr) continue;
        // The cross product vanishes for parallel and for opposed normals alike, so an ellipse
        // running the other way round stays eligible; orient_spine settles its direction later.
        if (circle != nullptr && e->cur->type() == ellipse_type &&
            (static_cast<const ellipse*>(e->cur)->normal() * circle->normal()).len() > resnor)
            continue;
        double d = plane_cut_distance(e, p, region, p.root_point());
        if (d < 0) continue;
        if (chosen == nullptr) {
            if (trace(40)) vorn_printf("\n\tfirst dist %g", d);
            chosen = e;
            // The comparison is strict, so of two equally near curves the earlier record wins.
            chosen_dist = d;
        } else if (d < chosen_dist) {
            if (trace(40)) vorn_printf("\n\tdist %g", d);
            chosen = e;
            chosen_dist = d;
        }
    }
    return chosen;
}

// An ellipse whose major axis points away from o is turned round by half a period; the
// round's traces (`round`) name the shift and the record before and after.
void advance_spine_ellipse(surf_surf_int* e, const position& o, bool round) {
    auto* ell = static_cast<ellipse*>(e->cur);
    if (ell->major_axis() % (o - ell->centre()) >= 0) return;
    // The caller comes here without `round` only for a record with neither end, so there are no
    // end parameters to shift.
    if (!round) {
        auto* turned = new ellipse(ell->centre(), ell->normal(), -ell->major_axis(), ell->radius_ratio());
        delete e->cur;
        e->cur = turned;
        if (trace(30)) vorn_printf("\n**** spine ellipse advanced\n");
        return;
    }
    if (trace(40)) {
        vorn_printf("\n\tspine_ss was\n");
        e->debug("\t", debug_file_ptr);
    }
    // Negating the major axis moves each point's parameter by half a period, so both ends and the
    // subset range must take the same delta to keep their points. The sign follows the start: ends
    // -1 and 2 become about 2.14 and 5.14, ends 1 and 2 become about -2.14 and -1.14.
    double delta = (e->start_term != nullptr && e->start_param < 0) ? pi_literal : -pi_literal;
    if (e->start_term != nullptr) e->start_param += delta;
    if (e->end_term != nullptr) e->end_param += delta;
    auto* turned = new ellipse(ell->centre(), ell->normal(), -ell->major_axis(), ell->radius_ratio());
    // The new ellipse is built without limits, so a subset has to be carried over in shifted
    // parameters. This must happen before the old curve is deleted, since ell points to it.
    if (ell->subsetted()) {
        interval r = ell->subset_range();
        turned->limit(interval(r.start_pt() + delta, r.end_pt() + delta));
    }
    delete e->cur;
    e->cur = turned;
    if (trace(30)) vorn_printf("\n**** spine ellipse advanced by %g\n", delta);
    if (trace(40)) {
        vorn_printf("\n\tspine_ss is now\n");
        e->debug("\t", debug_file_ptr);
    }
}

}  // namespace

std::unique_ptr<surface> support_surface(const ATTRIB_FFBLEND* blend, int left, bool invert) {
    FACE* face = left ? blend->left_face() : blend->right_face();
    SURFACE* s = left ? blend->left_tw_surf() : blend->right_tw_surf();
    if (face == nullptr || s == nullptr || !s->has_equation()) return nullptr;
    // Two reversals cancel: a reversed face with `invert` set yields an unreversed copy, while
    // either one alone reverses it.
    bool reversed = (face->sense() == REVERSED) != invert;
    return std::unique_ptr<surface>(s->trans_surface(transf(), reversed ? 1 : 0));
}

bool same_sense_coedges(const ATTRIB_FFBLEND* blend) {
    if (!is_EDGE(blend->owner())) return false;
    COEDGE* c = static_cast<EDGE*>(blend->owner())->coedge();
    return c != nullptr && c->partner() != nullptr && c->sense() == c->partner()->sense();
}

EDGE* owner_edge(const ATTRIB_FFBLEND* blend) {
    return is_EDGE(blend->owner()) ? static_cast<EDGE*>(blend->owner()) : nullptr;
}

const ellipse* edge_ellipse(EDGE* edge) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) return nullptr;
    const curve& c = edge->geometry()->equation();
    // The pointer leads into the edge's own geometry, so callers must not delete it or keep it
    // longer than that curve.
    return c.type() == ellipse_type ? static_cast<const ellipse*>(&c) : nullptr;
}

void limit_to(curve& c, const interval& i) {
    interval own = c.param_range();
    // Lengths alone are compared: for i = 0..2, a curve over 0..1 is left as it is and one over
    // 0..3 is limited.
    if (!own.finite() || own.length() > i.length() + resnor) c.limit(i);
}


spine_surfaces_result spine_from_offset_surfaces(ffblend_geom* g, const surface& left, const surface& right,
                                                 EDGE* edge, const plane& p, const box& region,
                                                 bool every_ellipse) {
    // The list belongs to this function, and every exit below has to release it.
    surf_surf_int* list = int_surf_surf(left, nullptr, nullptr, right, nullptr, nullptr, region);
    if (list == nullptr || list->cur == nullptr) {
        zq_delete_ss_list(list);
        return spine_surfaces_miss;
    }
    surf_surf_int* e = choose_spine_record(list, edge, p, region);
    if (e == nullptr) {
        zq_delete_ss_list(list);
        return spine_surfaces_no_curve;
    }
    const position& o = p.root_point();
    bool full = e->start_term == nullptr && e->end_term == nullptr;
    interval range;
    // The ellipse must be turned before any range is taken from it, because turning shifts the
    // parameters that the range and the record's ends are measured in.
    if (e->cur->type() == ellipse_type && (every_ellipse || full)) {
        advance_spine_ellipse(e, o, every_ellipse);
        range = box_ellipse(*static_cast<const ellipse*>(e->cur), region, o);
    } else {
        range = e->cur->param_range(&region);
    }
    if (!range.empty()) {
        // A missing end borrows the region's limit and so cuts nothing off. With a region range of
        // 0..3, a start parameter of 1 and no end term, the interval to overlap is 1..3.
        double a = e->start_term != nullptr ? e->start_param : range.start_pt();
        double b = e->end_term != nullptr ? e->end_param : range.end_pt();
        range = interval_overlap(range, interval(a, b), *e->cur);
    }
    if (trace(40)) {
        vorn_printf("\n\tinterval ends as ");
        blend_trace::debug_interval(range, debug_file_ptr);
    }
    spine_surfaces_result result = spine_surfaces_no_curve;
    // Without a finite range g->spine is not touched and the result stays spine_surfaces_no_curve.
    if (range.finite()) {
        limit_to(*e->cur, range);
        g->spine = point_cur(*e->cur, range, NULL_REF, NULL_REF, NULL_REF, NULL_REF);
        result = spine_surfaces_set;
    }
    zq_delete_ss_list(list);
    return result;
}

// Turns a curve spine to run with the blended edge, or with the defining plane's normal.
void orient_spine(ffblend_geom* g, EDGE* edge, const plane& p) {
    // A spine that is a point or unset has no direction to turn.
    if (!g->spine.is_curve()) return;
    const curve& c = *g->spine.cur();
    bool negate = false;
    const ellipse* circle = edge_ellipse(edge);
    if (circle != nullptr && c.type() == ellipse_type) {
        bool opposed = (static_cast<const ellipse&>(c).normal() % circle->normal()) < 0;
        // The normal fixes which way an ellipse runs, and a REVERSED edge runs against its own
        // curve. Opposed normals on a reversed edge therefore agree in direction and need no turn;
        // just one of the two conditions does.
        negate = opposed != (edge->sense() == REVERSED);
    } else {
        position foot;
        unit_vector tangent;
        // The tangent is taken at the foot of the root because a curved spine may run with the
        // plane's normal in one place and against it in another.
        c.point_perp(p.root_point(), foot, tangent);
        if (trace(40)) {
            vorn_printf("\n\tspine_test_pt ");
            blend_trace::debug_position(foot, debug_file_ptr);
            vorn_printf("\n\tspine_test_dir ");
            blend_trace::debug_vector(tangent, debug_file_ptr);
        }
        negate = tangent % p.normal() < 0;
    }
    if (negate) {
        g->spine.negate();
        if (trace(30)) vorn_printf("\nspine negated");
    }
}

