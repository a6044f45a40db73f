// Curves that touch picked curves: lines tangent from a point or to two curves, the circle
// tangent to three curves, and fillet arcs between two curves (closed form between lines and
// arcs, the spline layer's solver otherwise).
#include <cmath>
#include <memory>

#include "construction_frame.hxx"
#include "crossor/bounded_intersections.hxx"
#include "curvix/spline_solvers.hxx"
#include "makrin/construction.hxx"
#include "makrin/trimming.hxx"
#include "picked_curves.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

using namespace makrin_construction;

namespace {

// Room the spline layer's tangent search is given for candidate points.
constexpr int tangent_capacity = 20;

// A bounded curve of a pick: the picked entity must be an edge with a curve (entry 2).
outcome wrap_pick(const entity_with_ray& pick, std::unique_ptr<bounded_curve>& curve) {
    // The static_cast to EDGE below rests on this test, so it has to come first; any other entity
    // ends here with failure 2.
    if (!is_curve_edge(pick.entity())) return geomhusk_failure(2, "the picked entity is not an edge with a curve");
    // The unique_ptr takes ownership of the new bounded curve, so callers free nothing on any of
    // their return paths. A null result is turned into a failure, which lets callers use the curve
    // without testing it again.
    curve.reset(get_bounded_curve(static_cast<EDGE*>(pick.entity()), 1));
    if (curve == nullptr) return geomhusk_failure(2, "the picked edge has no bounded curve");
    return outcome();
}

// A spline copy that is freed on every path.
struct spline_copy {
    // The conversion can yield null, so each user of this struct tests bs before handing it to a
    // solver.
    explicit spline_copy(const bounded_curve& c) : bs(c.make_bs3_curve()) {}
    ~spline_copy() { bs3_curve_delete(bs); }
    // Copying is barred because two copies would hold the same bs3 curve and both destructors
    // would delete it.
    spline_copy(const spline_copy&) = delete;
    spline_copy& operator=(const spline_copy&) = delete;
    bs3_curve bs;
};

// The point of the picked curve where a line from `from` touches it, the candidate nearest the
// curve's pick.
outcome tangent_point_from(const position& from, const entity_with_ray& pick, position& touch) {
    // The search runs on a spline copy of the curve, in the plane given by the curve's own normal.
    // It may return several touching points, for instance two for a circle seen from outside, and
    // the pick ray settles which one is meant.
    std::unique_ptr<bounded_curve> curve;
    outcome wrapped = wrap_pick(pick, curve);
    check_outcome(wrapped);
    const unit_vector normal = curve->get_normal();
    spline_copy copy(*curve);
    position candidates[tangent_capacity];
    int count = 0;
    // The null test must stay first, since the solver call after it uses the copy. A return of 0
    // means the search failed, while a count of 0 means it ran and found nothing; both end as the
    // same failure.
    if (copy.bs == nullptr ||
        bs3_curve_line_tan_pt_crv(from, copy.bs, normal, tangent_capacity, count, candidates) == 0 || count == 0)
        return geomhusk_failure(12, "no line from the point touches the picked curve");
    // find_best_pt returns an index into candidates, so count has to be at least 1 here, which the
    // test above ensures.
    touch = candidates[find_best_pt(count, candidates, pick.ray())];
    return outcome();
}

// Finds the line touching both curves near their picks. Unlike tangent_point_from there is no
// candidate list: the parameters at the two picks steer the solver to one solution, and p1 and p2
// receive its touching points.
outcome tangent_to_both(const entity_with_ray& first, const entity_with_ray& second, position& p1, position& p2) {
    std::unique_ptr<bounded_curve> curve1, curve2;
    check_outcome(wrap_pick(first, curve1));
    outcome result = wrap_pick(second, curve2);
    if (!result.ok()) return result;
    // The working plane is taken from the first curve alone; the second curve contributes only its
    // shape and its pick parameter.
    const unit_vector normal = curve1->get_normal();
    double t1 = curve1->eval_t(first.ray()), t2 = curve2->eval_t(second.ray());
    spline_copy copy1(*curve1), copy2(*curve2);
    if (copy1.bs == nullptr || copy2.bs == nullptr ||
        bs3_curve_line_tan_2crv(copy1.bs, t1, copy2.bs, t2, normal, p1, p2) == 0)
        return geomhusk_failure(12, "no line touches both picked curves");
    return outcome();
}

}  // namespace

