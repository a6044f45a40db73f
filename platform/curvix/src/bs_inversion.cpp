// Point inversion on curves and surfaces: a global search over samples of every span for a
// start, then Newton's method on the distance (damped on surfaces, so that it keeps going at
// poles and seams where the Jacobian degenerates).
#include <algorithm>
#include <cmath>
#include <limits>

#include "bs_algorithms.hxx"

namespace bs_detail {

namespace {
constexpr int newton_limit = 60;
// Relative parameter step below which Newton has converged (in units of the range).
constexpr double param_resolution = 1e-14;

// Squared distance from p to a box (0 inside).
double box_distance_sq(const box& b, const position& p) {
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        double lo = b.range(k).start_pt(), hi = b.range(k).end_pt();
        double e = p[k] < lo ? lo - p[k] : p[k] > hi ? p[k] - hi : 0.0;
        d += e * e;
    }
    return d;
}
}  // namespace

double invert_curve(const bs_curve_data& c, const position& p, const double* guess) {
    double s = c.start_param(), e = c.end_param();
    double t = s;
    if (guess) {
        t = c.primary_param(*guess);
    } else {
        // Spans in order of the distance to the box of their control points (which holds
        // the span); a span whose box is further than the best sample is skipped.
        int p_deg = c.degree, per_span = c.degree + 1;
        std::vector<std::pair<double, int>> order;
        for (int k = p_deg; k < c.control_count(); ++k) {
            if (!(c.knots[k + 1] > c.knots[k])) continue;
            box b;
            for (int i = k - p_deg; i <= k; ++i) b |= c.control_point(i);
            order.emplace_back(box_distance_sq(b, p), k);
        }
        std::sort(order.begin(), order.end());
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [dist, k] : order) {
            if (dist >= best) break;
            for (int i = 0; i <= per_span; ++i) {
                double x = c.knots[k] + (c.knots[k + 1] - c.knots[k]) * i / per_span;
                double d = (c.point_at(x) - p).len_sq();
                if (d < best) {
                    best = d;
                    t = x;
                }
            }
        }
    }
    bool periodic = c.form == bs_form_periodic;
    for (int iter = 0; iter < newton_limit; ++iter) {
        vector d[4];
        c.evaluate(t, 2, d);
        vector r = (position(0, 0, 0) + d[0]) - p;
        double f = d[1] % r;
        double df = d[2] % r + d[1] % d[1];
        if (!(df > 0.0)) df = d[1] % d[1];
        if (!(df > 0.0)) break;
        double step = -f / df;
        double next = t + step;
        next = periodic ? c.primary_param(next) : std::clamp(next, s, e);
        // Keep the step only when it does not move away from the point.
        if ((c.point_at(next) - p).len_sq() > r.len_sq() * (1.0 + 1e-12) + 1e-300) {
            next = t + 0.5 * step;
            next = periodic ? c.primary_param(next) : std::clamp(next, s, e);
            if ((c.point_at(next) - p).len_sq() > r.len_sq()) break;
        }
        double moved = std::fabs(next - t);
        t = next;
        if (moved <= param_resolution * (e - s)) break;
    }
    return t;
}

par_pos invert_surface(const bs_surface_data& s, const position& p, const par_pos* guess) {
    par_pos uv;
    if (guess) {
        uv = s.primary_param(*guess);
    } else {
        std::vector<std::pair<double, std::pair<int, int>>> order;
        for (int a = s.degree_u; a < s.count_u; ++a) {
            if (!(s.knots_u[a + 1] > s.knots_u[a])) continue;
            for (int b = s.degree_v; b < s.count_v; ++b) {
                if (!(s.knots_v[b + 1] > s.knots_v[b])) continue;
                box bx;
                for (int i = a - s.degree_u; i <= a; ++i)
                    for (int j = b - s.degree_v; j <= b; ++j) bx |= s.control_point(i, j);
                order.push_back({box_distance_sq(bx, p), {a, b}});
            }
        }
        std::sort(order.begin(), order.end());
        double best = std::numeric_limits<double>::infinity();
        int nu = 2, nv = 2;  // the corners and middle of each patch: Newton does the rest
        for (const auto& [dist, span] : order) {
            if (dist >= best) break;
            auto [a, b] = span;
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j) {
                    par_pos x(s.knots_u[a] + (s.knots_u[a + 1] - s.knots_u[a]) * i / nu,
                              s.knots_v[b] + (s.knots_v[b + 1] - s.knots_v[b]) * j / nv);
                    double d = (s.point_at(x) - p).len_sq();
                    if (d < best) {
                        best = d;
                        uv = x;
                    }
                }
        }
    }
    double ru = s.end_u() - s.start_u(), rv = s.end_v() - s.start_v();
    double lambda = 0.0;
    for (int iter = 0; iter < newton_limit; ++iter) {
        vector d[6];
        s.evaluate(uv, 2, d);
        vector r = (position(0, 0, 0) + d[0]) - p;
        double dist = r.len_sq();
        double gu = r % d[1], gv = r % d[2];
        double huu = d[1] % d[1] + r % d[3], huv = d[1] % d[2] + r % d[4], hvv = d[2] % d[2] + r % d[5];
        double scale = std::max({huu, hvv, d[1] % d[1], d[2] % d[2], 1e-300});
        bool accepted = false;
        par_pos next = uv;
        for (int tries = 0; tries < 12 && !accepted; ++tries) {
            double a = huu + lambda * scale, b = huv, c = hvv + lambda * scale;
            double det = a * c - b * b;
            if (!(det > 0.0) || a <= 0.0) {
                lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
                continue;
            }
            double du = -(c * gu - b * gv) / det, dv = -(a * gv - b * gu) / det;
            next = s.primary_param(par_pos(uv.u + du, uv.v + dv));
            if ((s.point_at(next) - p).len_sq() <= dist) {
                accepted = true;
                lambda *= 0.1;
                if (lambda < 1e-12) lambda = 0.0;
            } else {
                lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
            }
        }
        if (!accepted) break;
        double moved = std::max(std::fabs(next.u - uv.u) / ru, std::fabs(next.v - uv.v) / rv);
        uv = next;
        if (moved <= param_resolution) break;
    }
    return uv;
}

}  // namespace bs_detail
