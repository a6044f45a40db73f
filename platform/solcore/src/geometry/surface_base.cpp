// What every surface kind shares: derived evaluations, principal curvatures from derivatives,
// point-based queries through point_perp, a bounded Newton inversion and range shifting.
#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

// Builds the general surface queries on a few operations that the concrete kinds supply, chiefly
// eval and the point_perp overload that returns curvature. Queries at (u, v) evaluate derivatives
// and combine them, while queries at a point first find the foot through point_perp and read the
// answer there. A kind without a closed-form foot can use newton_point_perp from a starting guess,
// and shift_into_range settles which period a parameter is reported in. Copies made here belong to
// the caller and are transformed before they are negated.
surface* surface::make_transformed_copy(const transf* t, bool negate_copy) const {
    surface* copy = make_copy();
    if (t) *copy *= *t;
    if (negate_copy) copy->negate();
    return copy;
}

position surface::eval_position(const par_pos& uv) const {
    position p;
    eval(uv, p);
    return p;
}

surf_princurv principal_curvatures(const vector& du, const vector& dv, const vector& duu,
                                   const vector& duv, const vector& dvv,
                                   const unit_vector& normal) {
    // First and second fundamental forms; the shape operator's eigenvalues are the principal
    // curvatures. Sign: positive where the surface bends away from the normal, so L = -P_uu.N.
    double E = du % du, F = du % dv, G = dv % dv;
    double L = -(duu % normal), M = -(duv % normal), N = -(dvv % normal);
    double det = E * G - F * F;
    surf_princurv result;
    // Without two independent derivatives, or with a zero normal, no directions exist, so the
    // default result is returned. A unit normal has length 1, hence the coarse 0.5.
    if (det <= 0.0 || is_zero(normal, 0.5)) return result;
    // A sphere of radius 2 at its equator, normal outwards, has E = G = 4, F = M = 0 and L = N =
    // 2. That gives mean 16 / 32 = 0.5 and gauss 4 / 16 = 0.25, so both curvatures are 0.5.
    double mean = (E * N - 2.0 * F * M + G * L) / (2.0 * det);
    double gauss = (L * N - M * M) / det;
    // For equal curvatures rounding can push the difference just below zero, which would make the
    // root NaN.
    double disc = std::sqrt(std::max(0.0, mean * mean - gauss));
    double k1 = mean - disc, k2 = mean + disc;
    // Direction of k: (a, b) in (du, dv) with (L - kE) a + (M - kF) b = 0 and
    // (M - kF) a + (N - kG) b = 0; take the better-conditioned row.
    auto direction_for = [&](double k) {
        // A row (a1, b1) is solved by (a, b) = (-b1, a1). When both rows vanish the direction
        // comes out zero, which the caller detects as an umbilic.
        double a1 = L - k * E, b1 = M - k * F, a2 = M - k * F, b2 = N - k * G;
        vector d;
        if (std::fabs(a1) + std::fabs(b1) >= std::fabs(a2) + std::fabs(b2))
            d = (-b1) * du + a1 * dv;
        else
            d = (-b2) * du + a2 * dv;
        return d;
    };
    vector d1 = direction_for(k1);
    if (d1.len() <= resmch * (du.len() + dv.len())) {
        // Umbilic (both curvatures equal): any orthogonal pair.
        d1 = du;
    }
    unit_vector dir1(d1);
    // Principal directions are perpendicular, so the one for k2 follows from the normal without a
    // second solve.
    unit_vector dir2(normal * dir1);
    result.dir1 = dir1;
    result.cur1 = k1;
    result.dir2 = dir2;
    result.cur2 = k2;
    return result;
}

surf_princurv surface::eval_prin_curv(const par_pos& uv) const {
    position p;
    vector first[2], second[3];
    eval(uv, p, first, second);
    return principal_curvatures(first[0], first[1], second[0], second[1], second[2],
                                eval_normal(uv));
}

void surface::eval_prin_curv(const par_pos& uv, unit_vector& dir1, double& cur1,
                             unit_vector& dir2, double& cur2) const {
    surf_princurv c = eval_prin_curv(uv);
    dir1 = c.dir1;
    cur1 = c.cur1;
    dir2 = c.dir2;
    cur2 = c.cur2;
}

namespace {
// Euler's formula: the normal curvature along a tangent direction from the principal pair.
double curvature_along(const surf_princurv& c, const unit_vector& normal, const vector& dir) {
    vector tangent = dir - (dir % normal) * normal;
    double l = tangent.len();
    // A zero direction, or one along the normal, has no tangent part to measure.
    if (l == 0.0) return 0.0;
    // Curvatures 0.5 and 0 with a direction midway between them give 0.25. The sine is squared
    // later, so the sign of dir2 does not matter.
    double cos_a = (tangent % c.dir1) / l, sin_a = (tangent % c.dir2) / l;
    return c.cur1 * cos_a * cos_a + c.cur2 * sin_a * sin_a;
}
}  // namespace