// Resolves each end of the line to a position and then joins the two. A position takes precedence
// over a curve at the same end: with start, start_curve and end_curve all given, the second branch
// runs and start_curve is ignored.
outcome create_line_tangent(const position* start, const entity_with_ray* start_curve, const position* end,
                            const entity_with_ray* end_curve, EDGE*& line) {
    position a, b;
    outcome result;
    if (start != nullptr && end != nullptr) {
        // With two positions nothing has to be solved, so result keeps its default value and
        // control drops through to create_line_2pt.
        a = *start;
        b = *end;
    } else if (start != nullptr && end_curve != nullptr) {
        a = *start;
        result = tangent_point_from(*start, *end_curve, b);
    } else if (end != nullptr && start_curve != nullptr) {
        // The touching point goes into a and the given position into b, so the line still runs
        // from the start side to the end side although the search began at the end.
        b = *end;
        result = tangent_point_from(*end, *start_curve, a);
    } else if (start_curve != nullptr && end_curve != nullptr) {
        result = tangent_to_both(*start_curve, *end_curve, a, b);
    } else {
        return geomhusk_failure(11, "a tangent line needs two positions, a position and a curve, or two curves");
    }
    // A failed tangent search leaves a or b without a meaningful value, so the line must not be
    // built from them.
    if (!result.ok()) return result;
    return create_line_2pt(a, b, line);
}

// Finds the circle touching three coplanar curves near their picks, then makes an edge of either
// the whole circle or the arc through the three touching points. The caller's arc is written only
// on success.
outcome curve_arc_3curve(const entity_with_ray& first, const entity_with_ray& second,
                         const entity_with_ray& third, int full, EDGE*& arc) {
    std::unique_ptr<bounded_curve> curves[3];
    const entity_with_ray* picks[3] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        outcome result = wrap_pick(*picks[i], curves[i]);
        if (!result.ok()) return result;
    }
    double t[3];
    // The pick parameters tell the solver which part of each curve is meant, as several circles
    // may touch the same three curves.
    for (int i = 0; i < 3; ++i) t[i] = curves[i]->eval_t(picks[i]->ray());
    bounded_curve* list[3] = {curves[0].get(), curves[1].get(), curves[2].get()};
    position root;
    unit_vector normal;
    // The solver needs one common normal, so curves without a shared plane are turned away before
    // any spline copy is made.
    if (!get_plane_from_curves(3, list, root, normal))
        return geomhusk_failure(14, "the picked curves do not lie in one plane");
    spline_copy c0(*curves[0]), c1(*curves[1]), c2(*curves[2]);
    double radius = 0.0;
    position centre;
    // Mind the sense of the return value: this solver reports failure with a nonzero value,
    // whereas the line tangent searches above report it with 0.
    if (c0.bs == nullptr || c1.bs == nullptr || c2.bs == nullptr ||
        bs3_curve_arc_3curve(c0.bs, t[0], c1.bs, t[1], c2.bs, t[2], normal, radius, centre) != 0)
        return geomhusk_failure(12, "no circle touches the three picked curves");
    // The edge is held in a local until the block's outcome is known, so a failure leaves the
    // caller's pointer as it was.
    EDGE* made = nullptr;
    outcome result = untraced_block([&] {
        // A full circle needs only centre, radius and normal. The partial arc starts at the point
        // on the first curve, passes the one on the second and ends on the third, so the order of
        // the picks decides which stretch of the circle is made.
        std::unique_ptr<bounded_arc> circle(
            full ? new bounded_arc(centre, radius, normal)
                 : new bounded_arc(bs3_curve_position(t[0], c0.bs), bs3_curve_position(t[1], c1.bs),
                                   bs3_curve_position(t[2], c2.bs), 0));
        made = circle->make_edge();
    });
    if (result.ok()) arc = made;
    return result;
}

// ---- fillets ----------------------------------------------------------------------------------

