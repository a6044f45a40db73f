// Trimming picked curves: at a position or a boundary curve keeping the picked side, two
// curves against each other, chains of curves, and the removal of a picked middle.
#include <cmath>
#include <vector>

#include "construction_frame.hxx"
#include "makrin/trimming.hxx"
#include "picked_curves.hxx"
#include "solcore/attrib.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

using namespace makrin_construction;

// Moves the ends of an edge to two positions by looking up their parameters on the edge's own
// curve; the positions are expected to lie on it.
outcome update_edge(EDGE* edge, const position& start, const position& end) {
    std::unique_ptr<bounded_curve> curve(get_bounded_curve(edge, 0));
    if (curve == nullptr) return geomhusk_failure(2, "the edge to update has no curve");
    curve_point s{start, curve->param(start)};
    // On a closed curve that is not periodic the end point can read as the start parameter. With a
    // range of 0 to 10, a start at 4 and an end at the seam, the end may read as 0; since that is
    // below 4 it is raised to 10 below.
    curve_point e{end, curve->param(end)};
    // The end of a closed edge reads as its start: the edge keeps its whole turn.
    if (!curve->periodic() && is_equal(end, curve->get_end_pt()) && e.param < s.param) e.param = curve->get_end_param();
    return set_edge_ends(edge, *curve, s, e);
}

// Shortens the picked edge in place at a single trim point, given by a position or by a boundary
// curve. The pick on the edge says which side survives, and the pick on the boundary helps to
// choose among several crossings.
outcome trim_curve(const entity_with_ray& picked, const position* at, const entity_with_ray* boundary) {
    std::unique_ptr<bounded_curve> curve;
    outcome result = take_picked_curve(picked.entity(), curve);
    if (!result.ok()) return result;
    std::unique_ptr<bounded_curve> limit;
    // Stays at its default when there is no boundary, in which case limit is null as well.
    pick_ray ray;
    if (boundary != nullptr) {
        result = take_boundary_curve(boundary->entity(), limit);
        if (!result.ok()) return result;
        ray = boundary->ray();
    }
    curve_point trim;
    result = find_trim_point(*curve, at, limit.get(), ray, trim);
    if (!result.ok()) return result;
    curve_point start, end;
    // The trim point becomes one end of the kept piece, and the pick ray decides which of the
    // curve's own ends remains as the other.
    choose_kept_piece(*curve, picked.ray(), trim, start, end);
    return set_edge_ends(static_cast<EDGE*>(picked.entity()), *curve, start, end);
}

// Cuts two curves back to a common meeting point, each keeping the side it was picked on. Both
// curves are taken from their edges before either edge is changed.
outcome trim_2curves(const entity_with_ray& first, const entity_with_ray& second) {
    std::unique_ptr<bounded_curve> curve1, curve2;
    outcome result = take_picked_curve(first.entity(), curve1);
    if (result.ok()) result = take_picked_curve(second.entity(), curve2);
    if (!result.ok()) return result;
    // When the curves cross more than once, the crossing nearest the middle of the two picks wins:
    // picks at (0,0,0) and (4,2,0) search around (2,1,0). The view direction is borrowed from the
    // first pick.
    const pick_ray middle(interpolate(0.5, first.ray().point(), second.ray().point()), first.ray().direction());
    position meet;
    double t1 = 0.0, t2 = 0.0;
    result = nearest_intersection(*curve1, *curve2, middle, meet, t1, t2);
    if (!result.ok()) return result;
    curve_point start, end;
    // The meeting point is shared, but each curve needs its own parameter for it: t1 here and t2
    // for the second curve.
    choose_kept_piece(*curve1, first.ray(), {meet, t1}, start, end);
    result = set_edge_ends(static_cast<EDGE*>(first.entity()), *curve1, start, end);
    if (!result.ok()) return result;
    choose_kept_piece(*curve2, second.ray(), {meet, t2}, start, end);
    return set_edge_ends(static_cast<EDGE*>(second.entity()), *curve2, start, end);
}

// Trims each pick against its successor, and the last against the first if the chain is closed.
// Picks 0, 1, 2 give the pairs (0,1) and (1,2), plus (2,0) when closed.
outcome trim_chain(int count, const entity_with_ray* picks, int closed, ENTITY_LIST& edges) {
    if (count < 2 || picks == nullptr) return geomhusk_failure(6, "a chain needs at least 2 picks");
    std::vector<entity_with_ray> work(picks, picks + count);
    for (int i = 1; i < count; ++i) {
        for (int j = 0; j < i; ++j) {
            // The comparison uses the original picks, not work, whose entities are being replaced.
            // In the chain A, B, A the third pick therefore still matches the first and gets an
            // edge of its own.
            if (picks[i].entity() != picks[j].entity()) continue;
            // The same edge picked again: its second use works on a copy of it.
            std::unique_ptr<bounded_curve> curve;
            outcome result = take_picked_curve(picks[i].entity(), curve);
            if (!result.ok()) return result;
            // All copies are made before the first trim, so each one starts from the untrimmed
            // curve.
            EDGE* copy = curve->make_edge();
            split_attrib(picks[i].entity(), copy);
            work[i] = entity_with_ray(copy, picks[i].ray());
            // One match is enough; going on would make a further copy for every earlier use of the
            // same edge.
            break;
        }
    }
    for (int i = 0; i + 1 < count; ++i) {
        outcome result = trim_2curves(work[i], work[i + 1]);
        if (!result.ok()) return result;
    }
    if (closed) {
        outcome result = trim_2curves(work[count - 1], work[0]);
        if (!result.ok()) return result;
    }
    // The list is filled only after all trims have succeeded, and it holds the copies in place of
    // repeated picks.
    for (const entity_with_ray& w : work) edges.add(w.entity());
    return outcome();
}