double surface::eval_curvature(const par_pos& uv, const vector& dir) const {
    return curvature_along(eval_prin_curv(uv), eval_normal(uv), dir);
}

double surface::eval_cross(const par_pos& uv, const vector& dir) const {
    unit_vector n = eval_normal(uv);
    // Crossing with the normal turns dir a quarter turn in the tangent plane, giving the curvature
    // across dir instead of along it.
    return curvature_along(eval_prin_curv(uv), n, n * dir);
}

void surface::point_perp(const position& p, position& foot, unit_vector& normal,
                         const par_pos* guess, par_pos* actual) const {
    surf_princurv curvature;
    point_perp(p, foot, normal, curvature, guess, actual);
}

void surface::point_perp(const position& p, position& foot, const par_pos* guess,
                         par_pos* actual) const {
    unit_vector normal;
    surf_princurv curvature;
    point_perp(p, foot, normal, curvature, guess, actual);
}

unit_vector surface::point_normal(const position& p, const par_pos* guess) const {
    position foot;
    unit_vector normal;
    point_perp(p, foot, normal, guess);
    return normal;
}

unit_vector surface::point_outdir(const position& p, const par_pos* guess) const {
    par_pos uv = param(p, guess);
    return eval_outdir(uv);
}

surf_princurv surface::point_prin_curv(const position& p, const par_pos* guess) const {
    position foot;
    unit_vector normal;
    surf_princurv curvature;
    point_perp(p, foot, normal, curvature, guess);
    return curvature;
}

void surface::point_prin_curv(const position& p, unit_vector& dir1, double& cur1,
                              unit_vector& dir2, double& cur2, const par_pos* guess) const {
    surf_princurv c = point_prin_curv(p, guess);
    dir1 = c.dir1;
    cur1 = c.cur1;
    dir2 = c.dir2;
    cur2 = c.cur2;
}

double surface::point_cross(const position& p, const vector& dir, const par_pos* guess) const {
    position foot;
    unit_vector normal;
    surf_princurv curvature;
    point_perp(p, foot, normal, curvature, guess);
    return curvature_along(curvature, normal, normal * dir);
}

par_vec surface::param_unitvec(const unit_vector& dir, const par_pos& uv) const {
    position p;
    vector d[2];
    eval(uv, p, d);
    double a = d[0] % d[0], b = d[0] % d[1], c = d[1] % d[1];
    double det = a * c - b * b;
    // Parallel or vanishing derivatives cannot resolve a direction. Otherwise derivatives (2, 0,
    // 0) and (0, 1, 0) with dir (1, 0, 0) give (0.5, 0): the parameter rates for unit speed in
    // space.
    if (det <= 0.0) return par_vec();
    double pu = dir % d[0], pv = dir % d[1];
    return par_vec((c * pu - b * pv) / det, (a * pv - b * pu) / det);
}

// This default relies on point_perp, so a kind whose point_perp calls param, as the sphere's does,
// must override param or the two would recurse without end.
par_pos surface::param(const position& p, const par_pos* guess) const {
    position foot;
    par_pos uv;
    point_perp(p, foot, guess, &uv);
    return uv;
}

bool surface::test_point_tol(const position& p, double tol, const par_pos* guess,
                             par_pos* actual) const {
    position foot;
    par_pos uv;
    point_perp(p, foot, guess, &uv);
    // The parameters are handed back even when the point fails the tolerance.
    if (actual) *actual = uv;
    return same_point(p, foot, tol);
}

bool surface::test_point(const position& p, const par_pos* guess, par_pos* actual) const {
    return test_point_tol(p, resabs, guess, actual);
}

void surface::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%s%s surface%s%s%s\n", leader ? leader : "", type_name(),
                 periodic_u() ? ", periodic in u" : "", periodic_v() ? ", periodic in v" : "",
                 left_handed_uv() ? ", left-handed uv" : "");
}

