// Root isolation by the derivative sequence: see polynomial_roots.hxx.

#include "polynomial_roots.hxx"

#include <algorithm>
#include <cmath>

namespace {

// Bisection with Newton steps inside the bracket; 200 steps halve any bracket of doubles down
// to adjacent numbers, and a Newton step is taken only when it stays inside.
constexpr int polish_steps = 200;

std::vector<double> derivative(const std::vector<double>& coef) {
    std::vector<double> d;
    for (std::size_t k = 1; k < coef.size(); ++k) d.push_back(static_cast<double>(k) * coef[k]);
    return d;
}

// Drops leading zero coefficients (the degree actually present).
std::vector<double> trimmed(std::vector<double> coef) {
    while (!coef.empty() && coef.back() == 0.0) coef.pop_back();
    return coef;
}

double monotone_root(const std::vector<double>& p, const std::vector<double>& dp, double a, double b,
                     double fa) {
    double x = 0.5 * (a + b);
    for (int i = 0; i < polish_steps; ++i) {
        const double fx = polynomial_value(p, x);
        if (fx == 0.0) return x;
        if ((fx < 0.0) == (fa < 0.0)) a = x, fa = fx;
        else b = x;
        const double slope = polynomial_value(dp, x);
        const double newton = slope != 0.0 ? x - fx / slope : x;
        // A Newton step this small has converged to the last bits.
        if (slope != 0.0 && std::fabs(newton - x) <= 1e-15 * std::max(1.0, std::fabs(x))) return newton;
        const double next = newton > a && newton < b ? newton : 0.5 * (a + b);
        if (next == x || next == a || next == b) break;
        x = next;
    }
    return x;
}

}  // namespace

double polynomial_value(const std::vector<double>& coef, double x) {
    double v = 0.0;
    for (std::size_t k = coef.size(); k-- > 0;) v = v * x + coef[k];
    return v;
}

std::vector<double> polynomial_roots(const std::vector<double>& coef_in, double lo, double hi,
                                     std::vector<double>* critical) {
    std::vector<double> roots;
    if (critical) critical->clear();
    const std::vector<double> p = trimmed(coef_in);
    if (!(hi >= lo) || p.size() < 2) return roots;  // constant: no isolated root
    const std::vector<double> dp = derivative(p);
    // The critical points of a quadratic or cubic are those of a line or a quadratic: closed
    // forms (the knots only need to separate the monotone pieces).
    std::vector<double> turns;
    if (dp.size() == 2) {
        const double t = -dp[0] / dp[1];
        if (t > lo && t < hi) turns.push_back(t);
    } else if (dp.size() == 3) {
        const double a = dp[2], b = dp[1], c = dp[0];
        const double disc = b * b - 4.0 * a * c;
        if (disc > 0.0) {
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            double r1 = q / a, r2 = c / q;
            if (r1 > r2) std::swap(r1, r2);
            for (double t : {r1, r2})
                if (t > lo && t < hi) turns.push_back(t);
        } else if (disc == 0.0) {
            const double t = -b / (2.0 * a);
            if (t > lo && t < hi) turns.push_back(t);
        }
    } else if (dp.size() > 3) {
        turns = polynomial_roots(dp, lo, hi);
    }
    if (critical) *critical = turns;
    std::vector<double> knots;
    knots.push_back(lo);
    for (double t : turns)
        if (t > knots.back()) knots.push_back(t);
    if (hi > knots.back()) knots.push_back(hi);
    double fa = polynomial_value(p, knots.front());
    if (fa == 0.0) roots.push_back(knots.front());
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const double a = knots[i], b = knots[i + 1];
        const double fb = polynomial_value(p, b);
        if (fb == 0.0) {
            roots.push_back(b);
        } else if (fa != 0.0 && (fa < 0.0) != (fb < 0.0)) {
            roots.push_back(monotone_root(p, dp, a, b, fa));
        }
        fa = fb;
    }
    return roots;
}
