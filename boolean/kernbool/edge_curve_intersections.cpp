// Edges against curves: int_edge_cur stores, once per edge and other edge, the points where
// the edge meets the other edge's curve, with the tolerance bracket of each point;
// int_edges_curv runs it over a face's boundary.
#include "setrix/edge_intersections.hxx"

#include "edge_intersection_steps.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"

#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace edge_intersection_steps;

namespace {

// The relation codes of a crossing (N) and a touch (G) for the other edge: outside, or inside
// when the other edge belongs to a wire that bounds material (containment 1).
struct wire_codes {
    curve_surf_rel crossing = curve_out;
    curve_surf_rel touch = curve_out_tangent;
};

// An edge that is null, has no coedge or belongs to no wire keeps the outside codes. Only a wire
// with containment 1 switches both codes to inside.
wire_codes codes_for(EDGE* other_edge) {
    wire_codes codes;
    if (other_edge == nullptr || other_edge->coedge() == nullptr) return codes;
    WIRE* wire = other_edge->coedge()->wire();
    if (wire != nullptr && wire->cont() == 1) codes = {curve_in, curve_in_tangent};
    return codes;
}

// The stored in or out describes the other edge's view, so only the kind of contact is kept and
// the side comes from codes. For example, a stored curve_in becomes curve_out when codes holds the
// defaults. A dummy coincidence is read as a real one again.
curve_surf_rel map_stored(curve_surf_rel r, const wire_codes& codes) {
    switch (r) {
        case curve_in:
        case curve_out: return codes.crossing;
        case curve_in_tangent:
        case curve_out_tangent: return codes.touch;
        case curve_coincident:
        case curve_dummy_coin: return curve_coincident;
        default: return curve_unknown;
    }
}

curve_surf_rel map_curve_curve(curve_curve_rel r, const wire_codes& codes) {
    switch (r) {
        case cur_cur_normal: return codes.crossing;
        case cur_cur_tangent: return codes.touch;
        case cur_cur_coincident: return curve_coincident;
        default: return curve_unknown;
    }
}

// Applied to the codes as stored, before mapping, which is why the dummy coincidence has to be
// listed too.
bool is_touch_or_coin(curve_surf_rel r) {
    return r == curve_in_tangent || r == curve_out_tangent || r == curve_coincident || r == curve_dummy_coin;
}

// The tolerance bracket of a point at t on C meeting K at s, and whether it is fuzzy.
void set_bracket(curve_surf_int* p, const curve& c, const curve& k, double s, const wire_codes& codes,
                 double range_length) {
    const double t = p->param;
    vector dc = c.eval_deriv(t);
    double d = dc.len();
    // The half width u is a parameter step along C. Where the derivative vanishes no length can be
    // converted into parameter, so plain resabs is used.
    double u = resabs;
    auto either = [p](curve_surf_rel r) { return p->low_rel == r || p->high_rel == r; };
    if (d > 0) {
        // The order of the tests matters: a point with a touch on one side and a coincidence on
        // the other takes the wider touch bracket and becomes fuzzy.
        if (either(codes.touch)) {
            double dk = (c.eval_curvature(t) - k.eval_curvature(s)).len();
            // Near a touch the gap between the curves grows as half the curvature difference times
            // the square of the distance, so u is where that gap reaches resabs. With resabs 1e-6,
            // dk 2 and d 1 this gives sqrt(1e-6) = 1e-3. The floor resnor prevents a division by
            // zero when the curvatures agree.
            u = std::sqrt(2 * resabs / std::max(dk, resnor)) / d;
            p->fuzzy = true;
        } else if (either(curve_coincident)) {
            u = resabs / d;
        } else if (either(codes.crossing)) {
            // The operator * is the cross product here, so this is the sine of the crossing angle.
            // A flatter crossing stays within resabs for longer and gets a wider bracket: with d 2
            // and sine 0.5, u equals resabs, and at sine 0.05 it is ten times that.
            double sine = (dc * vector(k.eval_direction(s))).len() / d;
            u = resabs / (d * std::max(sine, resnor));
            if (option_header* fuzzy = find_option("fuzzy_angle")) p->fuzzy = fuzzy->real_value() > sine;
        } else {
            u = resabs / d;
        }
    }
    // Keeps a very flat contact from claiming more than the edge's own length. An unbounded range
    // sets no limit.
    if (std::isfinite(range_length)) u = std::min(u, range_length);
    p->low_param = t - u;
    p->high_param = t + u;
}

// A coincidence that reaches an end of the other edge stops there: beyond it the edge runs
// outside the other curve.
void cut_coincidence_at_other_ends(curve_surf_int* p, const curve& c, const curve& k, double s) {
    // Changes only points that are coincident on at least one side. The codes are overwritten
    // here, so set_bracket, which chooses the width from them, has to run first.
    if (p->low_rel != curve_coincident && p->high_rel != curve_coincident) return;
    interval range = k.param_range();
    double speed = k.eval_deriv(s).len();
    // Converts resabs into a parameter step on K, so that being at an end is judged by distance
    // and not by raw parameter.
    double w = speed > 0 ? resabs / speed : resabs;
    // Tells which side of the point lies beyond the other edge. At K's start, curves that run the
    // same way leave it on the low side of t; opposed curves leave it on the high side. At K's end
    // the sides are exchanged.
    bool same_way = (vector(c.eval_direction(p->param)) % vector(k.eval_direction(s))) >= 0;
    if (range.bounded_below() && s < range.start_pt() + w) {
        if (same_way) p->low_rel = curve_out;
        else p->high_rel = curve_out;
    }
    if (range.bounded_above() && s > range.end_pt() - w) {
        if (same_way) p->high_rel = curve_out;
        else p->low_rel = curve_out;
    }
}

// The common form that mirrored_points and computed_points hand to emit: t is the parameter on
// this edge's curve and s the one on the other curve.
struct curve_point {
    position point;
    double t;
    double s;
    curve_surf_rel low;
    curve_surf_rel high;
};

// The points of the other edge's stored list against this edge, read along this curve.
template <class Emit>
void mirrored_points(ATTRIB_EFINT* stored, const curve& c, const curve& k, const wire_codes& codes, Emit&& emit) {
    for (const edge_face_int* r = stored->int_list(); r != nullptr; r = r->next)
        for (const curve_surf_int* q = r->cs_int; q != nullptr; q = q->next) {
            // The roles are exchanged in the stored record: its param runs along the other edge
            // and its surf_uv.u along this one, so they become s and t.
            curve_point p{q->int_point, q->surf_uv.u, q->param, map_stored(q->low_rel, codes),
                          map_stored(q->high_rel, codes)};
            bool special = is_touch_or_coin(q->low_rel) || is_touch_or_coin(q->high_rel);
            // Low and high were stored along the other edge. When the curves run in opposite
            // directions the two sides change places. Plain crossings need no exchange, as both
            // sides map to the same code.
            if (special && p.low != p.high &&
                (vector(c.eval_direction(p.t)) % vector(k.eval_direction(p.s))) < 0)
                std::swap(p.low, p.high);
            emit(p);
        }
}

template <class Emit>
void computed_points(const curve& c, const curve& k, const box& region, const wire_codes& codes, Emit&& emit) {
    curve_curve_int* found = int_cur_cur(c, k, region, 0.0);
    // The intersector's list is only read, so it is freed on return; emit builds its own points
    // from it.
    std::unique_ptr<curve_curve_int, void (*)(curve_curve_int*)> owned(found, delete_curve_curve_ints);
    for (const curve_curve_int* q = found; q != nullptr; q = q->next) {
        curve_point p{q->int_point, q->param1, q->param2, map_curve_curve(q->low_rel, codes),
                      map_curve_curve(q->high_rel, codes)};
        // A crossing code beside a coincidence is turned into a touch, so set_bracket uses the
        // curvature formula and marks the point fuzzy.
        if (p.low == curve_coincident && p.high == codes.crossing) p.high = codes.touch;
        if (p.high == curve_coincident && p.low == codes.crossing) p.low = codes.touch;
        emit(p);
    }
}

}  // namespace

