// Tangency solvers in a plane: root bracketing along a curve and Newton's method on small
// systems with finite-difference Jacobians, every loop bounded.
#include <algorithm>
#include <cmath>
#include <vector>

#include "curvix/spline_library.hxx"
#include "curvix/spline_solvers.hxx"

namespace {

int newton_limit = 100;
// Sampling density of the root search: a curve of 3 spans is cut into 48 intervals, and a root is
// sought where the sign changes across one.
constexpr int samples_per_span = 16;

// Plane coordinates with the origin at (0, 0). to2 drops the component along the normal, so to3
// gives back the projection onto the plane rather than an off-plane point.
struct plane_frame {
    // x must be declared before y: members are initialised in declaration order, and y is computed
    // from x.
    unit_vector n, x, y;
    position origin;
    explicit plane_frame(const unit_vector& normal, const position& o)
        : n(normal), x(perpendicular(normal)), y(unit_vector(normal * x)), origin(o) {}
    par_pos to2(const position& p) const { return {(p - origin) % x, (p - origin) % y}; }
    par_vec to2(const vector& v) const { return {v % x, v % y}; }
    position to3(const par_pos& p) const { return origin + p.u * x + p.v * y; }
};

struct curve_point {
    par_pos p;
    par_vec d;   // first derivative
    par_vec nl;  // unit in-plane normal, to the left of the direction
};

curve_point sample(bs3_curve c, double t, const plane_frame& f) {
    position pos;
    vector d1;
    bs3_curve_eval(t, c, pos, &d1);
    curve_point r;
    r.p = f.to2(pos);
    r.d = f.to2(d1);
    double l = r.d.len();
    // The derivative turned a quarter turn and scaled to length 1: (3, 4) has length 5 and gives
    // (-0.8, 0.6). A zero derivative takes the default vector to avoid dividing by zero.
    r.nl = l > 0.0 ? par_vec(-r.d.dv / l, r.d.du / l) : par_vec();
    return r;
}

// Newton steps may leave the range of a curve. On a range of 0 to 1, 1.2 becomes 1 for a
// non-periodic curve, while a periodic one keeps the value.
double clamp_param(bs3_curve c, double t) {
    interval r = bs3_curve_range(c);
    if (bs3_curve_periodic(c)) return t;
    return std::clamp(t, r.start_pt(), r.end_pt());
}

// Solves the n x n system a x = b in place by elimination with pivoting; false if singular.
bool solve_dense(int n, double* a, double* b) {
    for (int i = 0; i < n; ++i) {
        int piv = i;
        // Taking the largest entry of the column as pivot limits rounding growth and copes with a
        // zero on the diagonal: rows (0, 2) and (4, 0) with b = (6, 8) are swapped, giving x = (2,
        // 3).
        for (int r = i + 1; r < n; ++r)
            if (std::fabs(a[r * n + i]) > std::fabs(a[piv * n + i])) piv = r;
        if (std::fabs(a[piv * n + i]) < 1e-300) return false;
        if (piv != i) {
            for (int c = 0; c < n; ++c) std::swap(a[i * n + c], a[piv * n + c]);
            std::swap(b[i], b[piv]);
        }
        for (int r = i + 1; r < n; ++r) {
            double f = a[r * n + i] / a[i * n + i];
            for (int c = i; c < n; ++c) a[r * n + c] -= f * a[i * n + c];
            b[r] -= f * b[i];
        }
    }
    // Back substitution from the last row, so each b[c] used is already a solved unknown. The
    // solution ends up in b, and a is destroyed.
    for (int i = n - 1; i >= 0; --i) {
        for (int c = i + 1; c < n; ++c) b[i] -= a[i * n + c] * b[c];
        b[i] /= a[i * n + i];
    }
    return true;
}

// Newton's method on residual(x) = 0 (n unknowns, n equations), finite-difference Jacobian,
// halving steps that do not reduce the residual. True when the residual falls below tol.
template <class Residual>
bool newton(int n, double* x, const Residual& residual, double tol, const double* step_scale) {
    std::vector<double> f(n), g(n), jac(n * n), trial(n);
    auto norm = [n](const std::vector<double>& v) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += v[i] * v[i];
        return std::sqrt(s);
    };
    residual(x, f.data());
    for (int iter = 0; iter < newton_limit; ++iter) {
        double fn = norm(f);
        if (fn <= tol) return true;
        for (int j = 0; j < n; ++j) {
            // The step follows the size of each unknown: a scale of 10 gives a step of 1e-6. A
            // zero scale would divide by zero below.
            double h = 1e-7 * step_scale[j];
            std::copy(x, x + n, trial.begin());
            trial[j] += h;
            residual(trial.data(), g.data());
            // Stored by rows, equation i and unknown j, which is the layout solve_dense expects.
            for (int i = 0; i < n; ++i) jac[i * n + j] = (g[i] - f[i]) / h;
        }
        std::vector<double> dx(n);
        for (int i = 0; i < n; ++i) dx[i] = -f[i];
        if (!solve_dense(n, jac.data(), dx.data())) return false;
        double lambda = 1.0;
        bool improved = false;
        // Tries the full step first, then halves it down to 2^-29 of its length. x is changed only
        // once a trial has lowered the residual.
        for (int halve = 0; halve < 30; ++halve, lambda *= 0.5) {
            for (int i = 0; i < n; ++i) trial[i] = x[i] + lambda * dx[i];
            residual(trial.data(), g.data());
            if (norm(g) < fn) {
                improved = true;
                break;
            }
        }
        // fn did not meet tol at the top of the loop, so a step that cannot be improved ends the
        // solve as a failure.
        if (!improved) return fn <= tol;
        std::copy(trial.begin(), trial.end(), x);
        // Keeps f equal to the residual at the new x, which the next Jacobian and convergence test
        // rely on.
        f = g;
    }
    // The last permitted step may have reached the tolerance, so it is tested once more.
    return norm(f) <= tol;
}

