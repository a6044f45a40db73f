// Sampling, bisection and golden-section refinement of a function's zeros over a parameter
// range (see docs/intersections.md, "How points are found").

#include "parameter_scan.hxx"

#include <algorithm>
#include <cmath>

#include "crossor/surf_surf.hxx"
#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"

namespace {

// Iteration bounds: bisection and golden-section steps each shrink the bracket by at least
// 0.618, so 200 steps reach the double resolution of any bracket a model can hold.
constexpr int refine_steps = 200;

// Evaluations a subdivision may spend on one range; reaching them raises.
constexpr int subdivision_budget = 20000;

// The fewest samples of the true function in a window the approximation's scan marks.
constexpr int approximated_window_samples = 4;

int sign_class(double g, double tol) { return g < -tol ? -1 : g > tol ? 1 : 0; }

// A zero of g between a and b where g(a) and g(b) have opposite signs, to the resolution of a
// double: false position with the Illinois rule (the value kept at an end that stays twice is
// halved, so both ends close in) and a bisection whenever three steps have not halved the
// bracket, so that it converges superlinearly on a smooth g and never more slowly than
// bisection.
double bisect_sign(const std::function<double(double)>& g, double a, double b) {
    double ga = g(a), gb = g(b);
    if (ga == 0.0) return a;
    if (gb == 0.0) return b;
    int kept = 0;  // -1: a was kept last step, +1: b was
    double width_before = b - a;
    for (int i = 0; i < refine_steps; ++i) {
        const double m = 0.5 * (a + b);
        if (m == a || m == b) break;
        double x = (a * gb - b * ga) / (gb - ga);
        const bool stalled = i % 3 == 2 && b - a > 0.5 * width_before;
        if (i % 3 == 2) width_before = b - a;
        if (stalled || !(x > a && x < b)) x = m;
        const double gx = g(x);
        if (gx == 0.0) return x;
        if ((gx < 0.0) == (ga < 0.0)) {
            a = x;
            ga = gx;
            if (kept == 1) gb *= 0.5;
            kept = 1;
        } else {
            b = x;
            gb = gx;
            if (kept == -1) ga *= 0.5;
            kept = -1;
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
    if (!(t1 > t0) || samples < 2) return {};
    std::vector<double> ts(samples + 1), gs(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        ts[i] = i == samples ? t1 : t0 + (t1 - t0) * i / samples;
        gs[i] = g(ts[i]);
    }
    return sample_events(g, ts, gs, tol);
}

namespace {

struct scan_piece {
    double a, b;
    double ga, gb;
};

}  // namespace

namespace {

// The samples of g placed by subdivision (see subdivide_parameter_range). Running out of the
// budget raises: taking the pieces left whole would silently pass over whatever lies in them.
void subdivide_samples(const std::function<double(double)>& g, const std::function<double(double)>& distance,
                       const std::function<double(double, double)>& reach, double t0, double t1, double tol,
                       std::vector<double>& ts, std::vector<double>& gs) {
    constexpr int min_pieces = 8;
    int evaluations = 0;
    ts.assign(1, t0);
    gs.assign(1, g(t0));
    // Depth first, left to right, so that the samples come out in order.
    std::vector<scan_piece> stack;
    std::vector<double> seeds(min_pieces + 1);
    for (int i = 0; i <= min_pieces; ++i) seeds[i] = i == min_pieces ? t1 : t0 + (t1 - t0) * i / min_pieces;
    std::vector<double> seed_values(min_pieces + 1);
    seed_values[0] = gs[0];
    for (int i = 1; i <= min_pieces; ++i) seed_values[i] = g(seeds[i]);
    for (int i = min_pieces; i-- > 0;) stack.push_back({seeds[i], seeds[i + 1], seed_values[i], seed_values[i + 1]});
    while (!stack.empty()) {
        const scan_piece piece = stack.back();
        stack.pop_back();
        const double m = 0.5 * (piece.a + piece.b);
        bool whole = m == piece.a || m == piece.b;
        double gm = 0.0;
        if (!whole) {
            if (++evaluations > subdivision_budget)
                sys_error(surf_surf_errmod.message_code(3), "the subdivision of a curve's range ran out of steps");
            gm = g(m);
            const double r = reach(piece.a, piece.b);
            // Too far from the surface to reach it anywhere in the piece; or on it within tol
            // at both ends and the middle (a coincident stretch, classified from its samples);
            // or so short that its samples stand for it.
            const bool far = distance(m) > r + tol;
            const bool on = std::fabs(piece.ga) <= tol && std::fabs(gm) <= tol && std::fabs(piece.gb) <= tol;
            whole = far || on || r <= 4.0 * tol;
        }
        if (whole) {
            ts.push_back(piece.b);
            gs.push_back(piece.gb);
            continue;
        }
        stack.push_back({m, piece.b, gm, piece.gb});
        stack.push_back({piece.a, m, piece.ga, gm});
    }
}

// The stretches of the range where the true function may come within tol of zero, given the
// approximation's samples and how far (error) the approximation may lie from the truth: around
// every sample within tol + error, every sign change and every hidden approach, as index pairs
// into the samples. Outside them every sample is off by more than tol + error, so the true
// function keeps the approximation's sign there.
std::vector<std::pair<int, int>> suspect_windows(const std::vector<double>& gs, double scan_tol) {
    const int n = static_cast<int>(gs.size()) - 1;
    std::vector<std::pair<int, int>> windows;
    auto add = [&](int a, int b) {
        a = std::max(a, 0);
        b = std::min(b, n);
        if (!windows.empty() && a <= windows.back().second) windows.back().second = std::max(windows.back().second, b);
        else windows.push_back({a, b});
    };
    for (int i = 0; i <= n; ++i) {
        const int c = sign_class(gs[i], scan_tol);
        if (c == 0) {
            add(i - 1, i + 1);
            continue;
        }
        // In order of their first sample, so that each window merges with the one before.
        if (i > 0 && i < n && std::fabs(gs[i]) < std::fabs(gs[i - 1]) && std::fabs(gs[i]) <= std::fabs(gs[i + 1]))
            add(i - 1, i + 1);
        if (i < n) {
            const int next = sign_class(gs[i + 1], scan_tol);
            if (next != 0 && next != c) add(i, i + 1);
        }
    }
    return windows;
}

}  // namespace

std::vector<scan_event> subdivide_parameter_range(const std::function<double(double)>& g,
                                                  const std::function<double(double)>& distance,
                                                  const std::function<double(double, double)>& reach, double t0,
                                                  double t1, double tol) {
    if (!(t1 > t0)) return {};
    std::vector<double> ts, gs;
    subdivide_samples(g, distance, reach, t0, t1, tol, ts, gs);
    return sample_events(g, ts, gs, tol);
}

std::vector<scan_event> subdivide_approximated_range(const std::function<double(double)>& g,
                                                     const approximated_scan& approximation, double t0, double t1,
                                                     double tol) {
    if (!(t1 > t0)) return {};
    const double scan_tol = tol + approximation.error;
    std::vector<double> ts, gs;
    subdivide_samples(approximation.g, approximation.distance, approximation.reach, t0, t1, scan_tol, ts, gs);
    if (approximation.error <= 0.0) return sample_events(g, ts, gs, tol);
    std::vector<scan_event> events;
    for (const auto& [a, b] : suspect_windows(gs, scan_tol)) {
        // Samples of the true function: twice the approximation's in the window, and at least
        // enough that a touch between two of them is caught by the hidden-approach refinement.
        const int samples = std::max(approximated_window_samples, 2 * (b - a));
        for (const scan_event& e : scan_parameter_range(g, ts[a], ts[b], samples, tol)) events.push_back(e);
    }
    return events;
}

std::vector<scan_event> sample_events(const std::function<double(double)>& g, const std::vector<double>& ts,
                                      const std::vector<double>& gs, double tol) {
    std::vector<scan_event> events;
    const int samples = static_cast<int>(ts.size()) - 1;
    if (samples < 1) return events;
    const double t0 = ts.front(), t1 = ts.back();
    std::vector<int> cs(samples + 1);
    for (int i = 0; i <= samples; ++i) cs[i] = sign_class(gs[i], tol);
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
                // A band of near samples is a touch when the function grows away from its
                // middle as a tangent contact's does (by a quarter of the way to tol at a
                // quarter of the band), a stretch when it stays flat.
                // A band reaching an end of the range is a touch there when it grows from that
                // end the same way (the contact lies at or just beyond the end).
                // Between two sides, a band that is not flat is a crossing.
                bool touch = false, crossing = false;
                double at = 0.0;
                if (i > 0 && j < samples && before != 0 && after != 0) {
                    const double mid = std::fabs(g(0.5 * (start + end)));
                    const double quarter = std::fabs(g(start + 0.25 * (end - start)));
                    const double three_quarters = std::fabs(g(start + 0.75 * (end - start)));
                    const bool curved = std::min(quarter, three_quarters) - mid >= 0.1 * (tol - mid) ||
                                        (before != after && std::max(quarter, three_quarters) - mid >= 0.1 * (tol - mid));
                    if (curved && before == after) {
                        touch = true;
                        at = golden_minimum(g, before, start, end);
                    } else if (curved) {
                        crossing = true;
                        at = bisect_sign(g, ts[i - 1], ts[j + 1]);
                    }
                } else if ((i == 0) != (j == samples)) {
                    const double lowest = std::fabs(g(i == 0 ? start : end));
                    const double half = std::fabs(g(0.5 * (start + end)));
                    touch = half - lowest >= 0.1 * (tol - lowest);
                    at = i == 0 ? start : end;
                }
                if (touch || crossing) {
                    events.push_back({touch ? scan_event_kind::touch : scan_event_kind::crossing, at});
                } else {
                    events.push_back({scan_event_kind::run_start, start});
                    events.push_back({scan_event_kind::run_end, end});
                }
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

namespace {

// How far the farthest corner of the box lies from the point.
double farthest_corner(const box& piece, const position& m) {
    double reach = 0.0;
    for (int k = 0; k < 8; ++k) {
        const position corner((k & 1 ? piece.high() : piece.low()).x(), (k & 2 ? piece.high() : piece.low()).y(),
                              (k & 4 ? piece.high() : piece.low()).z());
        reach = std::max(reach, (corner - m).len());
    }
    return reach;
}

}  // namespace

double curve_reach(const curve& cur, double a, double b) {
    const box piece = cur.bound(interval(a, b));
    const position m = cur.eval_position(0.5 * (a + b));
    return farthest_corner(piece, m);
}

double intcurve_approximation_reach(const intcurve& cur, double a, double b) {
    const double sign = cur.reversed() ? -1.0 : 1.0;
    interval kind_range = cur.reversed() ? interval(-b, -a) : interval(a, b);
    // A periodic spline's box is taken modulo its period (a closed branch's edge may run a
    // period on from the spline's own range).
    if (!cur.periodic()) kind_range &= cur.get_int_cur().range();
    const box piece = kind_range.empty() || !(kind_range.length() > 0.0) ? bs3_curve_box(cur.cur())
                                                                          : bs3_curve_box(cur.cur(), kind_range);
    position m;
    bs3_curve_eval(sign * 0.5 * (a + b), cur.cur(), m);
    return farthest_corner(piece, m);
}

position intcurve_approximation_point(const intcurve& cur, double t) {
    position p;
    bs3_curve_eval(cur.reversed() ? -t : t, cur.cur(), p);
    return p;
}
