// Point inversion on curves and surfaces: a global search over samples of every span for a
// start, then Newton's method on the distance (damped on surfaces, so that it keeps going at
// poles and seams where the Jacobian degenerates).
#include <algorithm>
#include <cmath>
#include <limits>

#include "bs_algorithms.hxx"
#include "curvix/spline_library.hxx"

namespace bs_detail {

namespace {
constexpr int default_newton_limit = 60;
// Relative parameter step below which Newton has converged (in units of the range).
constexpr double param_resolution = 1e-14;
// Distance (in units of the distance from the origin, at least 1) within which a point is at a
// pole.
constexpr double point_resolution = 1e-14;
// Step of the point (in the same units) below which a step that leaves the distance unchanged
// to the last bit ends Newton.
constexpr double still_resolution = 1e-10;
// Patches whose box is nearer than the foot of the first Newton run that a search without a
// guess starts Newton from again.
constexpr int max_inversion_restarts = 16;

// Box of a run of homogeneous control points, lo and hi as x, y, z.
struct point_box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(const double* h, bool rational) {
        double w = rational ? h[3] : 1.0;
        for (int k = 0; k < 3; ++k) {
            double x = rational ? h[k] / w : h[k];
            lo[k] = std::min(lo[k], x);
            hi[k] = std::max(hi[k], x);
        }
    }
    void add(const point_box& b) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
        }
    }
    // Squared distance from p (0 inside).
    double distance_sq(const position& p) const {
        double d = 0.0;
        for (int k = 0; k < 3; ++k) {
            double e = p[k] < lo[k] ? lo[k] - p[k] : p[k] > hi[k] ? p[k] - hi[k] : 0.0;
            d += e * e;
        }
        return d;
    }
};

thread_local int last_newton_iterations = 0;

// A parameter of a closed or periodic direction that steps past an end wraps by the period (the
// ends meet, so the surface goes on across the seam); one of an open direction is clamped.
double step_into_range(double t, double start, double end, int form) {
    if (form == bs_form_open || !(end > start)) return std::clamp(t, start, end);
    const double period = end - start;
    if (t < start || t > end) {
        t = start + std::fmod(t - start, period);
        if (t < start) t += period;
    }
    return t;
}

// A side of the parameter box that collapses to a point (a pole), met by the iterate: `along`
// is the parameter that is held there (0 u, 1 v), `inward` +1 when it leaves the pole by growing
// (the low side) and -1 by shrinking (the high side). A periodic direction whose seam is a pole
// can be left either way; the side the iterate sits on is the one reported.
struct pole_contact {
    int along = -1;
    double inward = 0.0;
};

pole_contact pole_at(const bs_surface_data& s, const par_pos& uv) {
    if ((s.pole_u & 1) && uv.u <= s.start_u()) return {0, 1.0};
    if ((s.pole_u & 2) && uv.u >= s.end_u()) return {0, -1.0};
    if ((s.pole_v & 1) && uv.v <= s.start_v()) return {1, 1.0};
    if ((s.pole_v & 2) && uv.v >= s.end_v()) return {1, -1.0};
    return {};
}

