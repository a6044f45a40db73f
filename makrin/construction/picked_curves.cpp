// The steps the trimming, splitting and fillet workers share.
#include "picked_curves.hxx"

#include <cmath>

#include "construction_frame.hxx"
#include "crossor/bounded_intersections.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace makrin_construction {

// The edge test has to come first, because the static_cast below is valid only for an EDGE. The
// caller's unique_ptr takes over the new bounded curve, and after either of the first two refusals
// it still holds what it held before.
outcome take_picked_curve(ENTITY* entity, std::unique_ptr<bounded_curve>& curve) {
    if (!is_curve_edge(entity)) return geomhusk_failure(2, "the picked entity is not an edge with a curve");
    if (!is_toplevel(entity)) return geomhusk_failure(5, "the picked edge belongs to a body or wire");
    curve.reset(get_bounded_curve(static_cast<EDGE*>(entity), 1));
    if (curve == nullptr) return geomhusk_failure(2, "the picked edge has no bounded curve");
    return outcome();
}

// A boundary is only measured against and not changed, so an edge that belongs to a body will do
// here.
outcome take_boundary_curve(ENTITY* entity, std::unique_ptr<bounded_curve>& curve) {
    if (!is_curve_edge(entity)) return geomhusk_failure(2, "the boundary entity is not an edge with a curve");
    curve.reset(get_bounded_curve(static_cast<EDGE*>(entity), 1));
    if (curve == nullptr) return geomhusk_failure(2, "the boundary edge has no bounded curve");
    return outcome();
}

outcome find_trim_point(const bounded_curve& curve, const position* at, const bounded_curve* boundary,
                        const pick_ray& ray, curve_point& found) {
    // A position wins over a boundary when both are given. It need not lie on the curve, since its
    // foot is used.
    if (at != nullptr) {
        curve.point_perp(*at, found.point, found.param);
        return outcome();
    }
    if (boundary != nullptr) {
        double other = 0.0;
        // The parameter on the boundary is of no use to a trim and is dropped. Entry 7 for curves
        // that do not meet passes through to the caller.
        return nearest_intersection(curve, *boundary, ray, found.point, found.param, other);
    }
    return geomhusk_failure(6, "neither a trim position nor a boundary curve was given");
}

outcome nearest_intersection(const bounded_curve& curve, const bounded_curve& other, const pick_ray& ray,
                             position& point, double& param, double& other_param) {
    curve_curve_int* list = intersect_bcrv_bcrv(curve, other, 0);
    if (list == nullptr) return geomhusk_failure(7, "the curves do not meet");
    const curve_curve_int* best = list;
    double best_distance = ray.distance_to(list->int_point);
    for (const curve_curve_int* r = list->next; r != nullptr; r = r->next) {
        const double d = ray.distance_to(r->int_point);
        // The strict comparison keeps the earlier of two equally near crossings.
        if (d < best_distance) {
            best = r;
            best_distance = d;
        }
    }
    // The results are copied out before the list is freed, because best points into it.
    point = best->int_point;
    param = best->param1;
    other_param = best->param2;
    delete_curve_curve_ints(list);
    return outcome();
}

// Starts from the whole stretch and moves one end to the trim point. With the trim at 0.4 and the
// pick at 0.7, the piece from 0.4 to the end stays. A trim point outside a curve that is not
// periodic lengthens it: a trim at 1.3 with a pick at 0.5 moves the end out to 1.3.
void choose_kept_piece(const bounded_curve& curve, const pick_ray& ray, const curve_point& trim,
                       curve_point& start, curve_point& end) {
    const double picked = curve.eval_t(ray);
    start = {curve.get_start_pt(), curve.get_start_param()};
    end = {curve.get_end_pt(), curve.get_end_param()};
    const double t = trim.param;
    // With pick and trim at the same parameter their order says nothing, so the trim replaces the
    // end it is nearer to by parameter: 0.7 becomes the new end, 0.3 the new start.
    if (is_equal(t, picked)) {
        if (t > 0.5) end = trim;
        else start = trim;
    } else if (curve.get_vorn_curve().periodic() && (t < curve.get_start_param() || t > curve.get_end_param())) {
        // On a periodic curve a trim point in the gap can be reached from either end, so parameter
        // order does not decide. The end nearer the ray is extended to it, and a tie moves the
        // start.
        if (ray.distance_to(start.point) <= ray.distance_to(end.point)) start = trim;
        else end = trim;
    } else if (t <= picked) {
        start = trim;  // the pick lies after the trim point: the part after it stays
    } else {
        end = trim;
    }
}

