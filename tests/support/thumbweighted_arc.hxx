// Sections of a round drawn in the plane across its edge, for the tests that check thumbweighted
// and lofted sections against their closed forms: a rational Bezier curve, and the ball's
// quarter circle raised to a rational cubic with its inner points drawn towards the contacts.
#pragma once

#include <cmath>
#include <vector>

// A point in the section's plane: x across the side support, z across the top one.
struct planar_point {
    double x, z;
};

// The rational Bezier curve of the control points and weights at t.
inline planar_point rational_bezier(const std::vector<planar_point>& p, const std::vector<double>& weight, double t) {
    const int n = static_cast<int>(p.size()) - 1;
    double x = 0, z = 0, d = 0, binomial = 1;
    for (int i = 0; i <= n; ++i) {
        if (i > 0) binomial = binomial * (n - i + 1) / i;
        const double b = binomial * std::pow(t, i) * std::pow(1 - t, n - i) * weight[i];
        x += b * p[i].x;
        z += b * p[i].z;
        d += b;
    }
    return {x / d, z / d};
}

// The quarter circle of radius r in the corner `corner`, from the top's contact (corner.x - r,
// corner.z) to the side's (corner.x, corner.z - r), raised to a rational cubic (weights 1, W, W,
// 1 with W = (1 + 2w) / 3 and w the quadratic's middle weight sqrt(1/2); inner points
// 2w / (1 + 2w) of the way from each contact to the corner), at t of its span, the inner points
// drawn to their contacts by the weights (the first on the top's side).
inline planar_point thumbweighted_quarter(const planar_point& corner, double r, double first, double second, double t) {
    const double w = std::sqrt(0.5);
    const double a = 2.0 * w / (1.0 + 2.0 * w), big_w = (1.0 + 2.0 * w) / 3.0;
    return rational_bezier({{corner.x - r, corner.z},
                            {corner.x - r + first * a * r, corner.z},
                            {corner.x, corner.z - r + second * a * r},
                            {corner.x, corner.z - r}},
                           {1, big_w, big_w, 1}, t);
}
