// Radius curves of functional radii: the C1 cubic Hermite through radius points, with slopes
// that never overshoot at a local extremum, made from parameters, from positions projected on
// a curve, or re-packed from a model-space spline.
#include <cmath>
#include <utility>
#include <vector>

#include "rondext/radius_api.hxx"
#include "curvix/bs_arrays.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Repeated passes over neighbouring pairs, swapping (through `swap_pair`) a pair whose first
// parameter is the greater, until a pass swaps nothing: equal parameters keep their order.
template <class SwapPair>
void sort_by_params(int n, double* params, SwapPair&& swap_pair) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i)
            if (params[i] > params[i + 1]) {
                std::swap(params[i], params[i + 1]);
                swap_pair(i);
                swapped = true;
            }
    }
}

}  // namespace

void sort_radius_points(int n, double* params, double* radii) {
    sort_by_params(n, params, [&](int i) { std::swap(radii[i], radii[i + 1]); });
}

void sort_radius_positions(int n, double* params, position* feet, double* radii) {
    sort_by_params(n, params, [&](int i) {
        std::swap(feet[i], feet[i + 1]);
        std::swap(radii[i], radii[i + 1]);
    });
}

void drop_coincident_params(int& n, double* params, double* radii) {
    if (n <= 0) return;
    int kept = 1;
    for (int i = 1; i < n; ++i) {
        // Each pair is measured against its predecessor in the input, so a run of close
        // pairs keeps only its first member.
        if (std::fabs(params[i] - params[i - 1]) < resabs) continue;
        params[kept] = params[i];
        radii[kept] = radii[i];
        ++kept;
    }
    n = kept;
}

void segment_inner_values(double r0, double r1, const double* s0, const double* s1, double t0, double t1, double& a,
                          double& b) {
    const double h = t1 - t0;
    if (s0) a = r0 + *s0 * h / 3.0;
    if (s1) b = r1 - *s1 * h / 3.0;
    if (!s0 && !s1) {
        a = (2.0 * r0 + r1) / 3.0;
        b = (2.0 * r1 + r0) / 3.0;
    } else if (!s0) {
        a = (r0 + b) / 2.0;
    } else if (!s1) {
        b = (a + r1) / 2.0;
    }
}

bs2_curve interp_radius_points(int n, const double* radii, const double* params, const double* start_slope,
                               const double* end_slope) {
    if (n < 2) return nullptr;
    std::vector<position> ctrl{position(radii[0], 0, 0)};
    std::vector<double> knots(4, params[0]);
    bool have_start = start_slope != nullptr;
    double start = have_start ? *start_slope : 0.0;
    for (int i = 1; i < n; ++i) {
        bool have_end = false;
        double end = 0.0;
        if (i < n - 1) {
            end = set_mid_slope(radii[i] - radii[i - 1], radii[i + 1] - radii[i], params[i] - params[i - 1],
                                params[i + 1] - params[i]);
            have_end = true;
        } else if (end_slope) {
            end = *end_slope;
            have_end = true;
        }
        double a = 0.0, b = 0.0;
        segment_inner_values(radii[i - 1], radii[i], have_start ? &start : nullptr, have_end ? &end : nullptr,
                             params[i - 1], params[i], a, b);
        ctrl.emplace_back(a, 1, 0);
        ctrl.emplace_back(b, 2, 0);
        knots.push_back(params[i]);
        knots.push_back(params[i]);
        start = end;
        have_start = have_end;
    }
    ctrl.emplace_back(radii[n - 1], 3, 0);
    knots.push_back(params[n - 1]);
    knots.push_back(params[n - 1]);
    return bs2_curve_from_ctrlpts(3, 0, 0, 0, static_cast<int>(ctrl.size()), ctrl.data(), nullptr, resabs,
                                  static_cast<int>(knots.size()), knots.data(), resnor);
}

bs2_curve rad_fcn_from_params(int n, const double* params, const double* radii) {
    if (n < 2 || params == nullptr || radii == nullptr) return nullptr;
    std::vector<double> t(params, params + n), r(radii, radii + n);
    sort_radius_points(n, t.data(), r.data());
    return interp_radius_points(n, r.data(), t.data(), nullptr, nullptr);
}

bs2_curve rad_fcn_from_positions(CURVE* def, int n, const position* points, const double* radii) {
    if (n < 2 || def == nullptr || !def->has_equation() || points == nullptr || radii == nullptr) return nullptr;
    const curve& c = def->equation();
    // Room for the two seam points of a periodic curve.
    std::vector<double> t(n + 2), r(n + 2);
    std::vector<position> feet(n + 2);
    for (int i = 0; i < n; ++i) {
        double param = 0.0;
        c.point_perp(points[i], feet[i], nullptr, &param);
        t[i] = param;
        r[i] = radii[i];
    }
    sort_radius_positions(n, t.data(), feet.data(), r.data());
    bool periodic = c.periodic();
    double slope = 0.0;
    if (periodic) {
        const interval range = c.param_range();
        const double s = range.start_pt(), e = range.end_pt();
        // The seam takes the radius of the given point lying nearer its end of the range.
        const double seam = std::fabs(e - t[n - 1]) > std::fabs(s - t[0]) ? r[0] : r[n - 1];
        t[n] = s;
        r[n] = seam;
        t[n + 1] = e;
        r[n + 1] = seam;
        n += 2;
        sort_radius_points(n, t.data(), r.data());
        drop_coincident_params(n, t.data(), r.data());
        if (n < 2) return nullptr;
        slope = n >= 3 ? set_mid_slope(r[n - 1] - r[n - 2], r[1] - r[0], t[n - 1] - t[n - 2], t[1] - t[0]) : 0.0;
    }
    bs2_curve f = interp_radius_points(n, r.data(), t.data(), periodic ? &slope : nullptr, periodic ? &slope : nullptr);
    if (f && periodic) bs2_curve_set_periodic(f);
    return f;
}

bs2_curve rad_fcn_from_bs3_curve(bs3_curve b3, CURVE* def, int periodic) {
    if (b3 == nullptr) return nullptr;
    bs_curve_arrays a = bs3_curve_arrays(b3);
    const int degree = a.degree, rational = a.rational, n = a.count, nk = a.knot_count;
    position* ctrl = a.points.get();
    double* knots = a.knots.get();
    // The knots become the x coordinate there: parameters of the defining curve.
    for (int i = 0; i < nk; ++i) knots[i] = bs3_curve_position(knots[i], b3).x();
    // The radius moves to the first coordinate and the second numbers the points.
    for (int i = 0; i < n; ++i) ctrl[i] = position(ctrl[i].y(), i, ctrl[i].z());
    // The spline layer hands its knots with the end knots left out, in the count it gives:
    // the whole array goes on with that count, so nothing is read past it.
    bs2_curve f = bs2_curve_from_ctrlpts(degree, rational, 0, 0, n, ctrl, rational ? a.weights.get() : nullptr, 0.0, nk,
                                         knots, 0.0);
    if (f && def && def->has_equation() && def->equation().periodic() && periodic) bs2_curve_set_periodic(f);
    return f;
}