// Returns the records of the pair, or null if there are none. The list belongs to the ATTRIB_EFINT
// on the edge, so callers must not free it. A stored answer is reused if there is one; otherwise
// the points are taken from the opposite pair's answer or computed, completed with the end
// vertices, grouped into records and stored.
edge_face_int* int_edge_cur(EDGE* edge, const transf& edge_tf, const curve& cur, EDGE* other_edge,
                            const transf& other_tf, const box& region) {
    (void)other_tf;
    if (edge_misses_region(edge, edge_tf, other_edge, region, " and edge ")) return nullptr;
    const bool closed = edge->start() == edge->end();
    // Cutting the curve to the other edge's range makes the ends of K the ends of that edge, which
    // cut_coincidence_at_other_ends depends on.
    std::unique_ptr<curve> k(other_edge != nullptr ? cur.subset(other_edge->param_range()) : cur.make_copy());
    std::unique_ptr<curve> c;
    if (edge->geometry() != nullptr) {
        c.reset(edge->geometry()->trans_curve(&edge_tf, edge->sense() == REVERSED));
        c->limit(edge->param_range());
    }
    if (other_edge != nullptr)
        if (ATTRIB_EFINT* known = find_efint(edge, other_edge)) {
            // The region may differ from that of the earlier call, so the stored records are
            // checked again. The list is read after the check, because the check can remove its
            // head.
            check_ints_against_box(known, c.get(), region);
            trace_records("Already evaluated:", known->int_list());
            return known->int_list();
        }

    auto on_curve = [&k](const position& p, par_pos& uv) {
        double s = 0;
        bool on = k->test_point(p, nullptr, &s);
        // The parameter on K travels in the u slot of a par_pos with v 0, the same place where the
        // points store it.
        uv = par_pos(s, 0);
        return on;
    };
    end_test start = test_end_vertex("Start", edge->start(), edge_tf.transform(edge->start_pos()), other_edge, region, on_curve);
    // A closed edge has one vertex, so its single test serves for both ends.
    end_test end = closed ? start
                          : test_end_vertex("End", edge->end(), edge_tf.transform(edge->end_pos()), other_edge, region, on_curve);
    const double t0 = edge->start_param();
    const double t1 = edge->end_param();
    const wire_codes codes = codes_for(other_edge);

    // Both lists are declared outside the block so that the cleanup part can free whichever one
    // holds the points when an error occurs.
    curve_surf_int* points = nullptr;
    edge_face_int* records = nullptr;
    error_block([&] {
        if (c != nullptr) {
            auto emit = [&](const curve_point& q) {
                auto* p = new curve_surf_int(nullptr, q.point, q.t, q.low, q.high);
                p->surf_uv = par_pos(q.s, 0);
                set_bracket(p, *c, *k, q.s, codes, t1 - t0);
                cut_coincidence_at_other_ends(p, *c, *k, q.s);
                insert_point_by_param(points, p);
            };
            // If the other edge has already been intersected with this one, its answer is read
            // backwards instead of intersecting the curves again.
            ATTRIB_EFINT* mirror = other_edge != nullptr ? find_efint(other_edge, edge) : nullptr;
            if (mirror != nullptr) mirrored_points(mirror, *c, *k, codes, emit);
            else computed_points(*c, *k, region, codes, emit);
        } else {
            points = curveless_edge_points(start, end, t0, t1);
        }
        add_missing_end_points(points, start, end, t0, t1);
        // Moves the points into the records and leaves points null, so the cleanup cannot free
        // them twice.
        records = make_edge_records(edge, points, t0, t1, /*reset_end_dummies=*/false);
        attach_end_records(records, start, end, t0, t1, closed);
    }, [&] {
        delete_curve_surf_ints(points);
        delete_edge_records(records);
    });
    trace_records("Intersections:", records);
    // The attribute is made even when no records were found, so the empty answer is remembered as
    // well.
    ATTRIB_EFINT* stored = new ATTRIB_EFINT(edge, other_edge, records, t0, t1);
    check_ints_against_box(stored, c.get(), region);
    return stored->int_list();
}

void int_edges_curv(FACE* face, const transf& face_tf, const curve& cur, EDGE* other_edge,
                    const transf& other_tf, const box& region) {
    auto print = [](const void* g) { static_cast<const curve*>(g)->debug("\t\t", debug_file_ptr); };
    // The last function rates a record by the cosine between the face normal and the other curve
    // at the point: 1 when the curve runs along the normal, 0 when it runs within the tangent
    // plane.
    intersect_face_edges(
        face, face_tf, {" with edge ", other_edge, &cur, print}, [&](EDGE* edge) { return int_edge_cur(edge, face_tf, cur, other_edge, other_tf, region); },
        [&cur](const unit_vector& face_normal, const edge_face_int* r) {
            return std::fabs(vector(face_normal) % vector(cur.eval_direction(r->cs_int->surf_uv.u)));
        });
}
