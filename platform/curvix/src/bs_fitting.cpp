// Approximation of curve and surface functions by cubic B-splines to a tolerance, by
// interpolation at parameters that are refined where the error is too big, and tensor
// interpolation of point grids.
#include <algorithm>
#include <cmath>

#include "bs_algorithms.hxx"

namespace bs_detail {

namespace {

// Refinement bounds: the number of rounds and the number of samples a fit may reach.
constexpr int fit_rounds = 16;
// Tested against twice the current sample count, since a refinement that splits every interval
// turns n samples into 2n - 1.
constexpr std::size_t curve_sample_limit = 1 << 15;
// Applies to each direction on its own: 128 samples may still be refined, 129 may not.
constexpr std::size_t surface_sample_limit = 257;

// At least one span is made. The last value is set to b itself, so rounding cannot move the end of
// the range.
std::vector<double> uniform(double a, double b, int spans) {
    spans = std::max(spans, 1);
    std::vector<double> t(spans + 1);
    for (int i = 0; i <= spans; ++i) t[i] = a + (b - a) * i / spans;
    t.back() = b;
    return t;
}

// Takes one flag per interval, so bad is one shorter than params. Old parameters are kept and
// flagged intervals get their midpoint: 0 1 2 with the second flagged gives 0 1 1.5 2.
std::vector<double> refine(const std::vector<double>& params, const std::vector<bool>& bad) {
    std::vector<double> out;
    for (std::size_t i = 0; i + 1 < params.size(); ++i) {
        out.push_back(params[i]);
        if (bad[i]) out.push_back(0.5 * (params[i] + params[i + 1]));
    }
    out.push_back(params.back());
    return out;
}

}  // namespace

// The sign of the result tells the outcome: the largest probed error when the tolerance is met,
// its negative when the bounds stop the refinement (out then holds the last fit), and -1 when
// interpolation fails.
double fit_function(const curve_function& f, double t0, double t1, double tol, int initial,
                    bs_curve_data& out) {
    std::vector<double> params = uniform(t0, t1, std::max(initial, 4));
    static const double probes[3] = {0.25, 0.5, 0.75};
    double worst = 0.0;
    for (int round = 0; round < fit_rounds; ++round) {
        std::vector<position> points(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) points[i] = f(params[i]);
        if (!interpolate_curve(points, params, nullptr, nullptr, out)) return -1.0;
        worst = 0.0;
        std::vector<bool> bad(params.size() - 1, false);
        bool any = false;
        for (std::size_t i = 0; i + 1 < params.size(); ++i) {
            for (double a : probes) {
                // The curve passes through its samples, so the error is measured between them, at
                // three inner points of each interval.
                double t = params[i] + a * (params[i + 1] - params[i]);
                double e = (out.point_at(t) - f(t)).len();
                worst = std::max(worst, e);
                if (e > tol) bad[i] = true;
            }
            any = any || bad[i];
        }
        if (!any) return worst;
        if (params.size() * 2 > curve_sample_limit) break;
        params = refine(params, bad);
    }
    return -worst;
}

// Interpolates in two passes, first along u for all columns at once, then along v through the
// resulting control points. The grid is stored with v running fastest, as grid[i * nv + j].
bool interpolate_grid(const std::vector<position>& grid, const std::vector<double>& u_params,
                      const std::vector<double>& v_params, int degree, bs_surface_data& out) {
    int nu = static_cast<int>(u_params.size()), nv = static_cast<int>(v_params.size());
    if (nu < 2 || nv < 2 || static_cast<int>(grid.size()) != nu * nv) return false;
    // Too few samples lower the degree: 3 samples in a direction allow at most degree 2.
    int pu = std::min(degree, nu - 1), pv = std::min(degree, nv - 1);
    // Along u for every v at once: row i holds the nv points (i, j).
    std::vector<double> rows(static_cast<std::size_t>(nu) * nv * 3);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (int k = 0; k < 3; ++k) rows[(i * nv + j) * 3 + k] = grid[i * nv + j][k];
    std::vector<double> ku, kv, cu, cv;
    if (!interpolate(pu, u_params, rows, 3 * nv, nullptr, nullptr, ku, cu)) return false;
    int mu = static_cast<int>(cu.size()) / (3 * nv);
    // Along v: row j holds the mu intermediate points (i, j).
    std::vector<double> vrows(static_cast<std::size_t>(nv) * mu * 3);
    // The first result is transposed here, because interpolate expects one row per parameter and
    // the parameter is now v.
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < mu; ++i)
            for (int k = 0; k < 3; ++k) vrows[(j * mu + i) * 3 + k] = cu[(i * nv + j) * 3 + k];
    if (!interpolate(pv, v_params, vrows, 3 * mu, nullptr, nullptr, kv, cv)) return false;
    int mv = static_cast<int>(cv.size()) / (3 * mu);
    out = bs_surface_data();
    out.degree_u = pu;
    out.degree_v = pv;
    out.count_u = mu;
    out.count_v = mv;
    out.knots_u = ku;
    out.knots_v = kv;
    // Filling with 1 sets the weights; the loop below overwrites only the three coordinates.
    out.hpoints.assign(static_cast<std::size_t>(mu) * mv * 4, 1.0);
    for (int i = 0; i < mu; ++i)
        for (int j = 0; j < mv; ++j)
            for (int k = 0; k < 3; ++k) out.hpoint(i, j)[k] = cv[(j * mu + i) * 3 + k];
    return true;
}