namespace {

// Removes the arc between the two trim points that holds the pick from a closed curve.
outcome trim_closed_middle(EDGE* edge, const bounded_curve& curve, const pick_ray& ray, curve_point p1,
                           curve_point p2) {
    const double period = curve.param_period();
    double picked = curve.eval_t(ray);
    // Brings a negative parameter into the first period so that the three values can be compared.
    // With a period of 10, -3 gives floor(-0.3) = -1 and becomes 7; values from 0 upwards stay as
    // they are.
    auto not_negative = [period](double t) { return t < 0.0 ? t - std::floor(t / period) * period : t; };
    p1.param = not_negative(p1.param);
    p2.param = not_negative(p2.param);
    picked = not_negative(picked);
    const double lo = std::min(p1.param, p2.param), hi = std::max(p1.param, p2.param);
    // The flag means that the kept arc runs from p2 to p1. Without further change the piece from
    // the lower to the higher parameter is kept, and a pick inside that span reverses the choice.
    // For p1 = 2, p2 = 7 and a pick at 5 the edge runs from 7 across the seam to 2; with the pick
    // at 9 it runs from 2 to 7.
    bool flag = p1.param >= p2.param;
    if (lo <= picked && picked <= hi) flag = !flag;
    return flag ? set_edge_ends(edge, curve, p2, p1) : set_edge_ends(edge, curve, p1, p2);
}

}  // namespace

// Removes the stretch between two trim points. An open curve can leave two pieces, the edge itself
// and a new one; a closed curve leaves one.
outcome trim_middle(const entity_with_ray& picked, const position* at_a, const entity_with_ray* boundary_a,
                    const position* at_b, const entity_with_ray* boundary_b, EDGE*& second_piece) {
    std::unique_ptr<bounded_curve> curve, limit_a, limit_b;
    outcome result = take_picked_curve(picked.entity(), curve);
    if (result.ok() && boundary_a != nullptr) result = take_boundary_curve(boundary_a->entity(), limit_a);
    if (result.ok() && boundary_b != nullptr) result = take_boundary_curve(boundary_b->entity(), limit_b);
    if (!result.ok()) return result;
    curve_point p1, p2;
    result = find_trim_point(*curve, at_a, limit_a.get(), boundary_a ? boundary_a->ray() : pick_ray(), p1);
    if (result.ok()) result = find_trim_point(*curve, at_b, limit_b.get(), boundary_b ? boundary_b->ray() : pick_ray(), p2);
    if (!result.ok()) return result;
    // Cleared up front, so it is non-null on return only when a second edge was really made.
    second_piece = nullptr;
    EDGE* edge = static_cast<EDGE*>(picked.entity());
    if (curve->periodic()) return trim_closed_middle(edge, *curve, picked.ray(), p1, p2);

    // The trim points may come in either order; from here on a is the lower one and b the higher.
    const curve_point a = p1.param < p2.param ? p1 : p2;
    const curve_point b = p1.param < p2.param ? p2 : p1;
    const curve_point s{curve->get_start_pt(), curve->get_start_param()};
    const curve_point e{curve->get_end_pt(), curve->get_end_param()};
    bool changed = false;
    // A trim point on the curve's start leaves no leading piece. On a curve from 0 to 10, trims at
    // 3 and 7 shorten the edge to 0..3 and make a new edge 7..10, while trims at 0 and 7 leave the
    // edge itself as 7..10.
    if (!is_equal(s.point, a.point)) {
        result = set_edge_ends(edge, *curve, s, a);
        if (!result.ok()) return result;
        changed = true;
    }
    if (!is_equal(b.point, e.point)) {
        if (changed) {
            // The new edge is built from the bounded curve, which still has its full extent, and
            // is then cut down to its tail.
            EDGE* piece = curve->make_edge();
            result = set_edge_ends(piece, *curve, b, e);
            if (!result.ok()) return result;
            split_attrib(edge, piece);
            second_piece = piece;
        } else {
            result = set_edge_ends(edge, *curve, b, e);
        }
    }
    return result;
}

// ---- public functions -------------------------------------------------------------------------

outcome api_trim_curve(const entity_with_ray& picked, const position* at, const entity_with_ray* boundary) {
    return api_frame("api_trim_curve", [&] { return trim_curve(picked, at, boundary); });
}

outcome api_trim_2curves(const entity_with_ray& first, const entity_with_ray& second) {
    return api_frame("api_trim_2curves", [&] { return trim_2curves(first, second); });
}

outcome api_trim_chain(int count, const entity_with_ray* picks, int closed, ENTITY_LIST& edges) {
    return api_frame("api_trim_chain", [&] { return trim_chain(count, picks, closed, edges); });
}

outcome api_trim_middle(const entity_with_ray& picked, const position* at_a, const entity_with_ray* boundary_a,
                        const position* at_b, const entity_with_ray* boundary_b, EDGE*& second_piece) {
    return api_frame("api_trim_middle", [&] {
        // The piece is kept in a local, so a failed call does not overwrite the caller's pointer,
        // not even with the null that trim_middle stores early on.
        EDGE* piece = nullptr;
        outcome result = trim_middle(picked, at_a, boundary_a, at_b, boundary_b, piece);
        if (result.ok()) second_piece = piece;
        return result;
    });
}