// At a pole the other parameter is free: every value gives the same point, and Newton, whose
// step along it has no effect there, stalls at the pole whenever that value's way off the pole
// leads away from p. The free parameter is taken instead from p's direction. The tangent off
// the pole at a value is a positive combination of the directions from the pole to the next
// line of the net (weighted by the free direction's basis there), so the control point of that
// line whose direction points most towards p gives the start: its Greville value and those of
// its neighbours are tried, and the steepest way off towards p is kept. The value held stays
// when no other leaves the pole more steeply towards p (p on the axis of the pole, or the pole
// its nearest point), so a guess's value survives there.
void choose_free_parameter(const bs_surface_data& s, const position& p, const pole_contact& pole, par_pos& uv) {
    const int free = 1 - pole.along;
    const std::vector<double>& knots = free == 0 ? s.knots_u : s.knots_v;
    const int degree = free == 0 ? s.degree_u : s.degree_v, count = free == 0 ? s.count_u : s.count_v;
    vector d[6];
    s.evaluate(uv, 1, d);
    const position at_pole = position(0, 0, 0) + d[0];
    const vector towards = p - at_pole;
    // p at the pole, to the resolution of its coordinates: the pole is the foot, held as it is.
    const double reach = towards.len(), resolved = point_resolution * std::max(1.0, d[0].len());
    if (!(reach > resolved)) return;
    // The net's line next to the pole's.
    const int held_count = pole.along == 0 ? s.count_u : s.count_v;
    const int next_line = pole.inward > 0.0 ? 1 : held_count - 2;
    if (next_line < 0 || next_line >= held_count) return;
    int nearest = -1;
    double steepest = -HUGE_VAL;
    for (int j = 0; j < count; ++j) {
        const vector out = (pole.along == 0 ? s.control_point(next_line, j) : s.control_point(j, next_line)) - at_pole;
        const double length = out.len();
        if (!(length > 0.0)) continue;
        const double rate = (out % towards) / length;
        if (rate > steepest) {
            steepest = rate;
            nearest = j;
        }
    }
    if (nearest < 0) return;
    auto greville = [&](int j) {
        double sum = 0.0;
        for (int k = j + 1; k <= j + degree; ++k) sum += knots[k];
        return std::clamp(degree > 0 ? sum / degree : knots[j], knots[degree], knots[count]);
    };
    auto descent = [&](double value) {
        par_pos at = uv;
        (free == 0 ? at.u : at.v) = value;
        s.evaluate(at, 1, d);
        const vector off = pole.inward * d[1 + pole.along];
        const double speed = off.len();
        return speed > 0.0 ? (off % towards) / speed : -HUGE_VAL;
    };
    const double held = free == 0 ? uv.u : uv.v, held_rate = descent(held);
    double best_value = held, best = held_rate;
    for (int j = std::max(0, nearest - 1); j <= std::min(count - 1, nearest + 1); ++j) {
        const double value = greville(j), rate = descent(value);
        if (rate > best) {
            best = rate;
            best_value = value;
        }
    }
    // A steeper way off than the held value's by more than the arithmetic resolves.
    if (best_value != held && best > held_rate + std::max(1e-12 * reach, resolved)) (free == 0 ? uv.u : uv.v) = best_value;
}

// Whether moving the held parameter off the pole at uv (d the derivatives there) brings the
// point nearer p to first order.
bool leaves_towards(const position& p, const pole_contact& pole, const vector* d) {
    const vector r = (position(0, 0, 0) + d[0]) - p;
    return -(r % d[1 + pole.along]) * pole.inward > 0.0;
}

// A closed direction whose two ends are poles has its seam collapsed to one point (a torus
// pinched to a point on its seam line), and the pole can be left either way along the held
// parameter: back from the seam's one end or on from its other. An iterate at the pole whose
// side leads no nearer p (a guess at the seam's start for a point just short of its end, or an
// edge's points inverted one after another from its end at the pole) is moved to the other end
// when that side's way off, with its own free parameter, does: else Newton took the pole for the
// foot of every such point. The side it is on is kept whenever it leads nearer.
void leave_seam_pole_towards(const bs_surface_data& s, const position& p, pole_contact& pole, par_pos& uv, vector* d) {
    const int form = pole.along == 0 ? s.form_u : s.form_v;
    const int poles = pole.along == 0 ? s.pole_u : s.pole_v;
    if (form == bs_form_open || poles != 3 || leaves_towards(p, pole, d)) return;
    const pole_contact other{pole.along, -pole.inward};
    par_pos there = uv;
    (pole.along == 0 ? there.u : there.v) =
        other.inward > 0.0 ? (pole.along == 0 ? s.start_u() : s.start_v()) : (pole.along == 0 ? s.end_u() : s.end_v());
    choose_free_parameter(s, p, other, there);
    vector e[6];
    s.evaluate(there, 2, e);
    if (!leaves_towards(p, other, e)) return;
    pole = other;
    uv = there;
    for (int k = 0; k < 6; ++k) d[k] = e[k];
}

