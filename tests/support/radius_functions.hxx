// Radius functions for the tests of variable-radius blends: a parameter-plane B-spline whose
// first coordinate at v is the radius there, through given (v, radius) pairs.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "curvix/bs2_curve.hxx"

// A cubic through the (v, radius) points, parameterised from the first v to the last.
inline bs2_curve radius_curve(std::initializer_list<std::pair<double, double>> points) {
    std::vector<position> pts;
    for (auto [v, r] : points) pts.emplace_back(r, v, 0.0);
    bs2_curve c = bs2_curve_interp(static_cast<int>(pts.size()), pts.data(), nullptr, nullptr);
    bs2_curve_reparam(c, points.begin()->first, (points.end() - 1)->first);
    return c;
}
