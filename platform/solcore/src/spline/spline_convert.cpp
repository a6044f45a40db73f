// Conversion of kernel curves and surfaces to B-splines through the spline layer's fitting.
#include "solcore/spline_convert.hxx"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Exact B-spline forms of the analytic surfaces. Each kind's point is, in each parameter,
// a combination of {1, t} (a straight direction: plane, cone along its axis) or of
// {1, cos t, sin t} (an angular one: cone round its axis, sphere, torus), so it is fixed by
// its values at two (or three) parameters of the range. A line of the net is a B-spline of
// that basis: degree 1 through the two ends, or a rational quadratic arc of at most a quarter
// turn per span, whose control points are combinations of the basis functions too; each
// control point of the surface is the same combination of the kind's own points.
struct exact_direction {
    int degree = 1;
    std::vector<double> knots;      // full vector
    std::vector<double> weights;    // per control point
    std::vector<double> samples;    // parameters at which the surface is evaluated
    // Per control point, the coefficients of the samples' values that give it.
    std::vector<std::vector<double>> mix;
};

exact_direction straight_direction(const interval& r) {
    exact_direction d;
    d.degree = 1;
    d.knots = {r.start_pt(), r.start_pt(), r.end_pt(), r.end_pt()};
    d.weights = {1.0, 1.0};
    d.samples = {r.start_pt(), r.end_pt()};
    d.mix = {{1.0, 0.0}, {0.0, 1.0}};
    return d;
}

// The coefficients c with sum c_m (1, cos s_m, sin s_m) = (1, x, y) for three distinct angles.
std::vector<double> angular_mix(const std::vector<double>& s, double x, double y) {
    double m[3][4];
    for (int i = 0; i < 3; ++i) {
        m[0][i] = 1.0;
        m[1][i] = std::cos(s[i]);
        m[2][i] = std::sin(s[i]);
    }
    m[0][3] = 1.0;
    m[1][3] = x;
    m[2][3] = y;
    for (int c = 0; c < 3; ++c) {  // Gaussian elimination with partial pivoting
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        for (int k = 0; k < 4; ++k) std::swap(m[c][k], m[pivot][k]);
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
        }
    }
    return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

exact_direction angular_direction(const interval& r) {
    exact_direction d;
    d.degree = 2;
    const double a = r.start_pt(), b = r.end_pt();
    const int spans = std::max(1, static_cast<int>(std::ceil((b - a) / (M_PI / 2.0) - 1e-9)));
    // Three angles distinct modulo a turn, also when the range is a whole turn.
    d.samples = {a, a + (b - a) / 3.0, a + 2.0 * (b - a) / 3.0};
    d.knots = {a, a, a};
    for (int k = 0; k < spans; ++k) {
        const double t0 = a + (b - a) * k / spans;
        const double t1 = a + (b - a) * (k + 1) / spans;
        const double half = 0.5 * (t1 - t0);
        if (k == 0) {
            d.weights.push_back(1.0);
            d.mix.push_back(angular_mix(d.samples, std::cos(t0), std::sin(t0)));
        }
        d.weights.push_back(std::cos(half));
        d.mix.push_back(angular_mix(d.samples, std::cos(t0 + half) / std::cos(half), std::sin(t0 + half) / std::cos(half)));
        d.weights.push_back(1.0);
        d.mix.push_back(angular_mix(d.samples, std::cos(t1), std::sin(t1)));
        d.knots.push_back(t1);
        if (k + 1 < spans) d.knots.push_back(t1);
    }
    d.knots.push_back(b);
    d.knots.push_back(b);
    return d;
}

