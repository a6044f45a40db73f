// Spline layer speed: evaluation of cubic curves and bicubic surfaces with derivatives, point
// inversion, and interpolation of 1000 points. Sizes are reported with the figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "curvix.hxx"

namespace {

// The points climb a helix of radius 1 by 0.1 per radian, with t running from 0 up to but not
// including 20: for n = 100 the last one is at t = 19.8 and height 1.98.
std::vector<position> helix_points(int n) {
    std::vector<position> pts;
    for (int i = 0; i < n; ++i) {
        double t = 20.0 * i / n;
        pts.emplace_back(std::cos(t), std::sin(t), 0.1 * t);
    }
    return pts;
}

// The points sit on a unit grid from 0 to n - 1 both ways, with j varying fastest, and their
// heights stay within 1 of zero. For n = 20 the sides run from 0 to 19, the span the inversion
// probes below rely on.
bs3_surface wavy_surface(int n) {
    std::vector<position> grid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) grid.emplace_back(i, j, std::sin(0.5 * i) * std::cos(0.4 * j));
    return bs3_surface_intp(n, n, grid.data(), nullptr, nullptr, nullptr, nullptr);
}

void BM_Bs3CurveEvalSecondDerivative(benchmark::State& state) {
    auto pts = helix_points(100);
    bs3_curve c = bs3_curve_interp(100, pts.data(), nullptr, nullptr);
    interval r = bs3_curve_range(c);
    // A sweep of the range takes about 997 steps, so evaluations visit the whole curve and not one
    // span over and over.
    double t = r.start_pt(), step = r.length() / 997.0;
    position p;
    vector d1, d2;
    for (auto _ : state) {
        bs3_curve_eval(t, c, p, d1, d2);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(d2);
        t += step;
        // The wrap comes before the next evaluation, so the parameter never passes the end of the
        // curve's range.
        if (t > r.end_pt()) t = r.start_pt();
    }
    state.counters["spans"] = bs3_curve_nspans(c);
    state.counters["degree"] = bs3_curve_degree(c);
    bs3_curve_delete(c);
}
BENCHMARK(BM_Bs3CurveEvalSecondDerivative);

void BM_Bs3SurfaceEvalSecondDerivative(benchmark::State& state) {
    bs3_surface s = wavy_surface(20);
    par_box r = bs3_surface_range(s);
    int k = 0;
    position p;
    vector d1[2], d2[3];
    for (auto _ : state) {
        // 97 and 89 share no factor, so the parameter pairs repeat only after 97 * 89 = 8633
        // passes. The fractions stay below 1, which keeps each point inside the range.
        par_pos uv(r.u_range().interpolate((k % 97) / 97.0), r.v_range().interpolate((k % 89) / 89.0));
        bs3_surface_eval(uv, s, p, d1, d2);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(d2[2]);
        ++k;
    }
    state.counters["control_points"] = s->data.count_u * s->data.count_v;
    bs3_surface_delete(s);
}
BENCHMARK(BM_Bs3SurfaceEvalSecondDerivative);

void BM_Bs3CurveInvert(benchmark::State& state) {
    auto pts = helix_points(100);
    bs3_curve c = bs3_curve_interp(100, pts.data(), nullptr, nullptr);
    int k = 0;
    long steps = 0;
    for (auto _ : state) {
        double t = 20.0 * (k % 101) / 101.0;
        // The probe is pushed out from radius 1 to 1.3, so it lies off the curve by about 0.3. The
        // turns are 0.63 apart in height, which puts the neighbouring turn about 0.7 away and
        // leaves the near one clearly closest.
        position probe(1.3 * std::cos(t), 1.3 * std::sin(t), 0.1 * t);
        benchmark::DoNotOptimize(bs3_curve_invert(probe, c));
        // The step count belongs to the last inversion, so it is read before another one runs. The
        // absolute value makes a negative count add to the total instead of cancelling from it.
        steps += std::abs(bs_last_newton_iterations());
        ++k;
    }
    state.counters["newton_steps"] = k ? static_cast<double>(steps) / k : 0.0;
    state.counters["spans"] = bs3_curve_nspans(c);
    bs3_curve_delete(c);
}
BENCHMARK(BM_Bs3CurveInvert);

