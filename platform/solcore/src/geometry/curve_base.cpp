// What every curve kind shares: derived evaluations, inversion helpers, ranges, subsets,
// splitting, arc length and the generic box within a region.
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/curve.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

// The transform is applied before the negation, and a null t leaves the copy in place. The caller
// owns the result.
curve* curve::make_transformed_copy(const transf* t, bool negate_copy) const {
    curve* copy = make_copy();
    if (t) *copy *= *t;
    if (negate_copy) copy->negate();
    return copy;
}

position curve::eval_position(double t) const {
    position p;
    eval(t, p);
    return p;
}

vector curve::eval_deriv(double t) const {
    position p;
    vector d1;
    eval(t, p, &d1);
    return d1;
}

double curve::eval_deriv_len(double t, bool /*approx_ok*/) const { return eval_deriv(t).len(); }

unit_vector curve::eval_direction(double t) const { return normalise(eval_deriv(t)); }

vector curve::eval_curvature(double t) const {
    position p;
    vector d1, d2;
    eval(t, p, &d1, &d2);
    double speed_sq = d1.len_sq();
    // A point of zero speed has no direction to bend from, so it gives a zero vector instead of a
    // division by zero.
    if (speed_sq == 0.0) return vector();
    // With * as cross product this points to the centre of curvature, with length one over the
    // radius. On a circle of radius 2 run at unit angular speed, d1 has length 2 and the triple
    // product length 8; 8 / 16 gives 0.5.
    return ((d1 * d2) * d1) / (speed_sq * speed_sq);
}

// Both shorter overloads hand on to the one that returns curvature, so the search for the foot
// lives in that one alone.
void curve::point_perp(const position& p, position& foot, unit_vector& tangent,
                       const double* guess, double* actual) const {
    vector curvature;
    point_perp(p, foot, tangent, curvature, guess, actual);
}

void curve::point_perp(const position& p, position& foot, const double* guess,
                       double* actual) const {
    unit_vector tangent;
    vector curvature;
    point_perp(p, foot, tangent, curvature, guess, actual);
}

unit_vector curve::point_direction(const position& p, const double* guess) const {
    position foot;
    unit_vector tangent;
    point_perp(p, foot, tangent, guess);
    return tangent;
}

vector curve::point_curvature(const position& p, const double* guess) const {
    position foot;
    unit_vector tangent;
    vector curvature;
    point_perp(p, foot, tangent, curvature, guess);
    return curvature;
}

// This relies on point_perp, so a curve kind whose full point_perp calls param must override
// param, or the two call each other without end.
double curve::param(const position& p, const double* guess) const {
    position foot;
    double t = 0.0;
    point_perp(p, foot, guess, &t);
    return t;
}

bool curve::test_point_tol(const position& p, double tol, const double* guess,
                           double* actual) const {
    position foot;
    double t = 0.0;
    point_perp(p, foot, guess, &t);
    // The parameter is handed back even when the test fails, so the caller can still use the
    // nearest point.
    if (actual) *actual = t;
    return same_point(p, foot, tol);
}

bool curve::test_point(const position& p, const double* guess, double* actual) const {
    return test_point_tol(p, resabs, guess, actual);
}

interval curve::param_range(const box*) const {
    return subsetted() ? subset_range_ : natural_range();
}

bool curve::periodic() const {
    double period = natural_period();
    if (period == 0.0) return false;
    if (!subsetted()) return true;
    // A subset of exactly one period (as a split periodic curve has) stays periodic.
    return subset_range_.finite() && std::fabs(subset_range_.length() - period) <= resnor;
}

bool curve::closed() const {
    // A periodic curve is closed by definition, so its ends need no evaluation.
    if (periodic()) return true;
    interval r = param_range();
    if (!r.finite()) return false;
    return same_point(eval_position(r.start_pt()), eval_position(r.end_pt()));
}

void curve::limit(const interval& r) { subset_range_ = r; }

void curve::unlimit() { subset_range_ = interval(); }

curve* curve::subset(const interval& r) const {
    curve* copy = make_copy();
    interval range = r;
    // Only a curve without a period is cut to its present range. On a periodic one the request may
    // cross the seam, say 3 to 4 on a range of -pi to pi, and an intersection would lose the part
    // past pi.
    if (natural_period() == 0.0) range = r & param_range();
    copy->limit(range);
    return copy;
}

// The piece below t is a new curve that the caller owns; the piece above is this curve itself,
// narrowed in place.
void curve::split(double t, const position*, curve* pieces[2]) {
    pieces[0] = nullptr;
    pieces[1] = nullptr;
    interval range = param_range();
    // One cut opens a whole periodic curve without dividing it, so there is a single piece,
    // running one full period from t.
    if (periodic() && !subsetted()) {
        limit(interval(t, t + natural_period()));
        pieces[1] = this;
        return;
    }
    bool below_start = range.bounded_below() && t <= range.start_pt();
    bool above_end = range.bounded_above() && t >= range.end_pt();
    if (above_end) {
        // Nothing above t: the whole curve is the piece below, which the caller already holds.
        pieces[0] = nullptr;
        pieces[1] = nullptr;
        return;
    }
    if (!below_start) {
        curve* low = make_copy();
        interval low_range = range.bounded_below() ? interval(range.start_pt(), t)
                                                   : interval(interval_finite_above, t);
        low->limit(low_range);
        pieces[0] = low;
    }
    interval high_range = range.bounded_above() ? interval(t, range.end_pt())
                                                : interval(interval_finite_below, t);
    limit(high_range);
    pieces[1] = this;
}

