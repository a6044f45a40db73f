// Root isolation by the derivative sequence: see polynomial_roots.hxx. The work is done on
// fixed arrays (degrees up to 16), so that a closed-form intersection allocates nothing here.

#include "polynomial_roots.hxx"

#include <algorithm>
#include <cmath>

namespace {

// Bisection with Newton steps inside the bracket; 200 steps halve any bracket of doubles down
// to adjacent numbers, and a Newton step is taken only when it stays inside.
constexpr int polish_steps = 200;
constexpr int max_coefficients = 17;

double value_of(const double* p, int n, double x) {
    double v = 0.0;
    for (int k = n; k-- > 0;) v = v * x + p[k];
    return v;
}

// A start for the root in [a, b]: from each end, the zero of the parabola (at a critical
// point, where the slope vanishes) or of the tangent there; the candidate inside with the
// smallest value, else the middle.
double root_start(const double* p, const double* dp, int n, double a, double b, double fa, double fb) {
    double best = 0.5 * (a + b), best_value = INFINITY;
    for (int end = 0; end < 2; ++end) {
        const double x0 = end == 0 ? a : b, f0 = end == 0 ? fa : fb;
        const double slope = value_of(dp, n - 1, x0);
        double curvature = 0.0;
        for (int k = n - 2; k >= 1; --k) curvature = curvature * x0 + k * dp[k];
        double x = NAN;
        if (std::fabs(slope) * std::fabs(b - a) > 1e-3 * std::fabs(f0)) {
            x = x0 - f0 / slope;
        } else if (curvature != 0.0 && -2.0 * f0 / curvature > 0.0) {
            x = x0 + (end == 0 ? 1.0 : -1.0) * std::sqrt(-2.0 * f0 / curvature);
        }
        if (!(x > a && x < b)) continue;
        const double v = std::fabs(value_of(p, n, x));
        if (v < best_value) best = x, best_value = v;
    }
    return best;
}

double monotone_root(const double* p, const double* dp, int n, double a, double b, double fa, double fb) {
    double x = root_start(p, dp, n, a, b, fa, fb);
    for (int i = 0; i < polish_steps; ++i) {
        const double fx = value_of(p, n, x);
        if (fx == 0.0) return x;
        if ((fx < 0.0) == (fa < 0.0)) a = x, fa = fx;
        else b = x;
        const double slope = value_of(dp, n - 1, x);
        const double newton = slope != 0.0 ? x - fx / slope : x;
        // A Newton step this small has converged to the last bits.
        if (slope != 0.0 && std::fabs(newton - x) <= 1e-15 * std::max(1.0, std::fabs(x))) return newton;
        const double next = newton > a && newton < b ? newton : 0.5 * (a + b);
        if (next == x || next == a || next == b) break;
        x = next;
    }
    return x;
}

// The roots of p (n coefficients, the last nonzero) in [lo, hi] into `roots`, ascending, and
// the roots of p' into `turns` when given; returns the number of roots.
int isolate(const double* p, int n, double lo, double hi, double* roots, double* turns_out, int* turn_count) {
    double dp[max_coefficients];
    for (int k = 1; k < n; ++k) dp[k - 1] = k * p[k];
    const int m = n - 1;  // coefficients of p'
    // The critical points of a quadratic or cubic are those of a line or a quadratic: closed
    // forms (the knots only need to separate the monotone pieces).
    double turns[max_coefficients];
    int t = 0;
    if (m == 2) {
        const double x = -dp[0] / dp[1];
        if (x > lo && x < hi) turns[t++] = x;
    } else if (m == 3) {
        const double a = dp[2], b = dp[1], c = dp[0];
        const double disc = b * b - 4.0 * a * c;
        if (disc > 0.0) {
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            double r1 = q / a, r2 = c / q;
            if (r1 > r2) std::swap(r1, r2);
            for (double x : {r1, r2})
                if (x > lo && x < hi) turns[t++] = x;
        } else if (disc == 0.0) {
            const double x = -b / (2.0 * a);
            if (x > lo && x < hi) turns[t++] = x;
        }
    } else if (m > 3) {
        t = isolate(dp, m, lo, hi, turns, nullptr, nullptr);
    }
    if (turns_out) {
        std::copy(turns, turns + t, turns_out);
        *turn_count = t;
    }
    double knots[max_coefficients + 1];
    int k = 0;
    knots[k++] = lo;
    for (int i = 0; i < t; ++i)
        if (turns[i] > knots[k - 1]) knots[k++] = turns[i];
    if (hi > knots[k - 1]) knots[k++] = hi;
    int count = 0;
    double fa = value_of(p, n, knots[0]);
    if (fa == 0.0) roots[count++] = knots[0];
    for (int i = 0; i + 1 < k; ++i) {
        const double a = knots[i], b = knots[i + 1];
        const double fb = value_of(p, n, b);
        if (fb == 0.0) roots[count++] = b;
        else if (fa != 0.0 && (fa < 0.0) != (fb < 0.0)) roots[count++] = monotone_root(p, dp, n, a, b, fa, fb);
        fa = fb;
    }
    return count;
}

}  // namespace

double polynomial_value(const std::vector<double>& coef, double x) {
    return value_of(coef.data(), static_cast<int>(coef.size()), x);
}

std::vector<double> polynomial_roots(const std::vector<double>& coef, double lo, double hi,
                                     std::vector<double>* critical) {
    if (critical) critical->clear();
    int n = static_cast<int>(std::min<std::size_t>(coef.size(), max_coefficients));
    while (n > 0 && coef[n - 1] == 0.0) --n;  // the degree actually present
    if (!(hi >= lo) || n < 2) return {};       // constant: no isolated root
    double roots[max_coefficients], turns[max_coefficients];
    int turn_count = 0;
    const int count = isolate(coef.data(), n, lo, hi, roots, turns, &turn_count);
    if (critical) critical->assign(turns, turns + turn_count);
    return std::vector<double>(roots, roots + count);
}