// Calls sample(index, best) for every span (or patch) whose control-point box, which holds
// it, is nearer than the best sample so far, the nearest box first; box_distance holds the
// boxes' squared distances. Any visiting order finds the same nearest sample.
template <typename SampleSpan>
void search_spans(const std::vector<double>& box_distance, SampleSpan sample) {
    int nearest = 0;
    for (int k = 1; k < static_cast<int>(box_distance.size()); ++k)
        if (box_distance[k] < box_distance[nearest]) nearest = k;
    double best = std::numeric_limits<double>::infinity();
    if (box_distance.empty()) return;
    sample(nearest, best);
    for (int k = 0; k < static_cast<int>(box_distance.size()); ++k)
        if (k != nearest && box_distance[k] < best) sample(k, best);
}
}  // namespace

double invert_curve(const bs_curve_data& c, const position& p, const double* guess) {
    double s = c.start_param(), e = c.end_param();
    double t = s;
    if (guess) {
        t = c.primary_param(*guess);
    } else {
        int p_deg = c.degree, per_span = c.degree + 1, n = c.control_count();
        // The model-space control points, each divided by its weight once; a span's box is the
        // box of its degree + 1 points.
        std::vector<double> points(3 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double* h = &c.hpoints[4 * i];
            double w = c.rational ? h[3] : 1.0;
            for (int k = 0; k < 3; ++k) points[3 * i + k] = c.rational ? h[k] / w : h[k];
        }
        std::vector<int> spans;
        std::vector<double> box_distance;
        spans.reserve(n);
        box_distance.reserve(n);
        for (int k = p_deg; k < n; ++k) {
            if (!(c.knots[k + 1] > c.knots[k])) continue;
            double d = 0.0;
            for (int x = 0; x < 3; ++x) {
                double lo = points[3 * (k - p_deg) + x], hi = lo;
                for (int i = k - p_deg + 1; i <= k; ++i) {
                    lo = std::min(lo, points[3 * i + x]);
                    hi = std::max(hi, points[3 * i + x]);
                }
                double e = p[x] < lo ? lo - p[x] : p[x] > hi ? p[x] - hi : 0.0;
                d += e * e;
            }
            spans.push_back(k);
            box_distance.push_back(d);
        }
        search_spans(box_distance, [&](int index, double& best) {
            int k = spans[index];
            for (int i = 0; i <= per_span; ++i) {
                double x = c.knots[k] + (c.knots[k + 1] - c.knots[k]) * i / per_span;
                double d = (c.point_at(x) - p).len_sq();
                if (d < best) {
                    best = d;
                    t = x;
                }
            }
        });
    }
    bool periodic = c.form == bs_form_periodic;
    vector d[4];
    c.evaluate(t, 2, d);
    int iter = 0;
    bool converged = false;
    for (; iter < bs_inversion_newton_limit() && !converged; ++iter) {
        vector r = (position(0, 0, 0) + d[0]) - p;
        double f = d[1] % r;
        double df = d[2] % r + d[1] % d[1];
        if (!(df > 0.0)) df = d[1] % d[1];
        if (!(df > 0.0)) {
            converged = true;  // a point of zero speed: no direction to move in
            break;
        }
        double step = -f / df;
        double next = t + step;
        next = periodic ? c.primary_param(next) : std::clamp(next, s, e);
        vector dn[4];
        c.evaluate(next, 2, dn);
        // Keep the step only when it does not move away from the point.
        if (((position(0, 0, 0) + dn[0]) - p).len_sq() > r.len_sq() * (1.0 + 1e-12) + 1e-300) {
            next = t + 0.5 * step;
            next = periodic ? c.primary_param(next) : std::clamp(next, s, e);
            c.evaluate(next, 2, dn);
            if (((position(0, 0, 0) + dn[0]) - p).len_sq() > r.len_sq()) {
                converged = true;  // no step improves: t is the nearest the arithmetic resolves
                break;
            }
        }
        double moved = std::fabs(next - t);
        t = next;
        for (int k = 0; k < 3; ++k) d[k] = dn[k];
        if (moved <= param_resolution * (e - s)) converged = true;
    }
    last_newton_iterations = converged ? iter : -iter;
    return t;
}

