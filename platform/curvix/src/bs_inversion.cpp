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
        search_spans(box_distance, [&](int index, double& best) {
            int a = patches_u[index], b = patches_v[index];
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
        });
    }
    double ru = s.end_u() - s.start_u(), rv = s.end_v() - s.start_v();
    double lambda = 0.0;
    bool periodic_u = s.form_u == bs_form_periodic, periodic_v = s.form_v == bs_form_periodic;
    vector d[6];
    s.evaluate(uv, 2, d);
    int iter = 0;
    bool converged = false;
    for (; iter < bs_inversion_newton_limit() && !converged; ++iter) {
        vector r = (position(0, 0, 0) + d[0]) - p;
        double dist = r.len_sq();
        double gu = r % d[1], gv = r % d[2];
        double huu = d[1] % d[1] + r % d[3], huv = d[1] % d[2] + r % d[4], hvv = d[2] % d[2] + r % d[5];
        double scale = std::max({huu, hvv, d[1] % d[1], d[2] % d[2], 1e-300});
        bool accepted = false;
        par_pos next = uv;
        vector dn[6];
        for (int tries = 0; tries < 12 && !accepted; ++tries) {
            double a = huu + lambda * scale, b = huv, c = hvv + lambda * scale;
            double det = a * c - b * b;
            if (!(det > 0.0) || a <= 0.0) {
                lambda = lambda == 0.0 ? 1e-6 : lambda * 10.0;
                continue;
            }
            double du = -(c * gu - b * gv) / det, dv = -(a * gv - b * gu) / det;
            // On an open side with the step pointing out, the nearest point lies along that
            // side: hold the parameter there and solve for the other alone, else the coupled
            // step, clamped every time, only creeps along the side.
            bool hold_u = !periodic_u && ((uv.u <= s.start_u() && du < 0.0) || (uv.u >= s.end_u() && du > 0.0));
            bool hold_v = !periodic_v && ((uv.v <= s.start_v() && dv < 0.0) || (uv.v >= s.end_v() && dv > 0.0));
            if (hold_u && hold_v) break;  // a corner: no step stays inside
            if (hold_u) {
                du = 0.0;
                dv = -gv / c;
            } else if (hold_v) {
                dv = 0.0;
                du = -gu / a;
            }
            next = s.primary_param(par_pos(uv.u + du, uv.v + dv));
            s.evaluate(next, 2, dn);
            if (((position(0, 0, 0) + dn[0]) - p).len_sq() <= dist) {
                accepted = true;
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
        double moved = std::max(std::fabs(next.u - uv.u) / ru, std::fabs(next.v - uv.v) / rv);
        uv = next;
        for (int k = 0; k < 6; ++k) d[k] = dn[k];
        if (moved <= param_resolution) converged = true;
    }
    last_newton_iterations = converged ? iter : -iter;
    return uv;
}

}  // namespace bs_detail

int bs_last_newton_iterations() { return bs_detail::last_newton_iterations; }

int& bs_inversion_newton_limit() {
    static int limit = bs_detail::default_newton_limit;
    return limit;
}