// The lower bound keeps the difference step in newton above zero for a curve of tiny range.
double span_scale(bs3_curve c) { return std::max(bs3_curve_range(c).length(), 1e-12); }

}  // namespace

// The reference lets callers change the limit for later solves. At 0 newton takes no step and only
// tests whether the start already meets the tolerance.
int& bs_tangency_newton_limit() { return newton_limit; }

// Returns 1 with the touching points in pts, in parameter order. Finding none is also success,
// with count 0.
int bs3_curve_line_tan_pt_crv(const position& pt, bs3_curve crv, const unit_vector& normal, int capacity,
                              int& count, position* pts) {
    count = 0;
    if (!crv || !pts || capacity <= 0) {
        bs_set_error(bs_bad_argument);
        return 0;
    }
    plane_frame f(normal, pt);
    // g(t) = (C(t) - pt) x C'(t), in the plane: zero where the line from pt touches the curve.
    auto g = [&](double t) {
        curve_point c = sample(crv, t, f);
        return (c.p - par_pos(0, 0)) * c.d;
    };
    interval r = bs3_curve_range(crv);
    int n = std::max(1, bs3_curve_nspans(crv)) * samples_per_span;
    double tol = bs_point_tolerance();
    double prev_t = r.start_pt(), prev_g = g(prev_t);
    bool overflow = false;
    auto add = [&](double t) {
        position q = bs3_curve_position(t, crv);
        // g vanishes wherever the curve passes through pt, whatever its direction there, so such a
        // point gives no tangent line.
        if (same_point(q, pt, tol)) return;
        // Adjacent intervals can yield the same touching point, so a repeat of the last one stored
        // is skipped.
        if (count > 0 && same_point(q, pts[count - 1], tol)) return;
        if (count < capacity) pts[count++] = q;
        else overflow = true;
    };
    // The loop tests only the far end of each interval, so a root at the very start is taken here.
    if (prev_g == 0.0) add(prev_t);
    for (int i = 1; i <= n && !overflow; ++i) {
        double t = r.interpolate(double(i) / n), gt = g(t);
        if (gt == 0.0) {
            // When the previous sample was exactly zero it has already been added, so its interval
            // is not searched again.
            add(t);
        } else if (prev_g != 0.0 && (gt > 0.0) != (prev_g > 0.0)) {
            // Bisection to the parameter resolution: bounded by the halvings of the bracket.
            double a = prev_t, b = t, ga = prev_g;
            for (int k = 0; k < 200 && b - a > 1e-15 * std::max(1.0, std::fabs(b)); ++k) {
                double m = 0.5 * (a + b), gm = g(m);
                // Keeps the half across which the sign still changes.
                if ((gm > 0.0) == (ga > 0.0)) a = m, ga = gm;
                else b = m;
            }
            add(0.5 * (a + b));
        }
        prev_t = t;
        prev_g = gt;
    }
    if (overflow) {
        // The array is full and another distinct point was found; the points stored so far stay in
        // pts although the call returns 0.
        bs_set_error(bs_capacity_reached);
        return 0;
    }
    bs_set_error(bs_ok);
    return 1;
}