box curve::bound(const box& region) const {
    interval r = param_range(&region);
    if (r.empty()) return box();
    // The parameter range may also cover parts outside the region, so the box is cut down to it.
    return bound(r) & region;
}

namespace {

// Five-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double gauss_nodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831,
                                   -0.9061798459386640, 0.9061798459386640};
// The order matches gauss_nodes. The weights add up to 2, the width of [-1, 1], which is why
// length multiplies by half a span.
constexpr double gauss_weights[5] = {0.5688888888888889, 0.4786286704993665,
                                     0.4786286704993665, 0.2369268850561891,
                                     0.2369268850561891};
// Spans per integration: enough for smooth analytic and spline arcs to resmch-level relative
// accuracy on spans of up to a quarter turn of an ellipse of ratio 0.1.
constexpr int length_spans = 64;

}  // namespace

// The result is signed: t1 below t0 makes h negative, which lets length_param work backwards. For
// a constant speed of 3 from 0 to 2, h is 0.03125 and total 384, so the length is 384 * 0.5 *
// 0.03125 = 6.
double curve::length(double t0, double t1) const {
    if (t0 == t1) return 0.0;
    double h = (t1 - t0) / length_spans;
    double total = 0.0;
    for (int span = 0; span < length_spans; ++span) {
        double mid = t0 + (span + 0.5) * h;
        for (int k = 0; k < 5; ++k)
            total += gauss_weights[k] * eval_deriv(mid + 0.5 * h * gauss_nodes[k]).len();
    }
    return total * 0.5 * h;
}

double curve::length_param(double t0, double distance) const {
    // Newton on the arc length, started from the chord estimate; bounded, and the last
    // iterate is returned if the bound is reached (a curve of zero speed cannot do better).
    double speed = eval_deriv(t0).len();
    if (speed == 0.0) return t0;
    double t = t0 + distance / speed;
    constexpr int max_iterations = 50;
    for (int i = 0; i < max_iterations; ++i) {
        double error = length(t0, t) - distance;
        // The added 1 keeps the tolerance from vanishing at short distances, while long ones are
        // judged relative to their size.
        if (std::fabs(error) <= resmch * (1.0 + std::fabs(distance))) return t;
        double local_speed = eval_deriv(t).len();
        if (local_speed == 0.0) break;
        // The derivative of arc length by t is the speed, so this is the Newton step. At constant
        // speed the first estimate is already right: speed 2 and distance 6 give t0 + 3.
        t -= error / local_speed;
    }
    report_no_convergence();
    return t;
}

void curve::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    interval r = param_range();
    std::fprintf(fp, "%s%s curve, range ", leader ? leader : "", type_name());
    if (r.empty())
        std::fprintf(fp, "empty");
    else
        std::fprintf(fp, "%.10g to %.10g", r.start_pt(), r.end_pt());
    std::fprintf(fp, "%s\n", periodic() ? ", periodic" : "");
}

double curve::shift_into_range(double t, const double* guess) const {
    double period = natural_period();
    if (period == 0.0) return t;
    // A guess takes precedence over the range: the result is the copy of t nearest to it, even if
    // that lies outside the range.
    if (guess) return move_param_near(t, period, *guess);
    interval r = param_range();
    if (!r.finite()) return t;
    double start = r.start_pt();
    double shifted = start + std::fmod(t - start, period);
    // std::fmod keeps the sign of its first argument. With start 0 and a period of 2 pi, t = -1
    // stays -1 and needs one period added, giving about 5.283.
    if (shifted < start) shifted += period;
    // Keep the range's end rather than wrapping it to the start.
    if (std::fabs(shifted - start) <= resmch * period && std::fabs(t - r.end_pt()) <= resmch * period)
        shifted = r.end_pt();
    return shifted;
}

double curve::clamp_to_subset(const position& p, double t) const {
    interval r = param_range();
    if (r.empty() || r.contains(t)) return t;
    double period = natural_period();
    if (period != 0.0 && r.finite()) {
        // The foot may lie in range one period away.
        double moved = move_param_near(t, period, r.mid_pt());
        // If any copy of t lies in the range, the one nearest its middle does, so one trial is
        // enough.
        if (r.contains(moved)) return moved;
    }
    // With no lower bound, a t outside the range can only lie above its end; the next line is the
    // mirror case.
    if (!r.bounded_below()) return r.end_pt();
    if (!r.bounded_above()) return r.start_pt();
    // Both ends exist here. The choice goes by distance to p in space, not by parameter, and a tie
    // goes to the start.
    double d_start = (eval_position(r.start_pt()) - p).len_sq();
    double d_end = (eval_position(r.end_pt()) - p).len_sq();
    return d_start <= d_end ? r.start_pt() : r.end_pt();
}

double move_param_near(double t, double period, double near) {
    if (period == 0.0) return t;
    // Whole periods are added, so the result lies within half a period of near. For t = 0.5,
    // period 10 and near 21, 2.05 rounds to 2 and the result is 20.5.
    return t + period * std::round((near - t) / period);
}
