// Helpers of the surface-intersection tests: list ownership and the dense on-both-surfaces check.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

struct ssi_list {
    surf_surf_int* head = nullptr;
    explicit ssi_list(surf_surf_int* h) : head(h) {}
    ssi_list(const ssi_list&) = delete;
    ssi_list& operator=(const ssi_list&) = delete;
    ~ssi_list() { zq_delete_ss_list(head); }
    int count() const {
        int n = 0;
        for (surf_surf_int* r = head; r; r = r->next) ++n;
        return n;
    }
    std::vector<surf_surf_int*> records() const {
        std::vector<surf_surf_int*> out;
        for (surf_surf_int* r = head; r; r = r->next) out.push_back(r);
        return out;
    }
};

inline double distance_to(const surface& s, const position& p) {
    position foot;
    s.point_perp(p, foot);
    return (foot - p).len();
}

// The largest distance from either surface over `samples` points of every curve of the list
// between its start and end parameters.
inline double worst_distance(const ssi_list& list, const surface& s1, const surface& s2, int samples = 400) {
    double worst = 0.0;
    for (surf_surf_int* r = list.head; r; r = r->next) {
        if (!r->cur) continue;
        for (int i = 0; i <= samples; ++i) {
            double t = r->start_param + (r->end_param - r->start_param) * i / samples;
            position p;
            r->cur->eval(t, p);
            worst = std::max({worst, distance_to(s1, p), distance_to(s2, p)});
        }
    }
    return worst;
}

// The largest jump between consecutive samples of a curve relative to the mean step: a curve
// that jumps across a seam or a pole shows a ratio far above one.
inline double worst_jump_ratio(const surf_surf_int& r, int samples = 400) {
    std::vector<position> pts(samples + 1);
    for (int i = 0; i <= samples; ++i) r.cur->eval(r.start_param + (r.end_param - r.start_param) * i / samples, pts[i]);
    double total = 0.0, worst = 0.0;
    for (int i = 1; i <= samples; ++i) {
        double d = (pts[i] - pts[i - 1]).len();
        total += d;
        worst = std::max(worst, d);
    }
    return total > 0.0 ? worst / (total / samples) : 0.0;
}

// A bicubic hill over [-2, 2]^2: z = 0.5 cos(x) cos(y), interpolated on a 9 x 9 grid.
inline std::shared_ptr<spline> make_hill() {
    constexpr int n = 9;
    std::vector<position> pts;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
            pts.emplace_back(x, y, 0.5 * std::cos(x) * std::cos(y));
        }
    return std::make_shared<spline>(bs3_surface_intp(n, n, pts.data(), nullptr, nullptr, nullptr, nullptr));
}
