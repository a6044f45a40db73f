// Sampling, bisection and golden-section refinement of a function's zeros over a parameter
// range (see docs/intersections.md, "How points are found").

#include "parameter_scan.hxx"

#include <algorithm>
#include <cmath>

namespace {

// Iteration bounds: bisection and golden-section steps each shrink the bracket by at least
// 0.618, so 200 steps reach the double resolution of any bracket a model can hold.
constexpr int refine_steps = 200;

int sign_class(double g, double tol) { return g < -tol ? -1 : g > tol ? 1 : 0; }

// A zero of g between a and b where g(a) and g(b) have opposite signs.
double bisect_sign(const std::function<double(double)>& g, double a, double b) {
    double ga = g(a);
    for (int i = 0; i < refine_steps && a != b; ++i) {
        const double m = 0.5 * (a + b);
        if (m == a || m == b) break;
        const double gm = g(m);
        if (gm == 0.0) return m;
        if ((gm < 0.0) == (ga < 0.0)) {
            a = m;
            ga = gm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// The boundary between a point where |g| > tol (a) and one where |g| <= tol (b).
double bisect_tolerance(const std::function<double(double)>& g, double a, double b, double tol) {
    for (int i = 0; i < refine_steps; ++i) {
        const double m = 0.5 * (a + b);
        if (m == a || m == b) break;
        if (std::fabs(g(m)) > tol) a = m;
        else b = m;
    }
    return b;
}

// The minimiser of s * g over [a, b] (s = +1 or -1) by golden sections.
double golden_minimum(const std::function<double(double)>& g, double s, double a, double b) {
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    double f1 = s * g(x1), f2 = s * g(x2);
    for (int i = 0; i < refine_steps && b - a > 0.0; ++i) {
        if (f1 <= f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - ratio * (b - a);
            f1 = s * g(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + ratio * (b - a);
            f2 = s * g(x2);
        }
        if (x1 >= x2) break;
    }
    return 0.5 * (a + b);
}

}  // namespace

std::vector<scan_event> scan_parameter_range(const std::function<double(double)>& g, double t0,
                                             double t1, int samples, double tol) {
    std::vector<scan_event> events;
    if (!(t1 > t0) || samples < 2) return events;
    std::vector<double> ts(samples + 1), gs(samples + 1);
    std::vector<int> cs(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        ts[i] = i == samples ? t1 : t0 + (t1 - t0) * i / samples;
        gs[i] = g(ts[i]);
        cs[i] = sign_class(gs[i], tol);
    }
    int i = 0;
    while (i <= samples) {
        if (cs[i] == 0) {
            int j = i;
            while (j + 1 <= samples && cs[j + 1] == 0) ++j;
            const int before = i > 0 ? cs[i - 1] : 0;
            const int after = j < samples ? cs[j + 1] : 0;
            if (j == i && before != 0 && after != 0) {
                // One sample near zero between two off samples.
                if (before != after) {
                    events.push_back({scan_event_kind::crossing, bisect_sign(g, ts[i - 1], ts[i + 1])});
                } else {
                    const double t = golden_minimum(g, before, ts[i - 1], ts[i + 1]);
                    events.push_back({scan_event_kind::touch, t});
                }
            } else if (j == i && (i == 0 || i == samples)) {
                // An end of the range on the function's zero.
                const double t = ts[i];
                const int side = i == 0 ? after : before;
                (void)side;
                events.push_back({scan_event_kind::crossing, t});
            } else {
                const double start = i == 0 ? t0 : bisect_tolerance(g, ts[i - 1], ts[i], tol);
                const double end = j == samples ? t1 : bisect_tolerance(g, ts[j + 1], ts[j], tol);
                events.push_back({scan_event_kind::run_start, start});
                events.push_back({scan_event_kind::run_end, end});
            }
            i = j + 1;
            continue;
        }
        if (i < samples && cs[i + 1] != 0 && cs[i + 1] != cs[i]) {
            events.push_back({scan_event_kind::crossing, bisect_sign(g, ts[i], ts[i + 1])});
        } else if (i > 0 && i < samples && cs[i - 1] == cs[i] && cs[i + 1] == cs[i] &&
                   std::fabs(gs[i]) < std::fabs(gs[i - 1]) &&
                   std::fabs(gs[i]) <= std::fabs(gs[i + 1])) {
            // A hidden approach between samples: the nearest point may touch or dip through.
            const double s = cs[i];
            const double t = golden_minimum(g, s, ts[i - 1], ts[i + 1]);
            const double gt = g(t);
            if (std::fabs(gt) <= tol) {
                events.push_back({scan_event_kind::touch, t});
            } else if ((gt < 0.0) != (s < 0.0)) {
                events.push_back({scan_event_kind::crossing, bisect_sign(g, ts[i - 1], t)});
                events.push_back({scan_event_kind::crossing, bisect_sign(g, t, ts[i + 1])});
            }
        }
        ++i;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const scan_event& a, const scan_event& b) { return a.t < b.t; });
    return events;
}