double fit_surface_function(const surface_function& f, double u0, double u1, double v0, double v1,
                            double tol, int initial_u, int initial_v, bs_surface_data& out,
                            const surface_region& counts) {
    // The return value follows the same sign convention as fit_function.
    std::vector<double> us = uniform(u0, u1, std::max(initial_u, 4));
    std::vector<double> vs = uniform(v0, v1, std::max(initial_v, 4));
    double worst = 0.0;
    for (int round = 0; round < fit_rounds; ++round) {
        std::vector<position> grid(us.size() * vs.size());
        // Every grid point is sampled, also where counts is false, so f has to be defined on the
        // whole rectangle.
        for (std::size_t i = 0; i < us.size(); ++i)
            for (std::size_t j = 0; j < vs.size(); ++j) grid[i * vs.size() + j] = f(us[i], vs[j]);
        if (!interpolate_grid(grid, us, vs, 3, out)) return -1.0;
        worst = 0.0;
        std::vector<bool> bad_u(us.size() - 1, false), bad_v(vs.size() - 1, false);
        bool any = false;
        static const double probes[2] = {0.5, 0.25};
        for (std::size_t i = 0; i + 1 < us.size(); ++i)
            for (std::size_t j = 0; j + 1 < vs.size(); ++j)
                for (double a : probes)
                    for (double b : probes) {
                        double u = us[i] + a * (us[i + 1] - us[i]);
                        double v = vs[j] + b * (vs[j + 1] - vs[j]);
                        // Errors outside the counted region neither trigger refinement nor enter
                        // the result.
                        if (counts && !counts(u, v)) continue;
                        double e = (out.point_at(par_pos(u, v)) - f(u, v)).len();
                        worst = std::max(worst, e);
                        if (e > tol) {
                            any = true;
                            // Refine the direction whose sample at the cell's edge is off.
                            double eu = (out.point_at(par_pos(u, vs[j])) - f(u, vs[j])).len();
                            double ev = (out.point_at(par_pos(us[i], v)) - f(us[i], v)).len();
                            // With e = 1, eu = 0.8 and ev = 0.1 only u is refined. With eu = 0.2
                            // and ev = 0.3 neither explains the error, so both are. At least one
                            // direction is flagged, so the next round has something to split.
                            if (eu >= 0.5 * e || ev < 0.5 * e) bad_u[i] = true;
                            if (ev >= 0.5 * e || eu < 0.5 * e) bad_v[j] = true;
                        }
                    }
        if (!any) return worst;
        // Stops only when neither direction may grow; otherwise the one still under the limit goes
        // on alone.
        if (us.size() * 2 > surface_sample_limit && vs.size() * 2 > surface_sample_limit) break;
        if (us.size() * 2 <= surface_sample_limit) us = refine(us, bad_u);
        if (vs.size() * 2 <= surface_sample_limit) vs = refine(vs, bad_v);
    }
    return -worst;
}

}  // namespace bs_detail