namespace {

// The direction, in parameters, of the Hessian of the squared distance from p at the surface
// point whose derivatives are d, when it has a negative eigenvalue beyond rounding (a saddle or
// a ridge of the distance, not a minimum): its eigenvector, scaled by the ranges. False where
// it has none.
bool negative_curvature(const bs_surface_data& s, const position& p, const vector* d, double& eu, double& ev) {
    const vector r = (position(0, 0, 0) + d[0]) - p;
    const double dist = r.len_sq();
    if (!(dist > 0.0)) return false;
    const double huu = d[1] % d[1] + r % d[3], huv = d[1] % d[2] + r % d[4], hvv = d[2] % d[2] + r % d[5];
    // The least eigenvalue of the Hessian, in units of the ranges.
    const double ru = s.end_u() - s.start_u(), rv = s.end_v() - s.start_v();
    const double a = huu * ru * ru, b = huv * ru * rv, c = hvv * rv * rv;
    const double least = 0.5 * (a + c) - std::sqrt(0.25 * (a - c) * (a - c) + b * b);
    // Negative beyond rounding against the terms' own size.
    if (!(least < -1e-9 * std::max({std::fabs(a), std::fabs(c), dist}))) return false;
    // Its eigenvector, from whichever row of (H - least) gives it the better: from the first
    // alone it is (b, least - a), both of which vanish with the coupling b, and rounding in
    // least - a then turned it anywhere (half along v at a point whose bend is along u alone).
    // Without coupling and with equal terms, along u.
    eu = b;
    ev = least - a;
    if (std::hypot(least - c, b) > std::hypot(eu, ev)) {
        eu = least - c;
        ev = b;
    }
    if (eu == 0.0 && ev == 0.0) eu = 1.0;
    const double norm = std::hypot(eu, ev);
    if (!(norm > 0.0)) return false;
    eu = eu / norm * ru;
    ev = ev / norm * rv;
    return true;
}

// Whether the last Newton run ended where the distance has a negative curvature (a saddle or
// a ridge, not a minimum), away from a pole.
thread_local bool last_run_at_saddle = false;

// Newton's method on the distance from p, damped, from uv, to a stationary point of the
// distance; `last_run_at_saddle` tells whether it is no minimum.
par_pos newton_surface_run(const bs_surface_data& s, const position& p, par_pos uv) {
    double ru = s.end_u() - s.start_u(), rv = s.end_v() - s.start_v();
    double lambda = 0.0;
    const bool open_u = s.form_u == bs_form_open, open_v = s.form_v == bs_form_open;
    vector d[6];
    s.evaluate(uv, 2, d);
    int iter = 0;
    bool converged = false;
    for (; iter < bs_inversion_newton_limit() && !converged; ++iter) {
        pole_contact pole = pole_at(s, uv);
        if (pole.along >= 0) {
            const par_pos held = uv;
            choose_free_parameter(s, p, pole, uv);
            if (uv.u != held.u || uv.v != held.v) s.evaluate(uv, 2, d);
            leave_seam_pole_towards(s, p, pole, uv, d);
        }
        vector r = (position(0, 0, 0) + d[0]) - p;
        double dist = r.len_sq();
        double gu = r % d[1], gv = r % d[2];
        double huu = d[1] % d[1] + r % d[3], huv = d[1] % d[2] + r % d[4], hvv = d[2] % d[2] + r % d[5];
        double scale = std::max({huu, hvv, d[1] % d[1], d[2] % d[2], 1e-300});
        bool accepted = false, no_nearer = false;
        par_pos next = uv;
        vector dn[6];
        for (int tries = 0; tries < 12 && !accepted; ++tries) {
            double a = huu + lambda * scale, b = huv, c = hvv + lambda * scale;
            double du = 0.0, dv = 0.0;
            if (pole.along >= 0) {
                // At a pole only the held parameter moves the point: step it alone, off the
                // pole along the free parameter's value chosen for p.
                const double h = pole.along == 0 ? a : c, g = pole.along == 0 ? gu : gv;
                if (!(h > 0.0)) {
                    lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
                    continue;
                }
                if (!(-g * pole.inward > 0.0)) break;  // no way off the pole leads nearer: it is the foot
                (pole.along == 0 ? du : dv) = -g / h;
            } else {
                double det = a * c - b * b;
                if (!(det > 0.0) || a <= 0.0) {
                    lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
                    continue;
                }
                du = -(c * gu - b * gv) / det;
                dv = -(a * gv - b * gu) / det;
            }
            // On an open side with the step pointing out, the nearest point lies along that
            // side: hold the parameter there and solve for the other alone, else the coupled
            // step, clamped every time, only creeps along the side.
            bool hold_u = open_u && ((uv.u <= s.start_u() && du < 0.0) || (uv.u >= s.end_u() && du > 0.0));
            bool hold_v = open_v && ((uv.v <= s.start_v() && dv < 0.0) || (uv.v >= s.end_v() && dv > 0.0));
            if (hold_u && hold_v) break;  // a corner: no step stays inside
            if (hold_u) {
                du = 0.0;
                dv = -gv / c;
            } else if (hold_v) {
                dv = 0.0;
                du = -gu / a;
            }
            next = par_pos(step_into_range(uv.u + du, s.start_u(), s.end_u(), s.form_u),
                           step_into_range(uv.v + dv, s.start_v(), s.end_v(), s.form_v));
            s.evaluate(next, 2, dn);
            // Off a pole the step must bring the point nearer: an equal distance there can be
            // the other pole's, reached by an undamped step of the held parameter.
            const double next_dist = ((position(0, 0, 0) + dn[0]) - p).len_sq();
            if (pole.along >= 0 ? next_dist < dist : next_dist <= dist) {
                accepted = true;
                no_nearer = next_dist == dist;
                lambda *= 0.1;
                if (lambda < 1e-12) lambda = 0.0;
            } else {
                lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
            }
        }
        if (!accepted) {
            converged = true;  // no damped step improves: uv is as near as it resolves
            break;
        }
        // A step across the seam of a closed direction moves by its length less the period.
        auto moved_along = [](double from, double to, double range, bool open) {
            const double step = std::fabs(to - from) / range;
            return open ? step : std::min(step, std::fabs(1.0 - step));
        };
        double moved = std::max(moved_along(uv.u, next.u, ru, open_u), moved_along(uv.v, next.v, rv, open_v));
        // Beside a pole (on a surface with one, a parameter's speed under a tenth of the
        // other's) a parameter can go on moving by more than its resolution while the distance
        // stays the same to the last bit and the point moves by no more than rounding in the
        // parameter makes it jitter (1e-10 of its distance from the origin): converged too.
        const double speed_u = dn[1].len(), speed_v = dn[2].len();
        const bool beside_pole =
            (s.pole_u != 0 || s.pole_v != 0) && std::min(speed_u, speed_v) < 0.1 * std::max(speed_u, speed_v);
        const bool still =
            no_nearer && beside_pole && (dn[0] - d[0]).len() <= still_resolution * std::max(1.0, d[0].len());
        uv = next;
        for (int k = 0; k < 6; ++k) d[k] = dn[k];
        if (moved <= param_resolution || still) converged = true;
    }
    last_newton_iterations = converged ? iter : -iter;
    double eu = 0.0, ev = 0.0;
    last_run_at_saddle = pole_at(s, uv).along < 0 && negative_curvature(s, p, d, eu, ev);
    return uv;
}

// Where the surface folds back on itself (its derivative across a line of the parameter box
// vanishes, as along the sides of a vertex-blend patch of no fullness) every point of the fold
// is a stationary point of the distance: the gradient's component across it is zero. Newton
// started there, or ending there, stops though the distance falls off to both sheets. A search
// (no guess) on a surface without a pole leaves such a start, whose Hessian of the squared
// distance has a negative eigenvalue (a saddle or a ridge, not a minimum), both ways along that
// eigenvector, Newton running on from each way, and so every foot it ends at; bounded escapes.
// A guess keeps its own basin (callers that give one ask for the foot near it: next to the pole
// of a pinched spline torus, leaving a guess both ways gave the Boolean feet on the far side of
// the pole), but a run from it, or from a search's start on a surface with a pole, that ends at
// a saddle has found no foot at all, and leaves it the same way: on the pinched torus, a guess
// at the pole for a point of the outer equator ran along the inner equator (the tube's plane of
// symmetry, where the gradient across it vanishes) to the point across the tube.
constexpr int max_saddle_escapes = 4;

// A surface with a side collapsed to a point: its free parameter there has no speed, which the
// pole's own handling meets (a fold's search would restart about every pole, for nothing).
bool has_pole(const bs_surface_data& s) { return s.pole_u != 0 || s.pole_v != 0; }

// The nearest of the feet Newton runs end at, with the steps the run to it took.
struct nearest_foot {
    const bs_surface_data& s;
    const position& p;
    par_pos uv;
    double dist = HUGE_VAL;
    int iterations = 0;
    // Takes the foot of the run that has just ended when it is nearer.
    bool consider(const par_pos& foot) {
        const double d = (s.point_at(foot) - p).len_sq();
        if (!(d < dist)) return false;
        dist = d;
        uv = foot;
        iterations = last_newton_iterations;
        return true;
    }
};

// From uv, where the Hessian of the squared distance has a negative eigenvalue: Newton from the
// ends of the descents both ways along its eigenvector (steps doubling while the distance
// falls). False, leaving `foot` alone, where the Hessian has none or neither way descends.
bool newton_both_ways(const bs_surface_data& s, const position& p, const par_pos& uv, par_pos& foot) {
    if (pole_at(s, uv).along >= 0) return false;  // the pole's own handling leaves it
    vector d[6];
    s.evaluate(uv, 2, d);
    const double dist = ((position(0, 0, 0) + d[0]) - p).len_sq();
    double eu = 0.0, ev = 0.0;
    if (!negative_curvature(s, p, d, eu, ev)) return false;
    // The sheets either side of a fold are both descents, and the nearer start need not lie in
    // the nearer minimum's basin: Newton runs from both.
    nearest_foot best{s, p, uv};
    for (double sign : {1.0, -1.0}) {
        par_pos last = uv;
        double last_dist = dist;
        for (double t = 1e-6; t <= 0.25; t *= 2.0) {
            const par_pos at(step_into_range(uv.u + sign * t * eu, s.start_u(), s.end_u(), s.form_u),
                             step_into_range(uv.v + sign * t * ev, s.start_v(), s.end_v(), s.form_v));
            const double d_at = (s.point_at(at) - p).len_sq();
            if (!(d_at < last_dist)) break;
            last = at;
            last_dist = d_at;
        }
        if (last_dist < dist) best.consider(newton_surface_run(s, p, last));
    }
    if (!(best.dist < HUGE_VAL)) return false;
    foot = best.uv;
    last_newton_iterations = best.iterations;
    return true;
}

// Whether the foot lies beside a pole, a hair inside the side that collapses (its point within
// `beside_pole_reach` of the pole's, relative to the pole's distance from the origin): `on_side`
// is it moved onto that side. The run from there keeps the nearer foot, so the reach only
// bounds the extra runs.
// Newton drawn towards the pole along a way off it that leads away from p (guessed from a point
// near the pole of a pinched spline torus, for a point across the tube) creeps towards the side
// and stops short of it, so the pole's own handling, which chooses the way off afresh, never ran.
constexpr double beside_pole_reach = 1e-8;

bool beside_pole(const bs_surface_data& s, const par_pos& uv, par_pos& on_side) {
    const position here = s.point_at(uv);
    const double sides[4] = {s.start_u(), s.end_u(), s.start_v(), s.end_v()};
    const int poles[2] = {s.pole_u, s.pole_v};
    for (int k = 0; k < 4; ++k) {
        const int along = k / 2;
        if (!(poles[along] & (1 << (k % 2)))) continue;
        par_pos at = uv;
        (along == 0 ? at.u : at.v) = sides[k];
        if (at.u == uv.u && at.v == uv.v) continue;  // on the side already
        const position pole = s.point_at(at);
        if ((pole - here).len() <= beside_pole_reach * std::max(1.0, (pole - position(0, 0, 0)).len())) {
            on_side = at;
            return true;
        }
    }
    return false;
}

// `search`: the start is a sample of a search for the nearest point, not a guess whose basin is
// asked for.
par_pos newton_surface(const bs_surface_data& s, const position& p, par_pos uv, bool search) {
    // From the start itself, and for a search on a surface without a pole where the start is
    // already no minimum (its Hessian has a negative eigenvalue: a start on a fold), from both
    // ways off it too; the nearest foot. A foot at a saddle is left both ways in any case.
    par_pos foot = newton_surface_run(s, p, uv), other;
    bool at_saddle = last_run_at_saddle;
    // A run stopped beside a pole runs again from the pole itself, the nearer foot kept.
    if (par_pos on_side; beside_pole(s, foot, on_side)) {
        const int iterations = last_newton_iterations;
        const par_pos again = newton_surface_run(s, p, on_side);
        if ((s.point_at(again) - p).len_sq() < (s.point_at(foot) - p).len_sq()) {
            foot = again;
            at_saddle = last_run_at_saddle;
        } else {
            last_newton_iterations = iterations;
        }
    }
    const int own_iterations = last_newton_iterations;
    const bool fold_search = search && !has_pole(s);
    if (fold_search && newton_both_ways(s, p, uv, other) &&
        (s.point_at(other) - p).len_sq() < (s.point_at(foot) - p).len_sq())
        foot = other;
    else
        last_newton_iterations = own_iterations;
    for (int escape = 0; (fold_search || at_saddle) && escape < max_saddle_escapes; ++escape) {
        const int iterations = last_newton_iterations;
        par_pos next;
        if (!newton_both_ways(s, p, foot, next) ||
            !((s.point_at(next) - p).len_sq() < (s.point_at(foot) - p).len_sq())) {
            last_newton_iterations = iterations;
            break;
        }
        foot = next;
    }
    return foot;
}

}  // namespace