namespace {

// The curve is borrowed, not owned: the bounded curve held by curve_fillet has to outlive this
// struct.
struct fillet_input {
    const bounded_curve* curve;
    position picked;  // the curve's point at its pick parameter
};

// The foot of the perpendicular from c on the line through a and b.
position foot_on_line(const bounded_curve& line, const position& c) {
    position foot;
    double t = 0.0;
    line.point_perp(c, foot, t);
    return foot;
}

// The curve offset by r towards the other curve's picked point (null when none can be made).
std::unique_ptr<bounded_curve> offset_towards(const fillet_input& own, const fillet_input& other, double r,
                                              const unit_vector& n) {
    // A line is shifted sideways by r within the plane. For a line from (0,0,0) to (4,0,0) with n
    // = (0,0,1), w is (0,-4,0); if the other pick is (1,3,0) the dot product is -12, so w flips to
    // (0,4,0), and r = 1 gives the line from (0,1,0) to (4,1,0).
    if (own.curve->is_line()) {
        const position a = own.curve->get_start_pt(), b = own.curve->get_end_pt();
        vector w = (b - a) * n;
        if ((w % (other.picked - a)) < 0.0) w = -w;
        const vector shift = r * normalise(w);
        return std::make_unique<bounded_line>(a + shift, b + shift);
    }
    // This cast relies on curve_fillet, which sends only lines and arcs down the closed-form path.
    const auto& arc = static_cast<const bounded_arc&>(*own.curve);
    const position c = arc.get_center();
    const double R = arc.get_radius();
    double offset = 0.0;
    // With the other pick inside this circle and a radius smaller than R, the fillet lies inside
    // and touches from within, so its centre is at R - r from c. For R = 5 and r = 1 that is 4.
    if ((other.picked - c).len() < R && r < R) {
        offset = R - r;
    } else {
        // The reference direction runs from the centre to the other curve (its centre, or the
        // foot of the perpendicular on it).
        vector reference;
        if (other.curve->is_arc()) reference = static_cast<const bounded_arc&>(*other.curve).get_center() - c;
        else reference = foot_on_line(*other.curve, c) - c;
        // There is no direction to normalise when the two arcs share a centre or the line runs
        // through c. Concentric arcs then use this arc's major axis, and a line uses its in-plane
        // normal.
        if (is_zero(reference)) {
            if (other.curve->is_arc()) {
                reference = arc.get_major_axis();
            } else {
                position foot;
                double t = 0.0;
                other.curve->point_perp(c, foot, t);
                reference = other.curve->eval_direction(t) * n;
            }
        }
        const unit_vector ref = normalise(reference);
        // Strips the part of p - c that runs along ref, leaving how far and to which side p lies
        // off the line through the centre.
        auto perp = [&](const position& p) {
            const vector d = p - c;
            return d - (d % ref) * ref;
        };
        // Picks on the same side of the reference line call for a fillet outside the circle, picks
        // on opposite sides for one that encloses it or lies within it. With c at the origin, ref
        // = (1,0,0), R = 5 and r = 2, own pick (3,4,0) and other pick (9,2,0) give a product of 8
        // and an offset of 7; other pick (9,-2,0) gives -8 and an offset of 3.
        const bool same_side = (perp(own.picked) % perp(other.picked)) > 0.0;
        offset = same_side ? R + r : std::fabs(R - r);
    }
    // Equal radii make the difference vanish, and a circle of radius zero cannot be intersected.
    // The outer offset is used instead, so R = r = 2 gives 4.
    if (is_zero(offset)) offset = R + r;
    // The offset is a whole circle even when the picked arc is partial, so centres beyond the
    // arc's own extent can still be found.
    return std::make_unique<bounded_arc>(c, offset, n);
}

// The foot of the perpendicular from the centre on the curve; on an arc a foot that is not r
// from the centre is replaced by the point half a period further on.
position tangent_point(const bounded_curve& curve, const position& centre, double r) {
    // A line has one foot, but a circle has two opposite ones. With R = 5 and a fillet of r = 2
    // centred 3 from the arc's centre, the feet lie at distances 2 and 8; if the far one is
    // returned, half a period further on is the near one, where the curves touch.
    position foot;
    double t = 0.0;
    curve.point_perp(centre, foot, t);
    if (curve.is_arc() && !is_equal((foot - centre).len(), r))
        foot = curve.eval_position(t + 0.5 * curve.param_period());
    return foot;
}

// Any point at distance r from both curves can be the fillet's centre, so both curves are offset
// by r and the offsets intersected. Of the intersections the one nearest an estimate made from the
// picks is kept, and the arc is then drawn between the tangent points on the two curves.
outcome closed_form_fillet(const fillet_input& first, const fillet_input& second, double r, const unit_vector& n,
                           std::unique_ptr<bounded_arc>& fillet) {
    // The centre estimate: the curves' in-plane normals at the picked points brought together.
    const unit_vector d1 = normalise(first.curve->eval_direction(first.curve->param(first.picked)) * n);
    const unit_vector d2 = normalise(second.curve->eval_direction(second.curve->param(second.picked)) * n);
    double s1 = 0.0, s2 = 0.0;
    position c1, c2;
    // The two normals need not meet exactly, so the nearest points on them are taken and the
    // estimate set halfway. For picks (3,0,0) on the x axis and (0,2,0) on the y axis the normals
    // cross at (3,2,0), which marks the quadrant the user pointed at.
    closest_points(first.picked, d1, second.picked, d2, s1, c1, s2, c2);
    const position estimate = interpolate(0.5, c1, c2);

    // Each curve is offset towards the other one's pick, which is why the inputs swap places in
    // the second call.
    std::unique_ptr<bounded_curve> off1 = offset_towards(first, second, r, n);
    std::unique_ptr<bounded_curve> off2 = offset_towards(second, first, r, n);
    if (off1 == nullptr || off2 == nullptr) return geomhusk_failure(12, "the picked curves cannot be offset");
    curve_curve_int* list = intersect_bcrv_bcrv(*off1, *off2, 0);
    if (list == nullptr) return geomhusk_failure(12, "no fillet of this radius fits between the picked curves");
    // The search starts from the first record, and the strict comparison below keeps the earlier
    // one when two are equally near.
    position centre = list->int_point;
    double best = (centre - estimate).len();
    for (const curve_curve_int* rec = list->next; rec != nullptr; rec = rec->next) {
        const double d = (rec->int_point - estimate).len();
        if (d < best) {
            best = d;
            centre = rec->int_point;
        }
    }
    // The list is freed only now because the loop reads its records; centre holds its own copy of
    // the chosen point.
    delete_curve_curve_ints(list);

    const position d = tangent_point(*first.curve, centre, r);
    const position e = tangent_point(*second.curve, centre, r);
    unit_vector turn = n;
    // The angle is measured from d to e about n, and the arc should take the shorter way. An angle
    // of 270 degrees therefore reverses the normal, which leaves a 90 degree arc.
    const double angle = angle_between(d - centre, e - centre, n);
    // At exactly half a turn both ways are equally long, so the side on which the second pick lies
    // decides. This is tested with tolerance before the plain comparison, where rounding would
    // otherwise choose the side.
    if (is_equal(angle, rounded_half_turn)) {
        if (angle_between(d - centre, second.picked - centre, n) < rounded_half_turn) turn = -turn;
    } else if (angle > rounded_half_turn) {
        turn = -turn;
    }
    fillet = std::make_unique<bounded_arc>(centre, d, e, turn);
    return outcome();
}

// Lets the spline solver find the fillet and rebuilds its result as a true arc through three
// sampled points. The parameters t1 and t2 say near which points of the curves the fillet is
// wanted, and the same radius is given for both curves.
outcome spline_fillet(const bounded_curve& first, double t1, const bounded_curve& second, double t2, double r,
                      const unit_vector& n, std::unique_ptr<bounded_arc>& fillet) {
    spline_copy c1(first), c2(second);
    if (c1.bs == nullptr || c2.bs == nullptr) return geomhusk_failure(12, "the picked curves have no spline copy");
    bs3_curve arc = bs3_curve_fillet_curves(c1.bs, r, t1, c2.bs, r, t2, n);
    if (arc == nullptr) return geomhusk_failure(12, "no fillet of this radius fits between the picked curves");
    const interval range = bs3_curve_range(arc);
    const position a = bs3_curve_position(range.start_pt(), arc);
    // The two ends alone would fit many circles; a point between them fixes the radius and the way
    // round. For a range of 0 to 2 it is taken at parameter 1.
    const position m = bs3_curve_position(0.5 * (range.start_pt() + range.end_pt()), arc);
    const position b = bs3_curve_position(range.end_pt(), arc);
    // The solver's curve is owned here and is released once its three points have been read.
    bs3_curve_delete(arc);
    fillet = std::make_unique<bounded_arc>(a, m, b, 0);
    return outcome();
}

}  // namespace

