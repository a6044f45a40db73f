// Where two curves meet: the distance from the first curve's points to the second is scanned
// for touching minima and stretches within tolerance; each point is then a crossing or a
// tangency by the angle of the two tangents (contracts in docs/intersections.md).

#include <algorithm>
#include <cmath>
#include <vector>

#include "crossor/intersections.hxx"
#include "parameter_scan.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Two unit tangents whose cross product is shorter than this are taken as tangent: a crossing
// that flat moves the meeting point along the curves by more than resabs / sine, beyond any
// useful accuracy once the sine is below the square root of the distance tolerance.
double tangency_sine(double tol) { return std::sqrt(tol); }

int samples_for(const curve& c1, const curve& c2, double t0, double t1) {
    int n = 48;
    if (c1.type() == ellipse_type)
        n = std::max(16, static_cast<int>(std::ceil(96.0 * (t1 - t0) / (2.0 * M_PI))));
    else if (c1.type() != straight_type)
        n = 192;
    if (c2.type() != straight_type) n *= 2;
    return n;
}

// Closed form for two straights: the point where they cross, if they do.
curve_curve_int* straight_straight(const straight& a, const straight& b, const box& region,
                                   double tol) {
    const vector da = a.eval_deriv(0.0), db = b.eval_deriv(0.0);
    const vector w = a.root_point() - b.root_point();
    const double aa = da % da, ab = da % db, bb = db % db, aw = da % w, bw = db % w;
    const double denom = aa * bb - ab * ab;
    if (denom <= resnor * aa * bb) return nullptr;  // parallel: no single crossing
    const double s = (ab * bw - bb * aw) / denom;
    const double t = (aa * bw - ab * aw) / denom;
    const position pa = a.eval_position(s), pb = b.eval_position(t);
    if ((pa - pb).len() > tol || !region.contains(pa, tol)) return nullptr;
    if (!a.param_range().contains(s, tol / std::sqrt(aa)) ||
        !b.param_range().contains(t, tol / std::sqrt(bb)))
        return nullptr;
    auto* rec = new curve_curve_int(nullptr, pa, s, t);
    rec->low_rel = rec->high_rel = cur_cur_normal;
    rec->same_direction = ab >= 0.0;
    return rec;
}

}  // namespace