// t1 and t2 are start guesses on entry and the solution on return; they keep their values if
// Newton's method fails.
int bs3_curve_line_tan_2crv(bs3_curve crv1, double& t1, bs3_curve crv2, double& t2, const unit_vector& normal,
                            position& pt1, position& pt2) {
    if (!crv1 || !crv2) {
        bs_set_error(bs_bad_argument);
        return 0;
    }
    plane_frame f(normal, bs3_curve_position(t1, crv1));
    auto residual = [&](const double* x, double* out) {
        curve_point a = sample(crv1, clamp_param(crv1, x[0]), f), b = sample(crv2, clamp_param(crv2, x[1]), f);
        par_vec chord = b.p - a.p;
        double la = std::max(a.d.len(), 1e-300), lb = std::max(b.d.len(), 1e-300);
        // Dividing by the derivative's length makes this the distance of the other point from the
        // tangent line, so it can be compared with a length tolerance.
        out[0] = (chord * a.d) / la;
        out[1] = (chord * b.d) / lb;
    };
    double x[2] = {t1, t2}, scale[2] = {span_scale(crv1), span_scale(crv2)};
    if (!newton(2, x, residual, bs_point_tolerance() * 1e-3, scale)) {
        bs_set_error(bs_fit_failed);
        return 0;
    }
    // The residual clamped its arguments, so x itself may lie outside the range; the same clamp
    // gives the parameters actually solved for.
    t1 = clamp_param(crv1, x[0]);
    t2 = clamp_param(crv2, x[1]);
    pt1 = bs3_curve_position(t1, crv1);
    pt2 = bs3_curve_position(t2, crv2);
    // Both equations also hold where the curves meet, because the chord is then zero. Such a
    // solution defines no line and returns 0, with the outputs already written.
    if (same_point(pt1, pt2, bs_point_tolerance())) return 0;
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of the two functions above. The outputs are
// written only on success.
int bs3_curve_arc_3curve(bs3_curve crv1, double& t1, bs3_curve crv2, double& t2, bs3_curve crv3, double& t3,
                         const unit_vector& normal, double& radius, position& centre) {
    if (!crv1 || !crv2 || !crv3) {
        bs_set_error(bs_bad_argument);
        return 1;
    }
    bs3_curve c[3] = {crv1, crv2, crv3};
    double* t[3] = {&t1, &t2, &t3};
    plane_frame f(normal, bs3_curve_position(t1, crv1));
    curve_point s[3];
    for (int i = 0; i < 3; ++i) s[i] = sample(c[i], *t[i], f);
    // Start: the circle through the three start points; the side of each curve it lies on
    // fixes the sign of that curve's normal offset.
    par_vec ab = s[1].p - s[0].p, ac = s[2].p - s[0].p;
    double d = 2.0 * (ab * ac);
    // Twice the cross product is zero when the start points are collinear or coincide, and no
    // circle passes through them.
    if (std::fabs(d) < 1e-300) {
        bs_set_error(bs_bad_argument);
        return 1;
    }
    double ab2 = ab % ab, ac2 = ac % ac;
    // Offset from the first point to the circumcentre: ab = (2, 0) and ac = (0, 2) give d = 8 and
    // an offset of (1, 1).
    par_vec off((ac.dv * ab2 - ab.dv * ac2) / d, (ab.du * ac2 - ac.du * ab2) / d);
    par_pos x0 = s[0].p + off;
    double r0 = off.len();
    double sign[3];
    for (int i = 0; i < 3; ++i) sign[i] = ((x0 - s[i].p) % s[i].nl) >= 0.0 ? 1.0 : -1.0;
    // Unknowns t1, t2, t3, centre u, centre v, radius: each curve's point offset along its
    // normal by the radius is the centre.
    auto residual = [&](const double* x, double* out) {
        for (int i = 0; i < 3; ++i) {
            curve_point p = sample(c[i], clamp_param(c[i], x[i]), f);
            par_pos q = p.p + (sign[i] * x[5]) * p.nl;
            out[2 * i] = q.u - x[3];
            out[2 * i + 1] = q.v - x[4];
        }
    };
    double x[6] = {t1, t2, t3, x0.u, x0.v, r0};
    double scale[6] = {span_scale(crv1), span_scale(crv2), span_scale(crv3), std::max(r0, 1e-9),
                       std::max(r0, 1e-9), std::max(r0, 1e-9)};
    // A negative radius would solve the equations with the centre on the opposite side of each
    // curve, so it is refused; the negated test also catches NaN.
    if (!newton(6, x, residual, bs_point_tolerance() * 1e-3, scale) || !(x[5] > 0.0)) {
        bs_set_error(bs_fit_failed);
        return 1;
    }
    for (int i = 0; i < 3; ++i) *t[i] = clamp_param(c[i], x[i]);
    radius = x[5];
    centre = f.to3(par_pos(x[3], x[4]));
    bs_set_error(bs_ok);
    return 0;
}

// The start parameters are passed by value, so the solved ones are not handed back.
bs3_curve bs3_curve_fillet_curves(bs3_curve crv1, double r1, double t1, bs3_curve crv2, double r2, double t2,
                                  const unit_vector& normal) {
    if (!crv1 || !crv2 || !(r1 > 0.0) || !(r2 > 0.0)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    plane_frame f(normal, bs3_curve_position(t1, crv1));
    curve_point a = sample(crv1, t1, f), b = sample(crv2, t2, f);
    // The centre lies on the side of each curve that faces the other curve's start point.
    double s1 = ((b.p - a.p) % a.nl) >= 0.0 ? 1.0 : -1.0;
    double s2 = ((a.p - b.p) % b.nl) >= 0.0 ? 1.0 : -1.0;
    auto residual = [&](const double* x, double* out) {
        curve_point p = sample(crv1, clamp_param(crv1, x[0]), f), q = sample(crv2, clamp_param(crv2, x[1]), f);
        // Each curve is offset by its own radius; the solution is where both offsets give the same
        // centre.
        par_pos c1 = p.p + (s1 * r1) * p.nl, c2 = q.p + (s2 * r2) * q.nl;
        out[0] = c1.u - c2.u;
        out[1] = c1.v - c2.v;
    };
    double x[2] = {t1, t2}, scale[2] = {span_scale(crv1), span_scale(crv2)};
    if (!newton(2, x, residual, bs_point_tolerance() * 1e-3, scale)) {
        bs_set_error(bs_fit_failed);
        return nullptr;
    }
    a = sample(crv1, clamp_param(crv1, x[0]), f);
    b = sample(crv2, clamp_param(crv2, x[1]), f);
    par_pos centre = a.p + (s1 * r1) * a.nl;
    par_vec ra = a.p - centre, rb = b.p - centre;
    double r = 0.5 * (ra.len() + rb.len());
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    double cos_sweep = std::clamp((ra % rb) / (ra.len() * rb.len()), -1.0, 1.0);
    double half = 0.5 * std::acos(cos_sweep);
    // As the sweep nears 180 degrees the end tangents become parallel and the shoulder point runs
    // off to infinity.
    if (!(std::cos(half) > 1e-6)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    par_vec bis = ra + rb;
    double bl = bis.len();
    if (bl == 0.0) return nullptr;
    // The end tangents of the arc meet on the bisector at r / cos(half) from the centre.
    par_pos shoulder = centre + (r / std::cos(half) / bl) * bis;
    double w = std::cos(half);
    // A circular arc has middle weight cos(half), and rho is w / (1 + w): a 90 degree sweep gives
    // w = 0.7071 and rho = 0.4142.
    return bs3_curve_make_rho_conic(f.to3(a.p), f.to3(shoulder), f.to3(b.p), w / (1.0 + w));
}
