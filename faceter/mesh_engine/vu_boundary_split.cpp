// Parameter-line and curve intersection for boundary edge splits. See docs/faceting.md,
// "Model links and boundary geometry".
#include "mesh_engine/vu_boundary_split.hxx"

#include <algorithm>

#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

// At the closest points the joining vector is perpendicular to both directions, which gives aA -
// bB = D and aB - bC = E, solved here by determinants. Lines from (0,0,0) along (1,0,0) and from
// (2,3,1) along (0,1,0) have D = 2, E = 3 and den = 1, so a = 2 and b = -3.
int closest_approach(const position& p1, const vector& d1, const position& p2, const vector& d2,
                     double& a, double& b) {
    const vector w = p2 - p1;
    const double A = d1 % d1, B = d1 % d2, C = d2 % d2, D = w % d1, E = w % d2;
    const double den = A * C - B * B;
    if (den == 0.0) return 0;
    a = (D * C - B * E) / den;
    b = (D * B - E * A) / den;
    return 1;
}

int cur_pline_int(int max_iterations, const surface& surf, PAR_POS start, PAR_VEC direction,
                  double line_step_scale, const curve& cur, double guess, double low_limit,
                  double high_limit, double curve_step_scale, PAR_POS& found, double& t_found,
                  double& distance, position& surface_point, position& curve_point) {
    const double lo = std::min(low_limit, high_limit), hi = std::max(low_limit, high_limit);
    const double point_tol = 0.0001 * resabs;
    const double step_tol = 0.0001 * resabs * resabs;
    double s = 0.0, t = guess;
    auto line_at = [&](double sv) {
        return PAR_POS(start.u + sv * direction.du, start.v + sv * direction.dv);
    };
    int converged = 0;
    for (int i = 0; i < max_iterations; ++i) {
        vector c1, sd[2];
        position c, p;
        cur.eval(t, c, &c1);
        const PAR_POS uv = line_at(s);
        surf.eval(par_pos(uv.u, uv.v), p, sd);
        const vector w = c - p;
        if (w.len_sq() < point_tol * point_tol) {
            converged = 1;
            break;
        }
        const vector tangent = direction.du * sd[0] + direction.dv * sd[1];
        double a = 0.0, b = 0.0;
        if (!closest_approach(p, tangent, c, c1, a, b)) break;
        s += line_step_scale * a;
        t = std::clamp(t + curve_step_scale * b, lo, hi);
        // Both steps are measured as squared lengths in space, before the scale factors and the
        // clamp are applied. Small steps also end the search where line and curve stay apart, so a
        // result of 1 has to be read together with distance.
        if (a * a * (tangent % tangent) < step_tol && b * b * (c1 % c1) < step_tol) {
            converged = 1;
            break;
        }
    }
    // Both points are evaluated again because s and t may have moved since the last evaluation in
    // the loop.
    found = line_at(s);
    t_found = t;
    surface_point = surf.eval_position(par_pos(found.u, found.v));
    curve_point = cur.eval_position(t);
    distance = (surface_point - curve_point).len();
    return converged;
}