curve_curve_int* int_cur_cur(const curve& c1, const curve& c2, const box& region, double tol) {
    if (tol <= 0.0) tol = resabs;
    if (region.empty()) return nullptr;
    interval r1 = c1.param_range();
    if (!r1.finite()) {
        if (c1.type() != straight_type) return nullptr;
        if (c2.type() == straight_type && !region.finite() && !c2.param_range().finite())
            return straight_straight(static_cast<const straight&>(c1),
                                     static_cast<const straight&>(c2), region, tol);
        box reach = region;
        if (!reach.finite()) reach = c2.bound().enlarged(tol);
        if (!reach.finite()) reach = region & c2.bound();
        if (!reach.finite()) return nullptr;
        r1 = c1.param_range(&reach);
        if (r1.empty()) return nullptr;
    }
    const double t0 = r1.start_pt(), t1 = r1.end_pt();
    // The guess keeps the foot on the second curve's own range where the nearest point is a
    // tie between it and a point outside (two pieces of one curve crossing each other).
    const interval r2 = c2.param_range();
    double guess = r2.finite() ? r2.mid_pt() : 0.0;
    const bool use_guess = r2.finite();
    auto g = [&](double t) {
        const position p = c1.eval_position(t);
        position foot;
        double s = guess;
        c2.point_perp(p, foot, use_guess ? &guess : nullptr, &s);
        if (use_guess && r2.contains(s)) guess = s;
        return (p - foot).len();
    };
    std::vector<scan_event> events;
    // The distance to an analytic curve is its global nearest point's, a 1-Lipschitz function
    // that the subdivision can bound; a spline curve's nearest point is found from a guess, so
    // the first curve is sampled against it.
    const bool global_foot = c2.type() == straight_type || c2.type() == ellipse_type;
    if (t1 > t0 && global_foot && c1.type() == intcurve_type) {
        // The first curve's spline is scanned first, the curve itself only where the spline comes
        // near the second curve.
        const intcurve& ic = static_cast<const intcurve&>(c1);
        approximated_scan spline;
        spline.g = [&](double t) {
            const position p = intcurve_approximation_point(ic, t);
            position foot;
            c2.point_perp(p, foot);
            return (p - foot).len();
        };
        spline.distance = spline.g;
        spline.reach = [&](double a, double b) { return intcurve_approximation_reach(ic, a, b); };
        spline.error = ic.approximation_error();
        events = subdivide_approximated_range(g, spline, t0, t1, tol);
    } else if (t1 > t0 && global_foot) {
        auto reach = [&](double a, double b) { return curve_reach(c1, a, b); };
        events = subdivide_parameter_range(g, g, reach, t0, t1, tol);
    } else if (t1 > t0) {
        events = scan_parameter_range(g, t0, t1, samples_for(c1, c2, t0, t1), tol);
    } else if (g(t0) <= tol) {
        events.push_back({scan_event_kind::touch, t0});
    }
    // Over a whole turn of a periodic first curve its start and end are one point.
    const double period = c1.param_period();
    if (period > 0.0 && t1 - t0 >= period - resnor && events.size() >= 2 &&
        events.back().kind != scan_event_kind::run_end && events.front().kind != scan_event_kind::run_start &&
        std::fabs(events.back().t - period - events.front().t) * c1.eval_deriv(t0).len() <= tol)
        events.pop_back();
    const double sine_limit = tangency_sine(tol);
    curve_curve_int* head = nullptr;
    curve_curve_int* tail = nullptr;
    double last_t = 0.0;
    bool have_last = false;
    for (const scan_event& e : events) {
        position p;
        vector d1;
        c1.eval(e.t, p, &d1);
        if (!region.contains(p, tol)) continue;
        const bool run_end = e.kind == scan_event_kind::run_end;
        const bool run_start = e.kind == scan_event_kind::run_start;
        if (have_last && !run_end && std::fabs(e.t - last_t) * std::max(d1.len(), resnor) <= tol)
            continue;
        double s = 0.0;
        position foot;
        unit_vector t2;
        c2.point_perp(p, foot, t2, use_guess ? &guess : nullptr, &s);
        if (const double period2 = c2.param_period(); period2 > 0.0 && r2.finite()) {
            // Report the parameter in the second curve's own range, not the guess's period.
            while (s < r2.start_pt() - resnor) s += period2;
            while (s > r2.end_pt() + resnor) s -= period2;
        }
        const unit_vector t1dir = normalise(d1);
        auto* rec = new curve_curve_int(nullptr, p, e.t, s);
        rec->same_direction = (t1dir % t2) >= 0.0;
        if (run_start) {
            rec->low_rel = cur_cur_tangent;
            rec->high_rel = cur_cur_coincident;
        } else if (run_end) {
            rec->low_rel = cur_cur_coincident;
            rec->high_rel = cur_cur_tangent;
        } else {
            const bool tangent = (t1dir * t2).len() <= sine_limit;
            rec->low_rel = rec->high_rel = tangent ? cur_cur_tangent : cur_cur_normal;
        }
        if (tail == nullptr) head = rec;
        else tail->next = rec;
        tail = rec;
        last_t = e.t;
        have_last = true;
    }
    return head;
}

curve_curve_int* intersect_bcrv_bcrv(const curve& c1, const curve& c2, int flag) {
    curve_curve_int* list = int_cur_cur(c1, c2, box::infinite(), 0.0);
    if (flag == 0 || list == nullptr) return list;
    const interval r1 = c1.param_range(), r2 = c2.param_range();
    auto at_end = [](const interval& r, double t, double w) {
        return r.finite() && (std::fabs(t - r.start_pt()) <= w || std::fabs(t - r.end_pt()) <= w);
    };
    curve_curve_int* kept = nullptr;
    curve_curve_int** link = &kept;
    while (list != nullptr) {
        curve_curve_int* next = list->next;
        const double w1 = resabs / std::max(c1.eval_deriv(list->param1).len(), resnor);
        const double w2 = resabs / std::max(c2.eval_deriv(list->param2).len(), resnor);
        if (at_end(r1, list->param1, w1) && at_end(r2, list->param2, w2)) {
            delete list;
        } else {
            list->next = nullptr;
            *link = list;
            link = &list->next;
        }
        list = next;
    }
    return kept;
}