void BM_Bs3SurfaceInvert(benchmark::State& state) {
    bs3_surface s = wavy_surface(20);
    int k = 0;
    long steps = 0;
    for (auto _ : state) {
        // The probes cover the grid up to 19 * 30 / 31, about 18.4, in x. The height is fixed at
        // 0.7 while the surface waves between about -1 and 1, so their distance from it varies.
        position probe(19.0 * (k % 31) / 31.0, 19.0 * (k % 37) / 37.0, 0.7);
        benchmark::DoNotOptimize(bs3_surface_invert(probe, s));
        steps += std::abs(bs_last_newton_iterations());
        ++k;
    }
    state.counters["newton_steps"] = k ? static_cast<double>(steps) / k : 0.0;
    state.counters["control_points"] = s->data.count_u * s->data.count_v;
    bs3_surface_delete(s);
}
BENCHMARK(BM_Bs3SurfaceInvert);

// The sphere of radius 10 (u the latitude, v the longitude) fitted bicubically within 1e-4, its
// u sides poles: points 0.05 off it spread over the sphere, half of them within 10 degrees of a
// pole, inverted without a guess (argument 0) and with a guess 0.02 off in each parameter from
// the answer (argument 1).
position pole_sphere_point(double u, double v, const void*) {
    // At u = pi/2 or -pi/2 the cosine vanishes and every v gives the same point. The unnamed
    // argument is there only to fit the approximation's callback.
    return position(10.0 * std::cos(u) * std::cos(v), 10.0 * std::cos(u) * std::sin(v), 10.0 * std::sin(u));
}

void BM_Bs3SurfaceInvertNearPoles(benchmark::State& state) {
    const double pi = 3.14159265358979323846;
    bs3_surface s = bs3_surface_approximate(pole_sphere_point, nullptr,
                                            par_box(interval(-0.5 * pi, 0.5 * pi), interval(-pi, pi)), 1e-4, nullptr);
    if (!s) {
        state.SkipWithError("no sphere fit");
        return;
    }
    // The sides v = -pi and v = pi are one meridian, so the surface is marked closed before any
    // inversion, including those that make the guesses.
    bs3_surface_set_closed_v(s);
    std::vector<position> probes;
    for (int k = 0; k < 200; ++k) {
        // Even k step down from the pole by up to 10 * 18 / 19 degrees, so they stay above
        // latitude 80; for k = 2 the latitude is about 88.9. Odd k spread from -90 to about 82
        // degrees.
        double lat = k % 2 == 0 ? 0.5 * pi - (pi / 18) * (k % 19) / 19.0 : pi * ((k % 23) / 23.0 - 0.5);
        // Only odd k can satisfy this, so the even ones keep their place next to the pole at u =
        // pi/2.
        if (k % 4 == 1) lat = -lat;
        double lon = 2.0 * pi * (k % 29) / 29.0 - pi;
        // The vector from the centre has length 10, so adding 0.005 of it moves the probe 0.05
        // outwards.
        probes.push_back(pole_sphere_point(lat, lon, nullptr) + 0.005 * (pole_sphere_point(lat, lon, nullptr) - position(0, 0, 0)));
    }
    const bool guessed = state.range(0) == 1;
    std::vector<par_pos> guesses;
    // Guesses are made from each probe's own unaided inversion, outside the timing, and are made
    // for both arguments so the setup is the same.
    for (const position& p : probes) guesses.push_back(bs3_surface_invert(p, s) + par_vec(0.02, 0.02));
    std::size_t k = 0;
    long steps = 0;
    for (auto _ : state) {
        const std::size_t i = k % probes.size();
        const par_pos* guess = guessed ? &guesses[i] : nullptr;
        benchmark::DoNotOptimize(bs3_surface_invert(probes[i], s, guess));
        steps += std::abs(bs_last_newton_iterations());
        ++k;
    }
    state.counters["newton_steps"] = k ? static_cast<double>(steps) / static_cast<double>(k) : 0.0;
    state.counters["control_points"] = s->data.count_u * s->data.count_v;
    bs3_surface_delete(s);
}
BENCHMARK(BM_Bs3SurfaceInvertNearPoles)->Arg(0)->Arg(1);

void BM_Bs3CurveInterp1000(benchmark::State& state) {
    auto pts = helix_points(1000);
    unit_vector start(0, 1, 0.1), end(0, 1, 0.1);
    // Deleting the curve is part of the timed pass, since each pass makes a new one.
    for (auto _ : state) {
        bs3_curve c = bs3_curve_interp(1000, pts.data(), &start, &end);
        benchmark::DoNotOptimize(c);
        bs3_curve_delete(c);
    }
    state.counters["points"] = 1000;
}
BENCHMARK(BM_Bs3CurveInterp1000);

}  // namespace