namespace {

// A bounded parameter width of resabs on the curve at t.
double width_at(const bounded_curve& curve, double t) {
    position p;
    vector d;
    curve.eval(t, p, d);
    // Dividing by the speed turns a length into a parameter step: where the derivative has length
    // 100, the width is a hundredth of resabs. The lower limit resnor avoids a division by zero
    // where the derivative vanishes.
    return resabs / std::max(d.len(), resnor);
}

}  // namespace

outcome set_edge_ends(EDGE* edge, const bounded_curve& curve, const curve_point& start, const curve_point& end) {
    return untraced_block([&] {
        double ts = start.param, te = end.param;
        // The tolerance is taken at the start point only. cut_at_points measures its gaps in the
        // same way, so the two must stay in step.
        const double w = width_at(curve, ts);
        const double period = curve.param_period();
        if (period > 0.0) {
            // Past the start, within one turn; equal points make a whole turn.
            te -= std::floor((te - ts - w) / period) * period;
            // The floor leaves te - ts between w and period + w. For a period of 1, a start at
            // 0.75 and an end at 0.25 the end becomes 1.25. This line only catches a rounding
            // error that adds one turn too many.
            if (te - ts > period + w) te -= period;
        } else if (!(te - ts > w)) {
            sys_error(kernel_api_errmod.message_code(3), "the new ends of the edge leave no stretch of its curve");
        }
        // The refusals raised here and above come before the first change, so they leave the edge
        // as it was.
        VERTEX* first = edge->start();
        VERTEX* last = edge->end();
        if (first == nullptr || last == nullptr)
            sys_error(kernel_api_errmod.message_code(9), "the edge has no vertices to move");
        // A closed edge has one vertex for both ends. If the new ends differ, the end needs a
        // vertex of its own, since moving the shared one would move both ends.
        if (first == last) {
            first->geometry()->set_coords(start.point);
            edge->set_start(first);
            if (!is_equal(end.point, start.point)) {
                VERTEX* new_end = new VERTEX(new APOINT(end.point));
                edge->set_end(new_end);
                new_end->add_edge(edge);
            }
        } else {
            // Two vertices stay two, even when a whole turn brings them to the same place.
            first->geometry()->set_coords(start.point);
            last->geometry()->set_coords(end.point);
            edge->set_start(first);
            edge->set_end(last);
        }
        // Bounded parameters are turned into those of the curve's equation, which is what the
        // edge's range is given in.
        double cs = curve.curve_param(ts), ce = curve.curve_param(te);
        const auto& equation = curve.get_vorn_curve();
        if (const double turn = equation.natural_period(); turn > 0.0) {
            // The same stretch, starting in the equation's own first turn.
            const double shift = std::floor((cs - equation.natural_range().start_pt()) / turn) * turn;
            // Both ends move by the same whole number of turns, so the length of the stretch is
            // kept. With a turn of 6.28 from 0, the range 7 to 9 becomes 0.72 to 2.72.
            cs -= shift;
            ce -= shift;
        }
        const interval range(cs, ce);
        edge->set_param_range(&range);
        // The old bound belonged to the former stretch.
        edge->set_bound(nullptr);
    });
}

}  // namespace makrin_construction