// Works out the arc first and touches the picked edges only afterwards, so a radius that does not
// fit is reported before any trimming.
outcome curve_fillet(const entity_with_ray& first, const entity_with_ray& second, double radius, int trim_first,
                     int trim_second, EDGE*& fillet) {
    std::unique_ptr<bounded_curve> curve1, curve2;
    outcome result = wrap_pick(first, curve1);
    if (result.ok()) result = wrap_pick(second, curve2);
    if (!result.ok()) return result;
    const double t1 = curve1->eval_t(first.ray()), t2 = curve2->eval_t(second.ray());
    bounded_curve* list[2] = {curve1.get(), curve2.get()};
    position root;
    unit_vector normal;
    if (!get_plane_from_curves(2, list, root, normal))
        return geomhusk_failure(14, "the picked curves do not lie in one plane");
    std::unique_ptr<bounded_arc> arc;
    // Both curves must be lines or arcs for the closed form; a single spline among them sends the
    // pair to the solver.
    const bool analytic = (curve1->is_line() || curve1->is_arc()) && (curve2->is_line() || curve2->is_arc());
    if (analytic)
        result = closed_form_fillet({curve1.get(), curve1->eval_position(t1)}, {curve2.get(), curve2->eval_position(t2)},
                                    radius, normal, arc);
    else
        result = spline_fillet(*curve1, t1, *curve2, t2, radius, normal, arc);
    if (!result.ok()) return result;
    // The edge exists before the trims run and is handed out even if one of them fails, so callers
    // must look at the outcome before using it.
    EDGE* made = arc->make_edge();
    if (trim_first) result = trim_to_fillet(static_cast<EDGE*>(first.entity()), curve1.get(), arc.get(), 0);
    // The second trim is skipped once the first has failed, which keeps the first failure as the
    // one reported.
    if (result.ok() && trim_second) result = trim_to_fillet(static_cast<EDGE*>(second.entity()), curve2.get(), arc.get(), 1);
    fillet = made;
    return result;
}

