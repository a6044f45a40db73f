// Helpers the blend builders share: closed spines in a box, periodic parameters, the edges
// round a vertex, tangent continuity and edge smoothness at a parameter.
#include "rondix/blend_utilities.hxx"

#include <cmath>
#include <vector>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/curve_interval.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

void trace_interval(const interval& r) {
    if (r.empty()) vorn_fprintf(debug_file_ptr, "empty");
    else vorn_fprintf(debug_file_ptr, "[%g, %g]", r.start_pt(), r.end_pt());
}

// The error of a topology walk that reaches its bound (a ring that never closes).
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blends of the list

ATTRIB_BLEND* find_blend_attrib(const ENTITY* entity) {
    // A null entity is answered here, so callers may pass one without testing it first.
    if (entity == nullptr) return nullptr;
    return static_cast<ATTRIB_BLEND*>(find_attrib(entity, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
}

// Returns the entity's blend attribute only when its type at derivation level 4 is the face-face
// or the vertex kind and the list holds that very attribute. Other blend kinds, unlisted
// attributes and a null entity all give null.
ATTRIB_BLEND* blended_in_list(ENTITY* entity, const ENTITY_LIST& list) {
    ATTRIB_BLEND* result = nullptr;
    if (entity != nullptr) {
        auto* att = static_cast<ATTRIB_BLEND*>(find_attrib(entity, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
        bool kind = att != nullptr && (att->identity(4) == ATTRIB_FFBLEND_TYPE || att->identity(4) == ATTRIB_VBLEND_TYPE);
        if (kind && list.lookup(att) >= 0) result = att;
    }
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nblended_in_list ending for %s ", entity != nullptr ? entity->type_name() : "");
        debug_pointer(entity, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " result %s", tf(result != nullptr));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Closed spines in a box

interval box_ellipse(const ellipse& ell, const box& region, const position& near) {
    // Cuts the ellipse with the planes of the box's bounded sides, sorts the hits by parameter,
    // then picks the span between neighbouring hits that runs inside the box and whose middle is
    // nearest to near. With nothing inside, the default-constructed interval comes back, so
    // callers must be ready for it.
    bool trace = tracing(40);
    if (trace) vorn_fprintf(debug_file_ptr, "\ntest ellipse against box:\n\t");
    struct hit {
        double param;
        position point;
    };
    // Kept in rising parameter order and free of coincident points. The span search below relies
    // on both, since it pairs each hit with the next one.
    std::vector<hit> kept;
    // Sides 0 to 2 are the low x, y and z faces and 3 to 5 the high ones, so i = 4 gives axis 1 on
    // its high side.
    for (int i = 0; i < 6; ++i) {
        int axis = i % 3;
        bool low_side = i < 3;
        const interval& side_range = region.range(axis);
        // An unbounded side of the box has no face to cut the ellipse.
        if (low_side ? !side_range.bounded_below() : !side_range.bounded_above()) continue;
        vector axis_dir(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
        unit_vector normal(low_side ? -axis_dir : axis_dir);
        // A point of the face's plane: the ellipse centre moved onto it along the axis, so that
        // unbounded sides of the box stay out of the arithmetic.
        double level = low_side ? side_range.start_pt() : side_range.end_pt();
        position root = ell.centre();
        // Only the cut axis is replaced: centre (1, 2, 3) with the high y side at 10 gives (1, 10,
        // 3).
        root = position(axis == 0 ? level : root.x(), axis == 1 ? level : root.y(), axis == 2 ? level : root.z());
        vector d = root - ell.centre();
        // Skips a face whose plane contains the ellipse: the centre lies on the plane and the two
        // normals are parallel. Such a face meets the curve along its whole length, so there are
        // no separate hits to sort.
        if (std::fabs(d % ell.normal()) < resabs && std::fabs(d % normal) < resabs &&
            (ell.normal() * normal).len() < resnor)
            continue;
        plane face_plane(root, normal);
        curve_surf_int* ints = int_cur_sur(ell, face_plane, curve_bounds(ell), region);
        for (curve_surf_int* x = ints; x != nullptr; x = x->next) {
            // The plane runs on beyond the face, so a hit on it can still lie outside the box.
            if (!(region >> x->int_point)) continue;
            // Where the ellipse passes through an edge or corner of the box, two or three planes
            // report the same point. Keeping it once avoids a zero-length span.
            bool neighbour = false;
            for (const hit& h : kept)
                if ((h.point - x->int_point).len() < resabs) neighbour = true;
            if (neighbour) continue;
            auto at = kept.begin();
            while (at != kept.end() && at->param < x->param) ++at;
            kept.insert(at, hit{x->param, x->int_point});
        }
        delete_curve_surf_ints(ints);
    }

    interval range = ell.param_range();
    interval result;
    size_t n = kept.size();
    if (n == 0) {
        // Without a crossing the ellipse is wholly inside or wholly outside, so one point of it,
        // the tip of the major axis, decides for all of it.
        if (region >> (ell.centre() + ell.major_axis())) result = range;
    } else if (n == 1) {
        if (region >> ell.eval_position(kept[0].param)) result = range;
    } else {
        // The hits split the closed curve into n spans, each tested by its middle alone because
        // the curve cannot cross the box between neighbouring hits. Hits at 1, 2 and 5 give [1,
        // 2], [2, 5] and, over the seam, [5, 7.283].
        double best = 0.0;
        bool found = false;
        for (size_t i = 0; i < n; ++i) {
            double s = kept[i].param;
            double e = kept[(i + 1) % n].param;
            // The last span runs from the last hit back to the first. Adding a full turn keeps the
            // interval rising and puts its middle on the right side, so the returned end may lie
            // beyond the curve's own range.
            if (e < s) e += range.length();
            position middle = ell.eval_position((s + e) * 0.5);
            if (!(region >> middle)) continue;
            double score = (middle - near).len();
            // The strict comparison lets the earlier span win a tie.
            if (!found || score < best) {
                best = score;
                result = interval(s, e);
                found = true;
            }
        }
    }
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\t%d hits found", static_cast<int>(n));
        vorn_fprintf(debug_file_ptr, "\n\tresult interval ");
        trace_interval(result);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Periodic parameters

double primary_value(double t, interval range) {
    // Folds t into the range by whole lengths. For the range [1, 4], t = 7.5 gives a = 6.5, offset
    // 0.5 and result 1.5; t = -1 gives a = -2, remainder -2, offset 1 and result 2.
    double length = range.length();
    double a = t - range.start_pt();
    double result = t;
    double periods = 0.0;
    // fmod is exact, so a huge t keeps a finite, in-range answer, and a value whole periods
    // below the start lands on the start, never on the end.
    if (length > 0.0 && std::isfinite(length) && std::isfinite(t) && !(a < 0.0 && a >= -resnor)) {
        // The guard above returns t unchanged for an empty or unbounded length, a non-finite t,
        // and a t below the start by no more than resnor. Without that last case, rounding noise
        // at the start would jump to the far end.
        double offset = std::fmod(a, length);
        if (offset < 0.0) offset += length;
        // A tiny negative remainder plus length can round to length itself, which would give the
        // end of the range instead of the start.
        if (offset >= length) offset = 0.0;
        periods = std::floor(a / length);
        result = range.start_pt() + offset;
    }
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nprimary_value: given %.10g  range ", t);
        trace_interval(range);
        // Converting a double outside the range of int is undefined behaviour, so the traced
        // period count is clamped first. The result does not depend on it.
        double shown = std::fmax(-2147483648.0, std::fmin(2147483647.0, periods));
        vorn_fprintf(debug_file_ptr, "\n\ta %.10g m %d returning %.10g", a, static_cast<int>(shown), result);
    }
    return result;
}

// Leaves t alone when there is no curve or it is not periodic. The pointer at_start asks for
// snapping at the seam, and the value it points to picks the side: non-zero the start, zero the
// end. A null pointer means no snapping.
double bring_to_range(double t, const curve* c, const int* at_start) {
    if (c == nullptr || !c->periodic()) return t;
    interval range = c->param_range();
    double result = primary_value(t, range);
    if (at_start != nullptr) {
        double r = curve_respar(c, result);
        // Both ends of a periodic range are the same point, so a parameter within tolerance of
        // either end may be moved to the side the caller wants. On [0, 6.283], a value a hair
        // above 0 becomes 6.283 when *at_start is 0.
        if (result - range.start_pt() < r || range.end_pt() - result < r)
            result = *at_start != 0 ? range.start_pt() : range.end_pt();
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tresult: param=%g", result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Edges round a vertex

namespace {

enum fan_kind { fan_closed, fan_open, fan_broken };

// Walks round v from e's first coedge, counting the edges met (e included): closed when the
// walk comes back to e, open when it reaches a neighbour without partner (whose edge is
// counted), broken when a coedge has no neighbour at v. A ring that never comes back raises
// BL_NON_MAN_EDVERT at the walk's bound.
fan_kind walk_round(VERTEX* v, EDGE* e, int& count) {
    count = 0;
    vertex_walk w = walk_round_vertex(e->coedge(), v, walk_error(), [&](COEDGE*) {
        ++count;
        return true;
    });
    if (w.end == walk_end::closed) return fan_closed;
    if (w.neighbour == nullptr) return fan_broken;
    ++count;
    return fan_open;
}

// Yields null for a null vertex, a vertex without an edge, or an edge without a coedge; the walks
// need a coedge to start from.
EDGE* walkable_edge(VERTEX* v) {
    EDGE* e = v != nullptr ? v->edge(0) : nullptr;
    return e != nullptr && e->coedge() != nullptr ? e : nullptr;
}

}  // namespace

// Counts by walking from one edge of the vertex. A closed fan is complete after one walk, an open
// one needs a second walk the other way, and a broken one returns the edges met before the break.
int num_edges_at_vertex(VERTEX* v) {
    EDGE* e = walkable_edge(v);
    if (e == nullptr) return 0;
    int count = 0;
    if (walk_round(v, e, count) != fan_open) return count;
    // An open fan: walk the other way from the partner of the first coedge. Its first coedge
    // lies on e, already counted; every later one, and the neighbour at the far open end, is
    // one more edge.
    COEDGE* back = e->coedge()->partner();
    // Without a partner the first edge is itself the rim of the fan, so nothing lies on its other
    // side.
    if (back == nullptr) return count;
    int visited = 0;
    vertex_walk w = walk_round_vertex(back, v, walk_error(), [&](COEDGE*) {
        ++visited;
        return true;
    });
    // For edges a, b, c, d in an open fan with b first, the first walk counts b, c and d. The walk
    // back visits one coedge, on b, which adds 0, and its open neighbour a adds 1, making 4.
    count += visited - 1;
    if (w.end == walk_end::open && w.neighbour != nullptr) ++count;
    return count;
}

// True only for an open fan; closed and broken fans, and a vertex with nothing to walk, give 0.
int sheet_v(VERTEX* v) {
    EDGE* e = walkable_edge(v);
    if (e == nullptr) return 0;
    int count = 0;
    return walk_round(v, e, count) == fan_open;
}

// Collects edges by spreading from the first one through the coedges next to it at v, so it also
// copes with edges of more than two coedges, where a plain walk round the vertex does not suffice.
int gather_edges_at_vertex(VERTEX* v, ENTITY_LIST& out, int& non_manifold, int& sheet_edge) {
    bool trace = tracing(40);
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\tgather_edges_at_vertex called for vertex ");
        debug_pointer(v, debug_file_ptr);
    }
    EDGE* first = v != nullptr ? v->edge(0) : nullptr;
    // A null vertex or one without edges is an error here, unlike in num_edges_at_vertex, which
    // returns 0.
    if (first == nullptr) sys_error(blending_error_code(BL_NON_MAN_EDVERT));
    non_manifold = 0;
    sheet_edge = 0;
    ENTITY_LIST edges;
    edges.add(first);
    // The list grows while it is being scanned, so count() must be read afresh on each pass. The
    // scan ends because adding an edge already in the list does not lengthen it.
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        int coedges = 0;
        walk_partner_ring(e->coedge(), walk_error(), [&](COEDGE* x) {
            ++coedges;
            // A coedge that ends at v is followed round its loop by one leaving v; otherwise the
            // coedge starts at v and its previous one arrives there. Either way the neighbour's
            // edge touches v.
            COEDGE* adjacent = x->end() == v ? x->next() : x->previous();
            if (adjacent != nullptr && adjacent->edge() != nullptr) edges.add(adjacent->edge());
            return true;
        });
        // One coedge marks a free sheet edge, two an ordinary edge, more a non-manifold one. The
        // flags are raised for the vertex as a whole and do not stop the gathering.
        if (coedges == 1) sheet_edge = 1;
        if (coedges > 2) non_manifold = 1;
    }
    // The caller's list is added to, not cleared, so the returned count covers this vertex's edges
    // and may differ from out.count().
    for (int i = 0; i < edges.count(); ++i) out.add(edges[i]);
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\t\t%d edges found", edges.count());
        if (sheet_edge) vorn_fprintf(debug_file_ptr, " sheet_edge_met");
        if (non_manifold) vorn_fprintf(debug_file_ptr, " non_man_edge_met");
    }
    return edges.count();
}

// Returns 1 when the edges with a definite convexity all agree. Raises an error for a non-manifold
// vertex, and through the gathering for one without edges.
int vertex_univex(VERTEX* v) {
    ENTITY_LIST edges;
    int non_manifold = 0, sheet_edge = 0;
    gather_edges_at_vertex(v, edges, non_manifold, sheet_edge);
    if (non_manifold) sys_error(blending_error_code(BL_NON_MAN_EDVERT));
    bool trace = tracing(40);
    bool have_reference = false;
    bool reference_convex = false;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        // Keeps only edges with exactly two coedges, since convexity is an angle between two
        // faces.
        if (c == nullptr || c->partner() == nullptr || c->partner()->partner() != c) continue;
        bl_ed_convexity cvx = bl_edge_mid_convex(e);
        // Smooth, cusp and undefined edges take no side, so they neither set the reference nor
        // contradict it.
        if (cvx == bl_ed_undefined_cvxty || cvx == bl_ed_smooth || cvx == bl_ed_cusp) continue;
        bool convex = cvx == bl_ed_convex || cvx == bl_ed_convex_smooth;
        if (!have_reference) {
            have_reference = true;
            reference_convex = convex;
        } else if (convex != reference_convex) {
            if (trace) vorn_fprintf(debug_file_ptr, "\n\tresult: not univex (opp cvxty found)");
            return 0;
        }
    }
    // A vertex with nothing but such neutral or one-sided edges is not univex.
    if (!have_reference) {
        if (trace) vorn_fprintf(debug_file_ptr, "\n\tresult F (no cvxty defined)");
        return 0;
    }
    if (trace) vorn_fprintf(debug_file_ptr, "\n\tresult: univex");
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Tangent continuity and smoothness

int same_dir(const unit_vector& a, const unit_vector& b, double curvature) {
    // Directions at a right angle or more apart fail at once. The test is needed because the sine
    // below is just as small for opposite directions, and the negated form also turns away a NaN.
    if (!(a % b > resnor)) return 0;
    double sine = (a * b).len();
    if (sine < resnor) return 1;
    // An arc of curvature k leaves its tangent by about k*s*s/2 after a length s. It reaches
    // resabs when it has turned by sqrt(2*resabs*k), so a smaller angle is lost in the tolerance.
    // With resabs 1e-6 and k = 0.02, the limit is 2e-4.
    return curvature != 0.0 && sine < std::sqrt(2.0 * resabs * std::fabs(curvature));
}

// Compares the end of first with the start of second, so the order of the arguments matters. The
// larger of the two curvatures sets the angle allowed.
int same_dir(COEDGE* first, COEDGE* second) {
    double k = std::max(coedge_end_curv(first).len(), coedge_start_curv(second).len());
    int result = same_dir(coedge_end_dir(first), coedge_start_dir(second), k);
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nsame_dir for coedges ");
        debug_pointer(first, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " ");
        debug_pointer(second, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " curv %g result %s", k, tf(result != 0));
    }
    return result;
}

// Counts a tangent edge as smooth whichever way its faces curve. The exact convexity goes to out
// when the caller supplies it.
int bl_edge_param_smooth(EDGE* edge, double t, bl_ed_convexity* out) {
    bl_ed_convexity c = bl_edge_param_convex(edge, t);
    if (out != nullptr) *out = c;
    return c == bl_ed_convex_smooth || c == bl_ed_concave_smooth || c == bl_ed_smooth;
}

// Stricter than bl_edge_param_smooth: of the two curved smooth kinds, flag 0 accepts only the
// convex and any other flag only the concave.
int bl_edge_param_smooth_opp(EDGE* edge, double t, int flag, bl_ed_convexity& out) {
    out = bl_edge_param_convex(edge, t);
    return out == bl_ed_smooth || (out == bl_ed_convex_smooth && flag == 0) ||
           (out == bl_ed_concave_smooth && flag != 0);
}

// ---------------------------------------------------------------------------------------------
// Cross curves

namespace {

// Whether p0 and p1 lie on the record's curve within its bounds (each bound with the parameter
// tolerance at the point's parameter).
bool passes_through(const surf_surf_int* r, const position& p0, const position& p1) {
    const curve* c = r->cur;
    if (c == nullptr || !c->test_point(p0) || !c->test_point(p1)) return false;
    bool has_start = r->start_term != nullptr;
    bool has_end = r->end_term != nullptr;
    // A record without terminators has no bounds to check, so lying on the curve is enough.
    if (!has_start && !has_end) return true;
    double t0 = c->param(p0);
    double t1 = c->param(p1);
    double r0 = curve_respar(c, t0);
    double r1 = curve_respar(c, t1);
    double period = c->param_period();
    // Raising to the start comes before lowering to the end. With period 6.28 and start 5, t0 = 1
    // becomes 7.28, which fits an end of 8. With an end of 6 it is lowered to 1 again, and the
    // start test below rejects it.
    if (period > 0.0) {
        // Bounded number of shifts: the parameters are within a few periods of the bounds.
        for (int n = 0; has_start && t0 < r->start_param - r0 && n < 64; ++n) t0 += period;
        for (int n = 0; has_start && t1 < r->start_param - r1 && n < 64; ++n) t1 += period;
        for (int n = 0; has_end && t0 > r->end_param + r0 && n < 64; ++n) t0 -= period;
        for (int n = 0; has_end && t1 > r->end_param + r1 && n < 64; ++n) t1 -= period;
    }
    if (has_start && (r->start_param - r0 > t0 || r->start_param - r1 > t1)) return false;
    if (has_end && (t0 > r->end_param + r0 || t1 > r->end_param + r1)) return false;
    return true;
}

}  // namespace

// Intersects the surfaces and returns one record, cut from its list and left to the caller to
// free. Raises BL_NO_X_CURVE when there is no intersection or no record qualifies.
surf_surf_int* find_cross_curve(const surface& s1, const surface& s2, const position& p0, const position& p1,
                                const position& pnt, const box& region) {
    bool trace = tracing(30);
    if (trace) vorn_fprintf(debug_file_ptr, "\nfind_cross_curve:");
    // The region is widened to hold both points, so that limiting the intersection to it does not
    // cut the curve short of them.
    box grown = region | box(p0) | box(p1);
    surf_surf_int* list = int_surf_surf(s1, nullptr, static_cast<const transf*>(nullptr), s2, nullptr,
                                        static_cast<const transf*>(nullptr), grown);
    if (list == nullptr) sys_error(blending_error_code(BL_NO_X_CURVE));

    surf_surf_int* answer = nullptr;
    // A sole record needs only a curve; it is not tested against p0 and p1. Several records must
    // pass that test and are then ranked.
    if (list->next == nullptr) {
        if (list->cur != nullptr) answer = list;
    } else {
        int candidates = 0;
        double best = 0.0;
        for (surf_surf_int* r = list; r != nullptr; r = r->next) {
            if (!passes_through(r, p0, p1)) continue;
            ++candidates;
            // Each term is how far the point lies from pnt measured along the curve's direction
            // there. If p0 is off by 2 along the curve and p1 by 1 straight across it, the score
            // is 4 + 0. The highest score wins, favouring a curve that runs in line with pnt over
            // one that passes it sideways.
            double d0 = (p0 - pnt) % r->cur->point_direction(p0);
            double d1 = (p1 - pnt) % r->cur->point_direction(p1);
            double score = d0 * d0 + d1 * d1;
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tscore %g", score);
            if (answer == nullptr || score > best) {
                answer = r;
                best = score;
            }
        }
        if (trace) vorn_fprintf(debug_file_ptr, "\n\tnumber of candidate curves %d", candidates);
    }
    // Detach the answer and free every other record, on the failing path too.
    surf_surf_int* rest = nullptr;
    for (surf_surf_int* r = list; r != nullptr;) {
        // The link must be read before it is cleared, or the remainder of the list would be lost.
        surf_surf_int* next = r->next;
        r->next = nullptr;
        if (r != answer) {
            r->next = rest;
            rest = r;
        }
        r = next;
    }
    zq_delete_ss_list(rest);
    // Raised only after the records are freed, because sys_error does not return here.
    if (answer == nullptr) sys_error(blending_error_code(BL_NO_X_CURVE));
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\nfind_cross_curve: result\n\t");
        answer->debug("\t", debug_file_ptr);
    }
    return answer;
}

// A sense of 1 negates the parameter before evaluation, so t = 2 is evaluated at -2; other values
// use t as given.
position find_lateral_point(int sense, const curve& c, parameter t) {
    if (sense == 1) t = -t;
    position p = c.eval_position(t);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfind_lateral_point: (at param %g)\n(%g %g %g)", double(t), p.x(), p.y(), p.z());
    return p;
}
