// A large bicubic spline surface for the history memory test and benchmark: an n x n control
// net over [0, n - 3]^2 with uniform clamped knots and a gentle wave in z.
#pragma once

#include "curvix/bs3_surface.hxx"

#include <cstddef>
#include <vector>

inline bs3_surface wavy_bicubic_net(int n) {
    std::vector<position> net;
    net.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) net.emplace_back(i, j, 0.1 * ((i * 7 + j * 3) % 5));
    std::vector<double> knots;
    for (int k = 0; k < n + 4; ++k) knots.push_back(k < 4 ? 0.0 : k >= n ? n - 3.0 : k - 3.0);
    int pole_u = 0, pole_v = 0;
    return bs3_surface_from_ctrlpts(3, 0, 0, pole_u, n, 3, 0, 0, pole_v, n, net.data(), nullptr, 1e-9, n + 4,
                                    knots.data(), n + 4, knots.data(), 1e-12);
}