// On entry uv is the starting guess, and it is overwritten at each step, so after a false return
// it holds the last iterate. Success means the steps settled, possibly at a local minimum near the
// guess.
bool surface::newton_point_perp(const position& p, par_pos& uv) const {
    // Minimises |S(u,v) - p|^2 by Newton steps on the gradient, with the full Hessian
    // (including the second-derivative terms) and a fallback to a Gauss-Newton step when the
    // Hessian is not positive definite. Parameters are clamped to bounded ranges.
    interval ur = natural_range_u(), vr = natural_range_v();
    constexpr int max_iterations = 60;
    double last_distance_sq = INFINITY;
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        position s;
        vector d[2], dd[3];
        eval(uv, s, d, dd);
        vector r = s - p;
        double distance_sq = r.len_sq();
        double gu = r % d[0], gv = r % d[1];
        double huu = d[0] % d[0] + r % dd[0];
        double huv = d[0] % d[1] + r % dd[1];
        double hvv = d[1] % d[1] + r % dd[2];
        double det = huu * hvv - huv * huv;
        // On a unit circle at s = (1, 0) with p = (-3, 0), r is (4, 0) and the full second
        // derivative is 1 - 4 = -3, so a plain Newton step would head for the farthest point.
        // Dropping the r terms restores a descent direction.
        if (!(huu > 0.0 && det > 0.0)) {
            huu = d[0] % d[0];
            huv = d[0] % d[1];
            hvv = d[1] % d[1];
            det = huu * hvv - huv * huv;
        }
        if (det <= 0.0) return false;
        double du = -(hvv * gu - huv * gv) / det;
        double dv = -(huu * gv - huv * gu) / det;
        par_pos next(uv.u + du, uv.v + dv);
        if (ur.finite() || ur.bounded_below() || ur.bounded_above()) {
            if (ur.bounded_below()) next.u = std::max(next.u, ur.start_pt());
            if (ur.bounded_above()) next.u = std::min(next.u, ur.end_pt());
        }
        // A periodic v is left free to cross its seam, so the result can lie outside the natural
        // range.
        if (vr.bounded_below() && !periodic_v()) next.v = std::max(next.v, vr.start_pt());
        if (vr.bounded_above() && !periodic_v()) next.v = std::min(next.v, vr.end_pt());
        // Measured after clamping and scaled to lengths in space, so a parameter pinned at its
        // bound adds nothing and cannot hold up convergence.
        double step = std::hypot((next.u - uv.u) * d[0].len(), (next.v - uv.v) * d[1].len());
        uv = next;
        // The second test ends iterations that no longer reduce the distance and merely jitter
        // within rounding error.
        if (step <= resmch * (1.0 + std::sqrt(distance_sq)) ||
            (distance_sq >= last_distance_sq && step <= resabs * 1e-3))
            return true;
        last_distance_sq = distance_sq;
    }
    report_no_convergence();
    return false;
}

bool surface::limited_periodic(double period, bool limited, const interval& subset) {
    if (period == 0.0) return false;
    if (!limited) return true;
    // A limited surface still counts as periodic if its subset covers the whole period to within
    // resnor; half a turn of a full circle does not.
    return !subset.finite() || subset.length() >= period - resnor;
}

par_pos surface::shift_into_range(const par_pos& uv, const par_pos* guess) const {
    par_pos result = uv;
    double pu = param_period_u(), pv = param_period_v();
    // With a guess, closeness to it decides the period, even if the result falls outside the
    // parameter range.
    if (guess) {
        if (pu != 0.0) result.u = move_param_near(uv.u, pu, guess->u);
        if (pv != 0.0) result.v = move_param_near(uv.v, pv, guess->v);
        return result;
    }
    auto into = [](double t, double period, const interval& r) {
        if (period == 0.0 || !r.bounded_below()) return t;
        double start = r.start_pt();
        // fmod keeps the sign of its first argument: with start 0 and period 6, t = -1 gives -1,
        // and the added period makes it 5. The result can still lie beyond the end of a range
        // shorter than the period.
        double shifted = start + std::fmod(t - start, period);
        if (shifted < start) shifted += period;
        return shifted;
    };
    result.u = into(uv.u, pu, param_range_u());
    result.v = into(uv.v, pv, param_range_v());
    return result;
}

namespace geometry_detail {

box patch_box(const surface& s, const par_box& region, const std::vector<par_pos>& interior) {
    box result;
    const interval& ur = region.u_range();
    const interval& vr = region.v_range();
    // The line's own parameter must match the surface's for range to select the right piece. A
    // null line means the side has shrunk to a point, as at a sphere's pole, so one evaluation
    // stands in for it. Lines returned by the surface are owned here and deleted.
    auto add_line = [&](curve* line, const interval& range, const par_pos& collapsed_at) {
        if (line) {
            result |= line->bound(range);
            delete line;
        } else {
            result |= s.eval_position(collapsed_at);
        }
    };
    for (double v : {vr.start_pt(), vr.end_pt()})
        add_line(s.u_param_line(v), ur, par_pos(ur.start_pt(), v));
    for (double u : {ur.start_pt(), ur.end_pt()})
        add_line(s.v_param_line(u), vr, par_pos(u, vr.start_pt()));
    double pu = s.param_period_u(), pv = s.param_period_v();
    // Candidates are moved to the period nearest the patch before testing: with period 6.28 and v
    // range [3, 5], v = -2 becomes 4.28 and counts. Those outside the patch are dropped, since
    // they would enlarge the box.
    for (par_pos uv : interior) {
        if (pu != 0.0) uv.u = move_param_near(uv.u, pu, ur.mid_pt());
        if (pv != 0.0) uv.v = move_param_near(uv.v, pv, vr.mid_pt());
        if (ur.contains(uv.u) && vr.contains(uv.v)) result |= s.eval_position(uv);
    }
    return result;
}

}  // namespace geometry_detail
