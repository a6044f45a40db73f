// Small curves and surfaces shared by the spline layer's tests.
#pragma once

#include <cmath>
#include <vector>

#include "curvix.hxx"

inline constexpr double pi_value = 3.14159265358979323846;

// A cubic through five points of a space curve with a kink-free shape.
inline bs3_curve wavy_cubic() {
    position pts[5] = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 1}, {3, -0.5, 1}, {4, 0, 0}};
    return bs3_curve_interp(5, pts, nullptr, nullptr);
}

// An exact quarter-circle arc pieced from rational quadratics: the full circle of radius r in
// the xy plane, periodic, over [0, 4].
inline bs3_curve rational_circle(double r) {
    double w = std::sqrt(0.5);
    position pts[9] = {{r, 0, 0}, {r, r, 0}, {0, r, 0}, {-r, r, 0}, {-r, 0, 0},
                       {-r, -r, 0}, {0, -r, 0}, {r, -r, 0}, {r, 0, 0}};
    double weights[9] = {1, w, 1, w, 1, w, 1, w, 1};
    double knots[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    return bs3_curve_from_ctrlpts(2, 1, 1, 1, 9, pts, weights, 1e-9, 10, knots, 1e-12);
}

// The unit-radius sphere as a rational surface: u the rational half-circle from the south
// pole to the north pole (poles at both u ends), v the full circle (periodic).
inline bs3_surface rational_sphere(double r) {
    double w = std::sqrt(0.5);
    // Half circle in the xz plane from (0,0,-r) to (0,0,r) through (r,0,0).
    position half[5] = {{0, 0, -r}, {r, 0, -r}, {r, 0, 0}, {r, 0, r}, {0, 0, r}};
    double half_w[5] = {1, w, 1, w, 1};
    position circ[9] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0},
                        {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}};
    double circ_w[9] = {1, w, 1, w, 1, w, 1, w, 1};
    std::vector<position> net;
    std::vector<double> weights;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 9; ++j) {
            net.emplace_back(half[i].x() * circ[j].x(), half[i].x() * circ[j].y(), half[i].z());
            weights.push_back(half_w[i] * circ_w[j]);
        }
    double uk[6] = {0, 0, 1, 1, 2, 2};
    double vk[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    int pu = 0, pv = 0;
    return bs3_surface_from_ctrlpts(2, 1, 0, pu, 5, 2, 1, 2, pv, 9, net.data(), weights.data(), 1e-9, 6, uk, 10,
                                    vk, 1e-12);
}