// ---- public functions -------------------------------------------------------------------------

outcome api_curve_line_tangent(const position* start, const entity_with_ray* start_curve, const position* end,
                               const entity_with_ray* end_curve, EDGE*& line) {
    // Any of the four pointers may be null; create_line_tangent picks the case and answers an
    // unusable combination with failure 11.
    return api_frame("api_curve_line_tangent",
                     [&] { return create_line_tangent(start, start_curve, end, end_curve, line); });
}

outcome api_curve_arc_3curve(const entity_with_ray& first, const entity_with_ray& second,
                             const entity_with_ray& third, int full, EDGE*& arc) {
    // The caller's arc can be passed straight through because curve_arc_3curve assigns it only on
    // success.
    return api_frame("api_curve_arc_3curve", [&] { return curve_arc_3curve(first, second, third, full, arc); });
}

outcome api_curve_fillet(const entity_with_ray& first, const entity_with_ray& second, double radius,
                         int trim_first, int trim_second, EDGE*& fillet) {
    return api_frame("api_curve_fillet", [&] {
        EDGE* made = nullptr;
        outcome result = curve_fillet(first, second, radius, trim_first, trim_second, made);
        // A failed trim rolls the whole call back, the fillet included: the caller gets no
        // edge that the roll back has taken away.
        if (result.ok()) fillet = made;
        return result;
    });
}