par_pos invert_surface(const bs_surface_data& s, const position& p, const par_pos* guess) {
    par_pos uv;
    if (guess) {
        uv = s.primary_param(*guess);
    } else {
        // Boxes of each row's run of control points over every v span first, then of each
        // patch as the union of its rows' runs.
        std::vector<int> v_spans, patches_u, patches_v;
        for (int b = s.degree_v; b < s.count_v; ++b)
            if (s.knots_v[b + 1] > s.knots_v[b]) v_spans.push_back(b);
        int nvs = static_cast<int>(v_spans.size());
        std::vector<point_box> row_runs(static_cast<std::size_t>(s.count_u) * nvs);
        for (int i = 0; i < s.count_u; ++i)
            for (int m = 0; m < nvs; ++m)
                for (int j = v_spans[m] - s.degree_v; j <= v_spans[m]; ++j)
                    row_runs[static_cast<std::size_t>(i) * nvs + m].add(s.hpoint(i, j), s.rational);
        std::vector<double> box_distance;
        for (int a = s.degree_u; a < s.count_u; ++a) {
            if (!(s.knots_u[a + 1] > s.knots_u[a])) continue;
            for (int m = 0; m < nvs; ++m) {
                point_box bx;
                for (int i = a - s.degree_u; i <= a; ++i) bx.add(row_runs[static_cast<std::size_t>(i) * nvs + m]);
                patches_u.push_back(a);
                patches_v.push_back(v_spans[m]);
                box_distance.push_back(bx.distance_sq(p));
            }
        }
        const int nu = 2, nv = 2;  // the corners and middle of each patch: Newton does the rest
        // The nearest of a patch's samples to p, and its squared distance.
        auto nearest_sample = [&](int index, par_pos& at) {
            const int a = patches_u[index], b = patches_v[index];
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j) {
                    par_pos x(s.knots_u[a] + (s.knots_u[a + 1] - s.knots_u[a]) * i / nu,
                              s.knots_v[b] + (s.knots_v[b + 1] - s.knots_v[b]) * j / nv);
                    double d = (s.point_at(x) - p).len_sq();
                    if (d < best) {
                        best = d;
                        at = x;
                    }
                }
            return best;
        };
        int start_patch = -1;
        search_spans(box_distance, [&](int index, double& best) {
            par_pos at;
            const double d = nearest_sample(index, at);
            if (d < best) {
                best = d;
                uv = at;
                start_patch = index;
            }
        });
        uv = newton_surface(s, p, uv, true);
        // The nearest sample can lie in the basin of a farther local minimum: where the surface
        // folds back on itself (a patch whose cross derivative vanishes along a side) the two
        // sheets lie side by side, and Newton from the nearer sheet's sample may end on the
        // other. A patch whose box is nearer than the foot found may hold a nearer point: Newton
        // runs again from its nearest sample, nearest boxes first, for a bounded number of
        // patches (a far point, nearer every box than the foot, stops at the bound). A foot
        // within the point tolerance is the nearest point to that tolerance.
        nearest_foot best{s, p, uv};
        best.consider(uv);
        const double resolved = bs_point_tolerance() * bs_point_tolerance();
        // Only the boxes nearer than the first foot are ordered.
        std::vector<int> order;
        if (best.dist > resolved && !has_pole(s))
            for (std::size_t k = 0; k < box_distance.size(); ++k)
                if (box_distance[k] < best.dist) order.push_back(static_cast<int>(k));
        std::sort(order.begin(), order.end(), [&](int a, int b) { return box_distance[a] < box_distance[b]; });
        // The span holding a parameter (the last one for the end of the range).
        auto span_of = [](const std::vector<double>& knots, int degree, int count, double t) {
            int k = degree;
            while (k + 1 < count && knots[k + 1] <= t) ++k;
            return k;
        };
        int restarts = 0;
        for (int index : order) {
            if (!(best.dist > resolved) || !(box_distance[index] < best.dist) || restarts >= max_inversion_restarts) break;
            // The foot's own patch and its neighbours lie in the foot's basin (their boxes are
            // near wherever the foot is near): Newton from them ends there again.
            const int foot_u = span_of(s.knots_u, s.degree_u, s.count_u, best.uv.u);
            const int foot_v = span_of(s.knots_v, s.degree_v, s.count_v, best.uv.v);
            if (std::abs(patches_u[index] - foot_u) <= 1 && std::abs(patches_v[index] - foot_v) <= 1) continue;
            if (index == start_patch) continue;
            par_pos at;
            nearest_sample(index, at);
            ++restarts;
            best.consider(newton_surface(s, p, at, true));
        }
        last_newton_iterations = best.iterations;
        return best.uv;
    }
    return newton_surface(s, p, uv, false);
}

}  // namespace bs_detail

int bs_last_newton_iterations() { return bs_detail::last_newton_iterations; }

int& bs_inversion_newton_limit() {
    static int limit = bs_detail::default_newton_limit;
    return limit;
}