bs3_surface exact_surface(const surface& s, const par_box& range) {
    const int type = s.type();
    const bool u_angular = type == sphere_type || type == torus_type;
    const bool v_angular = type == cone_type || type == sphere_type || type == torus_type;
    const exact_direction du = u_angular ? angular_direction(range.u_range()) : straight_direction(range.u_range());
    const exact_direction dv = v_angular ? angular_direction(range.v_range()) : straight_direction(range.v_range());
    std::vector<position> values(du.samples.size() * dv.samples.size());
    for (size_t i = 0; i < du.samples.size(); ++i)
        for (size_t j = 0; j < dv.samples.size(); ++j)
            values[i * dv.samples.size() + j] = s.eval_position(par_pos(du.samples[i], dv.samples[j]));
    const int nu = static_cast<int>(du.mix.size()), nv = static_cast<int>(dv.mix.size());
    std::vector<position> net(static_cast<size_t>(nu) * nv);
    std::vector<double> weights(net.size());
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            vector sum(0, 0, 0);
            for (size_t a = 0; a < du.samples.size(); ++a)
                for (size_t b = 0; b < dv.samples.size(); ++b)
                    sum += (du.mix[i][a] * dv.mix[j][b]) * (values[a * dv.samples.size() + b] - position(0, 0, 0));
            net[static_cast<size_t>(i) * nv + j] = position(0, 0, 0) + sum;
            weights[static_cast<size_t>(i) * nv + j] = du.weights[i] * dv.weights[j];
        }
    int u_pole = 0, v_pole = 0;
    const bool rational = u_angular || v_angular;
    return bs3_surface_from_ctrlpts(du.degree, rational, 0, u_pole, nu, dv.degree, rational, 0, v_pole, nv,
                                    net.data(), rational ? weights.data() : nullptr, resabs,
                                    static_cast<int>(du.knots.size()), du.knots.data(),
                                    static_cast<int>(dv.knots.size()), dv.knots.data(), 0.0);
}

bool ends_finite(const interval& r) { return std::isfinite(r.start_pt()) && std::isfinite(r.end_pt()); }

}  // namespace

bs3_surface bs3_surface_make_exact(const surface& s, const par_box& range) {
    const int type = s.type();
    // An interval made from an infinite end still counts as finite by its kind: test the ends.
    if (!range.finite() || !ends_finite(range.u_range()) || !ends_finite(range.v_range()) ||
        (type != plane_type && type != cone_type && type != sphere_type && type != torus_type))
        return nullptr;
    return exact_surface(s, range);
}

namespace {

position curve_point(double t, const void* c) { return static_cast<const curve*>(c)->eval_position(t); }
position surface_point(double u, double v, const void* s) {
    return static_cast<const surface*>(s)->eval_position(par_pos(u, v));
}
}  // namespace

bs3_curve bs3_curve_make_cur(const curve& c, double start, double end, double tol, double* actual) {
    if (!(end > start) || !std::isfinite(start) || !std::isfinite(end)) return nullptr;
    if (actual) *actual = 0.0;
    if (c.type() == straight_type) return bs3_curve_make_str(static_cast<const straight&>(c), start, end, tol, actual);
    if (c.type() == intcurve_type) {
        const auto& ic = static_cast<const intcurve&>(c);
        bs3_curve copy = bs3_curve_copy(ic.cur());
        if (ic.reversed()) {
            interval r = bs3_curve_range(copy);
            bs3_curve_reverse(copy);
            bs3_curve_reparam(-r.end_pt(), -r.start_pt(), copy);
        }
        interval have = bs3_curve_range(copy);
        if (start > have.start_pt() || end < have.end_pt()) {
            bs3_curve piece = bs3_curve_subset(copy, interval(start, end));
            bs3_curve_delete(copy);
            copy = piece;
        }
        if (copy && actual) *actual = ic.fitol();
        return copy;
    }
    // Any other kind: fitted, one initial span per quarter turn of an ellipse-like curve.
    int spans = std::max(8, static_cast<int>(std::ceil((end - start) / 0.4)));
    return bs3_curve_approximate(curve_point, &c, start, end, tol, actual, std::min(spans, 256));
}

bs3_curve bs3_curve_make_str(const straight& s, double start, double end, double, double* actual) {
    if (!(end > start)) return nullptr;
    if (actual) *actual = 0.0;
    return bs3_curve_make_line(s.eval_position(start), s.eval_position(end), start, end);
}

bs3_surface bs3_surface_make_sur(const surface& s, const par_box& range, double tol, double* actual) {
    if (!range.finite()) return nullptr;
    if (s.type() == spline_type && s.param_range() >> range) {
        if (actual) *actual = static_cast<const spline&>(s).fitol();
        return bs3_surface_copy(static_cast<const spline&>(s).sur());
    }
    return bs3_surface_approximate(surface_point, &s, range, tol, actual);
}

bs3_surface bs3_surface_make_sur(const surface& s, const box& region, double tol, double* actual) {
    par_box range = s.param_range(&region);
    if (s.type() == spline_type) range = s.param_range();
    return bs3_surface_make_sur(s, range, tol, actual);
}
