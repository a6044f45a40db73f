// Shared checks for the geometry tests: finite differences, dense sampling for nearest
// points, and comparison helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <solcore.hxx>
#include <string>

namespace geometry_test {

constexpr double pi = 3.14159265358979323846;

inline double distance(const position& a, const position& b) { return (a - b).len(); }
inline double distance(const vector& a, const vector& b) { return (a - b).len(); }

// A finite stand-in for an unbounded range: the bounded part of r, or a window of the given
// half-width around the bounded end or zero.
inline interval finite_window(const interval& r, double half_width) {
    if (r.finite()) return r;
    if (r.bounded_below()) return interval(r.start_pt(), r.start_pt() + 2 * half_width);
    if (r.bounded_above()) return interval(r.end_pt() - 2 * half_width, r.end_pt());
    return interval(-half_width, half_width);
}

// Difference between two parameters, taking a period into account.
inline double param_difference(double a, double b, double period) {
    double d = a - b;
    if (period != 0.0) d = std::remainder(d, period);
    return std::fabs(d);
}

// Deterministic pseudo-random numbers in [0, 1) (a fixed linear congruential sequence), so
// that failures reproduce.
class sequence {
public:
    explicit sequence(unsigned seed) : state_(seed * 2654435761u + 1u) {}
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return double(state_ >> 11) / double(1ull << 53);
    }
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    unsigned long long state_;
};

// The distance from p to the nearest of n samples of a curve over r.
inline double sampled_distance(const curve& c, const interval& r, const position& p, int n) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i) best = std::min(best, distance(c.eval_position(r.interpolate(double(i) / n)), p));
    return best;
}

// The same for a surface over a parameter box: a coarse grid, then a finer grid around the
// best coarse sample.
inline double sampled_distance(const surface& s, const interval& ur, const interval& vr,
                               const position& p, int n) {
    double best = std::numeric_limits<double>::infinity();
    par_pos best_uv;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            par_pos uv(ur.interpolate(double(i) / n), vr.interpolate(double(j) / n));
            double d = distance(s.eval_position(uv), p);
            if (d < best) {
                best = d;
                best_uv = uv;
            }
        }
    double hu = ur.length() / n, hv = vr.length() / n;
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j) {
            par_pos uv(std::clamp(best_uv.u + i * hu / n, ur.start_pt(), ur.end_pt()),
                       std::clamp(best_uv.v + j * hv / n, vr.start_pt(), vr.end_pt()));
            best = std::min(best, distance(s.eval_position(uv), p));
        }
    return best;
}

}  // namespace geometry_test
